/*
 * Moves the settings between memory and a JSON document on disk, handling three secrets apart from
 * the rest. A load checks the document, drops members of the wrong kind, hands the rest to the
 * area readers and then asks the secret store for secrets the file lacked. A save moves an
 * unreadable file aside, offers the secrets to the store and only then builds the document,
 * because the store's answer decides whether they go into it. Warnings gather in one list until
 * TakeAppSettingsNotices empties it. Import and export take the same two paths without the secret
 * store and without moving files aside.
 */
#include "foundation/uAppSettingsFile.h"

#include "foundation/uAppSettingsFileAreas.h"
#include "foundation/uCodePage.h"
#include "foundation/uDebugLog.h"
#include "foundation/uException.h"
#include "foundation/uFileUtils.h"
#include "foundation/uSafeWrite.h"
#include "foundation/uUpdateBracket.h"
#include "platform/uSecretStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <QtGlobal>

#include <string>
#include <utility>
#include <vector>

namespace {

const QString AppName = QStringLiteral("Brelvapp");
const QString LogTag = QStringLiteral("Settings");

// The list is a local static, so it is built on the first call and exists for whichever caller
// comes first.
QStringList& Notices()
{
    static QStringList s_aNotices;
    return s_aNotices;
}

void LogWarning(const QString& AText)
{
    Notices().append(AText);
    // The text goes in as an argument, not as the format, so a percent sign in a file name is
    // printed as it is.
    qWarning("%s", qUtf8Printable(AText));
    if (DebugLog().Level() != TLogLevel::llDisabled)
        DebugLog().AddMsg(TLogMsgType::lmWarning, LogTag, AText);
}

QString CheckText(TSettingsDocCheck ACheck)
{
    switch (ACheck) {
    case TSettingsDocCheck::sdcNotObject:
        return QStringLiteral("it is not a JSON object");
    case TSettingsDocCheck::sdcNotOurs:
        return QStringLiteral("it is not a settings document of this program");
    case TSettingsDocCheck::sdcNewerFormat:
        return QStringLiteral("its format is newer than this program reads");
    default:
        return QString();
    }
}

// Opens and checks the file; none with AWhy set when it cannot be read as a settings document.
std::optional<TJSONValue> LoadDoc(const QString& AFileName, uint32_t& VVersion, QString& AWhy)
{
    std::optional<TJSONValue> doc;
    try {
        doc = JsonLoadFromFile(AFileName, &AWhy);
    } catch (const Exception& e) {
        AWhy = e.Message();
        return std::nullopt;
    }
    if (!doc)
        return std::nullopt;
    const TSettingsDocCheck check = CheckAppSettingsDoc(*doc, VVersion);
    if (check != TSettingsDocCheck::sdcOk) {
        AWhy = CheckText(check);
        return std::nullopt;
    }
    return doc;
}

// A file at AFileName that this program cannot read is moved aside before it would be replaced.
void KeepUnreadableFile(const QString& AFileName)
{
    if (!QFileInfo::exists(AFileName))
        return;
    uint32_t nVersion = 0;
    QString sWhy;
    if (LoadDoc(AFileName, nVersion, sWhy))
        return;
    const QString sKept = KeptSettingsFileName(AFileName);
    if (QFile::rename(AFileName, sKept))
        LogWarning(QStringLiteral("The settings file \"%1\" could not be read (%2); it is kept as \"%3\".")
                       .arg(AFileName, sWhy, sKept));
    else
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\". The unreadable file there could not be "
                                           "moved aside to \"%2\".")
                                .arg(AFileName, sKept));
}

// The program's own settings file does not read: the program goes on with the settings it has (the
// defaults at start-up), and the file is moved aside at once, so that nothing writes over it and the
// operator can find it.
void SetUnreadableFileAside(const QString& AFileName, const QString& AWhy)
{
    const QString sKept = KeptSettingsFileName(AFileName);
    if (QFile::rename(AFileName, sKept))
        LogWarning(QStringLiteral("The settings file \"%1\" could not be read (%2). The default settings are used; "
                                  "the file is kept as \"%3\".")
                       .arg(AFileName, AWhy, sKept));
    else
        LogWarning(QStringLiteral("The settings file \"%1\" could not be read (%2). The default settings are used; "
                                  "the file could not be moved aside to \"%3\", and the settings are not saved "
                                  "over it.")
                       .arg(AFileName, AWhy, sKept));
}

// Secret keys are built from this absolute name, so a relative and an absolute spelling of one
// file lead to the same entries. A file moved to another folder looks under other keys.
QString AbsoluteName(const QString& AFileName)
{
    return QFileInfo(AFileName).absoluteFilePath();
}

// The secrets go to the secret store; false when it did not take both.
bool StoreSecrets(const TAppSettingsFields& s, const QString& AFileName)
{
    ISecretStore& store = SecretStore();
    if (!store.IsAvailable())
        return false;
    const QString sFile = AbsoluteName(AFileName);
    const std::pair<QString, const QString*> secrets[] = {
        {EMailPasswordSecretKey(sFile), &s.m_sEMailPassword},
        {TgTokenSecretKey(sFile), &s.m_sTgToken},
        {KorvoDbPasswordSecretKey(sFile), &s.m_sKorvoDbPassword},
    };
    for (const auto& [sKey, pValue] : secrets) {
        // An empty secret removes its entry, so that a password the user has cleared does not come
        // back from the store at the next load.
        const TSecretResult r = pValue->isEmpty() ? store.Remove(sKey) : store.Write(sKey, *pValue);
        // Stops at the first failure, when earlier secrets may already be in the store. That does
        // no harm: the caller then writes the secrets into the file, and LoadSecrets prefers those
        // found there.
        if (r != TSecretResult::srOk)
            return false;
    }
    return true;
}

// Says once in a run (for each settings file) that the secrets are kept in the file, which ones, and where.
void NoticeSecretsInFile(const TAppSettingsFields& s, const QString& AFileName)
{
    static QSet<QString> s_oSaid;
    QStringList aKept;
    if (!s.m_sEMailPassword.isEmpty())
        aKept << QStringLiteral("the e-mail password");
    if (!s.m_sTgToken.isEmpty())
        aKept << QStringLiteral("the bot token");
    // The engine's well-known default is no secret of the operator's.
    if (!s.m_sKorvoDbPassword.isEmpty() && s.m_sKorvoDbPassword != QLatin1String(KorvoDbDefaultPassword))
        aKept << QStringLiteral("the Korvo database password");
    const QString sFile = AbsoluteName(AFileName);
    // The file is marked as told only when something is said. A save without secrets therefore
    // does not use up the notice, and a later one with a password still gives it.
    if (aKept.isEmpty() || s_oSaid.contains(sFile))
        return;
    s_oSaid.insert(sFile);
    LogWarning(QStringLiteral("The desktop's keychain could not take the secrets (%1); they are kept in the settings "
                              "file \"%2\", which only you can read.")
                   .arg(aKept.join(QStringLiteral(", ")), sFile));
}

// A secret found in the file wins over the stored one. When all three were found, the test ends
// before the store is even asked whether it is available.
void LoadSecrets(TAppSettings& s, const QString& AFileName, const TSettingsSecretsIn& AFound)
{
    ISecretStore& store = SecretStore();
    if ((AFound.m_fEMailPassword && AFound.m_fTgToken && AFound.m_fKorvoDbPassword) || !store.IsAvailable())
        return;
    const QString sFile = AbsoluteName(AFileName);
    if (!AFound.m_fEMailPassword)
        store.Read(EMailPasswordSecretKey(sFile), s.m_sEMailPassword);
    if (!AFound.m_fTgToken)
        store.Read(TgTokenSecretKey(sFile), s.m_sTgToken);
    if (!AFound.m_fKorvoDbPassword)
        store.Read(KorvoDbPasswordSecretKey(sFile), s.m_sKorvoDbPassword);
}

// The kind of a JSON value as the readers tell kinds apart (all numbers are one kind).
int JsonKind(const TJSONValue& AValue)
{
    // The + 1 keeps 0 for numbers alone, so that a type whose own value is 0 is not taken for a
    // number. An integer and a fraction both give 0 and count as the same kind.
    return AValue.is_number() ? 0 : int(AValue.type()) + 1;
}

// A top-level member has no parent path and so gets no leading dot: "" and "email" give "email",
// then "email" and "smtpPort" give "email.smtpPort".
QString MemberPath(const QString& AParent, const QString& AMember)
{
    return AParent.isEmpty() ? AMember : AParent + QLatin1Char('.') + AMember;
}

// Walks both documents side by side, going down only where both hold an object. Lists are compared
// as a whole by kind, never entry by entry.
void TakeOutWrongKinds(TJSONValue& VRead, const TJSONValue& AWritten, const QString& APath, QStringList& VOut)
{
    // Keys are collected first and erased after the loop, because erasing during it could
    // invalidate the iterator.
    std::vector<std::string> aWrong;
    for (auto it = VRead.begin(); it != VRead.end(); ++it) {
        const auto itWritten = AWritten.find(it.key());
        if (itWritten == AWritten.end())
            continue;
        const QString sPath = MemberPath(APath, QString::fromStdString(it.key()));
        if (JsonKind(it.value()) != JsonKind(*itWritten)) {
            // The value is cut to 40 characters, so that a whole area or list in the wrong place
            // does not flood the message.
            VOut << QStringLiteral("%1 (%2)").arg(sPath, QString::fromUtf8(JsonToText(it.value())).left(40));
            aWrong.push_back(it.key());
        } else if (it.value().is_object()) {
            TakeOutWrongKinds(it.value(), *itWritten, sPath, VOut);
        }
    }
    for (const std::string& sKey : aWrong)
        VRead.erase(sKey);
}

void WriteDocFile(const TJSONValue& ADoc, const QString& AFileName, bool APretty)
{
    // The file may hold the scrambled secrets: owner-only from its first byte, also its temporary copy.
    WriteFileSafely(AFileName, APretty ? JsonPrettyPrint(ADoc, 2) : JsonToText(ADoc), true);
}

} // namespace

QStringList TakeOutMembersOfWrongKind(TJSONValue& VDoc, const TJSONValue& AWritten)
{
    QStringList aOut;
    if (VDoc.is_object() && AWritten.is_object())
        TakeOutWrongKinds(VDoc, AWritten, QString(), aOut);
    return aOut;
}

// VVersion is written only together with sdcOk; on any other result the caller's value stays.
TSettingsDocCheck CheckAppSettingsDoc(const TJSONValue& ARoot, uint32_t& VVersion)
{
    if (!ARoot.is_object())
        return TSettingsDocCheck::sdcNotObject;
    const TJSONValue* info = SettingsFile::GetObject(ARoot, "info");
    QString sName;
    if (!info || !JsonTryGetStr(*info, "name", sName) || sName != AppName)
        return TSettingsDocCheck::sdcNotOurs;
    QString sVersion;
    // A missing version stays 0, which is not newer than the present format, so such a document is
    // accepted and read as an old one.
    uint32_t nVersion = 0;
    if (JsonTryGetStr(*info, "version", sVersion))
        TryStrToVersion(sVersion, nVersion);
    // The mask keeps major and minor, so 1.13 with any later part still passes while 1.14 (0x0E01)
    // is refused. The packed numbers cannot be compared directly: the minor is in the higher byte,
    // which would put 2.0 (0x0002) below 1.13 (0x0D01).
    if (CompareVersions(nVersion & 0xFFFF, AppSettingsFileVersion) > 0)
        return TSettingsDocCheck::sdcNewerFormat;
    VVersion = nVersion;
    return TSettingsDocCheck::sdcOk;
}

// Besides saving, LoadAppSettings uses this document as the pattern for the kinds of members. A
// member that the writers leave out is therefore not judged there.
TJSONValue AppSettingsToJson(const TAppSettingsFields& ASettings, const TSettingsSecretsOut& ASecrets)
{
    TJSONValue root = TJSONValue::object();
    TJSONValue info = TJSONValue::object();
    JsonAddStr(info, "name", AppName);
    JsonAddStr(info, "version", VersionToStr(AppSettingsFileVersion));
    root["info"] = std::move(info);
    WriteGeneralAreas(ASettings, root, ASecrets);
    WriteUiArea(ASettings, root);
    WriteDeviceAreas(ASettings, root);
    return root;
}

void AppSettingsFromJson(TAppSettings& ASettings, const TJSONValue& ARoot, uint32_t AVersion,
                         TSettingsSecretsIn& VSecrets)
{
    TSettingsReadCtx ctx;
    ctx.m_nVersion = AVersion;
    // The key must be known before the areas are read, since the secrets in them are unscrambled
    // with it. Without "main" or "secretKey" it stays empty.
    if (const TJSONValue* main = SettingsFile::GetObject(ARoot, "main"))
        JsonTryGetStr(*main, "secretKey", ctx.m_sSecretKey);
    // Only this reader gets the context as changeable, so it is the one that records which secrets
    // were found.
    ReadGeneralAreas(ASettings, ARoot, ctx);
    ReadUiArea(ASettings, ARoot, ctx);
    ReadDeviceAreas(ASettings, ARoot, ctx);
    VSecrets = ctx.m_rSecrets;
}

void LoadAppSettings(TAppSettings& ASettings, TSettingsFileUse AUse)
{
    TUpdateGuard<TAppSettings> upd(ASettings);
    // Cleared here as well as at the end, so that the early returns below also leave the settings
    // unmodified.
    ASettings.SetModifiedFlag(false);
    const QString sFile = ASettings.FileName();
    if (sFile.isEmpty())
        return;
    // A save that was killed left its temporary copy; the program's start is the time to remove it.
    if (AUse == TSettingsFileUse::sfuProgram && RemoveStaleSafeWriteTemp(sFile))
        LogWarning(QStringLiteral("The settings file \"%1\" was being saved when the program stopped; the "
                                  "unfinished copy \"%2\" is removed.")
                       .arg(sFile, SafeWriteTempName(sFile)));
    if (!QFileInfo::exists(sFile))
        return;
    uint32_t nVersion = 0;
    QString sWhy;
    const std::optional<TJSONValue> doc = LoadDoc(sFile, nVersion, sWhy);
    if (!doc) {
        if (AUse == TSettingsFileUse::sfuProgram)
            SetUnreadableFileAside(sFile, sWhy);
        else
            LogWarning(QStringLiteral("The settings file \"%1\" is not read: %2.").arg(sFile, sWhy));
        return;
    }
    // Values of the wrong kind are not taken, and the operator is told which. Older formats held some
    // values in other kinds, which the reading converts: only a file of the present format is judged.
    TJSONValue oDoc = *doc;
    // Only an equal major.minor is judged; a document without a version counts as 0 and is
    // skipped. The default TSettingsSecretsOut writes secrets into the pattern, so their members
    // are judged too.
    const QStringList aNotTaken = CompareVersions(nVersion & 0xFFFF, AppSettingsFileVersion) == 0
                                      ? TakeOutMembersOfWrongKind(oDoc, AppSettingsToJson(ASettings, TSettingsSecretsOut()))
                                      : QStringList();
    if (!aNotTaken.isEmpty())
        LogWarning(QStringLiteral("The settings file \"%1\" holds values of the wrong kind, which are not taken (the "
                                  "settings keep their values): %2.")
                       .arg(sFile, aNotTaken.join(QStringLiteral(", "))));
    TSettingsSecretsIn secrets;
    AppSettingsFromJson(ASettings, oDoc, nVersion, secrets);
    // Must follow the reading, which fills in the flags that tell LoadSecrets what is still
    // lacking. An import never asks the store and keeps the copy's own values instead.
    if (AUse == TSettingsFileUse::sfuProgram)
        LoadSecrets(ASettings, sFile, secrets);
    ASettings.SetModifiedFlag(false);
}

void SaveAppSettings(TAppSettings& ASettings, TSettingsFileUse AUse)
{
    const QString sFile = ASettings.FileName();
    if (sFile.isEmpty())
        throw EFCreateError(QStringLiteral("Cannot create file \"\". No settings file is named."));
    const QString sDir = QFileInfo(sFile).absolutePath();
    if (!QDir().mkpath(sDir))
        throw EFCreateError(QStringLiteral("Cannot create folder \"%1\".").arg(sDir));
    TSettingsSecretsOut secrets;
    if (AUse == TSettingsFileUse::sfuProgram) {
        // Comes before the secrets are stored, so that when it throws, the secret store has not
        // been touched.
        KeepUnreadableFile(sFile);
        // One failure puts the secrets in the file, not just the one refused. An export skips this
        // block and keeps the defaults: secrets in the file, empty ones included.
        secrets.m_fInFile = !StoreSecrets(ASettings, sFile);
        secrets.m_fSkipEmpty = true;
        if (secrets.m_fInFile)
            NoticeSecretsInFile(ASettings, sFile);
    }
    if (secrets.m_fInFile)
        secrets.m_sKey = NewSecretKey();
    WriteDocFile(AppSettingsToJson(ASettings, secrets), sFile, ASettings.m_fPrettyJson);
    ASettings.SetModifiedFlag(false);
}

QStringList TakeAppSettingsNotices()
{
    // Hands over the list and leaves an empty one in a single step, so each notice is given out
    // once.
    return std::exchange(Notices(), QStringList());
}

void TAppSettings::Load()
{
    LoadAppSettings(*this);
}

void TAppSettings::Save()
{
    SaveAppSettings(*this);
}

void ExportAppSettings(TAppSettings& ASettings, const QString& AFileName)
{
    // The new name stays on ASettings afterwards, even when the save throws, so the caller should
    // pass a working copy and not the program's live settings.
    ASettings.SetFileName(AFileName);
    SaveAppSettings(ASettings, TSettingsFileUse::sfuExport);
}

void ImportAppSettings(TAppSettings& ASettings, const QString& AFileName)
{
    ASettings.SetFileName(AFileName);
    LoadAppSettings(ASettings, TSettingsFileUse::sfuExport);
}

namespace {

// Repeats the key's bytes until at least ALength are there. The result may be longer, as with key
// "AB" and length 3, which gives "ABAB"; callers index only up to their data's size.
QByteArray KeyStream(const QString& AKey, qsizetype ALength)
{
    const QByteArray key = StrToAnsi(AKey);
    QByteArray stream;
    // An empty key has to leave here, because the loop below would never make the stream grow.
    if (key.isEmpty())
        return QByteArray(ALength, '\0');
    while (stream.size() < ALength)
        stream += key;
    return stream;
}

// Gives 0 to 15, so 'b' and 'B' are both 11, or -1 for any other character, which DecodePassword
// tests for.
int HexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return -1;
}

} // namespace

QString EncodePassword(const QString& APassword, const QString& AKey)
{
    QByteArray data = StrToAnsi(APassword);
    const QByteArray stream = KeyStream(AKey, data.size());
    // With password "a" and key "K", 0x61 minus 1 is 0x60, and XOR 0x4B gives 0x2B, written as
    // "2B". A byte of 0 wraps to 0xFF, which the decoding's + 1 turns back.
    for (qsizetype i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(static_cast<uint8_t>(static_cast<uint8_t>(data[i]) - 1) ^
                                    static_cast<uint8_t>(stream[i]));
    return QString::fromLatin1(data.toHex().toUpper());
}

QString DecodePassword(const QString& AStr, const QString& AKey)
{
    // The bytes after the first pair that is not hexadecimal stay 0.
    QByteArray data(AStr.size() / 2, '\0');
    for (qsizetype i = 0; i < data.size(); ++i) {
        const int hi = HexDigit(AStr[2 * i]);
        const int lo = HexDigit(AStr[2 * i + 1]);
        if (hi < 0 || lo < 0)
            break;
        // The first digit is the high half: "2B" gives 2 << 4 | 11, which is 0x2B.
        data[i] = static_cast<char>(hi << 4 | lo);
    }
    const QByteArray stream = KeyStream(AKey, data.size());
    // Undoes the encoding steps in reverse order, XOR first and then plus 1: 0x2B XOR 0x4B is
    // 0x60, plus 1 is 0x61, the letter "a". Swapping the two would give other bytes.
    for (qsizetype i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(
            static_cast<uint8_t>((static_cast<uint8_t>(data[i]) ^ static_cast<uint8_t>(stream[i])) + 1));
    return AnsiToStr(data);
}

QString NewSecretKey()
{
    static const char Chars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString key;
    // The bound is exclusive and sizeof counts the closing zero, so 63 - 1 = 62 gives indexes 0 to
    // 61, which covers each letter and digit but not the terminator.
    for (int i = 0; i < 20; ++i)
        key += QLatin1Char(Chars[QRandomGenerator::system()->bounded(static_cast<int>(sizeof(Chars) - 1))]);
    return key;
}

// The suffixes of these three names must stay different and unchanged: an altered one would no
// longer find the secrets stored under the old name.
QString EMailPasswordSecretKey(const QString& AFileName)
{
    return AFileName + QStringLiteral(":email.password");
}

QString TgTokenSecretKey(const QString& AFileName)
{
    return AFileName + QStringLiteral(":telegram.token");
}

QString KorvoDbPasswordSecretKey(const QString& AFileName)
{
    return AFileName + QStringLiteral(":korvoDb.password");
}

// The answer depends on which files exist at the moment, so callers ask once and use the same name
// for both the rename and the message.
QString KeptSettingsFileName(const QString& AFileName)
{
    return FreeFileName(AFileName + QStringLiteral(".unreadable"));
}
