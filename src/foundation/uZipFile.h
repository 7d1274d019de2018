#pragma once

// Reading entries of a ZIP archive and writing a new archive, over libzip: the containers of the
// spreadsheet workbooks (.xlsx, .ods). Errors raise EFOpenError (reading) or EFCreateError (writing)
// with the file name and the library's reason.

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

// An entry of an archive unpacked as it is read (a sequential device), for parsers that stream. A run of
// more than MaxTextRun bytes without markup ('<') ends the data early: no text of a workbook's members
// comes near it, and a parser would otherwise hold such a run whole, however large. After parsing, the
// reader has RaiseIfCut say whether the data was cut so, or damaged.
class TZipEntryDevice : public QIODevice
{
public:
    static constexpr qint64 MaxTextRun = qint64(4) << 20;

    TZipEntryDevice(struct zip_file* AFile, qint64 ASize);
    ~TZipEntryDevice() override;
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return m_nLeft + QIODevice::bytesAvailable(); }
    // Raises EFOpenError, naming the archive AFileName and the entry, when the data was cut short.
    void RaiseIfCut(const QString& AFileName, const QString& AEntry) const;

protected:
    qint64 readData(char* AData, qint64 AMaxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    struct zip_file* m_pFile;
    qint64 m_nLeft;
    qint64 m_nRun = 0;
    bool m_fRunTooLong = false;
    bool m_fDamaged = false;
};

class TZipReader
{
public:
    // Opens AFileName for reading; raises EFOpenError when it is missing or no ZIP archive.
    explicit TZipReader(const QString& AFileName);
    ~TZipReader();
    TZipReader(const TZipReader&) = delete;
    TZipReader& operator=(const TZipReader&) = delete;

    bool Contains(const QString& AEntry) const;
    // The names of the archive's entries in their order.
    QStringList EntryNames() const;
    // The whole uncompressed entry; raises EFOpenError when it is missing, damaged or larger than
    // AMaxSize bytes, before anything is unpacked (a guard against archives that unpack to far more
    // than a table can hold).
    QByteArray Read(const QString& AEntry, qint64 AMaxSize = MaxEntrySize) const;
    // The entry as a device that unpacks it as it is read; raises as Read does. The device must not
    // outlive the reader.
    std::unique_ptr<TZipEntryDevice> OpenEntry(const QString& AEntry, qint64 AMaxSize = MaxEntrySize) const;
    // The archive's name, for messages.
    const QString& FileName() const { return m_sFileName; }

    // The largest entry read. A sheet of the widest list (a controller's 21 key columns) with 100,000
    // rows, as the program writes it, takes 187 MB in .ods (content.xml) and 75 MB in .xlsx (the
    // sheet; its shared strings 13 MB). A larger entry is refused before it is unpacked: one of
    // 600 MB took more than a minute and 3 GB of memory to read.
    static constexpr qint64 MaxEntrySize = qint64(256) << 20;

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
