// The crash report's send form: attachments in "AppFiles.zip", the remembered contact data and the
#include "foundation/uZipLib.h"
// hand-over to the desktop's mail program.

#include "app/uApp.h"
#include "app/uCrashReport.h"
#include "foundation/uAppSettings.h"
#include "foundation/uDebugLog.h"
#include "foundation/uJson.h"
#include "platform/uDesktopShell.h"
#include "storage/uDbDoc.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cstring>
#include <list>
#include <optional>

namespace {

QString SendFormDataDir()
{
    return g_pApp != nullptr ? g_pApp->GetDataDir(true) : QDir::tempPath();
}

// Prefers the name the log itself reports and asks the application for the path only when that is
// empty. The result can be empty or name a file that does not exist, so callers check it.
QString DebugLogFile()
{
    const QString s = DebugLog().FileName();
    if (!s.isEmpty() || g_pApp == nullptr)
        return s;
    return g_pApp->GetFullDebugLogPath(false);
}

// The open document wins, since the user may work with another database than the default one.
// Empty without a document and an application object.
QString DatabaseFile()
{
    if (g_pDbDoc != nullptr)
        return g_pDbDoc->FileName();
    return g_pApp != nullptr ? g_pApp->DefaultDbFileName() : QString();
}

// The settings file without its secrets: the e-mail password, the bot token, the Korvo database
// password and the key that scrambles them. Nothing when the file is not readable JSON (it could hold them in any
// form).
std::optional<QByteArray> SettingsWithoutSecrets(const QString& AFileName)
{
    std::optional<TJSONValue> root;
    try {
        root = JsonLoadFromFile(AFileName);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (!root || !root->is_object())
        return std::nullopt;
    // Removes one entry from a top-level object and leaves its neighbours:
    // {"email":{"user":"a","password":"b"}} becomes {"email":{"user":"a"}}. A missing object or
    // name changes nothing. A new setting that must not leave the machine needs its own Drop line
    // below.
    auto Drop = [&root](const char* AObject, const char* AName) {
        auto it = root->find(AObject);
        if (it != root->end() && it->is_object())
            it->erase(AName);
    };
    Drop("email", "password");
    Drop("telegram", "token");
    Drop("main", "korvoDbPassword");
    Drop("main", "secretKey");
    return JsonPrettyPrint(*root, 2);
}

// Owns one libzip archive: open it in the constructor, check IsOpen, add entries, then Close.
// Entries are only registered when added; the archive is written in Close, so added files must
// still exist then. Destroying the writer without a successful Close drops everything.
class TZipWriter
{
public:
    explicit TZipWriter(const QString& AFileName)
    {
        int nErr = 0;
        m_pZip = ZipLib().zip_open(QFile::encodeName(AFileName).constData(), ZIP_CREATE | ZIP_TRUNCATE, &nErr);
    }
    ~TZipWriter()
    {
        if (m_pZip != nullptr)
            ZipLib().zip_discard(m_pZip);
    }
    bool IsOpen() const { return m_pZip != nullptr; }
    bool AddFile(const QString& AName, const QString& APath)
    {
        // Start 0 and length -1 take the file from its beginning to its end.
        zip_source_t* pSrc = ZipLib().zip_source_file(m_pZip, QFile::encodeName(APath).constData(), 0, -1);
        return Add(AName, pSrc);
    }
    bool AddData(const QString& AName, const QByteArray& AData)
    {
        // The last argument 0 of zip_source_buffer leaves the memory with the caller, and libzip
        // reads it only in Close. The copy in the list keeps it alive, and a list does not move
        // its elements when another is added.
        m_aBuffers.push_back(AData);
        const QByteArray& a = m_aBuffers.back();
        return Add(AName, ZipLib().zip_source_buffer(m_pZip, a.constData(), static_cast<zip_uint64_t>(a.size()), 0));
    }
    bool Close()
    {
        const bool fOk = ZipLib().zip_close(m_pZip) == 0;
        // A successful zip_close frees the handle, so it is cleared to keep the destructor from
        // discarding it again. After a failure the handle stays valid: Error can still read the
        // reason, and the destructor discards the archive.
        if (fOk)
            m_pZip = nullptr;
        return fOk;
    }
    QString Error() const
    {
        return m_pZip != nullptr ? QString::fromLocal8Bit(ZipLib().zip_strerror(m_pZip)) : QString();
    }

private:
    bool Add(const QString& AName, zip_source_t* ASrc)
    {
        if (ASrc == nullptr)
            return false;
        if (ZipLib().zip_file_add(m_pZip, AName.toUtf8().constData(), ASrc, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
            // The archive takes over the source only when zip_file_add succeeds; after a failure
            // it is still ours to free.
            ZipLib().zip_source_free(ASrc);
            return false;
        }
        return true;
    }

    zip_t* m_pZip = nullptr;
    std::list<QByteArray> m_aBuffers; // kept until the archive is written
};

} // namespace

TCrashSendForm::TCrashSendForm(TCrashReport AReport) : m_rReport(std::move(AReport))
{
    const QString sLog = DebugLogFile();
    const bool fLogOn = g_pAppSettings != nullptr && g_pAppSettings->m_fDebugLog;
    // The log can be offered only when logging is switched on and the file is there; it is then
    // ticked from the start.
    m_fDebugLogEnabled = fLogOn && !sLog.isEmpty() && QFileInfo(sLog).isFile();
    m_fDebugLog = m_fDebugLogEnabled;

    // The lambda turns a load error into an empty optional, so an unreadable contact file just
    // leaves name and e-mail blank and the form still opens.
    if (std::optional<TJSONValue> contact = [] {
            try {
                return JsonLoadFromFile(ContactFileName());
            } catch (const std::exception&) {
                return std::optional<TJSONValue>();
            }
        }()) {
        JsonTryGetStr(*contact, "RememberName", m_sName);
        JsonTryGetStr(*contact, "RememberEmail", m_sEMail);
    }
}

QString TCrashSendForm::ContactFileName()
{
    return SendFormDataDir() + QStringLiteral("/CrashContact.json");
}

// May throw when the file cannot be saved; Send catches that and reports it.
void TCrashSendForm::SaveContact() const
{
    TJSONValue contact = TJSONValue::object();
    JsonAddStr(contact, "RememberName", m_sName);
    JsonAddStr(contact, "RememberEmail", m_sEMail);
    JsonSaveToFile(contact, ContactFileName(), true);
}

// There are three outcomes: a path, an empty path with VError when the archive cannot be created
// or written, and an empty path with VError untouched when there was nothing to attach. Send
// relies on this difference.
QString TCrashSendForm::BuildAttachments(const QString& AFolder, QString& VError) const
{
    const QString sZip = AFolder + QStringLiteral("/AppFiles.zip");
    QFile::remove(sZip);
    TZipWriter zip(sZip);
    if (!zip.IsOpen()) {
        VError = QStringLiteral("Cannot create \"%1\".").arg(sZip);
        return {};
    }
    bool fAny = false;
    auto AddExisting = [&](const QString& APath) {
        // AddFile stands left of the "||" so that it runs even when fAny is already true; the
        // other way round, the database would be skipped once the log had been added. A file that
        // cannot be added is left out without an error.
        if (!APath.isEmpty() && QFileInfo(APath).isFile())
            fAny = zip.AddFile(QFileInfo(APath).fileName(), APath) || fAny;
    };
    if (m_fDebugLog && m_fDebugLogEnabled)
        AddExisting(DebugLogFile());
    if (m_fAppSettings && g_pAppSettings != nullptr) {
        const QString sSettings = g_pAppSettings->FileName();
        if (QFileInfo(sSettings).isFile())
            if (std::optional<QByteArray> a = SettingsWithoutSecrets(sSettings))
                fAny = zip.AddData(QFileInfo(sSettings).fileName(), *a) || fAny;
    }
    if (m_fDb)
        AddExisting(DatabaseFile());
    // Returning without Close lets the writer's destructor discard the archive, so no empty zip is
    // left behind.
    if (!fAny)
        return {};
    if (!zip.Close()) {
        VError = zip.Error();
        return {};
    }
    return sZip;
}

bool TCrashSendForm::Send(QString& VError)
{
    const QString sZip = BuildAttachments(SendFormDataDir(), VError);
    // Only an empty path together with an error text stops the send; with nothing to attach the
    // mail goes out without the archive. VError must therefore be empty when Send is called.
    if (sZip.isEmpty() && !VError.isEmpty())
        return false;
    try {
        SaveContact();
    } catch (const std::exception& e) {
        VError = QString::fromLocal8Bit(e.what());
        return false;
    }
    QString sBody = m_rReport.m_sText;
    // Either field is enough for the line: name N and address E give "From: N <E>" and a blank
    // line before the report.
    if (!m_sName.isEmpty() || !m_sEMail.isEmpty())
        sBody = QStringLiteral("From: %1 <%2>\n\n").arg(m_sName, m_sEMail) + sBody;
    // Each value is a separate argument, so spaces, quotes and line breaks in the report need no
    // escaping here.
    QStringList aArgs{QStringLiteral("--utf8"), QStringLiteral("--subject"), BugReportSubject(),
                      QStringLiteral("--body"), sBody};
    if (!sZip.isEmpty())
        aArgs << QStringLiteral("--attach") << sZip;
    if (!m_rReport.m_sScreenshotFile.isEmpty() && QFileInfo(m_rReport.m_sScreenshotFile).isFile())
        aArgs << QStringLiteral("--attach") << m_rReport.m_sScreenshotFile;
    int nErr = 0;
    // True from Send means that xdg-email was started, not that a mail was sent. The archive stays
    // on disk because the mail program reads it afterwards; the next BuildAttachments for the same
    // folder removes it.
    if (!DesktopStartProcess(QStringLiteral("xdg-email"), aArgs, QString(), nullptr, &nErr)) {
        VError = QString::fromLocal8Bit(std::strerror(nErr));
        return false;
    }
    return true;
}

bool TCrashSendForm::OpenScreenshot() const
{
    return !m_rReport.m_sScreenshotFile.isEmpty() && DesktopOpen(m_rReport.m_sScreenshotFile);
}
