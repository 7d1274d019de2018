#pragma once

// The settings file: one JSON document holding every saved field of TAppSettings, read into and
// written from the store. The document opens with "info" {"name": "Brelvapp", "version": "1.13"};
// a document of another name or of a newer major.minor version is not read at all, and within a
// document every key of the wrong kind or out of range is skipped alone, the field keeping its value.
//
// Secrets (the e-mail password, the bot token and the Korvo database password): the program's own settings file leaves them to
// the desktop's secret store (SecretStore()) when it answers and keeps them in the file, scrambled,
// only when it does not; an exported file always holds them scrambled. A file that holds scrambled
// secrets is always read, whoever wrote it. The scrambling key is a setting of the file itself
// ("main"."secretKey"), chosen at random when the file is written; a file without it is unscrambled
// with an empty key.
//
// Files are written to a temporary name and renamed, readable by their owner only. Before the
// program's own settings file is replaced, a file there that cannot be read as a settings document
// is kept beside it (see KeptSettingsFileName) and the debug log says so.
//
// Main thread only (the store is).

#include "foundation/uJson.h"

#include <QString>
#include <QStringList>
#include <cstdint>

class TAppSettings;
struct TAppSettingsFields;

// The format version: 1.13 packed (major | minor << 8).
constexpr uint32_t AppSettingsFileVersion = 0x0D01;

enum class TSettingsFileUse : uint8_t
{
    sfuProgram, // the program's own settings file: secrets to the secret store when it answers
    sfuExport,  // a file for the user: secrets always in the file, scrambled; the secret store is not used
};

// Reads the file named by ASettings.FileName() inside an update bracket (TAppSettings.Load): values
// found replace the current ones, every area read adds its change flags, Modified is cleared. A
// missing file changes nothing; a file that cannot be opened or is not a settings document of a
// format this program reads changes nothing either (the debug log says why); with sfuProgram such a
// file is moved aside at once (KeptSettingsFileName) and the notices say so. With sfuProgram,
// secrets the file does not hold are taken from the secret store when it has them.
void LoadAppSettings(TAppSettings& ASettings, TSettingsFileUse AUse = TSettingsFileUse::sfuProgram);
// Writes the whole document to ASettings.FileName() (TAppSettings.Save), creating its folder, then
// clears Modified. Raises EFCreateError when the folder or the file cannot be written (Modified then
// stays as it was).
void SaveAppSettings(TAppSettings& ASettings, TSettingsFileUse AUse = TSettingsFileUse::sfuProgram);
// What reading or writing the program's settings file had to tell the operator (a file not read, a
// file set aside, an unfinished copy removed) since the last call, oldest first; the window shows
// them. Main thread only.
QStringList TakeAppSettingsNotices();

// The settings dialog's export and import of its working copy: the copy's FileName becomes AFileName,
// then the file is written or read with sfuExport.
void ExportAppSettings(TAppSettings& ASettings, const QString& AFileName);
void ImportAppSettings(TAppSettings& ASettings, const QString& AFileName);

// ---- Parts, for the dialog and for tests ----

// What the document says of itself.
enum class TSettingsDocCheck : uint8_t
{
    sdcOk,
    sdcNotObject,  // not JSON, or JSON but not an object
    sdcNotOurs,    // no "info" object, or its "name" is not "Brelvapp"
    sdcNewerFormat // a major.minor version above AppSettingsFileVersion
};
// Checks the root and gives the file's full packed version (a version text that is no version gives 0).
TSettingsDocCheck CheckAppSettingsDoc(const TJSONValue& ARoot, uint32_t& VVersion);
// Takes out of a document to be read (VDoc) the members of another kind than the same member of the
// document the settings write (AWritten): a text where a number belongs, a number where a text
// belongs, a value where an area belongs. Gives each as its path and value ('email.smtpPort ("abc")').
// Members the settings do not write, and the entries of lists, are not judged.
QStringList TakeOutMembersOfWrongKind(TJSONValue& VDoc, const TJSONValue& AWritten);

// Where secrets go when the document is built.
struct TSettingsSecretsOut
{
    bool m_fInFile = true; // written scrambled with m_sKey; else left out (they are in the secret store)
    QString m_sKey;        // the scrambling key written as "main"."secretKey"
    // An empty secret is left out rather than written empty, so that a run without the secret store
    // (which could not read the secrets) does not override the ones the store keeps.
    bool m_fSkipEmpty = false;
};
// The document of every saved field, members in the file's order.
TJSONValue AppSettingsToJson(const TAppSettingsFields& ASettings, const TSettingsSecretsOut& ASecrets);

// What the reader found of the secrets.
struct TSettingsSecretsIn
{
    bool m_fEMailPassword = false; // "email"."password" was in the file (and is now in the settings)
    bool m_fTgToken = false;       // "telegram"."token" likewise
    bool m_fKorvoDbPassword = false; // "main"."korvoDbPassword" likewise
};
// Reads a checked document of version AVersion into the settings, adding the areas' change flags.
// Does not open a bracket and leaves Modified alone.
void AppSettingsFromJson(TAppSettings& ASettings, const TJSONValue& ARoot, uint32_t AVersion,
                         TSettingsSecretsIn& VSecrets);

// The reversible scrambling of the stored secrets: the text in the ANSI code page, every byte minus
// 1, XOR the key (its ANSI bytes repeated; an empty key leaves the bytes), as upper-case hexadecimal.
QString EncodePassword(const QString& APassword, const QString& AKey);
// The reverse; reads hexadecimal pairs (either case) up to the first pair that is not one, and
// ignores a trailing odd digit.
QString DecodePassword(const QString& AStr, const QString& AKey);
// 20 random letters and digits.
QString NewSecretKey();

// The names under which the secret store keeps the secrets of a settings file.
QString EMailPasswordSecretKey(const QString& AFileName);
QString TgTokenSecretKey(const QString& AFileName);
QString KorvoDbPasswordSecretKey(const QString& AFileName);

// The name an unreadable settings file is kept under: the file name followed by ".unreadable", then
// by ".unreadable.2", ".unreadable.3" ... when that is taken.
QString KeptSettingsFileName(const QString& AFileName);
