/*
 * Reads dropped files one after another into a controller's key memory as a single all-or-nothing
 * step. The variant with a reader callback does the work: it holds the key memory open, takes a
 * memento, sorts each file by kind, hands the readable ones to the callback and finally commits or
 * restores the memento. The variant with a progress callback only supplies a reader that picks the
 * importer. A file of an unreadable kind costs a message and nothing more, while a refused one
 * ends the loop.
 */
#include "controller_pages/uCtrKeyDrop.h"

#include "controller_pages/uCtrKeysPgRules.h"
#include "foundation/uException.h"
#include "model/uDbTypesCtrDoc.h"
#include "model/uDbTypesCtrKeysMemento.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

QString DropText(const char* AText)
{
    return QCoreApplication::translate("TfmCtrKeysPg", AText);
}

// Reads one file; false for a kind no importer reads.
bool ImportDroppedFile(TCtrInfo& ACtrI, const QString& AFile, TDroppedKeyFile AKind, bool AClear,
               const TKeyProgressProc& AProgress)
{
    switch (AKind) {
    case TDroppedKeyFile::dkfCsv:
        ACtrI.ImportFromCsv(AFile, ACtrI.m_pKeyViewFmt, AProgress, AClear);
        return true;
    case TDroppedKeyFile::dkfExcel:
        ACtrI.ImportFromExcel(AFile, ACtrI.m_pKeyViewFmt, AProgress, AClear);
        return true;
    case TDroppedKeyFile::dkfCalc:
        ACtrI.ImportFromOOCalc(AFile, ACtrI.m_pKeyViewFmt, AProgress, AClear);
        return true;
    case TDroppedKeyFile::dkfKeyBase:
        ACtrI.ImportFromBaseQ7tDb(AFile, false, true, AProgress, AClear);
        return true;
    case TDroppedKeyFile::dkfCtrDoc:
    case TDroppedKeyFile::dkfJson:
        ACtrI.ImportKeysFromJsonFile14(AFile, AClear);
        return true;
    case TDroppedKeyFile::dkfSkip:
        break;
    }
    return false;
}

} // namespace

TKeyDropResult ImportDroppedKeyFiles(TCtrInfo& ACtrI, const QStringList& AFiles, bool AAddAll, bool AOffice,
                                     const TDroppedFileReader& ARead)
{
    TKeyDropResult r;
    // The key memory stays open over the whole drop, so that it can go back as a whole.
    TCardsDumpHold oHold(ACtrI, true);
    // Taken before the first file, so one Restore undoes what several files did. Being declared
    // after oHold it is destroyed first, while the key memory is still held.
    TCtrKeysMemento oBefore(ACtrI);
    for (const QString& sFile : AFiles) {
        const QString sName = QFileInfo(sFile).fileName();
        const TDroppedKeyFile nKind = DroppedKeyFileKind(sFile, AOffice);
        if (nKind == TDroppedKeyFile::dkfSkip) {
            const bool fXls = QFileInfo(sFile).suffix().compare(QLatin1String("xls"), Qt::CaseInsensitive) == 0;
            r.aMessages << QStringLiteral("\"%1\": %2").arg(
                sName, fXls ? DropText("skipped, Excel 97-2003 workbooks are read through LibreOffice, which is not installed")
                            : DropText("skipped, no key importer reads this kind of file"));
            continue;
        }
        try {
            // The clear option goes to the first file actually read, not the first in the list:
            // with one skipped file and then two readable ones, the second gets true and the third
            // false, because nImported grows only after a success.
            if (!ARead(sFile, nKind, !AAddAll && r.nImported == 0)) {
                r.fFailed = true;
                break;
            }
        } catch (...) {
            r.aMessages << QStringLiteral("\"%1\": %2").arg(sName, ExceptionMessage(std::current_exception()));
            r.fFailed = true;
            break;
        }
        ++r.nImported;
    }
    try {
        if (r.fFailed)
            oBefore.Restore();
        else
            oBefore.Commit();
    } catch (...) {
        // An error out of Restore or Commit is told like the others and turns even a fully read
        // drop into a failed one.
        r.aMessages << ExceptionMessage(std::current_exception());
        r.fFailed = true;
    }
    if (r.fFailed) {
        // Here nImported still counts the files read before the failure, so the line appears only
        // when earlier work was taken back. The reset to 0 has to follow this test.
        if (r.nImported > 0)
            r.aMessages << DropText("None of the dropped files was imported.");
        r.nImported = 0;
    }
    return r;
}

TKeyDropResult ImportDroppedKeyFiles(TCtrInfo& ACtrI, const QStringList& AFiles, bool AAddAll, bool AOffice,
                                     const TKeyProgressProc& AProgress)
{
    return ImportDroppedKeyFiles(ACtrI, AFiles, AAddAll, AOffice,
                                 [&](const QString& AFile, TDroppedKeyFile AKind, bool AClear) {
                                     return ImportDroppedFile(ACtrI, AFile, AKind, AClear, AProgress);
                                 });
}

TCtrKeyStarter DroppedFileStarter(TDroppedKeyFile AKind)
{
    switch (AKind) {
    case TDroppedKeyFile::dkfCsv:
        return TCtrKeyStarter::cksCsv;
    case TDroppedKeyFile::dkfExcel:
        return TCtrKeyStarter::cksExcel;
    case TDroppedKeyFile::dkfCalc:
        return TCtrKeyStarter::cksOOCalc;
    case TDroppedKeyFile::dkfKeyBase:
        return TCtrKeyStarter::cksQ5Db;
    case TDroppedKeyFile::dkfCtrDoc:
        return TCtrKeyStarter::cksCtrDocFile;
    case TDroppedKeyFile::dkfJson:
    case TDroppedKeyFile::dkfSkip:
        break;
    }
    return TCtrKeyStarter::cksNone;
}
