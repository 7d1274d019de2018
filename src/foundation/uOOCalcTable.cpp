/*
 * Reads the first sheet of an OpenDocument spreadsheet into a grid and writes a grid out as such a
 * file. On import, Load has Excel workbooks converted first, LoadOds streams content.xml, and
 * ReadTable and ReadCellText pull the cells from one shared XML reader, each leaving it at the end
 * tag of its own element. On export, WriteOds builds content.xml and the manifest in memory,
 * styles before cells, and packs them into a ZIP file. WriteParagraph and ReadCellText must agree
 * on how blanks, tabs and line ends are marked up.
 */
#include "uOOCalcTable.h"

#include "uException.h"
#include "uZipFile.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <map>
#include <utility>

namespace {

// Elements are matched by these URIs and not by prefix, so a file that binds other prefixes reads
// the same.
const QString nsOffice = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:office:1.0");
const QString nsTable = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:table:1.0");
const QString nsText = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:text:1.0");
const QString nsStyle = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:style:1.0");
const QString nsFo = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0");
const QString nsManifest = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:manifest:1.0");

// Repeated rows and cells beyond this many are taken as the empty rest of a sheet.
constexpr int64_t MaxRepeat = TSheetGridBuilder::MaxCols;

[[noreturn]] void ThrowBadFile(const QString& sFileName, const QString& sReason)
{
    // Both texts are filled in by one call, so a "%2" inside a file name is not taken for a
    // placeholder.
    throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(sFileName, sReason));
}

// A missing, unreadable, zero or negative count is taken as 1, since the element itself is there
// once: "3" gives 3, "0" gives 1.
int64_t RepeatCount(const QXmlStreamAttributes& at, QLatin1String sName)
{
    bool fOk = false;
    const int64_t n = at.value(nsTable, sName).toLongLong(&fOk);
    return fOk && n > 0 ? n : 1;
}

// The text of a cell: its paragraphs joined by LF, with the spaces, tabs and line breaks of the markup.
QString ReadCellText(QXmlStreamReader& x)
{
    QString s;
    int nParas = 0;
    // Starts at 1 for the cell's own start tag, which the caller has read; the loop ends when its
    // end tag brings this to 0. A parse error ends it too, through atEnd.
    int nDepth = 1;
    int nParaDepth = 0; // the depth of the open paragraph, 0 outside one
    while (!x.atEnd() && nDepth > 0) {
        x.readNext();
        if (x.isStartElement()) {
            ++nDepth;
            if (x.namespaceUri() != nsText)
                continue;
            if ((x.name() == u"p" || x.name() == u"h") && nParaDepth == 0) {
                // The line feed goes before each paragraph but the first, so "a", an empty
                // paragraph and "b" give "a", an empty line and "b".
                if (nParas++ > 0)
                    s += u'\n';
                nParaDepth = nDepth;
            } else if (x.name() == u"s") {
                bool fOk = false;
                const int n = x.attributes().value(nsText, QLatin1String("c")).toInt(&fOk);
                // The count is optional and means one space when absent. The cap bounds what a
                // single element can add before the length check below sees it.
                s += QString(fOk && n > 0 ? std::min(n, 65536) : 1, u' ');
            } else if (x.name() == u"tab") {
                s += u'\t';
            } else if (x.name() == u"line-break") {
                s += u'\n';
            } else if (x.name() == u"note" || x.name() == u"annotation") {
                x.skipCurrentElement();
                // The skip has consumed the end tag, so the depth counted for the start tag is
                // taken back by hand.
                --nDepth;
            }
        } else if (x.isEndElement()) {
            // Only the end tag at the paragraph's own depth closes it; that of a span inside
            // leaves it open.
            if (nDepth == nParaDepth)
                nParaDepth = 0;
            --nDepth;
        } else if (x.isCharacters() && nParaDepth > 0) {
            s += x.text();
        }
        // Checked as it grows: repeated spaces would make a cell of any length from a few bytes.
        TSheetGridBuilder::CheckCellText(s.size());
    }
    return s;
}

// Expects the reader on the table's start tag. Rows are recognised at any depth inside the table,
// so those within row groups or header rows are read as well.
void ReadTable(QXmlStreamReader& x, TSheetGridBuilder& b, const QString& sFileName)
{
    // Counts sheet rows, empty ones included, so that content after a gap lands in its true row.
    int64_t nRow = 0;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isEndElement() && x.name() == u"table" && x.namespaceUri() == nsTable)
            return;
        if (!x.isStartElement() || x.namespaceUri() != nsTable || x.name() != u"table-row")
            continue;
        const int64_t nRowRepeat = RepeatCount(x.attributes(), QLatin1String("number-rows-repeated"));
        // The cells are held back until the row ends, because the row's repeat count applies to
        // all of them together.
        std::vector<std::pair<int64_t, TSheetCell>> aCells;
        int64_t nCol = 0;
        while (!x.atEnd()) {
            x.readNext();
            if (x.isEndElement() && x.name() == u"table-row")
                break;
            if (!x.isStartElement() || x.namespaceUri() != nsTable)
                continue;
            if (x.name() != u"table-cell" && x.name() != u"covered-table-cell") {
                x.skipCurrentElement();
                continue;
            }
            // Taken before the text is read, since that moves the reader on; sType is a view into
            // this object, which must outlive it.
            const QXmlStreamAttributes at = x.attributes();
            const int64_t nRepeat = RepeatCount(at, QLatin1String("number-columns-repeated"));
            const QStringView sType = at.value(nsOffice, QLatin1String("value-type"));
            TSheetCell cell;
            // Needed for number cells too, because it brings the reader to the end of the cell.
            const QString sText = ReadCellText(x);
            // The number comes from the value attribute and not from the displayed text: a
            // percentage shown as "25%" with the value 0.25 gives 0.25. If the attribute cannot be
            // read as a number, the cell counts as empty.
            if (sType == u"float" || sType == u"percentage" || sType == u"currency") {
                bool fOk = false;
                cell.m_dValue = at.value(nsOffice, QLatin1String("value")).toDouble(&fOk);
                cell.m_nKind = fOk ? TSheetCell::TKind::Number : TSheetCell::TKind::Empty;
            } else if (!sText.isEmpty()) {
                cell.m_nKind = TSheetCell::TKind::Text;
                cell.m_sText = sText;
            } else if (at.hasAttribute(nsOffice, QLatin1String("string-value"))) {
                // A string can be stored in the attribute alone; the visible text is preferred
                // when there is some.
                cell.m_nKind = TSheetCell::TKind::Text;
                cell.m_sText = at.value(nsOffice, QLatin1String("string-value")).toString();
            }
            // The limits apply only to cells with content. A sheet often ends its rows with one
            // empty cell repeated to the right edge, which must only advance nCol and not raise an
            // error.
            if (cell.m_nKind != TSheetCell::TKind::Empty) {
                if (nRepeat > MaxRepeat || nCol + nRepeat > TSheetGridBuilder::MaxCols)
                    ThrowBadFile(sFileName, QStringLiteral("The sheet has more columns than a table can have."));
                // A repeated cell is written out: at column 2 with a repeat of 3 it fills columns
                // 2, 3 and 4.
                for (int64_t i = 0; i < nRepeat; ++i)
                    aCells.emplace_back(nCol + i, cell);
            }
            nCol += nRepeat;
        }
        // The same rule for rows: a long run of empty rows at the end of the sheet passes without
        // storing anything.
        if (!aCells.empty()) {
            if (nRowRepeat > MaxRepeat || nRow + nRowRepeat > TSheetGridBuilder::MaxRows)
                ThrowBadFile(sFileName, QStringLiteral("The sheet has more rows than a table can have."));
            // With nRow 4 and a repeat of 2, the row is put at 4 and 5. Put gets a fresh copy each
            // time, because aCells is needed again for the next round.
            for (int64_t r = 0; r < nRowRepeat; ++r)
                for (const auto& [nC, cell] : aCells)
                    b.Put(int32_t(nRow + r), int32_t(nC), TSheetCell(cell));
        }
        nRow += nRowRepeat;
    }
}

void LoadOds(const QString& AFileName, TSheetGridBuilder& b)
{
    TZipReader zip(AFileName);
    if (!zip.Contains(QStringLiteral("content.xml")))
        ThrowBadFile(AFileName, QStringLiteral("The file is no OpenDocument spreadsheet."));
    // Read as it unpacks: the member of the largest real table is larger than the cells it gives.
    const std::unique_ptr<TZipEntryDevice> dev = zip.OpenEntry(QStringLiteral("content.xml"));
    // Declared after dev, so it is destroyed first; it reads from the device through a plain
    // pointer.
    QXmlStreamReader x(dev.get());
    try {
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.namespaceUri() == nsTable && x.name() == u"table") {
                ReadTable(x, b, AFileName);
                // Further sheets are not read.
                break;
            }
        }
    } catch (const EConvertError& e) {
        // Conversion errors from reading the cells are turned into the open error, so the user
        // sees the file name with the reason.
        ThrowBadFile(AFileName, e.Message());
    }
    // Comes before the test for XML errors, so what it raises takes precedence over the parser's
    // message, which for data that ends early would only describe the effect.
    dev->RaiseIfCut(AFileName, QStringLiteral("content.xml"));
    if (x.hasError())
        ThrowBadFile(AFileName, x.errorString());
}

// Writes one line of a cell as a paragraph: runs of blanks and tabs as the markup has them, since the
// reader of a paragraph collapses white space.
void WriteParagraph(QXmlStreamWriter& w, QStringView s)
{
    w.writeStartElement(nsText, QStringLiteral("p"));
    QString run;
    // Gathered text must be written before any element that follows it, or the order within the
    // line would change.
    auto flush = [&] {
        if (!run.isEmpty())
            w.writeCharacters(run);
        run.clear();
    };
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar ch = s[i];
        if (ch == u'\t') {
            flush();
            // A tab or a run of blanks written as plain characters would be read back as a single
            // space.
            w.writeEmptyElement(nsText, QStringLiteral("tab"));
        } else if (ch == u'\r') {
            // A raw CR would reach a reader as a line feed.
            flush();
            w.writeEntityReference(QStringLiteral("#13"));
        } else if (ch == u' ' && (i == 0 || s[i - 1] == u' ' || s[i - 1] == u'\t' || i + 1 == s.size())) {
            // A blank becomes an element at either end of the line or after another blank or tab;
            // a single one between words stays plain. In "a  b" the first blank is written as text
            // and the second as an element.
            flush();
            w.writeEmptyElement(nsText, QStringLiteral("s"));
        } else {
            run += ch;
        }
    }
    // Writes what has gathered since the last element.
    flush();
    w.writeEndElement();
}

QString StyleColor(const QColor& c)
{
    // Gives "#rrggbb"; the alpha part is dropped.
    return c.name(QColor::HexRgb);
}

} // namespace

QString OdsMimeType()
{
    return QStringLiteral("application/vnd.oasis.opendocument.spreadsheet");
}

// ---- TOOCalcTableImport ----------------------------------------------------------------------------

void TOOCalcTableImport::Load(const QString& AFileName)
{
    // Cleared first, so a load that fails does not leave the counts of the previous table.
    m_nColCount = m_nRowCount = m_nCol = m_nRow = 0;
    const QByteArray head = ReadFileHead(AFileName, 8);
    TSheetGridBuilder b;
    // Calc opens Excel workbooks too: LibreOffice turns them into a spreadsheet first.
    const bool fXls = head == QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    // An OpenDocument file is a ZIP file with the same first bytes, so the suffix has to tell the
    // two apart.
    const bool fXlsx = head.startsWith("PK\x03\x04") && QFileInfo(AFileName).suffix().toLower() == QLatin1String("xlsx");
    if (fXls || fXlsx) {
        // The converted file lives in this directory, which is deleted at the end of the block;
        // loading must therefore finish inside it.
        QTemporaryDir dir;
        LoadOds(ConvertWithOffice(AFileName, QStringLiteral("ods"), QStringLiteral("ods"), dir.path()), b);
    } else {
        LoadOds(AFileName, b);
    }
    SetCells(b);
}

// ---- TOOCalcTableExport ----------------------------------------------------------------------------

QString TOOCalcTableExport::Suffix() const
{
    return m_nFormat == TOOFileFormat::ooExcel8 ? QStringLiteral("xls") : QStringLiteral("ods");
}

void TOOCalcTableExport::WriteWorkbook(const QString& AFileName)
{
    // The old Excel format is not written directly: the table goes out as an OpenDocument file
    // first, through the function passed here, and is converted from that.
    if (m_nFormat == TOOFileFormat::ooExcel8)
        WriteExcel8ThroughOffice(AFileName, QStringLiteral("ods"), [&](const QString& s) { WriteOds(s); });
    else
        WriteOds(AFileName);
}

void TOOCalcTableExport::WriteOds(const QString& AFileName)
{
    // Cell styles by alignment and background; "Default" stands for left-aligned without colour.
    std::map<std::pair<int, QRgb>, QString> cellStyles;
    // Returns the style name for a cell and registers it on first use; an empty name means that
    // the cell needs no style attribute.
    auto styleOf = [&](int32_t r, int32_t c) -> QString {
        const TAlignment al = ColAlign(c);
        const QColor back = CellBackColor(r, c);
        if (al == TAlignment::taLeftJustify && !back.isValid())
            return QString();
        // The lookup inserts a missing key, so the size already counts the new entry and the first
        // name is "ce1". A colour of 0 in the key stands for no background.
        QString& s = cellStyles[{int(al), back.isValid() ? back.rgba() : 0u}];
        if (s.isEmpty())
            s = QStringLiteral("ce%1").arg(cellStyles.size());
        return s;
    };
    // A run only for its effect on cellStyles: the styles stand before the cells in the file, so
    // all of them must be known by then. The later calls only look names up.
    for (int32_t r = 0; r < m_nRowCount; ++r)
        for (int32_t c = 0; c < m_nColCount; ++c)
            styleOf(r, c);

    QByteArray content;
    QXmlStreamWriter w(&content);
    w.writeStartDocument();
    // Declared before the root element is started, so the declarations land on the root and hold
    // for the whole document.
    w.writeNamespace(nsOffice, QStringLiteral("office"));
    w.writeNamespace(nsTable, QStringLiteral("table"));
    w.writeNamespace(nsText, QStringLiteral("text"));
    w.writeNamespace(nsStyle, QStringLiteral("style"));
    w.writeNamespace(nsFo, QStringLiteral("fo"));
    w.writeStartElement(nsOffice, QStringLiteral("document-content"));
    w.writeAttribute(nsOffice, QStringLiteral("version"), QStringLiteral("1.2"));
    w.writeStartElement(nsOffice, QStringLiteral("automatic-styles"));
    // One style per column, numbered from 1; the table-column elements further down refer to the
    // same names.
    for (int32_t c = 0; c < m_nColCount; ++c) {
        w.writeStartElement(nsStyle, QStringLiteral("style"));
        w.writeAttribute(nsStyle, QStringLiteral("name"), QStringLiteral("co%1").arg(c + 1));
        w.writeAttribute(nsStyle, QStringLiteral("family"), QStringLiteral("table-column"));
        // The writer leaves an empty element open for attributes, so the width goes to this
        // element and not to the style around it. A fitted width of 10 characters gives "2.100cm".
        w.writeEmptyElement(nsStyle, QStringLiteral("table-column-properties"));
        // About 0.21 cm per character of the default font.
        w.writeAttribute(nsStyle, QStringLiteral("column-width"), QStringLiteral("%1cm").arg(FittedWidth(c) * 0.21, 0, 'f', 3));
        w.writeEndElement();
    }
    for (const auto& [key, sName] : cellStyles) {
        w.writeStartElement(nsStyle, QStringLiteral("style"));
        w.writeAttribute(nsStyle, QStringLiteral("name"), sName);
        w.writeAttribute(nsStyle, QStringLiteral("family"), QStringLiteral("table-cell"));
        // Each property element is written only when it differs from the default; a key with
        // neither does not occur, because styleOf returns early for it.
        if (key.second != 0) {
            w.writeEmptyElement(nsStyle, QStringLiteral("table-cell-properties"));
            w.writeAttribute(nsFo, QStringLiteral("background-color"), StyleColor(QColor::fromRgba(key.second)));
        }
        if (TAlignment(key.first) != TAlignment::taLeftJustify) {
            w.writeEmptyElement(nsStyle, QStringLiteral("paragraph-properties"));
            w.writeAttribute(nsFo, QStringLiteral("text-align"),
                             TAlignment(key.first) == TAlignment::taRightJustify ? QStringLiteral("end")
                                                                                 : QStringLiteral("center"));
        }
        w.writeEndElement();
    }
    w.writeEndElement(); // automatic-styles
    w.writeStartElement(nsOffice, QStringLiteral("body"));
    w.writeStartElement(nsOffice, QStringLiteral("spreadsheet"));
    w.writeStartElement(nsTable, QStringLiteral("table"));
    w.writeAttribute(nsTable, QStringLiteral("name"), QStringLiteral("Sheet1"));
    // These come before the rows and in column order, since each one describes the next column by
    // position.
    for (int32_t c = 0; c < m_nColCount; ++c) {
        w.writeEmptyElement(nsTable, QStringLiteral("table-column"));
        w.writeAttribute(nsTable, QStringLiteral("style-name"), QStringLiteral("co%1").arg(c + 1));
    }
    for (int32_t r = 0; r < m_nRowCount; ++r) {
        w.writeStartElement(nsTable, QStringLiteral("table-row"));
        for (int32_t c = 0; c < m_nColCount; ++c) {
            const TSheetCell& cell = Cell(r, c);
            // An empty cell is written as well, without type or text; leaving it out would shift
            // the cells after it to the left.
            w.writeStartElement(nsTable, QStringLiteral("table-cell"));
            const QString sStyle = styleOf(r, c);
            if (!sStyle.isEmpty())
                w.writeAttribute(nsTable, QStringLiteral("style-name"), sStyle);
            if (cell.m_nKind == TSheetCell::TKind::Number) {
                w.writeAttribute(nsOffice, QStringLiteral("value-type"), QStringLiteral("float"));
                // The same text serves as stored value and as visible paragraph, so it must remain
                // a form that a reader can parse as a number.
                w.writeAttribute(nsOffice, QStringLiteral("value"), CellText(cell));
                WriteParagraph(w, CellText(cell));
            } else if (cell.m_nKind == TSheetCell::TKind::Text) {
                w.writeAttribute(nsOffice, QStringLiteral("value-type"), QStringLiteral("string"));
                // One paragraph per line, the reverse of ReadCellText; the split keeps empty
                // lines, so they survive a round trip.
                for (QStringView sLine : QStringView(cell.m_sText).split(u'\n'))
                    WriteParagraph(w, sLine);
            }
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    // Also closes the table, spreadsheet, body and root elements, which are still open here.
    w.writeEndDocument();

    QByteArray manifest;
    QXmlStreamWriter m(&manifest);
    m.writeStartDocument();
    m.writeNamespace(nsManifest, QStringLiteral("manifest"));
    m.writeStartElement(nsManifest, QStringLiteral("manifest"));
    m.writeAttribute(nsManifest, QStringLiteral("version"), QStringLiteral("1.2"));
    m.writeEmptyElement(nsManifest, QStringLiteral("file-entry"));
    // The entry "/" stands for the package as a whole and carries the document's type.
    m.writeAttribute(nsManifest, QStringLiteral("full-path"), QStringLiteral("/"));
    m.writeAttribute(nsManifest, QStringLiteral("media-type"), OdsMimeType());
    m.writeEmptyElement(nsManifest, QStringLiteral("file-entry"));
    m.writeAttribute(nsManifest, QStringLiteral("full-path"), QStringLiteral("content.xml"));
    m.writeAttribute(nsManifest, QStringLiteral("media-type"), QStringLiteral("text/xml"));
    m.writeEndDocument();

    // Keep mimetype at the head of the list: OpenDocument expects it as the first entry and
    // uncompressed, so that the type can be recognised from the first bytes of the file.
    WriteZipFile(AFileName, {{QStringLiteral("mimetype"), OdsMimeType().toLatin1(), true},
                             {QStringLiteral("content.xml"), content, false},
                             {QStringLiteral("META-INF/manifest.xml"), manifest, false}});
}
