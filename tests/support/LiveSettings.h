#pragma once

// Settings of a test's own as the program's live settings while it lives; the ones before come back.

#include "foundation/uAppSettings.h"

struct TLiveSettings
{
    explicit TLiveSettings(bool APortable = false) : m_oSettings(APortable), m_pOld(g_pAppSettings)
    {
        g_pAppSettings = &m_oSettings;
    }
    ~TLiveSettings() { g_pAppSettings = m_pOld; }
    TLiveSettings(const TLiveSettings&) = delete;
    TLiveSettings& operator=(const TLiveSettings&) = delete;

    TAppSettings m_oSettings;
    TAppSettings* m_pOld;
};
