/*
 * Passes a workbook to the desktop opener along with a callback that deletes it.
 */
#include "uSheetOpen.h"

#include "uDesktopOpen.h"

#include <QCoreApplication>
#include <QFile>

void OpenTemporaryWorkbook(const QString& AFile)
{
    OpenWithDesktop(AFile, QCoreApplication::translate("TSheetTableExport", "The table could not be opened:"),
                    [AFile] { QFile::remove(AFile); });
}
