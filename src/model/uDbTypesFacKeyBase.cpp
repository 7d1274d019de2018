// A facility's keys in the BaseQ7T key base: written through the dBase table component in the
// program's own layout, read in that layout and the three older ones.

#include "foundation/uException.h"
#include "foundation/uFormat.h"
#include "model/DBF.h"
#include "model/uDbTypesFacListExchange.h"
#include "model/uDbTypesFacMemento.h"
#include "model/uDbTypesFacPeople.h"
#include "model/uDbTypesFacility.h"
#include "model/uDbTypesKeyBase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <cstdio>

namespace {

// The fields of the own layout, in order, and their numbers in the table (from 1).
enum TKeyBaseField : int
{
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

// The record's first field text of the facility's own record.
constexpr const char* FacilityRecordKeyNum = "002E";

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

// The number's bytes as one unsigned integer, least significant byte first, in at least 12 upper-case
// hexadecimal digits; the number's flags are not written.
QString KeyNumText(const TKeyNum& ANum)
{
    return QStringLiteral("%1").arg(ANum.GetAsUInt64(), 12, 16, QLatin1Char('0')).toUpper();
}

// A table name beside the target that no other writer uses.
QString TempTableName(const QString& AFilename)
{
    const QFileInfo fi(AFilename);
    return fi.dir().filePath(QLatin1Char('.') + fi.completeBaseName() + QLatin1Char('.') +
                             QUuid::createUuid().toString(QUuid::Id128).left(12) + QStringLiteral(".dbf"));
}

} // namespace

void TFacility::ExportKeysToBaseQ7tDb(const QString& AFilename) const
{
    int y, mo, d, h, mi, s, ms;
    DecodeDateTime(Now(), y, mo, d, h, mi, s, ms);
    const QString sCreate = Format(QStringLiteral("%.2d.%.2d.%.4d %.2d:%.2d"), {d, mo, y, h, mi});

    const QString sTemp = TempTableName(AFilename);
    try {
        TDBF dbf;
        dbf.SetTableName(sTemp);
        for (const TKeyBaseFieldDef& f : KeyBaseFields)
            dbf.AddFieldDefs(QLatin1String(f.sName), f.nType, f.nSize, 0);
        dbf.CreateTable();
        const int nComment = dbf.GetFieldSize(kbfComment);
        dbf.Append();
        dbf.SetFieldData(kbfKeyNum, QLatin1String(FacilityRecordKeyNum));
        dbf.SetFieldData(kbfComment, m_sDescription.left(nComment));
        for (int i = 0; i < m_oKeys.Count(); ++i) {
            const TFacKey* pKey = m_oKeys[i];
            dbf.Append();
            dbf.SetFieldData(kbfId, QString::number(i + 1));
            dbf.SetFieldData(kbfAttr, AttrCode(pKey->m_nKeyType));
            dbf.SetFieldData(kbfShortNum, pKey->m_rKeyNum.GetLength() == 3 ? QStringLiteral("1") : QStringLiteral("0"));
            dbf.SetFieldData(kbfKeyNum, KeyNumText(pKey->m_rKeyNum));
            dbf.SetFieldData(kbfComment, pKey->m_sDescription.left(nComment));
            dbf.SetFieldData(kbfCreate, sCreate);
        }
        dbf.Close();
    } catch (...) {
        QFile::remove(sTemp);
        throw;
    }
    if (std::rename(QFile::encodeName(sTemp).constData(), QFile::encodeName(AFilename).constData()) != 0) {
        QFile::remove(sTemp);
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\".").arg(AFilename));
    }
}

void TFacility::ImportKeysFromBaseQ7tDb(const QString& AFilename, bool AClear)
{
    using FacListExchange::DeletedBit;
    // The whole file is read and checked first: a file that is no key base, or does not hold what its
    // header announces, changes nothing.
    const TKeyBaseReader reader(AFilename);
    TUpdateGuard<TFacility> upd(*this);
    TFacMemento memo(*this);
    try {
        InTransaction([&] {
            if (AClear)
                for (TFacKey* p : m_oKeys)
                    FacListExchange::SetStateBit(*p, DeletedBit, true);
            for (const TKeyBaseRecord& r : reader.Records()) {
                TKeyNum n;
                if (reader.Layout() == 4) {
                    n = TKeyBaseReader::HexToKeyNum(r.sKeyText);
                    if (r.fShort)
                        n.SetLength(3);
                } else if (r.sKeyText.isEmpty()) {
                    n = TKeyBaseReader::ShortNumToKeyNum(r.nShortNum);
                } else {
                    n = TKeyBaseReader::PairsToKeyNum(r.sKeyText);
                }
                if (n.IsEmpty())
                    continue;
                const TKeyType nType = TKeyBaseReader::AttrToKeyType(r.nAttr);
                if (TFacKey* pKey = GetKeyByNum(n, false)) {
                    FacListExchange::SetStateBit(*pKey, DeletedBit, false);
                    const TKeyNum rNum = n.GetLength() < pKey->m_rKeyNum.GetLength() ? pKey->m_rKeyNum : n;
                    pKey->SetProperties(rNum, pKey->Functional(), nType, pKey->m_pEmployee, pKey->m_pAccessRight,
                                        pKey->m_fArIndividual, r.sComment);
                } else {
                    NewKey(n, false, nType, nullptr, nullptr, false, r.sComment, 0, -1);
                }
            }
            if (AClear)
                _RemoveKeysWithStateRows(DeletedBit);
        });
    } catch (...) {
        memo.Restore();
        throw;
    }
    if (AClear)
        _RemoveKeysWithStateMemory(DeletedBit);
}
