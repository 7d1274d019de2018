/*
 * Carries table cells between workbook files and the program, and runs the outside tools this
 * needs. On reading, Put collects cells in any order, Take turns them into sorted rows, and
 * SetCells hands these to the importer, whose getters read at its current position. On writing,
 * Open sizes a dense grid, SetValue and NextRow fill it from the top left, and Close lets the
 * derived class write it to a temporary file that is then renamed or opened on the desktop. Reader
 * positions and colour ranges are 0-based, the writer's current position is 1-based.
 */
#include "uSheetTable.h"

#include "uException.h"
#include "uSheetOpen.h"
#include "platform/uDesktopShell.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QThread>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <cstdio>

// ---- TSheetGridBuilder -----------------------------------------------------------------------------

void TSheetGridBuilder::CheckCellText(qsizetype AChars)
{
    // The limit itself is allowed: 32767 characters pass, 32768 raise.
    if (AChars > MaxCellChars)
        throw EConvertError(QStringLiteral("A cell of the sheet holds more than %1 characters, more than a cell "
                                           "of a table can hold.")
                                .arg(MaxCellChars));
}

void TSheetGridBuilder::CheckCellCount(int64_t ACells)
{
    if (ACells > MaxSheetCells)
        throw EConvertError(QStringLiteral("The sheet holds more than %1 cells, more than a table of this program "
                                           "holds.")
                                .arg(MaxSheetCells));
}

void TSheetGridBuilder::Put(int32_t ARow, int32_t ACol, TSheetCell&& ACell)
{
    // Comes before the position check, so an empty cell far outside the limits neither raises nor
    // widens the used range.
    if (ACell.m_nKind == TSheetCell::TKind::Empty ||
        (ACell.m_nKind == TSheetCell::TKind::Text && ACell.m_sText.isEmpty()))
        return;
    if (ARow < 0 || ARow >= MaxRows || ACol < 0 || ACol >= MaxCols)
        throw EConvertError(QStringLiteral("The sheet has a cell outside the rows and columns a table can have."));
    CheckCellText(ACell.m_sText.size());
    // Counts each cell put, including one that a later cell at the same place will replace,
    // because both are held until Take.
    CheckCellCount(++m_nCells);
    m_nChars += ACell.m_sText.size();
    if (m_nChars > MaxSheetChars)
        throw EConvertError(QStringLiteral("The texts of the sheet hold more than %1 characters, more than a table "
                                           "of this program holds.")
                                .arg(MaxSheetChars));
    // Rows skipped over become empty rows: a first cell in row 4 makes five rows, 0 to 4. The last
    // used row therefore needs no field of its own; it is the end of m_aRows.
    if (size_t(ARow) >= m_aRows.size())
        m_aRows.resize(size_t(ARow) + 1);
    m_aRows[size_t(ARow)].push_back({ACol, std::move(ACell)});
    m_nFirstRow = std::min(m_nFirstRow, ARow);
    m_nFirstCol = std::min(m_nFirstCol, ACol);
    m_nLastCol = std::max(m_nLastCol, ACol);
}

std::vector<TSheetRow> TSheetGridBuilder::Take(int32_t& VColCount)
{
    std::vector<TSheetRow> a;
    VColCount = 0;
    // Nothing was put, so m_nFirstRow still holds MaxRows and the subtraction below would wrap
    // around.
    if (m_nLastCol < 0)
        return a;
    // With cells in columns 2 to 5 this gives 4 columns, and column 2 becomes column 0 in the
    // result.
    VColCount = m_nLastCol - m_nFirstCol + 1;
    a.reserve(m_aRows.size() - size_t(m_nFirstRow));
    for (size_t r = size_t(m_nFirstRow); r < m_aRows.size(); ++r) {
        TSheetRow& row = m_aRows[r];
        // In column order; of two cells at one place the later one stays.
        std::stable_sort(row.begin(), row.end(),
                         [](const TSheetRowCell& x, const TSheetRowCell& y) { return x.m_nCol < y.m_nCol; });
        TSheetRow kept;
        kept.reserve(row.size());
        for (TSheetRowCell& c : row) {
            // Shifted before the comparison, because the columns already in kept are shifted as
            // well.
            c.m_nCol -= m_nFirstCol;
            if (!kept.empty() && kept.back().m_nCol == c.m_nCol)
                kept.back() = std::move(c);
            else
                kept.push_back(std::move(c));
        }
        a.push_back(std::move(kept));
    }
    m_aRows.clear();
    m_nCells = m_nChars = 0;
    return a;
}

// ---- TSheetTableImport -----------------------------------------------------------------------------

void TSheetTableImport::SetCells(TSheetGridBuilder& ABuilder)
{
    // Take also sets m_nColCount. Empty rows inside the used range are kept and counted, so row
    // positions match the sheet's, less the leading empty rows.
    m_aRows = ABuilder.Take(m_nColCount);
    if (m_nColCount == 0)
        m_aRows.clear();
    m_nRowCount = int32_t(m_aRows.size());
    m_nCol = 0;
    m_nRow = 0;
}

const TSheetCell* TSheetTableImport::Current() const
{
    if (size_t(m_nRow) >= m_aRows.size())
        return nullptr;
    const TSheetRow& row = m_aRows[size_t(m_nRow)];
    // The binary search relies on the ascending columns that Take produces. A column without a
    // cell gives null, which the getters treat as a gap and not as an error.
    const auto it = std::lower_bound(row.begin(), row.end(), m_nCol,
                                     [](const TSheetRowCell& c, int32_t nCol) { return c.m_nCol < nCol; });
    return it != row.end() && it->m_nCol == m_nCol ? &it->m_oCell : nullptr;
}

bool TSheetTableImport::NextColumn(int32_t AOffs)
{
    // Added in 64 bits so that a large offset cannot overflow. A negative offset moves back, and a
    // refused move leaves the column as it was.
    const int64_t n = int64_t(m_nCol) + AOffs;
    if (n < 0 || n >= m_nColCount)
        return false;
    m_nCol = int32_t(n);
    return true;
}

bool TSheetTableImport::NextRow()
{
    // On the last row both the row and the column stay where they are.
    if (m_nRow + 1 >= m_nRowCount)
        return false;
    ++m_nRow;
    m_nCol = 0;
    return true;
}

bool TSheetTableImport::GetAsString(QString& AValue)
{
    const TSheetCell* p = Current();
    // A gap in the sheet reads as an empty text and still counts as success.
    if (!p || p->m_nKind == TSheetCell::TKind::Empty) {
        AValue.clear();
    } else if (p->m_nKind == TSheetCell::TKind::Text) {
        AValue = p->m_sText;
    } else {
        QLocale locale;
        locale.setNumberOptions(QLocale::OmitGroupSeparator);
        const double d = p->m_dValue;
        // Whole numbers below 1e15 are shown without a fraction or exponent, others with up to 15
        // significant digits, so 0.1 + 0.2 reads as 0.3 with the locale's decimal sign. Infinities
        // and NaN fail the test and never reach the integer cast.
        AValue = std::trunc(d) == d && std::fabs(d) < 1e15 ? locale.toString(qint64(d)) : locale.toString(d, 'g', 15);
    }
    return true;
}

bool TSheetTableImport::GetAsDouble(double& AValue)
{
    const TSheetCell* p = Current();
    if (p && p->m_nKind == TSheetCell::TKind::Number) {
        AValue = p->m_dValue;
        return true;
    }
    // Texts, empty cells and gaps are left to the base class.
    return TBTableImport::GetAsDouble(AValue);
}

bool TSheetTableImport::GetAsInteger(int64_t& AValue)
{
    const TSheetCell* p = Current();
    if (p && p->m_nKind == TSheetCell::TKind::Number) {
        const double d = std::trunc(p->m_dValue);
        // Written as a negation so that NaN is refused too. The upper bound is 2^63, which no
        // longer fits an int64_t, hence the strict comparison; the lower bound does fit. Casting a
        // value outside this range would be undefined.
        if (!(d >= -9.2233720368547758e18 && d < 9.2233720368547758e18))
            return false;
        AValue = int64_t(d);
        return true;
    }
    return TBTableImport::GetAsInteger(AValue);
}

// ---- TSheetTableExport -----------------------------------------------------------------------------

// A writer destroyed while open discards its table, as Close(true) would.
TSheetTableExport::~TSheetTableExport() = default;

void TSheetTableExport::Open(int32_t AColCount, int32_t ARowCount, const QString& AFileName)
{
    // An empty name keeps whatever m_sFilename already holds; Close uses a temporary workbook only
    // when that is empty as well.
    if (!AFileName.isEmpty())
        m_sFilename = AFileName;
    m_nColCount = std::max(AColCount, 0);
    m_nRowCount = std::max(ARowCount, 0);
    // Checked before the grid is allocated, since its size is the product of both counts.
    if (int64_t(m_nColCount) > TSheetGridBuilder::MaxCols || int64_t(m_nRowCount) > TSheetGridBuilder::MaxRows)
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\". The table has more rows or columns than a "
                                           "workbook can hold.")
                                .arg(m_sFilename));
    // Every cell exists from the start, row after row, and those never set stay Empty. Colours of
    // an earlier table are dropped, while m_aColAlign is kept.
    m_aCells.assign(size_t(m_nColCount) * size_t(m_nRowCount), TSheetCell());
    m_aColors.clear();
    m_nCol = 1;
    m_nRow = 1;
    m_fOpen = true;
}

bool TSheetTableExport::SetValue(const QString& AValue)
{
    // After the last column further values are refused until NextRow; they do not run on into the
    // next row.
    if (m_nCol > m_nColCount || m_nRow > m_nRowCount)
        return false;
    // With 3 columns, row 2 and column 2 give index 1 * 3 + 1 = 4.
    TSheetCell& c = m_aCells[size_t(m_nRow - 1) * size_t(m_nColCount) + size_t(m_nCol - 1)];
    c.m_nKind = TSheetCell::TKind::Text;
    c.m_sText = AValue;
    ++m_nCol;
    return true;
}

bool TSheetTableExport::SetValue(int64_t AValue)
{
    if (m_nCol > m_nColCount || m_nRow > m_nRowCount)
        return false;
    TSheetCell& c = m_aCells[size_t(m_nRow - 1) * size_t(m_nColCount) + size_t(m_nCol - 1)];
    c.m_nKind = TSheetCell::TKind::Number;
    c.m_dValue = double(AValue);
    ++m_nCol;
    return true;
}

bool TSheetTableExport::NextRow()
{
    // The row may go one past the end: with 2 rows the first two calls succeed and the third
    // returns false. In that extra row SetValue refuses every value.
    if (m_nRow > m_nRowCount)
        return false;
    ++m_nRow;
    m_nCol = 1;
    return true;
}

// Nothing to do per row, as the whole table is written in Close.
void TSheetTableExport::Commit() {}

void TSheetTableExport::SetRangeBackColor(int32_t AFirstCol, int32_t AFirstRow, int32_t ALastCol, int32_t ALastRow,
                                          const QColor& AColor)
{
    // The range is stored unchecked; parts of it outside the table simply match no cell.
    m_aColors.push_back({AFirstCol, AFirstRow, ALastCol, ALastRow, AColor});
}

QColor TSheetTableExport::CellBackColor(int32_t ARow, int32_t ACol) const
{
    // Searched from the newest range back, so where two ranges overlap the one set later gives the
    // colour.
    for (auto it = m_aColors.rbegin(); it != m_aColors.rend(); ++it)
        if (ACol >= it->m_nFirstCol && ACol <= it->m_nLastCol && ARow >= it->m_nFirstRow && ARow <= it->m_nLastRow)
            return it->m_oColor;
    return QColor();
}

QString TSheetTableExport::CellText(const TSheetCell& ACell)
{
    switch (ACell.m_nKind) {
    case TSheetCell::TKind::Text:
        return ACell.m_sText;
    case TSheetCell::TKind::Number:
        // The same rule as in the importer's GetAsString, but with a point as decimal sign
        // whatever the user's locale.
        return std::trunc(ACell.m_dValue) == ACell.m_dValue && std::fabs(ACell.m_dValue) < 1e15
                   ? QString::number(qint64(ACell.m_dValue))
                   : QString::number(ACell.m_dValue, 'g', 15);
    default:
        return QString();
    }
}

double TSheetTableExport::FittedWidth(int32_t ACol) const
{
    qsizetype nMax = 0;
    for (int32_t r = 0; r < m_nRowCount; ++r) {
        const TSheetCell& c = Cell(r, ACol);
        if (c.m_nKind == TSheetCell::TKind::Empty)
            continue;
        const QString s = CellText(c);
        // The longest line of a cell counts.
        qsizetype nLine = 0;
        for (QChar ch : s) {
            // A line break starts the count anew, and the pair \r\n merely does so twice:
            // "ab\r\nabcd" counts as 4.
            nLine = ch == u'\n' || ch == u'\r' ? 0 : nLine + 1;
            nMax = std::max(nMax, nLine);
        }
    }
    // Some room is added to the text: 20 characters give 24. Short or empty columns are raised to
    // 8, and 200 characters, which would give 222, are cut to 100.
    return std::clamp(double(nMax) * 1.1 + 2, 8.0, 100.0);
}

void TSheetTableExport::Close(bool AAbort)
{
    // A second Close does nothing and leaves WrittenFile as it was.
    if (!m_fOpen)
        return;
    // Cleared before the work starts, so a writer whose Close raised counts as closed and its
    // WrittenFile is empty.
    m_fOpen = false;
    m_sWritten.clear();
    if (AAbort) {
        m_aCells.clear();
        return;
    }
    if (m_sFilename.isEmpty()) {
        // The suffix follows the random part, so the name still shows the desktop what type of
        // file it is.
        QTemporaryFile tmp(QDir::tempPath() + QStringLiteral("/Brelvapp-XXXXXX.") + Suffix());
        // The file must outlive this object, because the desktop's program reads it later.
        tmp.setAutoRemove(false);
        if (!tmp.open())
            throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(tmp.fileTemplate(), tmp.errorString()));
        const QString sName = tmp.fileName();
        // Closing keeps the file and its name; WriteWorkbook then gets only the name.
        tmp.close();
        WriteWorkbook(sName);
        m_sWritten = sName;
        m_aCells.clear();
        // The user's table: its opener's end is reported by the event loop, which a worker has not.
        if (QCoreApplication::instance() != nullptr && QThread::currentThread() == QCoreApplication::instance()->thread())
            OpenTemporaryWorkbook(sName);
        else
            DesktopOpen(sName);
        return;
    }
    // Written beside the target under another name, then renamed over it in one step.
    const QFileInfo fi(m_sFilename);
    // It has to lie in the target's own folder, since a rename cannot cross file systems.
    QTemporaryFile tmp(fi.absolutePath() + QStringLiteral("/.") + fi.fileName() + QStringLiteral(".XXXXXX"));
    if (!tmp.open())
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(m_sFilename, tmp.errorString()));
    const QString sTmp = tmp.fileName();
    tmp.close();
    // From here the error paths below remove the file themselves, and after a successful rename
    // nothing is left under this name.
    tmp.setAutoRemove(false);
    try {
        WriteWorkbook(sTmp);
    } catch (...) {
        // The target has not been touched yet, so an earlier file of that name survives a failed
        // write.
        QFile::remove(sTmp);
        m_aCells.clear();
        throw;
    }
    m_aCells.clear();
    if (std::rename(QFile::encodeName(sTmp).constData(), QFile::encodeName(m_sFilename).constData()) != 0) {
        // Read before the remove, which may itself change errno.
        const QString sReason = QString::fromLocal8Bit(strerror(errno));
        QFile::remove(sTmp);
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(m_sFilename, sReason));
    }
    // QTemporaryFile creates its files readable by the owner only; a saved table gets the usual rights.
    QFile::setPermissions(m_sFilename, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    // Set only once the file is in place under its real name.
    m_sWritten = m_sFilename;
}

// ---- LibreOffice and the desktop ---------------------------------------------------------------------

QString OfficeConverterPath()
{
    // Both names are tried, as an installation may offer only one of them on the search path.
    QString s = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (s.isEmpty())
        s = QStandardPaths::findExecutable(QStringLiteral("libreoffice"));
    return s;
}

QString PrepareOfficeProfile(const QString& ADir)
{
    // At every start in a profile that has not recorded the version it last ran, LibreOffice takes
    // itself for a new version and runs its drawing self-test, four fifths of a short conversion's
    // time; a headless run never records the version. A profile that says it last ran a later
    // version is spared the test. Without the file (a folder we cannot write) LibreOffice still
    // converts, only more slowly.
    if (QDir().mkpath(ADir + QStringLiteral("/user"))) {
        QFile f(ADir + QStringLiteral("/user/registrymodifications.xcu"));
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
                    "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
                    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
                    "<item oor:path=\"/org.openoffice.Setup/Product\"><prop oor:name=\"ooSetupLastVersion\" "
                    "oor:op=\"fuse\"><value>99.9</value></prop></item>\n"
                    "</oor:items>\n");
    }
    return QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(ADir).toString();
}

QString ConvertWithOffice(const QString& ASource, const QString& AFilter, const QString& ATargetSuffix,
                          const QString& AOutDir)
{
    const QString sProgram = OfficeConverterPath();
    if (sProgram.isEmpty())
        throw Exception(QStringLiteral("Excel 97-2003 workbooks need LibreOffice, which is not installed. Save the "
                                       "table as an .xlsx workbook or install LibreOffice Calc."));
    // A profile of its own, so that a converter run does not wait for a LibreOffice the user has open.
    QTemporaryDir profile;
    // Declared after the profile and so destroyed before it: the process has ended by the time its
    // profile folder is deleted.
    QProcess proc;
    // Error output joins the normal output, so that readAll below can put LibreOffice's own
    // message into the exception.
    proc.setProcessChannelMode(QProcess::MergedChannels);
    proc.start(sProgram,
               {QStringLiteral("--headless"), QStringLiteral("--norestore"), PrepareOfficeProfile(profile.path()),
                QStringLiteral("--convert-to"), AFilter, QStringLiteral("--outdir"), AOutDir, ASource});
    // Blocks the calling thread, for up to 30 seconds until the start and then up to five minutes
    // until the end.
    const bool fDone = proc.waitForStarted(30000) && proc.waitForFinished(300000);
    if (!fDone) {
        proc.kill();
        // Waits for the killed process to be gone before its output is read and the folders are
        // removed.
        proc.waitForFinished(10000);
    }
    // LibreOffice picks the output name itself, so it is worked out here: "a.b.xlsx" with the
    // suffix "xls" gives "a.b.xls".
    const QString sTarget = QDir(AOutDir).filePath(QFileInfo(ASource).completeBaseName() + QLatin1Char('.') + ATargetSuffix);
    // Exit code 0 is not enough; a run that leaves no output file counts as failed as well.
    if (!fDone || proc.exitStatus() != QProcess::NormalExit || proc.exitCode() != 0 || !QFileInfo::exists(sTarget))
        throw Exception(QStringLiteral("LibreOffice could not convert \"%1\". %2")
                            .arg(ASource, QString::fromLocal8Bit(proc.readAll()).trimmed()));
    return sTarget;
}

void WriteExcel8ThroughOffice(const QString& AFileName, const QString& ANativeSuffix,
                              const std::function<void(const QString&)>& AWriteNative)
{
    // Holds both the native workbook and the converted one, and removes them on return or when an
    // exception passes through.
    QTemporaryDir dir;
    const QString sNative = dir.filePath(QStringLiteral("table.") + ANativeSuffix);
    // The callback must have finished the file when it returns, as the conversion starts right
    // after it.
    AWriteNative(sNative);
    const QString sXls = ConvertWithOffice(sNative, QStringLiteral("xls:MS Excel 97"), QStringLiteral("xls"), dir.path());
    // QFile::copy does not overwrite an existing file. Removing it only now means that a failed
    // conversion leaves the old workbook alone.
    QFile::remove(AFileName);
    if (!QFile::copy(sXls, AFileName))
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\".").arg(AFileName));
}

QByteArray ReadFileHead(const QString& AFileName, qint64 ACount)
{
    QFile f(AFileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(AFileName, f.errorString()));
    // Gives fewer bytes than asked for when the file is shorter, so callers must check the size
    // before looking at a signature.
    return f.read(ACount);
}

bool IsAppRegisteredForMimeType(const QString& AMimeType)
{
    const QString sXdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    // Without the tool the answer is the same as for a type that has no application.
    if (sXdgMime.isEmpty())
        return false;
    QProcess proc;
    proc.start(sXdgMime, {QStringLiteral("query"), QStringLiteral("default"), AMimeType});
    // Also false when the program could not be started or takes longer than 10 seconds.
    if (!proc.waitForFinished(10000) || proc.exitCode() != 0)
        return false;
    // The query prints the application's desktop entry, or nothing when there is no default, so
    // any text left after trimming means yes.
    return !proc.readAllStandardOutput().trimmed().isEmpty();
}
