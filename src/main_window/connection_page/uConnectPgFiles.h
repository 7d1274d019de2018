#pragma once

// The file dialogs of the connection page's imports and exports, and the name a JSON export writes.
// Main thread only.

#include <QString>


// The name a JSON export writes: ".json" appended when the first filter is chosen and the name has
// no extension.
QString JsonExportFileName(const QString& AName, int AFilterIndex);
