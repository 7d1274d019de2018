#include "foundation/uAppEnv.h"

#include "foundation/uAppSettings.h"
#include "foundation/uTableExport.h"

TAppEnv* g_pAppEnv = nullptr;

TAppEnv::TAppEnv()
{
    if (g_pAppEnv == nullptr)
        g_pAppEnv = this;
}

TAppEnv::~TAppEnv()
{
    if (g_pAppEnv == this)
        g_pAppEnv = nullptr;
}

QChar TAppEnv::GetCsvDelimiter() const
{
    if (g_pAppSettings && !g_pAppSettings->m_chCsvSep.isNull())
        return g_pAppSettings->m_chCsvSep;
    return LocaleListSeparator();
}
