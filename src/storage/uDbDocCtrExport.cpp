// The export of the flat controller list as a CSV file, an Excel workbook or a Calc spreadsheet.

#include "storage/uDbDoc.h"

#include "foundation/uAppEnv.h"
#include "foundation/uAppSettings.h"
#include "foundation/uDateTime.h"
#include "foundation/uExcelTable.h"
#include "foundation/uFileUtils.h"
#include "foundation/uOOCalcTable.h"
#include "foundation/uTableExport.h"
#include "model/uDbTypesColumnIds.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesCvtInfo.h"
#include "model/uDbTypesFacTrees.h"
#include "model/uDbTypesTableFiles.h"

#include <QCoreApplication>
#include <QLocale>
#include <QRegularExpression>

namespace {

using C = TCtrColumnId;
using S = TCtrIStateFlag;

// The columns whose cells an Excel workbook keeps as text.
const std::vector<C> kTextColumns = {C::cciName,         C::cciModel,      C::cciModelCode,    C::cciPort,
                                     C::cciConverter,    C::cciFwVersion,  C::cciNewFwVersion, C::cciCtrMode,
                                     C::cciPassagePoint, C::cciReaderMode, C::cciInnerArea,    C::cciOuterArea,
                                     C::cciStatus,       C::cciDescription};

// "+" or "-" by AOn while AValid is set, else empty.
QString StateText(const TCtrInfo& ACtrI, S AValid, S AOn)
{
    return ACtrI.HasState(AValid) ? FlagCellText(ACtrI.HasState(AOn)) : QString();
}

// The date and the time with seconds in the user's locale; empty for the empty date.
QString LocaleDateTimeText(TDateTime ADate)
{
    if (ADate == 0)
        return QString();
    const QLocale loc;
    QString sTimeFormat = loc.timeFormat(QLocale::LongFormat);
    // Removes the time zone mark, since only a bare time is formatted below. For example,
    // "HH:mm:ss (t)" becomes "HH:mm:ss". A mark at the front would leave a leading space, which
    // trimmed() takes off.
    static const QRegularExpression c_oZone(QStringLiteral("\\s*\\(?t+\\)?"));
    sTimeFormat.remove(c_oZone);
    const QDateTime dt = DateTimeToQDateTime(ADate);
    return loc.toString(dt.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           loc.toString(dt.time(), sTimeFormat.trimmed());
}

// With AEmptyWhenNegative set, -1 gives an empty cell and 0 still gives "0"; without it, -1 is
// printed as it is.
QString DecimalText(int64_t AValue, bool AEmptyWhenNegative)
{
    return AEmptyWhenNegative && AValue < 0 ? QString() : QString::number(AValue);
}

// The connection state counts only for an activated controller. One that is not activated shows
// "Inactive" if RestoreConnect() is true, and otherwise an empty cell.
QString StatusText(const TCtrInfo& ACtrI)
{
    if (ACtrI.Activated()) {
        switch (ACtrI.m_nConnectStatus) {
        case TConnectionStatus::csDisconnected:
            return QCoreApplication::translate("TDbDoc", "Disconnected");
        case TConnectionStatus::csConnected:
            return QCoreApplication::translate("TDbDoc", "Connected");
        case TConnectionStatus::csConnecting:
            return QCoreApplication::translate("TDbDoc", "Connecting...");
        case TConnectionStatus::csUndef:
            return QString();
        }
        return QString();
    }
    return ACtrI.RestoreConnect() ? QCoreApplication::translate("TDbDoc", "Inactive") : QString();
}

// The code is the top byte of the id, or the next byte down when the top one is zero. 0x0A001234
// gives "0A", 0x00120345 is below 2^24 and gives "12", and 0x00001234 gives code 0 and so an empty
// text. The field is padded to two digits, so small codes keep their leading zero.
QString ModelCodeText(uint32_t AId)
{
    const uint8_t nCode = AId < (1u << 24) ? uint8_t(AId >> 16) : uint8_t(AId >> 24);
    return nCode == 0 ? QString() : QStringLiteral("%1").arg(uint(nCode), 2, 16, QLatin1Char('0')).toUpper();
}

} // namespace

// Gives the cell text for all three export formats, so a change here shows up in each of them. A
// value that is unknown or does not apply becomes an empty string, not a placeholder.
QString TDbDoc::CtrColumnText(const TCtrInfo& ACtrI, TCtrColumnId ACol)
{
    const QLocale loc;
    switch (ACol) {
    case C::cciName:
        return ACtrI.GetDisplayName();
    case C::cciModel:
        return ACtrI.GetModelName();
    case C::cciModelCode:
        return ModelCodeText(ACtrI.m_nId);
    case C::cciSn:
        return DecimalText(CtrIdToSn(ACtrI.m_nId), true);
    case C::cciAddress:
        return DecimalText(ACtrI.m_nAddress, true);
    case C::cciPort:
        return ACtrI.m_pPort ? ACtrI.m_pPort->m_sPortName : QString();
    case C::cciConverter:
        // The converter is reached through the port, so both links are checked; a controller
        // without a port, or a port without a converter, gives an empty cell.
        return ACtrI.m_pPort && ACtrI.m_pPort->m_pCvtInfo ? ACtrI.m_pPort->m_pCvtInfo->GetDisplayName() : QString();
    case C::cciFwVersion:
        return VersionToStr(ACtrI.m_nFwVersion);
    case C::cciFwBuild:
        return LocaleDateTimeText(ACtrI.m_dtFwBuild);
    case C::cciFwType: {
        // The type number is used as an index into the application's name list, so it is checked
        // against the list size first; a number beyond the list gives an empty cell.
        const auto n = static_cast<std::size_t>(ACtrI.m_nFwType);
        if (g_pAppEnv && n < g_pAppEnv->m_aCtrFwTypes.size())
            return g_pAppEnv->m_aCtrFwTypes[n];
        return QString();
    }
    case C::cciNewFwVersion:
        return ACtrI.m_nNewFwVersion == 0 ? QString() : VersionToStr(ACtrI.m_nNewFwVersion);
    case C::cciCtrMode:
        return ACtrI.GetCtrModeName();
    case C::cciPassagePoint:
        return ACtrI.GetPassagePointName();
    case C::cciReaderMode:
        // The application's abbreviations come first, with index 1 for Wiegand and 0 for the other
        // mode; the fixed words serve only when there is no application object.
        if (g_pAppEnv)
            return g_pAppEnv->m_aRdModeAbbrs[ACtrI.Wiegand() ? 1 : 0];
        return ACtrI.Wiegand() ? QStringLiteral("Wiegand") : QStringLiteral("iButton");
    case C::cciCtrFlags:
        return CtrFlagsToStr(ACtrI.m_nCtrFlags);
    case C::cciKeyBanks:
        return QString::number(ACtrI.KeyBankCount());
    case C::cciMaxKeys:
        return QString::number(ACtrI.m_nMaxKeys);
    case C::cciMaxEvents:
        return QString::number(ACtrI.m_nMaxEvents);
    case C::cciQuickEvent:
        return FlagCellText(ACtrI.QuickEvent());
    case C::cciEventLog:
        return FlagCellText(ACtrI.EventLog());
    case C::cciEventCount:
        // Only -1 means that there is no count; a count of 0 is printed as "0".
        return ACtrI.GetEventCount() == -1 ? QString() : QString::number(ACtrI.GetEventCount());
    case C::cciAutoSyncClock:
        return FlagCellText(ACtrI.AutoSyncClock());
    case C::cciClockSync:
        return StateText(ACtrI, S::ctrisClockSyncValid, S::ctrisClockSync);
    case C::cciLockDoor:
        return StateText(ACtrI, S::ctrisLockDoorValid, S::ctrisLockDoor);
    // Two separate sources feed this column, and each counts only while its own valid flag is set.
    // If the old flag is valid but off and the fire flag is valid and on, the cell shows "on"; it
    // is empty only when neither is valid.
    case C::cciEvacuation: {
        const bool fOld = ACtrI.HasState(S::ctrisOldEmergOpenValid);
        const bool fFire = ACtrI.HasState(S::ctrisFireValid);
        if (!fOld && !fFire)
            return QString();
        return FlagCellText((fOld && ACtrI.HasState(S::ctrisOldEmergOpen)) || (fFire && ACtrI.HasState(S::ctrisFireMode)));
    }
    case C::cciSecurity:
        return StateText(ACtrI, S::ctrisSecurityValid, S::ctrisSecurityMode);
    case C::cciAlarm:
        return StateText(ACtrI, S::ctrisAlarmModeValid, S::ctrisAlarmMode);
    case C::cciEcPower:
        return StateText(ACtrI, S::ctrisEcPowerValid, S::ctrisEcPower);
    case C::cci12V:
        return loc.toString(ACtrI.Get12VValue(), 'f', 1);
    case C::cciCR2032:
        // A raw value of 0 is taken as no reading and leaves the cell empty. Otherwise the number
        // has two decimals and the decimal separator of the user's locale.
        return ACtrI.m_nCR2032 == 0 ? QString() : loc.toString(ACtrI.GetCR2032Value(), 'f', 2);
    case C::cciTemperature:
        return ACtrI.m_nTemperature == 0 ? QString() : QString::number(ACtrI.GetTemperature());
    case C::cciInnerArea:
        return ACtrI.m_pInArea ? ACtrI.m_pInArea->GetPath() : QString();
    case C::cciOuterArea:
        return ACtrI.m_pOutArea ? ACtrI.m_pOutArea->GetPath() : QString();
    case C::cciAutoConnect:
        return FlagCellText(ACtrI.AutoConnect());
    case C::cciStatus:
        return StatusText(ACtrI);
    case C::cciConnectDate:
        return LocaleDateTimeText(ACtrI.m_dtConnectDate);
    case C::cciDescription:
        return ACtrI.m_sDescription;
    // There is no default case, so a compiler that checks enum switches can point out a new column
    // that has no text yet.
    case C::cciUndef:
        break;
    }
    return QString();
}

// Drives any exporter through the same order of calls: Open, the caption row, one row per
// controller, Commit, Close. The row count includes the captions, so 3 controllers with 5 columns
// open a table of 5 by 4 and make 20 SetValue and 4 NextRow calls. Values go in strictly by
// position, so captions and cells must both follow the order of ACols.
void TDbDoc::ExportCtrs(const QString& AFilename, TBTableExport& Exporter, const std::vector<TCtrColumnId>& ACols) const
{
    // Stands outside the try block, so when Open itself throws, Close is not called.
    Exporter.Open(static_cast<int32_t>(ACols.size()), static_cast<int32_t>(m_oCtrs.size()) + 1, AFilename);
    try {
        for (TCtrColumnId c : ACols)
            Exporter.SetValue(TableColumnCaption(TMyTableId::mtiCtrs, static_cast<uint8_t>(c)));
        Exporter.NextRow();
        for (const TCtrInfo* pCtr : m_oCtrs) {
            for (TCtrColumnId c : ACols)
                Exporter.SetValue(CtrColumnText(*pCtr, c));
            Exporter.NextRow();
        }
        Exporter.Commit();
    } catch (...) {
        // Close(true) marks the failed export and Close(false) the completed one; the error then
        // goes on to the caller.
        Exporter.Close(true);
        throw;
    }
    Exporter.Close(false);
}

void TDbDoc::ExportCtrsToCsv(const QString& Filename, const std::vector<TCtrColumnId>& ACols) const
{
    // The exporter belongs to this call and is destroyed when it ends, also when ExportCtrs
    // throws.
    const std::unique_ptr<TCsvTableExport> csv = NewCsvTableExport();
    ExportCtrs(Filename, *csv, ACols);
}

void TDbDoc::ExportCtrsToExcel(const QString& AFilename, const std::vector<TCtrColumnId>& ACols, bool AExcel8) const
{
    // ACols and kTextColumns are both passed as column numbers. The text list is fixed and may
    // name columns that are not being exported. The same ACols must go to ExportCtrs, so that the
    // layout prepared here matches the order in which the cells arrive.
    const auto xl =
        NewExcelTableExport(TMyTableId::mtiCtrs, ColumnNumbers(ACols), ColumnNumbers(kTextColumns), AExcel8);
    ExportCtrs(AFilename, *xl, ACols);
}

void TDbDoc::ExportCtrsToOoCalc(const QString& AFilename, const std::vector<TCtrColumnId>& ACols) const
{
    // Takes no list of text columns, unlike the Excel export; otherwise the steps are the same.
    const auto calc = NewOOCalcTableExport(TMyTableId::mtiCtrs, ColumnNumbers(ACols));
    ExportCtrs(AFilename, *calc, ACols);
}
