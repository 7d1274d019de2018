#pragma once

// Handing a temporary workbook to the desktop's program for its type. When no program takes it
// (the opener is missing or ends with an error), the file is removed and the operator is told
// through the handler of uDesktopOpen.h. Main thread only.

#include <QString>

// Starts the opener for AFile; its end is awaited by the event loop.
void OpenTemporaryWorkbook(const QString& AFile);
