/*
 * Moves a controller's time zones to and from JSON, CSV, Excel and Calc. The table formats share
 * ExportTZs and ImportTZs, and the public methods per format only supply the writer or reader.
 * Each imported zone is gathered in a TTzRow and then handed to the record's setters by ApplyZone,
 * with the whole import inside one InTransaction call. ZoneCount bounds every loop over a list,
 * and ListZone relies on that bound.
 */
#include "model/uDbTypesTzExchange.h"

#include "database/uDb.h"
#include "foundation/Zyb.Application.h"
#include "foundation/uAppEnv.h"
#include "foundation/uAppSettings.h"
#include "foundation/uAppSettingsDefaults.h"
#include "foundation/uExcelTable.h"
#include "foundation/uException.h"
#include "foundation/uFormat.h"
#include "foundation/uOOCalcTable.h"
#include "foundation/uTableExport.h"
#include "model/uCtrDocJsonCheck.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesTableFiles.h"

#include <QCoreApplication>
#include <QtGlobal>

namespace {

// AIdx must be below ZoneCount for the same list. Callers use the result without a null test,
// which holds because ZoneCount is 0 when the second door is missing.
const TDbTimeZone* ListZone(const TCtrInfo& ACtrI, TTzListId AListId, int AIdx)
{
    switch (AListId) {
    case TTzListId::TzListIdInOut:
        return &ACtrI.m_aIOs[0]->m_aTimeZones[size_t(AIdx)];
    case TTzListId::TzListIdOut:
        return ACtrI.m_aIOs[1] ? &ACtrI.m_aIOs[1]->m_aTimeZones[size_t(AIdx)] : nullptr;
    case TTzListId::TzListIdMode:
        return &ACtrI.m_aModeTzs[size_t(AIdx)];
    }
    return nullptr;
}

// The zones a list holds on this record: a second-door list of a controller without that door has none.
int ZoneCount(const TCtrInfo& ACtrI, TTzListId AListId)
{
    if (AListId == TTzListId::TzListIdOut && !ACtrI.m_aIOs[1])
        return 0;
    return TzListCount(AListId);
}

// One zone's values on their way into the record. The defaults describe a disabled zone lasting
// the whole day on all seven days (127 sets bits 0 to 6). They fill in for columns a table file
// lacks, and they are what a cleared zone receives.
struct TTzRow
{
    bool fEnabled = false;
    int nBegH = 0, nBegM = 0, nEndH = 23, nEndM = 59;
    uint8_t nDows = 127;
    TCtrMode nMode = TCtrMode::cmInactive;
    QString sDescription;
};

TTzRow RowOf(const TDbTimeZone& AZone)
{
    TTzRow r;
    r.fEnabled = AZone.m_fEnabled;
    r.nBegH = AZone.m_nBeginHour;
    r.nBegM = AZone.m_nBeginMinute;
    r.nEndH = AZone.m_nEndHour;
    r.nEndM = AZone.m_nEndMinute;
    r.nDows = AZone.m_nDows;
    r.nMode = AZone.m_nCtrMode;
    r.sDescription = AZone.m_sDescription;
    return r;
}

// Sets one zone; AAutoSetSync lets the setter clear the zone's sync bit when a value changed.
void ApplyZone(TCtrInfo& ACtrI, TTzListId AListId, int AIdx, const TTzRow& r)
{
    // The mode in the row counts for the mode list alone; the door lists drop it, since SetTz
    // takes none. Their bank number is the index of the door in m_aIOs.
    if (AListId == TTzListId::TzListIdMode) {
        ACtrI.SetModeTz(AIdx, r.fEnabled, uint8_t(r.nBegH), uint8_t(r.nBegM), uint8_t(r.nEndH), uint8_t(r.nEndM),
                        r.nDows, r.nMode, true, false);
        ACtrI.SetModeTzDescription(AIdx, r.sDescription);
    } else {
        const uint8_t nBank = AListId == TTzListId::TzListIdOut ? 1 : 0;
        ACtrI.SetTz(nBank, AIdx, r.fEnabled, uint8_t(r.nBegH), uint8_t(r.nBegM), uint8_t(r.nEndH), uint8_t(r.nEndM),
                    r.nDows, true, false);
        ACtrI.SetTzDescription(nBank, AIdx, r.sDescription);
    }
}

// Runs AWork inside the record's bracket and, when the database is open, one transaction.
template <class F> void InTransaction(TCtrInfo& ACtrI, F&& AWork)
{
    // Declared first so that it is released last, after the transaction has ended. With no open
    // database the work still runs, on the record in memory.
    TCtrUpdateGuard upd(ACtrI);
    TDb* pDb = TCtrInfo::OpenedDb();
    TDbTransactionPtr pTrans = pDb ? pDb->BeginTransaction() : nullptr;
    AWork();
    if (pDb)
        pDb->EndTransaction(pTrans, true);
}

QString CellText(const TDbTimeZone& AZone, int AIdx, TCtrTzColumnId ACol)
{
    using C = TCtrTzColumnId;
    switch (ACol) {
    case C::ctzciIdx:
        return QString::number(AIdx + 1);
    case C::ctzciEnabled:
        return FlagCellText(AZone.m_fEnabled);
    case C::ctzciDayOfWeeks:
        return TCtrInfo::TzDowsToStr(AZone.m_nDows);
    case C::ctzciFrom:
        return TCtrInfo::TzTimeToStr(AZone.m_nBeginHour, AZone.m_nBeginMinute);
    case C::ctzciTo:
        return TCtrInfo::TzTimeToStr(AZone.m_nEndHour, AZone.m_nEndMinute);
    case C::ctzciMode:
        return TzModeText(AZone.m_nCtrMode);
    case C::ctzciDescription:
        return AZone.m_sDescription;
    case C::ctzciUndef:
    case C::ctzciEdit:
        break;
    }
    return QString();
}

// Text that does not parse as days, a time or a mode leaves the row's value as it was. The zone
// number column falls to the default branch: rows go to zones by their order in the file, not by
// the number written in them.
void ReadCell(TTzRow& r, TCtrTzColumnId ACol, const QString& AText)
{
    using C = TCtrTzColumnId;
    int h, m;
    switch (ACol) {
    case C::ctzciEnabled:
        // The export writes the flag texts; "-" reads back as disabled.
        r.fEnabled = FlagCellSet(AText);
        break;
    case C::ctzciDayOfWeeks:
        TCtrInfo::TryStrToTzDows(AText, r.nDows);
        break;
    case C::ctzciFrom:
        if (TCtrInfo::TryStrToTzTime(AText, h, m)) {
            r.nBegH = h;
            r.nBegM = m;
        }
        break;
    case C::ctzciTo:
        if (TCtrInfo::TryStrToTzTime(AText, h, m)) {
            r.nEndH = h;
            r.nEndM = m;
        }
        break;
    case C::ctzciMode: {
        TCtrMode nMode;
        if (TryStrToCtrMode(AText, nMode))
            r.nMode = nMode;
        break;
    }
    case C::ctzciDescription:
        r.sDescription = AText;
        break;
    default:
        break;
    }
}

} // namespace

QString TzModeText(TCtrMode AMode)
{
    // Both modes are shown with the same text, so the cell does not tell them apart.
    if (AMode == TCtrMode::cmInactive || AMode == TCtrMode::cmNormal)
        return LoadResString("Not active");
    return CtrModeToStr(AMode);
}

QString TCtrInfo::TzDowsToStr(uint8_t ADows)
{
    QString s = LoadResString("MTWTFSS").left(7);
    // Bit i belongs to letter i, a cleared bit becoming "-". With the untranslated letters, 31
    // (bits 0 to 4) gives "MTWTF--".
    for (int i = 0; i < s.size(); ++i)
        if (!(ADows & (1u << i)))
            s[i] = QLatin1Char('-');
    return s;
}

bool TCtrInfo::TryStrToTzDows(const QString& AText, uint8_t& VDows)
{
    if (AText.isEmpty())
        return false;
    uint8_t n = 0;
    // Any character but "-" sets its day, so the letters may be in any language. "MTWTF--" gives
    // 31, and days past the end of a short text are off.
    for (int i = 0; i < qMin<int>(7, int(AText.size())); ++i)
        if (AText[i] != QLatin1Char('-'))
            n |= uint8_t(1u << i);
    VDows = n;
    return true;
}

QString TCtrInfo::TzTimeToStr(int AHour, int AMinute)
{
    // Both numbers are padded to two digits: 8 and 5 give "08:05".
    return Format(QStringLiteral("%.2d:%.2d"), {AHour, AMinute});
}

bool TCtrInfo::TryStrToTzTime(const QString& AText, int& VHour, int& VMinute)
{
    int h = 0, m = 0;
    // Both fields must be read; "12" alone is refused and leaves the outputs unchanged.
    if (ScanStr(AText, QStringLiteral("%d:%d"), {&h, &m}) != 2)
        return false;
    VHour = h;
    VMinute = m;
    return true;
}

int TzListCount(TTzListId AListId)
{
    switch (AListId) {
    case TTzListId::TzListIdInOut:
    case TTzListId::TzListIdOut:
        return TCtrIO::TzCount;
    case TTzListId::TzListIdMode:
        return 2;
    }
    return 0;
}

TJSONObject TCtrInfo::ExportTZsToJson(TTzListId ASetKind, uint32_t ATZMask) const
{
    TJSONObject root = TJSONObject::object();
    TJSONObject info = TJSONObject::object();
    JsonAddStr(info, "name", QStringLiteral("Brelvapp.TimeZones"));
    JsonAddStr(info, "version", QStringLiteral("1"));
    root["info"] = std::move(info);
    TJSONArray a = TJSONArray::array();
    const int nCount = ZoneCount(*this, ASetKind);
    for (int i = 0; i < nCount; ++i) {
        // Bit i of the mask selects zone i, so 5 exports zones 0 and 2. The elements carry no zone
        // number, so a later import places them one after another from its own start index.
        if (!(ATZMask & (1u << i)))
            continue;
        const TDbTimeZone& z = *ListZone(*this, ASetKind, i);
        TJSONObject e = TJSONObject::object();
        JsonAddBool(e, "enabled", z.m_fEnabled);
        JsonAddStr(e, "from", TzTimeToStr(z.m_nBeginHour, z.m_nBeginMinute));
        JsonAddStr(e, "to", TzTimeToStr(z.m_nEndHour, z.m_nEndMinute));
        JsonAddInt(e, "dows", z.m_nDows);
        // The mode goes out as its number, which does not depend on the language of the mode
        // texts.
        JsonAddInt(e, "mode", int32_t(z.m_nCtrMode));
        JsonAddStr(e, "comment", z.m_sDescription, true);
        a.push_back(std::move(e));
    }
    TJSONObject sched = TJSONObject::object();
    sched["timeZones"] = std::move(a);
    root["schedule"] = std::move(sched);
    return root;
}

// Pastes the array's elements into consecutive zones from AIdx on. Elements past the end of the
// list are dropped: three elements pasted at index 1 of the two-zone mode list change only its
// second zone. An index outside the list, or JSON without the array, changes nothing.
void TCtrInfo::ImportTZsFromJson(const TJSONValue& AJson, TTzListId ASetKind, int AIdx)
{
    const int nCount = ZoneCount(*this, ASetKind);
    if (AIdx < 0 || AIdx >= nCount)
        return;
    const TJSONValue* pSched;
    const TJSONValue* pArr;
    if (!JsonTryGetObject(AJson, "schedule", pSched) || !JsonTryGetArray(*pSched, "timeZones", pArr))
        return;
    // The whole array is checked before the first zone is set, so a refused paste leaves the
    // record as it was.
    if (const QString sFault = TzListJsonFault(*pArr); !sFault.isEmpty())
        throw EConvertError(QCoreApplication::translate("TCtrInfo", "No time zone is pasted; the data does not read: %1.")
                                .arg(sFault));
    InTransaction(*this, [&] {
        int nIdx = AIdx;
        for (const TJSONValue& e : *pArr) {
            if (nIdx >= nCount)
                break;
            if (e.is_object()) {
                // Starts from the zone's present values, so a time or mode that is absent or
                // unreadable stays unchanged. This differs from the table import, where each row
                // starts from the defaults.
                TTzRow r = RowOf(*ListZone(*this, ASetKind, nIdx));
                JsonTryGetBool(e, "enabled", r.fEnabled);
                QString s;
                int h, m;
                if (JsonTryGetStr(e, "from", s) && TryStrToTzTime(s, h, m)) {
                    r.nBegH = h;
                    r.nBegM = m;
                }
                if (JsonTryGetStr(e, "to", s) && TryStrToTzTime(s, h, m)) {
                    r.nEndH = h;
                    r.nEndM = m;
                }
                JsonTryGetByte(e, "dows", r.nDows);
                int32_t nMode;
                // The range check comes before the cast, so a number that is not a known mode
                // never reaches the record.
                if (JsonTryGetInt(e, "mode", nMode) && nMode >= 0 && nMode <= 4)
                    r.nMode = TCtrMode(nMode);
                // Cleared first so that an element without a comment does not keep the old zone's
                // description.
                r.sDescription.clear();
                JsonTryGetStr(e, "comment", r.sDescription);
                ApplyZone(*this, ASetKind, nIdx, r);
            }
            // Advances for an element that is not an object too, so the following ones keep their
            // places.
            ++nIdx;
        }
    });
}

QString TzColumnCaption(TCtrTzColumnId AColId)
{
    // The captions come from the default settings of one list whichever list is exported, so a
    // file written from one list has titles that the import of another recognises. Ids count from
    // 1, the vector from 0.
    TMyTableSettings st;
    GetDefaultTableSettings(TMyTableId::mtiTZsIn, st);
    const int i = int(AColId) - 1;
    if (i < 0 || i >= int(st.m_aColumns.size()))
        return QString();
    return ResCaptionPart(LoadResString(st.m_aColumns[size_t(i)].m_pCaption));
}

TCtrTzColumnId FindTzColumnId(const QString& ACaption)
{
    // The comparison is exact, letter case included. When two columns share a caption, the lower
    // id wins.
    for (int n = int(TCtrTzColumnId::ctzciIdx); n <= int(TCtrTzColumnId::ctzciEdit); ++n)
        if (TzColumnCaption(TCtrTzColumnId(n)) == ACaption)
            return TCtrTzColumnId(n);
    return TCtrTzColumnId::ctzciUndef;
}

void TCtrInfo::ExportTZs(TTzListId AListId, const QString& Filename, TBTableExport& Exporter,
                         const std::vector<TCtrTzColumnId>& ACols) const
{
    const int nCount = ZoneCount(*this, AListId);
    // The extra row is the title row. A list without zones, such as that of a missing second door,
    // still gives a file with its titles.
    Exporter.Open(int32_t(ACols.size()), nCount + 1, Filename);
    try {
        for (TCtrTzColumnId c : ACols)
            Exporter.SetValue(TzColumnCaption(c));
        Exporter.NextRow();
        for (int i = 0; i < nCount; ++i) {
            const TDbTimeZone& z = *ListZone(*this, AListId, i);
            for (TCtrTzColumnId c : ACols)
                Exporter.SetValue(CellText(z, i, c));
            Exporter.NextRow();
        }
        Exporter.Commit();
    } catch (...) {
        // A failure while writing closes the file with true instead of false and then goes on to
        // the caller. Open stands outside the try, so its own failure does not lead here.
        Exporter.Close(true);
        throw;
    }
    Exporter.Close(false);
}

void TCtrInfo::ExportTZsToCsv(TTzListId AListId, const QString& Filename,
                              const std::vector<TCtrTzColumnId>& ACols) const
{
    // The temporary writer lives until the end of the full expression, so it outlasts the call
    // that uses it.
    ExportTZs(AListId, Filename, *NewCsvTableExport(), ACols);
}

void TCtrInfo::ImportTZs(TTzListId AListId, const QString& AFilename, TBTableImport& Importer, bool AClear)
{
    const int nCount = ZoneCount(*this, AListId);
    TCtrUpdateGuard upd(*this);
    Importer.Load(AFilename);
    // Tested after the load, so a file that cannot be loaded is reported even for a list without
    // zones.
    if (nCount == 0)
        return;

    // The first row is a title row when any of its cells names a column.
    std::vector<TCtrTzColumnId> aMap;
    bool fTitle = false;
    do {
        QString s;
        Importer.GetAsString(s);
        const TCtrTzColumnId c = FindTzColumnId(s);
        fTitle = fTitle || c != TCtrTzColumnId::ctzciUndef;
        // Each file column is mapped to the id its title names, so columns may stand in any order.
        // Unknown titles become ctzciUndef, and ReadCell ignores their cells.
        aMap.push_back(c);
    } while (Importer.NextColumn(1));
    if (fTitle) {
        // A file with nothing below its titles changes no zone, even when AClear is set.
        if (!Importer.NextRow())
            return;
    } else {
        // Without titles the first row is data, so reading goes back to its first column, and the
        // columns are taken to be ids 1 to 8 in that order.
        Importer.m_nCol = 0;
        aMap.clear();
        for (int n = 1; n <= 8; ++n)
            aMap.push_back(TCtrTzColumnId(n));
    }

    InTransaction(*this, [&] {
        int i = 0;
        for (;;) {
            // A fresh row each time, so values from the row before do not leak into a shorter one.
            TTzRow r;
            for (size_t c = 0; c < aMap.size(); ++c) {
                QString s;
                Importer.GetAsString(s);
                ReadCell(r, aMap[c], s);
                if (!Importer.NextColumn(1))
                    break;
            }
            ApplyZone(*this, AListId, i, r);
            // Counted before the exit test, so after the loop i is the number of zones written.
            // After three rows it is 3, and clearing starts at the fourth zone. Rows beyond the
            // list's size are not read.
            ++i;
            if (i >= nCount || !Importer.NextRow())
                break;
        }
        if (AClear)
            for (; i < nCount; ++i)
                ApplyZone(*this, AListId, i, TTzRow());
    });
}

void TCtrInfo::ImportTZsFromCsv(TTzListId AListId, const QString& AFilename, bool AClear)
{
    ImportTZs(AListId, AFilename, *NewCsvTableImport(), AClear);
}

void TCtrInfo::ExportTZsToMsExcel(TTzListId AListId, const QString& Filename, bool AExcel8,
                                  const std::vector<TCtrTzColumnId>& ACols) const
{
    using C = TCtrTzColumnId;
    // Times, days, flags and descriptions are marked as text so that Excel does not turn an entry
    // such as "08:05" into a time value when it is edited.
    const auto xl = NewExcelTableExport(
        TzListToTableId(AListId), ColumnNumbers(ACols),
        ColumnNumbers(std::vector<C>{C::ctzciEnabled, C::ctzciDayOfWeeks, C::ctzciFrom, C::ctzciTo, C::ctzciDescription}),
        AExcel8);
    ExportTZs(AListId, Filename, *xl, ACols);
}

void TCtrInfo::ExportTZsToOoCalc(TTzListId AListId, const QString& Filename,
                                 const std::vector<TCtrTzColumnId>& ACols) const
{
    // The table id selects the settings of the exported list, so the alignments follow that list
    // although the captions are common to all.
    const auto calc = NewOOCalcTableExport(TzListToTableId(AListId), ColumnNumbers(ACols));
    ExportTZs(AListId, Filename, *calc, ACols);
}

void TCtrInfo::ImportTZsFromMsExcel(TTzListId AListId, const QString& AFilename, bool AClear)
{
    TExcelTableImport xl;
    ImportTZs(AListId, AFilename, xl, AClear);
}

void TCtrInfo::ImportTZsFromOOCalc(TTzListId AListId, const QString& AFilename, bool AClear)
{
    // The reader needs to last only for the call, since ImportTZs has applied all the rows by the
    // time it returns.
    TOOCalcTableImport calc;
    ImportTZs(AListId, AFilename, calc, AClear);
}
