/*
 * Reads the first sheet of a workbook into a TSheetGridBuilder and writes a table out as .xlsx,
 * with .xls passing through an office conversion in both directions. Loading picks its path from
 * the leading bytes, finds the sheet through the workbook's relationships and streams it once.
 * Cells with direct values enter the grid at once, while references to shared strings are
 * collected and resolved in a second pass, so that only the strings in use are kept. The parsing
 * loops end quietly on bad XML, so CheckParsed has to run after the sheet and after the shared
 * strings. Errors while writing cells are held until the workbook is closed, then thrown.
 */
#include "uExcelTable.h"

#include "uException.h"
#include "uLateLib.h"
#include "uStrUtils.h"
#include "uZipFile.h"

#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <algorithm>
#include <map>
#include <tuple>
#include <xlsxwriter.h>

namespace {

// The functions of libxlsxwriter that the .xlsx writer calls; the library is opened when the first
// workbook is written.
struct TXlsxWriterApi
{
    // Each pointer takes its type from the library's own header, so calls are checked by the
    // compiler. A function added here also needs its Get line in XlsxWriter(), or its pointer
    // stays null.
    decltype(&::format_set_align) format_set_align = nullptr;
    decltype(&::format_set_bg_color) format_set_bg_color = nullptr;
    decltype(&::format_set_num_format) format_set_num_format = nullptr;
    decltype(&::lxw_strerror) lxw_strerror = nullptr;
    decltype(&::workbook_add_format) workbook_add_format = nullptr;
    decltype(&::workbook_add_worksheet) workbook_add_worksheet = nullptr;
    decltype(&::workbook_close) workbook_close = nullptr;
    decltype(&::workbook_new_opt) workbook_new_opt = nullptr;
    decltype(&::worksheet_set_column) worksheet_set_column = nullptr;
    decltype(&::worksheet_write_blank) worksheet_write_blank = nullptr;
    decltype(&::worksheet_write_number) worksheet_write_number = nullptr;
    decltype(&::worksheet_write_string) worksheet_write_string = nullptr;
};

const TXlsxWriterApi& XlsxWriter()
{
    static TLateApi<TXlsxWriterApi> s_oApi("libxlsxwriter.so.4", QStringLiteral("Writing .xlsx workbooks"),
                                           [](TLateLib& ALib, TXlsxWriterApi& VApi) {
                                               // The names are looked up as text at run time, so
                                               // the compiler cannot catch a misspelt one.
                                               ALib.Get("format_set_align", VApi.format_set_align);
                                               ALib.Get("format_set_bg_color", VApi.format_set_bg_color);
                                               ALib.Get("format_set_num_format", VApi.format_set_num_format);
                                               ALib.Get("lxw_strerror", VApi.lxw_strerror);
                                               ALib.Get("workbook_add_format", VApi.workbook_add_format);
                                               ALib.Get("workbook_add_worksheet", VApi.workbook_add_worksheet);
                                               ALib.Get("workbook_close", VApi.workbook_close);
                                               ALib.Get("workbook_new_opt", VApi.workbook_new_opt);
                                               ALib.Get("worksheet_set_column", VApi.worksheet_set_column);
                                               ALib.Get("worksheet_write_blank", VApi.worksheet_write_blank);
                                               ALib.Get("worksheet_write_number", VApi.worksheet_write_number);
                                               ALib.Get("worksheet_write_string", VApi.worksheet_write_string);
                                           });
    return s_oApi.Get();
}

// Callers rely on this not returning: the code after a call assumes that the failed condition no
// longer holds.
[[noreturn]] void ThrowBadFile(const QString& sFileName, const QString& sReason)
{
    throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(sFileName, sReason));
}

// Excel writes characters that XML cannot carry as "_xHHHH_", and a literal "_x" as "_x005F_x".
QString UnescapeExcelText(const QString& s)
{
    if (!s.contains(QLatin1String("_x")))
        return s;
    QString r;
    r.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        // An escape spans seven characters, i to i + 6. In "a_x000A_b" the match is at i = 1,
        // "000A" becomes a line feed, and the result has three characters.
        if (s[i] == u'_' && i + 6 < s.size() && s[i + 1] == u'x' && s[i + 6] == u'_') {
            bool fOk = false;
            const uint n = s.mid(i + 2, 4).toUInt(&fOk, 16);
            if (fOk) {
                r += QChar(char16_t(n));
                // Together with the loop's own ++i this passes all seven characters, so the
                // closing underscore cannot open another escape.
                i += 6;
                continue;
            }
        }
        r += s[i];
    }
    // An escaped surrogate without its other half is no character: it reads as U+FFFD.
    ReplaceUnpairedSurrogates(r);
    return r;
}

// A text as Excel stores it: a "_x" that would read as an escape gets its underscore escaped.
QByteArray EscapeExcelText(const QString& s)
{
    if (!s.contains(QLatin1String("_x")))
        return s.toUtf8();
    // Each escaped underscore grows from one character to seven, so the 12 extra leave room for
    // two of them.
    QString r;
    r.reserve(s.size() + 12);
    for (qsizetype i = 0; i < s.size(); ++i) {
        // Only a full escape pattern is touched: "_x0041_" becomes "_x005F_x0041_", which
        // UnescapeExcelText turns back into "_x0041_", while "_xyz" stays as it is.
        if (s[i] == u'_' && i + 6 < s.size() && s[i + 1] == u'x' && s[i + 6] == u'_') {
            bool fOk = false;
            s.mid(i + 2, 4).toUInt(&fOk, 16);
            if (fOk) {
                r += QLatin1String("_x005F_");
                // Only the underscore is consumed. The closing one must still be examined, as it
                // may open the next pattern: in "_x0041_x0042_" the underscores at 0 and 6 are
                // both escaped.
                continue;
            }
        }
        r += s[i];
    }
    return r.toUtf8();
}

// "BC12" gives column 54 and row 11 (0-based); false for anything else.
bool ParseCellRef(QStringView ARef, int32_t& ARow, int32_t& ACol)
{
    qsizetype i = 0;
    int64_t nCol = 0;
    // Stopping once the limit is passed keeps a long run of letters from overflowing nCol. Letters
    // left over then fail the checks below. For "BC" the value goes 2, then 2 * 26 + 3 = 55, which
    // is column 54 counted from 0.
    while (i < ARef.size() && ARef[i] >= u'A' && ARef[i] <= u'Z' && nCol <= TSheetGridBuilder::MaxCols)
        nCol = nCol * 26 + (ARef[i++].unicode() - u'A' + 1);
    int64_t nRow = 0;
    const qsizetype nDigits = i;
    while (i < ARef.size() && ARef[i].isDigit() && nRow <= TSheetGridBuilder::MaxRows)
        nRow = nRow * 10 + ARef[i++].digitValue();
    // Refuses "12" (no letters), "A" (no digits), "A0" (rows count from 1) and "A1B" (text left
    // over). ARow and ACol keep their old values then, and a true result does not promise that the
    // cell lies within the sheet's limits.
    if (nCol == 0 || nRow == 0 || i != ARef.size() || i == nDigits)
        return false;
    ARow = int32_t(std::min<int64_t>(nRow - 1, INT32_MAX));
    ACol = int32_t(std::min<int64_t>(nCol - 1, INT32_MAX));
    return true;
}

// The text of an element holding <t> parts (a shared string or an inline string), phonetic runs left out;
// a text longer than a cell may hold raises before it grows further.
QString ReadStringItem(QXmlStreamReader& x)
{
    // The reader must stand on the start tag of the item. Its name is remembered so that the loop
    // ends at the matching end tag, and runs in between are joined: parts "Hel" and "lo" give
    // "Hello". On broken XML the partial text is returned, and the caller's CheckParsed raises.
    QString s;
    const QString sEndName = x.name().toString();
    int nSkip = 0;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement()) {
            if (x.name() == u"rPh")
                ++nSkip;
            else if (x.name() == u"t" && nSkip == 0) {
                const QString t = x.readElementText();
                // An escape is seven characters for one: the text it gives is at least a seventh as long,
                // and is checked whole when it becomes a cell.
                TSheetGridBuilder::CheckCellText((s.size() + t.size()) / 7);
                s += t;
            }
        } else if (x.isEndElement()) {
            if (x.name() == u"rPh")
                --nSkip;
            else if (x.name() == sEndName)
                break;
        }
    }
    return UnescapeExcelText(s);
}

// Raises the reason a member's parse stopped: the data cut short by the device, or the parser's error.
void CheckParsed(const QXmlStreamReader& x, const TZipEntryDevice& ADev, const QString& AFileName,
                 const QString& AEntry)
{
    // The device is asked first, because data that stops early also makes the parser fail, and the
    // parser's message would hide the real cause.
    ADev.RaiseIfCut(AFileName, AEntry);
    if (x.hasError())
        ThrowBadFile(AFileName, x.errorString());
}

// The shared strings that the sheet refers to (AWanted, ascending indexes), in that order: only these are
// built and kept; the reading stops after the last one.
std::vector<QString> ReadSharedStrings(const TZipReader& AZip, const QString& AEntry,
                                       const std::vector<int32_t>& AWanted)
{
    // The size of this vector is also the position in AWanted. With {2, 5}, items 0 and 1 are
    // skipped, 2 is read, 3 and 4 are skipped, 5 is read and the loop ends. AWanted must hold no
    // duplicates: a repeated index would never match again.
    std::vector<QString> a;
    a.reserve(AWanted.size());
    if (AWanted.empty())
        return a;
    const std::unique_ptr<TZipEntryDevice> dev = AZip.OpenEntry(AEntry);
    QXmlStreamReader x(dev.get());
    int32_t nIndex = 0;
    while (!x.atEnd() && a.size() < AWanted.size()) {
        x.readNext();
        if (!x.isStartElement() || x.name() != u"si")
            continue;
        if (nIndex == AWanted[a.size()])
            a.push_back(ReadStringItem(x));
        else
            x.skipCurrentElement();
        ++nIndex;
    }
    // Also when the last one was read: a string cut short by the device reads as a shorter one.
    CheckParsed(x, *dev, AZip.FileName(), AEntry);
    // The table ended before the highest wanted index was reached.
    if (a.size() < AWanted.size())
        ThrowBadFile(AZip.FileName(), QStringLiteral("The sheet refers to a missing shared string."));
    return a;
}

// Relationship ids to targets, resolved against the folder "xl/".
QHash<QString, QString> ReadRelationships(const QByteArray& a)
{
    QHash<QString, QString> map;
    QXmlStreamReader x(a);
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == u"Relationship") {
            QString sTarget = x.attributes().value(QLatin1String("Target")).toString();
            // A target with a leading slash is counted from the root of the archive, where entry
            // names have no such slash. Thus "/xl/worksheets/a.xml" and "worksheets/a.xml" both
            // become "xl/worksheets/a.xml".
            sTarget = sTarget.startsWith(u'/') ? sTarget.mid(1) : QStringLiteral("xl/") + sTarget;
            map.insert(x.attributes().value(QLatin1String("Id")).toString(), sTarget);
        }
    }
    return map;
}

// The relationship id of the workbook's first sheet.
QString FirstSheetRelId(const QByteArray& a)
{
    QXmlStreamReader x(a);
    while (!x.atEnd()) {
        x.readNext();
        // The attribute is compared by its local name, so "r:id" matches whatever its prefix, and
        // "sheetId" does not.
        if (x.isStartElement() && x.name() == u"sheet")
            for (const QXmlStreamAttribute& at : x.attributes())
                if (at.name() == u"id")
                    return at.value().toString();
    }
    return QString();
}

// A cell of the sheet that holds a shared string, placed once the strings are read.
struct TSharedRef
{
    int32_t m_nRow;
    int32_t m_nCol;
    int32_t m_nIndex;
};

// The sheet's cells into the builder; those holding shared strings into VShared, to be placed when the
// strings they name are read.
void ReadSheet(const TZipReader& AZip, const QString& AEntry, TSheetGridBuilder& b, std::vector<TSharedRef>& VShared)
{
    const QString& sFileName = AZip.FileName();
    const std::unique_ptr<TZipEntryDevice> dev = AZip.OpenEntry(AEntry);
    QXmlStreamReader x(dev.get());
    // Both positions start one before the first, so that a row or cell without a reference of its
    // own lands right after the previous one, beginning at 0.
    int32_t nRow = -1;
    int32_t nCol = -1;
    while (!x.atEnd()) {
        x.readNext();
        if (!x.isStartElement())
            continue;
        if (x.name() == u"row") {
            bool fOk = false;
            const int n = x.attributes().value(QLatin1String("r")).toInt(&fOk);
            nRow = fOk && n > 0 ? n - 1 : nRow + 1;
            nCol = -1;
        } else if (x.name() == u"c") {
            const QXmlStreamAttributes at = x.attributes();
            // These are the defaults for a cell without a reference; ParseCellRef overwrites both
            // when there is one.
            int32_t r = nRow, c = nCol + 1;
            if (at.hasAttribute(QLatin1String("r")) && !ParseCellRef(at.value(QLatin1String("r")), r, c))
                ThrowBadFile(sFileName, QStringLiteral("The sheet has a malformed cell reference."));
            // A cell found outside any row element would still have row -1; it is put in row 0.
            nRow = std::max(r, 0);
            nCol = c;
            const QString sType = at.value(QLatin1String("t")).toString();
            QString sValue;
            bool fInline = false;
            // Runs to the end tag of the cell and picks up only its value or inline string. Other
            // children, such as a formula, are passed over, so a formula cell shows the result
            // stored with it.
            while (!x.atEnd()) {
                x.readNext();
                if (x.isStartElement() && x.name() == u"v") {
                    sValue = x.readElementText();
                } else if (x.isStartElement() && x.name() == u"is") {
                    sValue = ReadStringItem(x);
                    fInline = true;
                } else if (x.isEndElement() && x.name() == u"c") {
                    break;
                }
            }
            TSheetCell cell;
            if (sType == u"s") {
                bool fOk = false;
                const int i = sValue.toInt(&fOk);
                if (!fOk || i < 0)
                    ThrowBadFile(sFileName, QStringLiteral("The sheet refers to a missing shared string."));
                // Each one becomes a cell: counted against the sheet's bound before the strings are read.
                TSheetGridBuilder::CheckCellCount(b.CellCount() + int64_t(VShared.size()) + 1);
                VShared.push_back({nRow, nCol, i});
                // Nothing is put in the grid yet: PutSharedStrings places this cell after the
                // sheet has been read.
                continue;
            }
            if (sType == u"b") {
                cell.m_nKind = TSheetCell::TKind::Text;
                cell.m_sText = sValue == u"1" ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
            } else if (sType.isEmpty() || sType == u"n") {
                // A cell without a value, present perhaps only for its style, has an empty sValue;
                // the conversion fails and the cell counts as Empty, not as zero.
                bool fOk = false;
                cell.m_dValue = sValue.toDouble(&fOk);
                cell.m_nKind = fOk ? TSheetCell::TKind::Number : TSheetCell::TKind::Empty;
            } else {
                cell.m_nKind = TSheetCell::TKind::Text;
                // ReadStringItem has already unescaped an inline string. Doing it twice would
                // spoil literal text: "_x005F_x0041_" becomes "_x0041_" the first time and "A" the
                // second.
                cell.m_sText = fInline ? sValue : UnescapeExcelText(sValue);
            }
            b.Put(nRow, nCol, std::move(cell));
        }
    }
    CheckParsed(x, *dev, sFileName, AEntry);
}

// The cells that hold shared strings, placed with the strings they name; only the strings named are read.
void PutSharedStrings(const TZipReader& AZip, const QString& AEntry, const std::vector<TSharedRef>& ARefs,
                      TSheetGridBuilder& b)
{
    // References 7, 3, 7 become {3, 7}: the ascending list without duplicates that
    // ReadSharedStrings needs.
    std::vector<int32_t> aWanted;
    aWanted.reserve(ARefs.size());
    for (const TSharedRef& r : ARefs)
        aWanted.push_back(r.m_nIndex);
    std::sort(aWanted.begin(), aWanted.end());
    aWanted.erase(std::unique(aWanted.begin(), aWanted.end()), aWanted.end());
    // A workbook without a string table is fine as long as no cell refers to one;
    // ReadSharedStrings then returns before it opens the entry.
    if (!aWanted.empty() && (AEntry.isEmpty() || !AZip.Contains(AEntry)))
        ThrowBadFile(AZip.FileName(), QStringLiteral("The sheet refers to a missing shared string."));
    const std::vector<QString> aStrings = ReadSharedStrings(AZip, AEntry, aWanted);
    for (const TSharedRef& r : ARefs) {
        // The search always hits, since aWanted was built from these same references, and aStrings
        // runs parallel to it.
        const size_t i = size_t(std::lower_bound(aWanted.begin(), aWanted.end(), r.m_nIndex) - aWanted.begin());
        b.Put(r.m_nRow, r.m_nCol, TSheetCell{TSheetCell::TKind::Text, aStrings[i], 0});
    }
}

void LoadXlsx(const QString& AFileName, TSheetGridBuilder& b)
{
    TZipReader zip(AFileName);
    // Other kinds of file are zip archives too, so the signature checked in Load does not settle
    // that this is a workbook.
    if (!zip.Contains(QStringLiteral("xl/workbook.xml")))
        ThrowBadFile(AFileName, QStringLiteral("The file is no Excel workbook."));
    const QHash<QString, QString> rels = zip.Contains(QStringLiteral("xl/_rels/workbook.xml.rels"))
                                             ? ReadRelationships(zip.Read(QStringLiteral("xl/_rels/workbook.xml.rels")))
                                             : QHash<QString, QString>();
    // An unknown or empty id gives an empty target, also when the relationships are absent; the
    // usual name of the first sheet is tried then.
    QString sSheet = rels.value(FirstSheetRelId(zip.Read(QStringLiteral("xl/workbook.xml"))));
    if (sSheet.isEmpty())
        sSheet = QStringLiteral("xl/worksheets/sheet1.xml");
    QString sShared;
    for (auto it = rels.begin(); it != rels.end(); ++it)
        if (it.value().endsWith(QLatin1String("sharedStrings.xml")))
            sShared = it.value();
    // The sheet first: of the shared strings only those it names are read.
    std::vector<TSharedRef> aShared;
    // A conversion error, which carries no file name of its own here, is turned into the
    // EFOpenError that Load promises. Errors from ThrowBadFile are not EConvertErrors and pass
    // through unchanged.
    try {
        ReadSheet(zip, sSheet, b, aShared);
        PutSharedStrings(zip, sShared, aShared, b);
    } catch (const EConvertError& e) {
        ThrowBadFile(AFileName, e.Message());
    }
}

} // namespace

QString XlsxMimeType()
{
    return QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
}

// ---- TExcelTableImport -----------------------------------------------------------------------------

void TExcelTableImport::Load(const QString& AFileName)
{
    // Cleared before anything can throw, so a failed load leaves an empty table instead of the
    // size and position of the previous one.
    m_nColCount = m_nRowCount = m_nCol = m_nRow = 0;
    const QByteArray head = ReadFileHead(AFileName, 8);
    TSheetGridBuilder b;
    // The content decides, not the suffix: a renamed workbook still loads, and a file with neither
    // signature is refused.
    if (head.startsWith("PK\x03\x04")) {
        LoadXlsx(AFileName, b);
    } else if (head == QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)) {
        // The directory is removed with the converted copy when this block ends, so LoadXlsx has
        // to finish its reading inside it.
        QTemporaryDir dir;
        LoadXlsx(ConvertWithOffice(AFileName, QStringLiteral("xlsx"), QStringLiteral("xlsx"), dir.path()), b);
    } else {
        ThrowBadFile(AFileName, QStringLiteral("The file is no Excel workbook."));
    }
    SetCells(b);
}

// ---- TExcelTableExport -----------------------------------------------------------------------------

QString TExcelTableExport::Suffix() const
{
    return m_nFormat == FormatExcel8 ? QStringLiteral("xls") : QStringLiteral("xlsx");
}

void TExcelTableExport::WriteWorkbook(const QString& AFileName)
{
    // For .xls the lambda writes an ordinary .xlsx under the name it is handed, and that file is
    // then converted.
    if (m_nFormat == FormatExcel8)
        WriteExcel8ThroughOffice(AFileName, QStringLiteral("xlsx"), [&](const QString& s) { WriteXlsx(s); });
    else
        WriteXlsx(AFileName);
}

void TExcelTableExport::WriteXlsx(const QString& AFileName)
{
    lxw_workbook_options opt = {};
    lxw_workbook* wb = XlsxWriter().workbook_new_opt(QFile::encodeName(AFileName).constData(), &opt);
    if (!wb)
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\".").arg(AFileName));
    lxw_worksheet* ws = XlsxWriter().workbook_add_worksheet(wb, nullptr);

    // One format object per combination of number format, alignment and background in use.
    std::map<std::tuple<QString, int, QRgb>, lxw_format*> formats;
    // Returns the format for a cell, creating it on first use, or null for a plain one. A thousand
    // cells with the same look share one object.
    auto formatOf = [&](int32_t r, int32_t c) -> lxw_format* {
        QString sFmt;
        if (c < m_aColFmts.size() && (r > 0 || !m_fFmtSkipHdr))
            sFmt = m_aColFmts[c];
        const TAlignment al = ColAlign(c);
        const QColor back = CellBackColor(r, c);
        // Zero can stand for no background, because rgb() sets the alpha bits: even black is
        // 0xFF000000, so the two have different keys.
        const QRgb rgb = back.isValid() ? back.rgb() : 0;
        if (sFmt.isEmpty() && al == TAlignment::taLeftJustify && !back.isValid())
            return nullptr;
        // The reference is to the map's own slot, which is null when the key is new; assigning f
        // below therefore also stores the format for later cells.
        lxw_format*& f = formats[{sFmt, int(al), rgb}];
        if (!f) {
            f = XlsxWriter().workbook_add_format(wb);
            if (!sFmt.isEmpty())
                XlsxWriter().format_set_num_format(f, sFmt.toUtf8().constData());
            if (al == TAlignment::taRightJustify)
                XlsxWriter().format_set_align(f, LXW_ALIGN_RIGHT);
            else if (al == TAlignment::taCenter)
                XlsxWriter().format_set_align(f, LXW_ALIGN_CENTER);
            // The mask drops the alpha bits, leaving the 0xRRGGBB value the library takes.
            if (back.isValid())
                XlsxWriter().format_set_bg_color(f, lxw_color_t(rgb & 0xFFFFFF));
        }
        return f;
    };

    // The first error stops the loops but does not throw here, since the workbook must still be
    // closed to be released.
    lxw_error err = LXW_NO_ERROR;
    for (int32_t r = 0; r < m_nRowCount && err == LXW_NO_ERROR; ++r) {
        for (int32_t c = 0; c < m_nColCount && err == LXW_NO_ERROR; ++c) {
            const TSheetCell& cell = Cell(r, c);
            lxw_format* f = formatOf(r, c);
            if (cell.m_nKind == TSheetCell::TKind::Text)
                err = XlsxWriter().worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c),
                                                          EscapeExcelText(cell.m_sText).constData(), f);
            else if (cell.m_nKind == TSheetCell::TKind::Number)
                err = XlsxWriter().worksheet_write_number(ws, lxw_row_t(r), lxw_col_t(c), cell.m_dValue, f);
            else if (f)
                err = XlsxWriter().worksheet_write_blank(ws, lxw_row_t(r), lxw_col_t(c), f);
        }
    }
    for (int32_t c = 0; c < m_nColCount && err == LXW_NO_ERROR; ++c)
        err = XlsxWriter().worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), FittedWidth(c), nullptr);
    // Closing writes the file and frees the workbook with its sheet and formats, so wb, ws and the
    // pointers in the map must not be used afterwards. An earlier error takes precedence over the
    // one from closing.
    const lxw_error errClose = XlsxWriter().workbook_close(wb);
    if (err == LXW_NO_ERROR)
        err = errClose;
    if (err != LXW_NO_ERROR)
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2")
                                .arg(AFileName, QString::fromUtf8(XlsxWriter().lxw_strerror(err))));
}
