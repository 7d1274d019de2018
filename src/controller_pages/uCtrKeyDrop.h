#pragma once

// Files dropped on a controller's key table, read into its key memory by the controller record's
// importers, chosen by each file's extension. Plain, tested without a screen. Main thread only.

#include "model/uDbTypesCtrInfo.h"

#include <QString>
#include <QStringList>

// What a drop did: the files read, and one message for each file skipped or refused. The first file
// an importer refuses ends the drop.
struct TKeyDropResult
{
    int nImported = 0;
    QStringList aMessages;
    bool fFailed = false;
};

// AAddAll (Shift held): every file adds to the keys; otherwise the first file read replaces them and
// the later ones add. AOffice: LibreOffice is installed (Excel 97-2003 workbooks go through it).
TKeyDropResult ImportDroppedKeyFiles(TCtrInfo& ACtrI, const QStringList& AFiles, bool AAddAll, bool AOffice,
                                     const TKeyProgressProc& AProgress = {});
