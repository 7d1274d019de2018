#pragma once

// The update checker's transfers and files: HTTPS downloads (redirects followed, but only to HTTPS),
// the names of the history and package files, and turning a downloaded package into the installer.
// Errors raise Exception with a text for the user.

#include "app/uAppUpdater.h"

#include <QString>

#include <functional>
#include <memory>

inline const QString kUpdateAbortedText = QStringLiteral("Operation aborted");
inline const QString kUpdateFormatText = QStringLiteral("Incorrect update format.");
constexpr int64_t kMaxUpdateDescriptorSize = 1 << 20;
constexpr int64_t kMaxUpdateHistorySize = 16 << 20;
constexpr int64_t kMaxUpdatePackageSize = int64_t(1) << 30;

// One HTTPS client for the requests of one pass.
class TUpdateTransfer
{
public:
    using TBreak = std::function<bool()>;
    using TProgress = std::function<void(int64_t APos, int64_t AMax)>;
    // ABreak is asked during transfers: true breaks the connection off ("Operation aborted").
    explicit TUpdateTransfer(TBreak ABreak, TProgress AProgress = {});
    ~TUpdateTransfer();
    // The body of a small text; more than kMaxUpdateDescriptorSize bytes is an error.
    QByteArray GetText(const QString& AUrl);
    // Writes the body to AFileName (replaced); on an error the file is removed.
    void GetFile(const QString& AUrl, const QString& AFileName, int64_t AMaxSize);

private:
    struct TImpl;
    std::unique_ptr<TImpl> m_pImpl;
};

// "<title>_history.txt" or "<title>_beta_history.txt" in the folder.
QString UpdateHistoryFileName(const QString& ADir, const QString& ATitle, bool ABeta);
// "<title>_update" or "<title>_beta_update" with the extension of the address's file name (".run"
// when it names no file; none when the extension is not plain letters and digits).
QString UpdatePackageFileName(const QString& ADir, const QString& ATitle, bool ABeta, const QString& AUrl);
// The installer the package becomes: the package name with the extension ".run".
QString UpdateInstallerFileName(const QString& ADir, const QString& ATitle, bool ABeta);

// Creates the data folder when missing (EOSError when it cannot; Exception when none is known).
void EnsureUpdateDir(const QString& ADir);
// Deletes ATarget when it exists and renames ASource to it (EOSError when either fails).
void ReplaceUpdateFile(const QString& ASource, const QString& ATarget);

// Makes the downloaded package ATemp the installer AInstaller: its SHA-256 must equal AUpdate's, then
// it is moved to ATarget; a ".zip" gives its first ".run" entry, written to AInstaller whatever the
// entry's own path. The installer's record is written beside it. Returns "" on success, else the
// error ("Incorrect update format." for a wrong or missing hash or no installer).
QString InstallUpdatePackage(const QString& ATemp, const QString& ATarget, const QString& AInstaller,
                             const TAppUpdateInfo& AUpdate);

// An "AppUpdate" error line in the debug log when it admits errors.
void LogUpdateError(const QString& AText);
