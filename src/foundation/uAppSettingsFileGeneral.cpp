// The general areas of the settings file: "history", "main", "debugLog", "Backup",
// "checkForUpdates", "email", "telegram" and "popupMsg".

#include "foundation/uAppSettingsFileAreas.h"
#include "foundation/uSettingsBounds.h"

using namespace SettingsFile;

namespace {

constexpr uint32_t HistoryFlagsMask = 0x3FF; // the ten THistoryFlag bits

// AUnset: the value a run that could not read the secret store holds (empty, or the field's default).
void WriteSecret(TJSONValue& AObj, std::string_view AName, const QString& AValue, const TSettingsSecretsOut& ASecrets,
                 const QString& AUnset = QString())
{
    // Nothing is written when the secrets are not meant for the file. With m_fSkipEmpty set, a
    // value equal to AUnset is left out too, so the file does not present a placeholder as a real
    // secret: ReadSecret then finds no key and reports it as not supplied.
    if (ASecrets.m_fInFile && !(ASecrets.m_fSkipEmpty && AValue == AUnset))
        JsonAddStr(AObj, AName, EncodePassword(AValue, ASecrets.m_sKey));
}

// A scrambled secret: taken only when present.
bool ReadSecret(const TJSONValue& AObj, std::string_view AName, QString& VField, const QString& AKey)
{
    QString s;
    // The result tells whether the key was present, not what the decoded text looks like; an empty
    // stored text also counts as supplied. Without the key VField keeps its value.
    if (!JsonTryGetStr(AObj, AName, s))
        return false;
    VField = DecodePassword(s, AKey);
    return true;
}

} // namespace

// Adds the eight areas to ARoot without changing s. The three secrets, in "main", "email" and
// "telegram", go through WriteSecret with the same ASecrets, since a single key in "main" has to
// fit them all.
void WriteGeneralAreas(const TAppSettingsFields& s, TJSONValue& ARoot, const TSettingsSecretsOut& ASecrets)
{
    TJSONValue history = NewObject();
    // The history sets are stored as raw bit numbers, so the positions of the THistoryFlag bits
    // belong to the file format.
    JsonAddUInt(history, "loadParams", static_cast<uint32_t>(s.m_nLoadParams.ToBits()));
    JsonAddUInt(history, "saveParams", static_cast<uint32_t>(s.m_nSaveParams.ToBits()));
    JsonAddBool(history, "dlgRelativePos", s.m_fDlgRelativePos);
    JsonAddBool(history, "ctrCommonPage", s.m_fCommonCtrCP);
    JsonAddBool(history, "facCommonPage", s.m_fCommonFacCP);
    JsonAddBool(history, "saveConnectDate", s.m_fSaveConnectDate);
    JsonAddBool(history, "tablesCollapse", s.m_fTablesCollapse);
    ARoot["history"] = std::move(history);

    TJSONValue main = NewObject();
    JsonAddStr(main, "docDir", s.m_sDocDir, true);
    JsonAddBool(main, "singleInstance", s.m_fSingleInstance);
    JsonAddBool(main, "cmdInBkgnd", s.m_fCmdInBkgnd);
    JsonAddBool(main, "prettyJson", s.m_fPrettyJson);
    JsonAddUInt(main, "autoExitSec", s.m_nAutoExitSec);
    // The unset value here is the built-in default and not empty text, because that is what this
    // field holds when no password could be read. With m_fSkipEmpty set, a password equal to the
    // default is therefore omitted.
    WriteSecret(main, "korvoDbPassword", s.m_sKorvoDbPassword, ASecrets, QLatin1String(KorvoDbDefaultPassword));
    // The key is stored whenever secrets go into the file, even if WriteSecret left out each of
    // them. ReadGeneralAreas does not read it back: it takes the key from ACtx.
    if (ASecrets.m_fInFile)
        JsonAddStr(main, "secretKey", ASecrets.m_sKey);
    ARoot["main"] = std::move(main);

    TJSONValue debugLog = NewObject();
    JsonAddBool(debugLog, "enabled", s.m_fDebugLog);
    JsonAddInt(debugLog, "logLevel", OrdInt(s.m_nDLogLevel));
    // The component set has its own number form; LogComponentsToUInt here and UIntToLogComponents
    // in the reader have to remain exact opposites.
    JsonAddUInt(debugLog, "components", TAppSettings::LogComponentsToUInt(s.m_nDLogComponents));
    JsonAddInt(debugLog, "maxSize", static_cast<int32_t>(s.m_nDLogMaxSize));
    JsonAddBool(debugLog, "clearOnStartup", s.m_fDLogClear);
    ARoot["debugLog"] = std::move(debugLog);

    TJSONValue backup = NewObject();
    JsonAddStr(backup, "dir", s.m_sBackupDir, true);
    JsonAddInt(backup, "mode", OrdInt(s.m_nBakStorMode));
    JsonAddInt(backup, "duration", s.m_nBakStorDuration);
    JsonAddInt(backup, "max", s.m_nBakStorMax);
    // This name starts with a capital, unlike the other areas. JSON names are case-sensitive, so
    // the reader must use the same spelling.
    ARoot["Backup"] = std::move(backup);

    TJSONValue upd = NewObject();
    JsonAddBool(upd, "autoCheck", s.m_fUpdAutoCheck);
    JsonAddBool(upd, "beta", s.m_fUpdBeta);
    JsonAddBool(upd, "showDetails", s.m_fUpdShowDetails);
    JsonAddUInt(upd, "newVersion", s.m_nUpdNewVersion);
    JsonAddUInt(upd, "ignoreVersion", s.m_nUpdIgnoreVersion);
    JsonAddDateTime(upd, "remindDate", s.m_dtUpdRemindDate);
    JsonAddDateTime(upd, "checkDate", s.m_dtUpdCheckDate);
    JsonAddUInt(upd, "autoPeriod", s.m_nUpdAutoPeriod);
    ARoot["checkForUpdates"] = std::move(upd);

    TJSONValue email = NewObject();
    JsonAddStr(email, "from", s.m_sEMailFrom, true);
    JsonAddStr(email, "to", s.m_sEMailTo, true);
    JsonAddStr(email, "smtpServer", s.m_sEMailSmtpServer, true);
    JsonAddInt(email, "smtpPort", s.m_nEMailSmtpPort);
    JsonAddInt(email, "sslMode", OrdInt(s.m_nEMailSslMode));
    JsonAddBool(email, "auth", s.m_fEMailAuth);
    JsonAddStr(email, "login", s.m_sEMailLogin, true);
    // Uses the default AUnset, so an empty password is what m_fSkipEmpty leaves out; the telegram
    // token below works alike.
    WriteSecret(email, "password", s.m_sEMailPassword, ASecrets);
    ARoot["email"] = std::move(email);

    TJSONValue tg = NewObject();
    WriteSecret(tg, "token", s.m_sTgToken, ASecrets);
    JsonAddStr(tg, "to", s.m_sTgTo, true);
    ARoot["telegram"] = std::move(tg);

    TJSONValue popup = NewObject();
    JsonAddInt(popup, "screen", s.m_nPopupScreen);
    JsonAddInt(popup, "pos", OrdInt(s.m_nPopupPlace));
    JsonAddInt(popup, "timeout", static_cast<int32_t>(s.m_nPopupTimeout));
    JsonAddInt(popup, "width", s.m_nPopupWidth);
    JsonAddInt(popup, "height", s.m_nPopupHeight);
    JsonAddInt(popup, "max", s.m_nPopupMax);
    JsonAddBool(popup, "noFullscr", s.m_fPopupNoFullscr);
    ARoot["popupMsg"] = std::move(popup);
}

// Overlays the areas present in the file on s. ACtx.m_sSecretKey must be set before the call,
// because the secrets are decoded on the way. ACtx is not const, as its m_rSecrets records which
// secrets the file supplied.
void ReadGeneralAreas(TAppSettings& s, const TJSONValue& ARoot, TSettingsReadCtx& ACtx)
{
    if (const TJSONValue* o = GetObject(ARoot, "history")) {
        uint32_t n = 0;
        // Bits above the ten known flags are dropped before the set is built, so 0x403 becomes
        // 0x003 and an unknown bit cannot enter the set or be saved again.
        if (JsonTryGetUInt(*o, "loadParams", n))
            s.m_nLoadParams = THistoryFlags::FromBits(n & HistoryFlagsMask);
        if (JsonTryGetUInt(*o, "saveParams", n))
            s.m_nSaveParams = THistoryFlags::FromBits(n & HistoryFlagsMask);
        JsonTryGetBool(*o, "dlgRelativePos", s.m_fDlgRelativePos);
        JsonTryGetBool(*o, "ctrCommonPage", s.m_fCommonCtrCP);
        JsonTryGetBool(*o, "facCommonPage", s.m_fCommonFacCP);
        JsonTryGetBool(*o, "saveConnectDate", s.m_fSaveConnectDate);
        JsonTryGetBool(*o, "tablesCollapse", s.m_fTablesCollapse);
    }

    if (const TJSONValue* o = GetObject(ARoot, "main")) {
        // The flag depends on "docDir" itself, not on "main": a file that changes just the other
        // options of this area does not signal a new document folder.
        if (JsonTryGetStr(*o, "docDir", s.m_sDocDir))
            s.AddUpdateFlag(TAppSetUFlag::asufDocDir);
        JsonTryGetBool(*o, "singleInstance", s.m_fSingleInstance);
        JsonTryGetBool(*o, "cmdInBkgnd", s.m_fCmdInBkgnd);
        JsonTryGetBool(*o, "prettyJson", s.m_fPrettyJson);
        JsonTryGetUInt(*o, "autoExitSec", s.m_nAutoExitSec);
        // The mark is raised here but not lowered, so it has to start out false for the caller to
        // tell a password from the file from one that s already held.
        if (ReadSecret(*o, "korvoDbPassword", s.m_sKorvoDbPassword, ACtx.m_sSecretKey))
            ACtx.m_rSecrets.m_fKorvoDbPassword = true;
    }

    if (const TJSONValue* o = GetObject(ARoot, "debugLog")) {
        s.AddUpdateFlag(TAppSetUFlag::asufDebugLog);
        JsonTryGetBool(*o, "enabled", s.m_fDebugLog);
        // The bounds come from the enumeration, which works as long as llAssert stays its lowest
        // member and llVerbose its highest.
        ReadInt(*o, "logLevel", s.m_nDLogLevel, OrdInt(TLogLevel::llAssert), OrdInt(TLogLevel::llVerbose));
        uint32_t n = 0;
        // Goes through a local number because the field is a set; if the key is missing, the
        // present components stay.
        if (JsonTryGetUInt(*o, "components", n))
            s.m_nDLogComponents = TAppSettings::UIntToLogComponents(n);
        JsonTryGetUInt(*o, "maxSize", s.m_nDLogMaxSize);
        JsonTryGetBool(*o, "clearOnStartup", s.m_fDLogClear);
    }

    if (const TJSONValue* o = GetObject(ARoot, "Backup")) {
        JsonTryGetStr(*o, "dir", s.m_sBackupDir);
        // The modes 0 to 2 are literal bounds that have to follow the enumeration behind
        // m_nBakStorMode, whose number the writer stores through OrdInt.
        ReadInt(*o, "mode", s.m_nBakStorMode, 0, 2);
        ReadInt(*o, "duration", s.m_nBakStorDuration);
        ReadInt(*o, "max", s.m_nBakStorMax);
    }

    if (const TJSONValue* o = GetObject(ARoot, "checkForUpdates")) {
        JsonTryGetBool(*o, "autoCheck", s.m_fUpdAutoCheck);
        JsonTryGetBool(*o, "beta", s.m_fUpdBeta);
        JsonTryGetBool(*o, "showDetails", s.m_fUpdShowDetails);
        JsonTryGetUInt(*o, "newVersion", s.m_nUpdNewVersion);
        JsonTryGetUInt(*o, "ignoreVersion", s.m_nUpdIgnoreVersion);
        JsonTryGetDateTime(*o, "remindDate", s.m_dtUpdRemindDate);
        JsonTryGetDateTime(*o, "checkDate", s.m_dtUpdCheckDate);
        JsonTryGetUInt(*o, "autoPeriod", s.m_nUpdAutoPeriod);
    }

    if (const TJSONValue* o = GetObject(ARoot, "email")) {
        JsonTryGetStr(*o, "from", s.m_sEMailFrom);
        JsonTryGetStr(*o, "to", s.m_sEMailTo);
        JsonTryGetStr(*o, "smtpServer", s.m_sEMailSmtpServer);
        // The bounds are the full range of a 16-bit port number, 0 included.
        ReadInt(*o, "smtpPort", s.m_nEMailSmtpPort, 0, 65535);
        ReadInt(*o, "sslMode", s.m_nEMailSslMode, 0, 2);
        JsonTryGetBool(*o, "auth", s.m_fEMailAuth);
        JsonTryGetStr(*o, "login", s.m_sEMailLogin);
        if (ReadSecret(*o, "password", s.m_sEMailPassword, ACtx.m_sSecretKey))
            ACtx.m_rSecrets.m_fEMailPassword = true;
    }

    if (const TJSONValue* o = GetObject(ARoot, "telegram")) {
        // As with the other secrets, the token is marked as supplied by the file just when its key
        // exists.
        if (ReadSecret(*o, "token", s.m_sTgToken, ACtx.m_sSecretKey))
            ACtx.m_rSecrets.m_fTgToken = true;
        JsonTryGetStr(*o, "to", s.m_sTgTo);
    }

    if (const TJSONValue* o = GetObject(ARoot, "popupMsg")) {
        ReadInt(*o, "screen", s.m_nPopupScreen);
        ReadInt(*o, "pos", s.m_nPopupPlace, 0, 3);
        // The field is unsigned but the writer stores it as a signed integer, hence the separate
        // helper in place of ReadInt.
        ReadIntAsUInt(*o, "timeout", s.m_nPopupTimeout);
        // Width and height share the limits from uSettingsBounds.h, so a change of the permitted
        // popup size is made there and not in this call.
        ReadInt(*o, "width", s.m_nPopupWidth, kPopupSizeLeast, kPopupSizeLimit);
        ReadInt(*o, "height", s.m_nPopupHeight, kPopupSizeLeast, kPopupSizeLimit);
        ReadInt(*o, "max", s.m_nPopupMax);
        JsonTryGetBool(*o, "noFullscr", s.m_fPopupNoFullscr);
    }
}
