#pragma once

// Libraries that only one feature needs (the mail and update senders' transfer library, the external key
// database's client) are opened when that feature is first used, not when the program starts: a start
// then maps none of them and their own dependencies, and a machine without one of them loses only the
// feature that needs it, with a message that names the library.

#include "foundation/uException.h"

#include <QString>

#include <mutex>

// A library that a feature needs could not be opened, or lacks a function.
class ELibraryMissing : public Exception
{
public:
    using Exception::Exception;
};

// One library, opened by its file name as the system's loader finds it, the first time it is asked for.
class TLateLib
{
public:
    // AFeature names what needs the library, for the message when it is missing ("Sending e-mail").
    TLateLib(const char* AFileName, const QString& AFeature) : m_sFileName(AFileName), m_sFeature(AFeature) {}
    TLateLib(const TLateLib&) = delete;
    TLateLib& operator=(const TLateLib&) = delete;

    // The open library; raises ELibraryMissing when it cannot be opened. Call it at each use of the feature
    // (it is cheap once open), so that a replaced name (SetLateLibFileName) counts at once.
    void* Handle();
    // The library's function AName; raises ELibraryMissing when the library or the function is missing.
    template <typename TFn> void Get(const char* AName, TFn& VFn) { VFn = reinterpret_cast<TFn>(Symbol(AName)); }

private:
    void* Symbol(const char* AName);
    [[noreturn]] void Missing(const QString& AReason) const;

    const char* m_sFileName;
    QString m_sFeature;
    std::mutex m_oLock;
    void* m_pHandle = nullptr;
};

// The table TApi of a late library's functions, filled by AFill (which also runs the library's own
// set-up) the first time the library opens; a failed open or fill is tried again at the next use.
template <class TApi> class TLateApi
{
public:
    using TFill = void (*)(TLateLib& ALib, TApi& VApi);
    TLateApi(const char* AFileName, const QString& AFeature, TFill AFill) : m_oLib(AFileName, AFeature), m_fnFill(AFill)
    {
    }

    // Raises ELibraryMissing when the library cannot be opened or lacks a function.
    const TApi& Get()
    {
        std::lock_guard lock(m_oLock);
        m_oLib.Handle();
        if (!m_fLoaded) {
            TApi api;
            m_fnFill(m_oLib, api);
            m_oApi = api;
            m_fLoaded = true;
        }
        return m_oApi;
    }

private:
    TLateLib m_oLib;
    TFill m_fnFill;
    std::mutex m_oLock;
    TApi m_oApi;
    bool m_fLoaded = false;
};

// Tests: the library named AFileName must be found under AReplacement too (empty: only its own name), so
// that a name that does not exist shows, also after the library was opened, what a machine without the
// library shows.
void SetLateLibFileName(const char* AFileName, const QString& AReplacement);
