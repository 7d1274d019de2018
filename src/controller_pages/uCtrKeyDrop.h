#pragma once

// Files dropped on a controller's key table, read into its key memory by the controller record's
// importers, chosen by each file's extension. Plain, tested without a screen. Main thread only.

#include "controller_pages/uCtrKeysImport.h"
#include "controller_pages/uCtrKeysPgRules.h"
#include "model/uDbTypesCtrInfo.h"

#include <QString>
#include <QStringList>

#include <functional>

// What a drop did: the files read, and one message for each file skipped or refused. The first file
// an importer refuses, or whose reading is stopped, ends the drop and takes back what the files before
// it did: the drop is read whole or not at all.
struct TKeyDropResult
{
    int nImported = 0;
    QStringList aMessages;
    bool fFailed = false;
};

// Reads one dropped file of a kind with the clear option; false ends the drop (the reader was stopped
// or failed and told the operator itself). An error it raises ends the drop and is told in the result.
using TDroppedFileReader = std::function<bool(const QString& AFile, TDroppedKeyFile AKind, bool AClear)>;

// The files read into the controller's open key memory by ARead. AAddAll (Shift held): every file adds
// to the keys; otherwise the first file read replaces them and the later ones add. AOffice: LibreOffice
// is installed (Excel 97-2003 workbooks go through it).
TKeyDropResult ImportDroppedKeyFiles(TCtrInfo& ACtrI, const QStringList& AFiles, bool AAddAll, bool AOffice,
                                     const TDroppedFileReader& ARead);
// The same with the controller record's importers called directly.
TKeyDropResult ImportDroppedKeyFiles(TCtrInfo& ACtrI, const QStringList& AFiles, bool AAddAll, bool AOffice,
                                     const TKeyProgressProc& AProgress = {});
// The progress-dialog importer of the keys page that reads a dropped file of a kind (none for a JSON
// key file, which the record reads at once, and for skipped files).
TCtrKeyStarter DroppedFileStarter(TDroppedKeyFile AKind);
