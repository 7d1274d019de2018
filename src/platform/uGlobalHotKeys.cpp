/*
 * Turns key presses grabbed on the X root window into OnHotKey calls. The constructor opens the
 * connection and leaves m_pConn null unless the platform is xcb and the display answers; Register
 * and ProcessEvents check it first. Register maps a virtual key to a keysym and then to a keycode,
 * takes up to four grabs and files the result in m_aKeys, where ProcessEvents looks up incoming
 * presses. After grabbing or ungrabbing, Register and Unregister queue another ProcessEvents.
 */
#include "platform/uGlobalHotKeys.h"

#include "platform/uVirtualKeys.h"

#include <QSocketNotifier>

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdlib>

namespace {

constexpr uint32_t c_nKeySymNumLock = 0xff7f;

} // namespace

TGlobalHotKeys::TGlobalHotKeys(const QString& APlatformName, const QString& ADisplay)
{
    if (APlatformName != QStringLiteral("xcb"))
        return;
    const QByteArray display = ADisplay.toLocal8Bit();
    int nScreen = 0;
    xcb_connection_t* pConn = xcb_connect(display.isEmpty() ? nullptr : display.constData(), &nScreen);
    if (xcb_connection_has_error(pConn)) {
        xcb_disconnect(pConn);
        return;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(pConn));
    // xcb_connect put the display's screen number in nScreen, so :0.1 takes one step to the second
    // root.
    for (int i = 0; i < nScreen && it.rem > 0; ++i)
        xcb_screen_next(&it);
    if (it.rem == 0) {
        xcb_disconnect(pConn);
        return;
    }
    m_pConn = pConn;
    m_nRoot = it.data->root;
    // The lookup goes through m_pConn, so it has to follow that assignment; 0 means no Num Lock
    // modifier was found.
    m_nNumLockMask = ModMaskOfKeySym(c_nKeySymNumLock);
    m_pNotifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(m_pConn), QSocketNotifier::Read);
    QObject::connect(m_pNotifier.get(), &QSocketNotifier::activated, m_pNotifier.get(), [this] { ProcessEvents(); });
}

TGlobalHotKeys::~TGlobalHotKeys()
{
    // The notifier watches the connection's descriptor, which xcb_disconnect closes, so it goes
    // first.
    m_pNotifier.reset();
    if (m_pConn)
        xcb_disconnect(m_pConn); // the server drops the connection's grabs with it
}

uint8_t TGlobalHotKeys::KeyCodeOf(uint32_t AKeySym) const
{
    const xcb_setup_t* pSetup = xcb_get_setup(m_pConn);
    const uint8_t nMin = pSetup->min_keycode;
    // With the usual range 8 to 255 this is 248, and the reply holds nPer keysyms in a row for
    // each of those keycodes.
    const uint8_t nCount = uint8_t(pSetup->max_keycode - nMin + 1);
    xcb_get_keyboard_mapping_reply_t* pReply =
        xcb_get_keyboard_mapping_reply(m_pConn, xcb_get_keyboard_mapping(m_pConn, nMin, nCount), nullptr);
    if (!pReply)
        return 0;
    const xcb_keysym_t* pSyms = xcb_get_keyboard_mapping_keysyms(pReply);
    const int nPer = pReply->keysyms_per_keycode;
    uint8_t nFound = 0;
    // The first keycode whose unshifted symbol is the key, else any that carries it.
    for (int pass = 0; pass < 2 && nFound == 0; ++pass)
        for (int i = 0; i < nCount && nFound == 0; ++i)
            for (int j = 0; j < (pass == 0 ? std::min(nPer, 1) : nPer); ++j)
                if (pSyms[i * nPer + j] == AKeySym) {
                    nFound = uint8_t(nMin + i);
                    break;
                }
    std::free(pReply);
    return nFound;
}

// Finds which of the eight modifiers the key is bound to: the reply is a table of eight rows, and
// a hit in row 4 gives 1 << 4 = 0x10, the Mod2 bit. 0 stands for no key, no binding or no reply.
uint16_t TGlobalHotKeys::ModMaskOfKeySym(uint32_t AKeySym) const
{
    const uint8_t nCode = KeyCodeOf(AKeySym);
    if (nCode == 0)
        return 0;
    xcb_get_modifier_mapping_reply_t* pReply =
        xcb_get_modifier_mapping_reply(m_pConn, xcb_get_modifier_mapping(m_pConn), nullptr);
    if (!pReply)
        return 0;
    const xcb_keycode_t* pCodes = xcb_get_modifier_mapping_keycodes(pReply);
    uint16_t nMask = 0;
    for (int mod = 0; mod < 8 && nMask == 0; ++mod)
        for (int k = 0; k < pReply->keycodes_per_modifier; ++k)
            if (pCodes[mod * pReply->keycodes_per_modifier + k] == nCode) {
                nMask = uint16_t(1u << mod);
                break;
            }
    std::free(pReply);
    return nMask;
}

uint16_t TGlobalHotKeys::IgnoredMods() const
{
    return uint16_t(XCB_MOD_MASK_LOCK | m_nNumLockMask);
}

bool TGlobalHotKeys::Register(int AId, uint8_t AVirtualKey, uint32_t AModifiers)
{
    if (!m_pConn || AId <= 0 || m_aKeys.count(AId) != 0)
        return false;
    const uint32_t nKeySym = VirtualKeyToKeySym(AVirtualKey);
    TGrab grab;
    grab.m_nKeyCode = nKeySym ? KeyCodeOf(nKeySym) : 0;
    if (grab.m_nKeyCode == 0)
        return false;
    if (AModifiers & MOD_SHIFT)
        grab.m_nMods |= XCB_MOD_MASK_SHIFT;
    if (AModifiers & MOD_CONTROL)
        grab.m_nMods |= XCB_MOD_MASK_CONTROL;
    if (AModifiers & MOD_ALT)
        grab.m_nMods |= XCB_MOD_MASK_1;
    // The server matches a grab's modifiers exactly, so each lock state needs its own grab. The
    // order matters: the two entries without Num Lock come first, and Ungrab builds the same list,
    // so a count of entries means the same grabs in both.
    const std::array<uint16_t, 4> extras{0, XCB_MOD_MASK_LOCK, m_nNumLockMask,
                                         uint16_t(XCB_MOD_MASK_LOCK | m_nNumLockMask)};
    for (uint16_t i = 0; i < extras.size(); ++i) {
        // Without a Num Lock modifier, entries 2 and 3 would only repeat 0 and 1.
        if (i >= 2 && m_nNumLockMask == 0)
            break;
        const xcb_void_cookie_t cookie =
            xcb_grab_key_checked(m_pConn, 1, m_nRoot, uint16_t(grab.m_nMods | extras[i]), grab.m_nKeyCode,
                                 XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        // BadAccess: another client holds the key. The key stays free, as after any other refusal.
        if (xcb_generic_error_t* pError = xcb_request_check(m_pConn, cookie)) {
            std::free(pError);
            // Entry i itself was refused, so only those before it are undone: a refusal at i = 2
            // releases entries 0 and 1.
            Ungrab(grab, i);
            PostProcessEvents();
            return false;
        }
    }
    m_aKeys[AId] = grab;
    PostProcessEvents();
    return true;
}

void TGlobalHotKeys::Ungrab(const TGrab& AGrab, uint16_t AUpTo)
{
    const std::array<uint16_t, 4> extras{0, XCB_MOD_MASK_LOCK, m_nNumLockMask,
                                         uint16_t(XCB_MOD_MASK_LOCK | m_nNumLockMask)};
    for (uint16_t i = 0; i < AUpTo && i < extras.size(); ++i)
        xcb_ungrab_key(m_pConn, AGrab.m_nKeyCode, m_nRoot, uint16_t(AGrab.m_nMods | extras[i]));
    // A round trip: once the server has answered, it has released the key, and another client (or this
    // program on another connection) can take it at once rather than after the server's next turn here.
    std::free(xcb_get_input_focus_reply(m_pConn, xcb_get_input_focus(m_pConn), nullptr));
}

void TGlobalHotKeys::Unregister(int AId)
{
    const auto it = m_aKeys.find(AId);
    if (it == m_aKeys.end())
        return;
    Ungrab(it->second, m_nNumLockMask ? 4 : 2);
    m_aKeys.erase(it);
    PostProcessEvents();
}

void TGlobalHotKeys::PostProcessEvents()
{
    // Waiting for a reply may have read events into the connection's queue, which leaves nothing for
    // the socket notifier to see.
    QMetaObject::invokeMethod(m_pNotifier.get(), [this] { ProcessEvents(); }, Qt::QueuedConnection);
}

void TGlobalHotKeys::ProcessEvents()
{
    if (!m_pConn)
        return;
    while (xcb_generic_event_t* pEvent = xcb_poll_for_event(m_pConn)) {
        int nId = 0;
        if ((pEvent->response_type & 0x7f) == XCB_KEY_PRESS) {
            const auto* pKey = reinterpret_cast<const xcb_key_press_event_t*>(pEvent);
            // Lock bits and mouse buttons are masked out, to leave what Register stored. With Num
            // Lock on Mod2, Ctrl plus the key arrives as 0x14 and becomes 0x04, the plain Control
            // mask.
            const uint16_t nMods = uint16_t(pKey->state & ~IgnoredMods() &
                                            (XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1));
            for (const auto& [id, grab] : m_aKeys)
                if (grab.m_nKeyCode == pKey->detail && grab.m_nMods == nMods) {
                    nId = id;
                    break;
                }
        }
        // The id is copied and the loop over m_aKeys has ended before the handler runs, so the
        // handler may register or unregister keys.
        std::free(pEvent);
        if (nId != 0 && OnHotKey)
            OnHotKey(nId);
    }
}
