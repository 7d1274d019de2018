#pragma once

// The file dialogs of the connection page's imports and exports, and the name a JSON export writes.
// Main thread only.

#include <QString>

#include <optional>

// The name a JSON export writes: ".json" appended when the first filter is chosen and the name has
// no extension.
QString JsonExportFileName(const QString& AName, int AFilterIndex);

// The answer the next file dialog of the connection page takes instead of showing itself: a file
// name and the chosen filter (1-based); an empty name cancels.
struct TConnPgFileAnswer
{
    QString m_sFileName;
    int m_nFilterIndex = 1;
};
void SetNextConnPgFileAnswer(std::optional<TConnPgFileAnswer> AAnswer);
