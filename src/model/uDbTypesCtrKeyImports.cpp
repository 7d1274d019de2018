// The controller record's imports from other products' key files: the Vizit report text files and
// binary key files, the BaseQ7T key base and the Hesperan key and employee tables.
//
// Every file is read whole before any key changes, so a file that cannot be read, or whose kind is not
// the one expected, raises and leaves the keys as they were.

#include "database/uDb.h"
#include "foundation/Zyb.Application.h"
#include "foundation/uAppSettings.h"
#include "foundation/uCodePage.h"
#include "foundation/uExcelTable.h"
#include "foundation/uException.h"
#include "foundation/uGuiTypes.h"
#include "foundation/uOOCalcTable.h"
#include "foundation/uTableExport.h"
#include "model/uDbTypesCtrDoc.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesCtrKeyExchange.h"
#include "model/uDbTypesCtrKeyTexts.h"
#include "model/uDbTypesFacPeople.h"
#include "model/uDbTypesFacTreePath.h"
#include "model/uDbTypesFacility.h"
#include "model/uDbTypesKeyBase.h"
#include "model/uDbTypesTableFiles.h"

#include <QFile>
#include <QStringDecoder>
#include <algorithm>
#include <array>

namespace {

// Parses key files of other systems and merges the numbers into the controller's key list. The
// merge marks the present keys through TKeyMergeMarks, takes the mark off a key whose number turns
// up, adds numbers that have no key, and leaves the remaining marks to DeleteUnmatched. The
// Hesperan path also links keys to employees, posts and departments, inside a transaction when a
// database is open. Its CSV, Calc and Excel entry points differ in the table reader they pass on.
constexpr qint64 MaxVizitFileSize = 64 * 1024 * 1024;
constexpr qint64 VizitHeaderSize = 8;
// The second block starts at byte 2056 although the first one's records end at 8 + 3 * 682 = 2054,
// so two bytes in between belong to no record.
constexpr qint64 VizitSecondBlock = 2056;
constexpr int VizitFirstBlockRecords = 682;

[[noreturn]] void BadFormat()
{
    throw Exception(LoadResString("Bad file format."));
}

QByteArray ReadWholeFile(const QString& AFileName)
{
    QFile f(AFileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(AFileName, f.errorString()));
    if (f.size() > MaxVizitFileSize)
        BadFormat();
    return f.readAll();
}

// Text in the ANSI code page unless a byte-order mark says otherwise.
QString DecodeReportText(const QByteArray& AData)
{
    if (auto enc = QStringConverter::encodingForData(AData)) {
        QStringDecoder dec(*enc);
        QString s = dec.decode(AData);
        // A mark left at the front would become part of the first line's number field.
        if (!s.isEmpty() && s.front() == QChar(0xFEFF))
            s.remove(0, 1);
        return s;
    }
    return AnsiToStr(AData);
}

// The key slots of one report line: none when the line is no report line.
bool ReadReportLine(const QString& ALine, std::vector<TKeyNum>& VKeys)
{
    // Cleared before any test, so a caller that ignores the result gets no keys left over from the
    // previous line.
    VKeys.clear();
    const qsizetype nTab1 = ALine.indexOf(QLatin1Char('\t'));
    if (nTab1 < 0)
        return false;
    int32_t nFlat = 0;
    if (!TryStrToInt(ALine.left(nTab1), nFlat))
        return false;
    const qsizetype nTab2 = ALine.indexOf(QLatin1Char('\t'), nTab1 + 1);
    if (nTab2 < 0)
        return false;
    // The field between the first two tabs is skipped; what follows is a row of slots. The first
    // one that is not three hex numbers ends the row, and the keys gathered before it are kept.
    const QStringList aSlots = ALine.mid(nTab2 + 1).split(QLatin1Char('\t'));
    for (const QString& s : aSlots) {
        uint32_t a = 0, b = 0, c = 0;
        if (ScanStr(s, QStringLiteral("%X %X %X"), {&a, &b, &c}) != 3)
            break;
        if (a == 255 && b == 255 && c == 255)
            continue;
        TKeyNum n;
        // The first number is the series, the other two are the high and low byte of the card
        // number: "1A 2B 3C" gives series 26 and number 0x2B3C = 11068.
        n.SetAsEmMarine(uint8_t(a), uint16_t((b & 0xFF) << 8 | (c & 0xFF)), 0);
        VKeys.push_back(n);
    }
    return true;
}

// The records of a Vizit binary file: the numbers of the non-empty ones in file order, and the count
// of all records (empty ones, FF FF FF, included).
struct TVizitFile
{
    std::vector<TKeyNum> aKeys;
    int64_t nRecords = 0;
};

// Reads two runs of three-byte records, one on each side of the gap. A file no longer than the
// header gives an empty result, and the whole-number divisions drop an incomplete last record.
TVizitFile ReadVizitRecords(const QByteArray& AData)
{
    TVizitFile a;
    const auto Add = [&](qint64 AOffs) {
        const auto* p = reinterpret_cast<const uint8_t*>(AData.constData() + AOffs);
        ++a.nRecords;
        if (p[0] == 0xFF && p[1] == 0xFF && p[2] == 0xFF)
            return;
        TKeyNum n;
        n.SetData(p, 3);
        a.aKeys.push_back(n);
    };
    const qint64 nSize = AData.size();
    if (nSize <= VizitHeaderSize)
        return a;
    const qint64 nFirst = (std::min(nSize, VizitSecondBlock) - VizitHeaderSize) / 3;
    for (qint64 i = 0; i < std::min<qint64>(nFirst, VizitFirstBlockRecords); ++i)
        Add(VizitHeaderSize + 3 * i);
    // A file of 2062 bytes has 6 bytes past the offset and so two more records, at 2056 and 2059.
    if (nSize > VizitSecondBlock)
        for (qint64 i = 0; i < (nSize - VizitSecondBlock) / 3; ++i)
            Add(VizitSecondBlock + 3 * i);
    return a;
}

} // namespace

// ---- Vizit ---------------------------------------------------------------------------------------------

void TCtrInfo::ImportFromVizRep(const QStringList& AFileNames, const TKeyProgressProc& ACallback, bool AClear)
{
    // A file of which no line reads as a report line is another kind of file: it is refused whole.
    std::vector<QStringList> aFiles;
    for (const QString& sName : AFileNames) {
        QStringList aLines = DecodeReportText(ReadWholeFile(sName)).split(QLatin1Char('\n'));
        for (QString& s : aLines)
            if (s.endsWith(QLatin1Char('\r')))
                s.chop(1);
        std::vector<TKeyNum> aKeys;
        // The keys parsed here are thrown away; the merge parses the lines again. An empty file
        // splits into one empty line and is refused too.
        if (std::none_of(aLines.begin(), aLines.end(), [&](const QString& s) { return ReadReportLine(s, aKeys); }))
            BadFormat();
        aFiles.push_back(std::move(aLines));
    }
    TCardsDumpHold hold(*this, true);
    TCtrUpdateGuard upd(*this);
    TKeyMergeMarks marks(*this, AClear);
    const uint8_t nFlags = Wiegand() ? 0 : dkfShort;
    std::vector<TKeyNum> aKeys;
    for (std::size_t f = 0; f < aFiles.size(); ++f) {
        const QStringList& aLines = aFiles[f];
        for (const QString& sLine : aLines) {
            ReadReportLine(sLine, aKeys);
            for (const TKeyNum& n : aKeys) {
                // A present key is left as it is apart from its delete mark, which must come off
                // or DeleteUnmatched would count the key as missing from the files.
                if (TDKey* pKey = GetKeyByNum(n, false, 0))
                    pKey->m_nFlags &= ~dkmDelete;
                else
                    AddKey(n, TKeyType::ktSimple, nFlags, Now());
            }
            if (ACallback && !ACallback(this, int64_t(f), aLines.size()))
                break;
        }
    }
    marks.DeleteUnmatched();
}

void TCtrInfo::ImportFromVizBin(const QStringList& AFileNames, const TKeyProgressProc& ACallback, bool AClear)
{
    std::vector<TVizitFile> aFiles;
    for (const QString& sName : AFileNames)
        aFiles.push_back(ReadVizitRecords(ReadWholeFile(sName)));
    TCardsDumpHold hold(*this, true);
    TCtrUpdateGuard upd(*this);
    TKeyMergeMarks marks(*this, AClear);
    const uint8_t nFlags = Wiegand() ? 0 : dkfShort;
    for (std::size_t f = 0; f < aFiles.size(); ++f) {
        for (const TKeyNum& n : aFiles[f].aKeys) {
            if (TDKey* pKey = GetKeyByNum(n, false, 0))
                pKey->m_nFlags &= ~dkmDelete;
            else
                AddKey(n, TKeyType::ktSimple, nFlags, Now());
            if (ACallback && !ACallback(this, int64_t(f), aFiles[f].nRecords))
                break;
        }
    }
    marks.DeleteUnmatched();
}

// ---- BaseQ7T -----------------------------------------------------------------------------------------

void TCtrInfo::ImportFromBaseQ7tDb(const QString& AFilename, bool AUserName, bool AComment,
                                   const TKeyProgressProc& ACallback, bool AClear)
{
    // Holders and descriptions are not taken from the comments, whatever the two options say.
    Q_UNUSED(AUserName);
    Q_UNUSED(AComment);
    const TKeyBaseReader reader(AFilename);
    TCardsDumpHold hold(*this, true);
    TCtrUpdateGuard upd(*this);
    TKeyMergeMarks marks(*this, AClear);
    // With AClear the search is limited to keys that still carry the mark, so a key matched by one
    // record is not taken again by a later one; without AClear no flag is asked for.
    const uint32_t nMatchFlag = AClear ? dkmDelete : 0;
    bool fStored = false;
    const auto& aRecords = reader.Records();
    for (std::size_t i = 0; i < aRecords.size(); ++i) {
        // The callback is asked before the record is stored, with its position counted from the
        // reader's first record, so a refusal leaves that record out.
        if (ACallback && !ACallback(this, int64_t(i) + reader.FirstRecord(), reader.HeaderRecordCount()))
            break;
        const TKeyBaseRecord& r = aRecords[i];
        TKeyNum n;
        uint8_t nFlags = 0;
        // The number has three sources: layout 4 has hex text and its own short flag; other
        // layouts have a short number when the text is empty, flagged by the controller's mode,
        // and otherwise pairs, which set no flag.
        if (reader.Layout() == 4) {
            n = TKeyBaseReader::HexToKeyNum(r.sKeyText);
            nFlags = r.fShort ? dkfShort : 0;
        } else if (r.sKeyText.isEmpty()) {
            n = TKeyBaseReader::ShortNumToKeyNum(r.nShortNum);
            nFlags = Wiegand() ? 0 : dkfShort;
        } else {
            n = TKeyBaseReader::PairsToKeyNum(r.sKeyText);
        }
        if (n.IsEmpty())
            continue;
        const TKeyType nType = TKeyBaseReader::AttrToKeyType(r.nAttr);
        if (TDKey* pKey = GetKeyForUpdate(-1, -1, n, nMatchFlag)) {
            pKey->m_nFlags &= ~dkmDelete;
            // A shorter number must not cut a longer one: a 3-byte number that matched a 6-byte
            // key leaves ckmNumber out of the mask, so the key keeps its six bytes while the other
            // attributes are set.
            const uint32_t nMask = n.GetLength() < pKey->m_rKeyNum.GetLength() ? ckmKeyAttrs & ~ckmNumber : ckmKeyAttrs;
            SetKey(pKey, nMask, &n, nType, nFlags);
        } else {
            AddKey(n, nType, nFlags, Now());
        }
        fStored = true;
    }
    // A stop still deletes the keys not read before it.
    marks.DeleteUnmatched();
    if (fStored) {
        AddUpdateFlag(TCtrIUFlag::ciufKeys);
        SetCardsDumpModifiedFlag(true);
    }
}

// ---- Hesperan ---------------------------------------------------------------------------------------

namespace {

// The columns of a Hesperan table, in the order a table without a title row holds them.
enum THesperanCol : int
{
    hcIgnored,
    hcDepartment,
    hcPost,
    hcLastName,
    hcFirstName,
    hcSecondName,
    hcBirthDate,
    hcComment,
    hcCard,
    hcCount
};

// Indexed by THesperanCol, so an entry moved here has to move in the enum too.
const char* const kHesperanTitles[hcCount] = {
    "",
    "\u041e\u0442\u0434\u0435\u043b",
    "\u0414\u043e\u043b\u0436\u043d\u043e\u0441\u0442\u044c",
    "\u0424\u0430\u043c\u0438\u043b\u0438\u044f",
    "\u0418\u043c\u044f",
    "\u041e\u0442\u0447\u0435\u0441\u0442\u0432\u043e",
    "\u0414\u0430\u0442\u0430 \u0440\u043e\u0436\u0434\u0435\u043d\u0438\u044f",
    "\u041a\u043e\u043c\u043c\u0435\u043d\u0442\u0430\u0440\u0438\u0439",
    "\u041a\u0430\u0440\u0442\u0430",
};

// The cells of a Hesperan table's data rows by column, read whole before anything changes; false when
// the table holds nothing but its title row.
bool ReadHesperanRows(TBTableImport& AImp, std::vector<std::array<QString, hcCount>>& VRows, bool& VHolders)
{
    // One entry per table column: the THesperanCol it feeds, or -1 for a column that is skipped.
    // Titles for card, something unknown and last name give {8, -1, 3}.
    std::vector<int> aMap;
    std::array<bool, hcCount> aTaken{};
    bool fTitle = false;
    do {
        QString s;
        AImp.GetAsString(s);
        int nCol = -1;
        // A title that was already taken does not match again, so of two columns with the same
        // title the first one counts and the second maps to -1.
        for (int t = 0; t < hcCount && nCol < 0; ++t)
            if (!aTaken[size_t(t)] && s == QString::fromUtf8(kHesperanTitles[t]))
                nCol = t;
        if (nCol >= 0) {
            aTaken[size_t(nCol)] = true;
            fTitle = fTitle || nCol != hcIgnored;
        }
        aMap.push_back(nCol);
    } while (AImp.NextColumn(1));
    if (fTitle) {
        if (!AImp.NextRow())
            return false;
    } else {
        // No title was found, so this row is already data: the column goes back to the first cell
        // and the cells are taken in enum order.
        AImp.m_nCol = 0;
        aMap.clear();
        for (int t = 0; t < hcCount; ++t)
            aMap.push_back(t);
        aTaken.fill(true);
    }
    VHolders = aTaken[hcLastName];
    do {
        std::array<QString, hcCount>& aCells = VRows.emplace_back();
        for (std::size_t i = 0; i < aMap.size(); ++i) {
            QString s;
            AImp.GetAsString(s);
            if (aMap[i] >= 0)
                aCells[size_t(aMap[i])] = s;
            if (!AImp.NextColumn(1))
                break;
        }
    } while (AImp.NextRow());
    return true;
}

// Reads a hex nFac in brackets, then series and number in decimal: "[1F](26,11068)" gives 31, 26
// and 11068. Any other form returns false and leaves VNum as it was.
bool ReadHesperanCard(const QString& ACell, TKeyNum& VNum)
{
    uint32_t nFac = 0;
    int32_t nSeries = 0, nNumber = 0;
    if (ScanStr(ACell, QStringLiteral("[%x](%d,%d)"), {&nFac, &nSeries, &nNumber}) != 3)
        return false;
    VNum.SetAsEmMarine(uint8_t(nSeries), uint16_t(nNumber), nFac);
    return true;
}

bool HasHolderName(const std::array<QString, hcCount>& ACells)
{
    return !ACells[hcLastName].isEmpty() || !ACells[hcFirstName].isEmpty() || !ACells[hcSecondName].isEmpty();
}

} // namespace

// Works in three passes: read the table, check the department paths, then merge keys and holders
// under one transaction. A table with only a title row returns before the marks are set, so AClear
// deletes nothing then.
void TCtrInfo::ImportKeysHesperan(const QString& AFilename, TBTableImport& Importer, const TKeyProgressProc& ACallback,
                                  bool AClear)
{
    Q_UNUSED(ACallback);
    Importer.Load(AFilename);
    std::vector<std::array<QString, hcCount>> aRows;
    bool fHolders = false;
    if (!ReadHesperanRows(Importer, aRows, fHolders))
        return;
    // A department path that the database would not give back whole is refused before any key or
    // holder is made.
    TKeyNum rNum;
    if (fHolders)
        for (const auto& aCells : aRows)
            if (HasHolderName(aCells) && ReadHesperanCard(aCells[hcCard], rNum))
                CheckTreePathDepth(aCells[hcDepartment]);

    TCardsDumpHold hold(*this, true);
    TCtrUpdateGuard upd(*this);
    TKeyMergeMarks marks(*this, AClear);
    TDb* pDb = OpenedDb();
    TDbTransactionPtr pTrans = pDb ? pDb->BeginTransaction() : nullptr;
    for (const auto& aCells : aRows) {
        if (!ReadHesperanCard(aCells[hcCard], rNum))
            continue;
        TDKey* pKey = GetKeyByNum(rNum, false, 0);
        if (pKey)
            pKey->m_nFlags &= ~dkmDelete;
        else
            pKey = m_oCardsDump->m_oKeys[AddKey(rNum, TKeyType::ktSimple, 0, Now())];
        if (!fHolders)
            continue;
        TFacKey* pFacKey = GetOrNewFacKey(pKey, QString());
        if (!pFacKey)
            continue;
        TFacility& rFac = *pFacKey->m_pFacility;
        const QString& sLast = aCells[hcLastName];
        const QString& sFirst = aCells[hcFirstName];
        const QString& sSecond = aCells[hcSecondName];
        TEmployee* pEmp = nullptr;
        if (HasHolderName(aCells)) {
            pEmp = pFacKey->m_pEmployee;
            // The present holder is tried first, so of two employees with the same name the key
            // keeps the one it has; then the facility is searched, and an employee is made only
            // when both fail.
            if (!pEmp || !pEmp->SameName(sFirst, sLast, sSecond)) {
                const int i = rFac.FindEmployeeByName(sFirst, sLast, sSecond);
                pEmp = i >= 0 ? rFac.m_oEmps[i] : nullptr;
            }
            if (!pEmp)
                pEmp = rFac.NewEmployee(sFirst, sLast, sSecond, 0, nullptr, nullptr, nullptr, false, QString(),
                                        QString(), QString(), QString());
        }
        // A row without any name reaches this with a null pEmp and takes the holder off the key.
        pFacKey->SetEmployee(pEmp, true);
        if (!pEmp)
            continue;
        // Zero stands for no date: an empty or unreadable cell leaves the employee's birth date
        // alone.
        TDateTime dtBirth = 0;
        if (!TryStrToKeyDateTime(aCells[hcBirthDate], dtBirth))
            dtBirth = 0;
        TPost* pPost = aCells[hcPost].isEmpty() ? pEmp->m_pPost : rFac.GetPostByTitle(aCells[hcPost], true);
        TDepartment* pDep =
            aCells[hcDepartment].isEmpty() ? pEmp->m_pDepartment : rFac.GetDepartmentByPath(aCells[hcDepartment], true);
        // SetProperties takes the full set of fields, so those the table does not bring are handed
        // back with their present values.
        pEmp->SetProperties(pEmp->FirstName(), pEmp->LastName(), pEmp->SecondName(),
                            dtBirth != 0 ? dtBirth : pEmp->m_dtBirthDate, pPost, pDep, pEmp->m_pAccessRight,
                            pEmp->m_fArIndividual, pEmp->PhoneNumber(), pEmp->EMail(), pEmp->Photo(),
                            aCells[hcComment].isEmpty() ? pEmp->Description() : aCells[hcComment]);
    }
    // Runs before EndTransaction, so the deletions belong to the same transaction as the rest.
    marks.DeleteUnmatched();
    if (pDb)
        pDb->EndTransaction(pTrans, true);
}

void TCtrInfo::ImportFromCsvHesperan(const QString& AFilename, const TKeyProgressProc& ACallback, bool AClear)
{
    const auto csv = NewCsvTableImport();
    // Has to be set before ImportKeysHesperan, whose Load reads the file; without application
    // settings the flag is false.
    csv->m_fUtf8 = g_pAppSettings && g_pAppSettings->m_fCsvUtf8;
    ImportKeysHesperan(AFilename, *csv, ACallback, AClear);
}

void TCtrInfo::ImportFromOOCalcHesperan(const QString& AFilename, const TKeyProgressProc& ACallback, bool AClear)
{
    TOOCalcTableImport calc;
    ImportKeysHesperan(AFilename, calc, ACallback, AClear);
}

void TCtrInfo::ImportFromExcelHesperan(const QString& AFilename, const TKeyProgressProc& ACallback, bool AClear)
{
    TExcelTableImport xl;
    ImportKeysHesperan(AFilename, xl, ACallback, AClear);
}
