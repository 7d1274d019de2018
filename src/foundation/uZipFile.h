#pragma once

// Reading entries of a ZIP archive and writing a new archive, over libzip: the containers of the
// spreadsheet workbooks (.xlsx, .ods). Errors raise EFOpenError (reading) or EFCreateError (writing)
// with the file name and the library's reason.

#include <QByteArray>
#include <QString>
#include <vector>

class TZipReader
{
public:
    // Opens AFileName for reading; raises EFOpenError when it is missing or no ZIP archive.
    explicit TZipReader(const QString& AFileName);
    ~TZipReader();
    TZipReader(const TZipReader&) = delete;
    TZipReader& operator=(const TZipReader&) = delete;

    bool Contains(const QString& AEntry) const;
    // The whole uncompressed entry; raises EFOpenError when it is missing, damaged or larger than
    // AMaxSize bytes (a guard against archives that unpack to far more than a table can hold).
    QByteArray Read(const QString& AEntry, qint64 AMaxSize = MaxEntrySize) const;

    static constexpr qint64 MaxEntrySize = qint64(1) << 30;

private:
    QString m_sFileName;
    struct zip* m_pZip = nullptr;
};

struct TZipEntry
{
    QString m_sName;
    QByteArray m_aData;
    bool m_fStored = false; // true: not compressed (the OpenDocument "mimetype" entry)
};

// Writes a new archive holding AEntries in their order at AFileName (replaced when it exists).
void WriteZipFile(const QString& AFileName, const std::vector<TZipEntry>& AEntries);
