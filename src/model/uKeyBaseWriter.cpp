/*
 * Writes a table of keys in DBF format under a temporary name and puts it in place of the target
 * only on Commit. The constructor creates the table, the append methods add records to it, and
 * Commit closes and renames it. A writer destroyed without a successful Commit removes its
 * temporary table and leaves the target as it was.
 */
#include "model/uKeyBaseWriter.h"

#include "foundation/uException.h"
#include "foundation/uFormat.h"
#include "model/DBF.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <cstdio>

namespace {

// The fields, in order, and their numbers in the table (from 1).
enum TKeyBaseField : int
{
    // These numbers address the fields in SetFieldData, so their order must match KeyBaseFields.
    kbfId = 1,
    kbfAttr,
    kbfType,
    kbfShortNum,
    kbfKeyNum,
    kbfComment,
    kbfCreate
};

struct TKeyBaseFieldDef
{
    const char* sName;
    TFLDType nType;
    int nSize;
};

constexpr TKeyBaseFieldDef KeyBaseFields[] = {
    {"ID", TFLDType::bfNumber, 12},      {"ATTR", TFLDType::bfNumber, 4},    {"TYPE", TFLDType::bfNumber, 4},
    {"SHORTNUM", TFLDType::bfNumber, 1}, {"KEYNUM", TFLDType::bfString, 16}, {"COMMENT", TFLDType::bfString, 100},
    {"CREATE", TFLDType::bfString, 16},
};

// KEYNUM of the record about the whole base.
constexpr const char* BaseRecordKeyNum = "002E";

// Types without a case of their own share code 4.
QString AttrCode(TKeyType AType)
{
    switch (AType) {
    case TKeyType::ktSimple:
        return QStringLiteral("1");
    case TKeyType::ktMaster:
        return QStringLiteral("2");
    case TKeyType::ktBlocking:
        return QStringLiteral("3");
    default:
        return QStringLiteral("4");
    }
}

// A table name beside the target that no other writer uses.
QString TempTableName(const QString& AFilename)
{
    // Being in the target's own directory keeps the later rename within one file system. For
    // "keys.dbf" the name is ".keys.", 12 hex digits and ".dbf".
    const QFileInfo fi(AFilename);
    return fi.dir().filePath(QLatin1Char('.') + fi.completeBaseName() + QLatin1Char('.') +
                             QUuid::createUuid().toString(QUuid::Id128).left(12) + QStringLiteral(".dbf"));
}

} // namespace

TKeyBaseWriter::TKeyBaseWriter(const QString& AFilename)
    : m_sFilename(AFilename), m_sTemp(TempTableName(AFilename)), m_pDbf(std::make_unique<TDBF>())
{
    m_pDbf->SetTableName(m_sTemp);
    for (const TKeyBaseFieldDef& f : KeyBaseFields)
        m_pDbf->AddFieldDefs(QLatin1String(f.sName), f.nType, f.nSize, 0);
    try {
        m_pDbf->CreateTable();
    } catch (...) {
        // The destructor does not run when the constructor throws, so the table is closed and
        // removed here.
        m_pDbf.reset();
        QFile::remove(m_sTemp);
        throw;
    }
    // Read back from the table; comments are cut to this length before they are stored.
    m_nCommentSize = m_pDbf->GetFieldSize(kbfComment);
}

TKeyBaseWriter::~TKeyBaseWriter()
{
    if (m_fCommitted)
        return;
    try {
        m_pDbf.reset();
    } catch (...) { // NOLINT(bugprone-empty-catch): the table is removed below whatever its close did
    }
    QFile::remove(m_sTemp);
}

void TKeyBaseWriter::AppendBaseRecord(const QString& AComment)
{
    m_pDbf->Append();
    m_pDbf->SetFieldData(kbfKeyNum, QLatin1String(BaseRecordKeyNum));
    m_pDbf->SetFieldData(kbfComment, AComment.left(m_nCommentSize));
}

void TKeyBaseWriter::AppendKey(int AId, TKeyType AType, const TKeyNum& ANum, const QString& AComment,
                               const QString& ACreate)
{
    m_pDbf->Append();
    m_pDbf->SetFieldData(kbfId, QString::number(AId));
    m_pDbf->SetFieldData(kbfAttr, AttrCode(AType));
    m_pDbf->SetFieldData(kbfShortNum, ANum.GetLength() == 3 ? QStringLiteral("1") : QStringLiteral("0"));
    m_pDbf->SetFieldData(kbfKeyNum, KeyNumText(ANum));
    m_pDbf->SetFieldData(kbfComment, AComment.left(m_nCommentSize));
    m_pDbf->SetFieldData(kbfCreate, ACreate);
}

void TKeyBaseWriter::Commit()
{
    // Closed first, so that the finished table is what gets renamed. If the rename fails,
    // m_fCommitted stays false and the destructor removes the temporary table.
    m_pDbf->Close();
    if (std::rename(QFile::encodeName(m_sTemp).constData(), QFile::encodeName(m_sFilename).constData()) != 0)
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\".").arg(m_sFilename));
    m_fCommitted = true;
}

// Day, month, year, hour and minute with their separators make 16 characters, the width of CREATE.
QString TKeyBaseWriter::CreateText(TDateTime AWhen)
{
    int y, mo, d, h, mi, s, ms;
    DecodeDateTime(AWhen, y, mo, d, h, mi, s, ms);
    return Format(QStringLiteral("%.2d.%.2d.%.4d %.2d:%.2d"), {d, mo, y, h, mi});
}

// Pads to 12 hex digits: 0x1A2B3C becomes "0000001A2B3C". A larger value takes up to 16 digits,
// which KEYNUM still holds.
QString TKeyBaseWriter::KeyNumText(const TKeyNum& ANum)
{
    return QStringLiteral("%1").arg(ANum.GetAsUInt64(), 12, 16, QLatin1Char('0')).toUpper();
}
