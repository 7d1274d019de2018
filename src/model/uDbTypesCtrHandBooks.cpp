// The three handbooks written beside a controller's event log, so that the log can be read without
// the program.

#include "model/uDbTypesCtrEvLog.h"

#include "foundation/uAppEnv.h"
#include "foundation/uCodePage.h"
#include "foundation/uException.h"
#include "foundation/uFormat.h"
#include "foundation/uTableExport.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesFacPeople.h"

#include <QFileInfo>
#include <QSaveFile>
#include <initializer_list>

namespace {

// Lines of one handbook: every field followed by the separator, every line by CR LF.
class THandBookText
{
public:
    // The separator is read once here, so one handbook uses the same separator from its header to
    // its last line.
    THandBookText() : m_sSep(CsvDelimiter()) {}

    void AddLine(std::initializer_list<QString> AFields)
    {
        for (const QString& s : AFields)
            CsvQuoteField(m_sText, s, m_sSep);
        m_sText += QStringLiteral("\r\n");
    }

    // Replaces the file only once the whole text is written.
    void Save(const QString& APath) const
    {
        // QSaveFile writes to a temporary file beside the target. An exception before commit()
        // discards that file and leaves an earlier handbook as it was.
        QSaveFile f(APath);
        if (!f.open(QIODevice::WriteOnly))
            throw EFCreateError(Format(QStringLiteral("Cannot create file \"%s\". %s"), {APath, f.errorString()}));
        // Converted before writing because the check below compares bytes written with the size of
        // the converted text, not with the number of characters.
        const QByteArray a = StrToAnsi(m_sText);
        if (f.write(a) != a.size() || !f.commit())
            throw EFCreateError(Format(QStringLiteral("Cannot create file \"%s\". %s"), {APath, f.errorString()}));
    }

private:
    QString m_sSep;
    QString m_sText;
};

// Writes bit 0 as the leftmost character, so 0x1F gives "1111100". Bit 7 is ignored.
QString Bits7(uint8_t ABits)
{
    QString s(7, QLatin1Char('0'));
    for (int i = 0; i < 7; ++i)
        if (ABits & (1u << i))
            s[i] = QLatin1Char('1');
    return s;
}

QString HandBookPath(TCtrInfo& ACtrI, const char* AName)
{
    return ACtrI.GetRealLogDirPath(true) + QLatin1Char('/') + QLatin1String(AName);
}

} // namespace

// Writes seven rows per door, door 0 first. The rows carry no door column, and the zone numbers
// start again at 1 for the next door. Disabled zones are listed too.
void TCtrInfo::CreateTzsHandBook(const QString& Path) const
{
    THandBookText t;
    t.AddLine({QStringLiteral("#"), QStringLiteral("Days of Week"), QStringLiteral("Time Period")});
    const int nDoors = NeedIOCount();
    for (int nDoor = 0; nDoor < nDoors; ++nDoor) {
        const TCtrIO* pIO = m_aIOs[size_t(nDoor)].get();
        if (!pIO)
            continue;
        for (int i = 0; i < TCtrIO::TzCount; ++i) {
            const TDbTimeZone& z = pIO->m_aTimeZones[size_t(i)];
            // A zone with days 0x1F from 9:00 to 18:30 gives "1111100" and "09:00-18:30".
            t.AddLine({QString::number(i + 1), Bits7(z.m_nDows),
                       Format(QStringLiteral("%.2d:%.2d-%.2d:%.2d"),
                              {z.m_nBeginHour, z.m_nBeginMinute, z.m_nEndHour, z.m_nEndMinute})});
        }
    }
    t.Save(Path);
}

void TCtrInfo::CreateKeysHandBook(const QString& APath)
{
    THandBookText t;
    t.AddLine({QStringLiteral("KeyNum"), QStringLiteral("TimeZones"), QStringLiteral("Username"),
               QStringLiteral("Comment"), QStringLiteral("Photo")});
    // Without a card dump the file is still written, with the header line alone.
    if (m_oCardsDump) {
        const TKeyFormat* pFmt = EvLogKeyFormat();
        const bool fJoin = JoinMode();
        for (const auto& p : m_oCardsDump->m_oKeys) {
            TDKey* pKey = p.get();
            // In join mode the key itself names the bank that holds its rights; otherwise bank 0
            // is read.
            const TDKeyBankParams& bank = pKey->m_aBanks[fJoin ? pKey->GetJoinBankN() : 0];
            // A blocked key is listed with no zones, "0000000", whatever access is stored for it.
            const uint8_t nAccess = bank.m_fBlocked ? 0 : bank.m_nAccess;
            QString sUser, sComment, sPhoto;
            if (const TFacKey* pFacKey = GetFacKey(pKey)) {
                sComment = pFacKey->Description();
                // A line break inside the description would split the key's entry over two lines
                // of the file.
                sComment.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
                if (const TEmployee* pEmp = pFacKey->m_pEmployee) {
                    sUser = pEmp->GetFullName();
                    sPhoto = pEmp->Photo();
                }
            }
            // Access 255 is written as "8" because Bits7 drops bit 7 and would give "1111111", the
            // same as 127. Access 3 gives "1100000".
            t.AddLine({pKey->m_rKeyNum.FormatNumDef(pFmt, pKey->m_rKeyNum.ToString(TKeyNumFormat::knfDallas)),
                       nAccess == 255 ? QStringLiteral("8") : Bits7(nAccess), sUser, sComment, sPhoto});
        }
    }
    t.Save(APath);
}

// Walks the event types by number with both ends included, so a type placed after ceKeyNumber
// would not be listed. The index column holds the event code, not the position in the enumeration.
void TCtrInfo::CreateEvMapHandBook(const QString& Path)
{
    THandBookText t;
    t.AddLine({QStringLiteral("Index"), QStringLiteral("Description")});
    for (int n = int(TCtrEventType::ceUnknown); n <= int(TCtrEventType::ceKeyNumber); ++n) {
        const auto nType = TCtrEventType(n);
        t.AddLine({QString::number(CtrEventTypeToCode(nType)), CtrEventTypeToStr(nType)});
    }
    t.Save(Path);
}

void TCtrInfo::RecreateTzsHandBook()
{
    CreateTzsHandBook(HandBookPath(*this, TzsHandBookName));
}

void TCtrInfo::RecreateKeysHandBook()
{
    CreateKeysHandBook(HandBookPath(*this, KeysHandBookName));
}

void TCtrInfo::RecreateEvMapHandBook()
{
    CreateEvMapHandBook(HandBookPath(*this, EvMapHandBookName));
}

// Tests each handbook separately, so one deleted file is rebuilt alone. An existing file is not
// compared with the present data; AForce or the Recreate methods refresh it. An exception from one
// handbook stops those after it.
void TCtrInfo::UpdateHandBook(bool AForce)
{
    const QString sDir = GetRealLogDirPath(true) + QLatin1Char('/');
    if (AForce || !QFileInfo::exists(sDir + QLatin1String(TzsHandBookName)))
        CreateTzsHandBook(sDir + QLatin1String(TzsHandBookName));
    if (AForce || !QFileInfo::exists(sDir + QLatin1String(KeysHandBookName)))
        CreateKeysHandBook(sDir + QLatin1String(KeysHandBookName));
    if (AForce || !QFileInfo::exists(sDir + QLatin1String(EvMapHandBookName)))
        CreateEvMapHandBook(sDir + QLatin1String(EvMapHandBookName));
}
