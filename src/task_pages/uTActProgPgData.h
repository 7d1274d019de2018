#pragma once

// The run-program action page without its screen: the values it edits (program, arguments, initial
// folder, window state, waiting), the window-state list, the names the browse dialogs start from and
// the items "Show in the file manager" shows. The page writes its values into the action whenever the dialog
// takes them. Main thread only.

#include <QString>
#include <QStringList>

#include <cstdint>

class TProgTaskAction;

class TTActProgPgData
{
public:
    // The window-state list: "Normal", "Hidden", "Minimized", "Maximized".
    static QStringList WindowStateNames();
    // The list row of a stored show-window code, -1 for a code the list does not offer.
    static int WindowStateIndex(int32_t ACode);

    void Load(const TProgTaskAction& AAction);
    void Store(TProgTaskAction& AAction) const;
    // The list's choice: a chosen row gives its code; no row keeps the stored code.
    void SetWindowStateIndex(int AIndex);

    // The name the program's browse dialog starts with: the program with the environment's variables
    // expanded, or the file found for a bare name (LookUpProgram).
    QString ProgDialogName() const;
    // The folder the initial folder's browse dialog starts in: the nearest existing folder of the
    // environment-expanded folder.
    QString DirDialogFolder() const;
    // What "Show in the file manager" shows, the texts expanded with the program's own variables: the
    // program's file (a bare name looked up), the initial folder when it exists; empty for nothing.
    QString ProgExplorerItem() const;
    QString DirExplorerItem() const;
    // An empty program is refused.
    bool Valid() const { return !m_sProg.isEmpty(); }

    QString m_sProg;
    QString m_sArguments;
    QString m_sInitialDir;
    int32_t m_nShowWnd = 1;
    bool m_fWaitCompletion = false;
};

// A program name as the shell would find it: an existing file as its full path; a name that is no
// existing file and holds no "/" as the file found on the search path or among the installed
// programs; anything else as it stands.
QString LookUpProgram(const QString& AName);
