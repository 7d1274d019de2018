/*
 * Registers the first environment as the global one and answers separator and flag text queries
 * through it, with fallbacks while none exists.
 */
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
    // A later environment never took the pointer, so its end must leave the first one registered.
    if (g_pAppEnv == this)
        g_pAppEnv = nullptr;
}

QChar TAppEnv::GetCsvDelimiter() const
{
    if (g_pAppSettings && !g_pAppSettings->m_chCsvSep.isNull())
        return g_pAppSettings->m_chCsvSep;
    return LocaleListSeparator();
}

QChar CsvDelimiter()
{
    return g_pAppEnv ? g_pAppEnv->GetCsvDelimiter() : LocaleListSeparator();
}

QString FlagCellText(bool AValue)
{
    if (g_pAppEnv)
        return g_pAppEnv->m_aFlagStrs[AValue ? 1 : 0];
    return AValue ? QStringLiteral("+") : QStringLiteral("-");
}

bool FlagCellSet(const QString& ACell)
{
    return !ACell.isEmpty() && ACell != FlagCellText(false);
}
