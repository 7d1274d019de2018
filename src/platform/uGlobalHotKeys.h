#pragma once

// Global hot keys: keys that reach the program while another program has the focus. On X11 a hot
// key is a passive grab of the key with its modifiers on the root window, taken on a connection of
// our own (also with Caps Lock and Num Lock, so that they do not hide the key); the X server refuses
// it (BadAccess) while another client holds the same grab. Wayland compositors and the offscreen
// platform let no client grab keys: there Available() is false and every registration fails.
// Main thread only: key presses arrive through the event loop.

#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

class QSocketNotifier;
struct xcb_connection_t;

class TGlobalHotKeys
{
public:
    // Modifier bits of a hot key (the form ShortCutToHotKey gives).
    static constexpr uint32_t MOD_ALT = 1;
    static constexpr uint32_t MOD_CONTROL = 2;
    static constexpr uint32_t MOD_SHIFT = 4;

    // APlatformName: the GUI's platform ("xcb" is X11); ADisplay: the X display, empty for $DISPLAY.
    explicit TGlobalHotKeys(const QString& APlatformName, const QString& ADisplay = QString());
    ~TGlobalHotKeys();
    TGlobalHotKeys(const TGlobalHotKeys&) = delete;
    TGlobalHotKeys& operator=(const TGlobalHotKeys&) = delete;

    bool Available() const { return m_pConn != nullptr; }
    // Grabs the key of AVirtualKey with AModifiers under the id AId (> 0, not in use). False when the
    // key cannot be grabbed: not available here, no key for the code, or held by another client.
    bool Register(int AId, uint8_t AVirtualKey, uint32_t AModifiers);
    // Releases the key of AId; the server has released it when this returns.
    void Unregister(int AId);
    bool IsRegistered(int AId) const { return m_aKeys.count(AId) != 0; }

    // Called with the id of a registered hot key when it is pressed.
    std::function<void(int AId)> OnHotKey;

    // Reads what the X server has sent (the event loop calls it when the connection is readable).
    void ProcessEvents();

private:
    struct TGrab
    {
        uint8_t m_nKeyCode = 0;
        uint16_t m_nMods = 0;
    };
    uint8_t KeyCodeOf(uint32_t AKeySym) const;
    uint16_t ModMaskOfKeySym(uint32_t AKeySym) const;
    void Ungrab(const TGrab& AGrab, uint16_t AUpTo);
    uint16_t IgnoredMods() const;
    void PostProcessEvents();

    xcb_connection_t* m_pConn = nullptr;
    uint32_t m_nRoot = 0;
    uint16_t m_nNumLockMask = 0;
    std::unique_ptr<QSocketNotifier> m_pNotifier;
    std::map<int, TGrab> m_aKeys;
};
