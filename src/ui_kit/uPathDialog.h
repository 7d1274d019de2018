#pragma once

// The one file dialog and folder chooser of the interface: every "Open...", "Save as..." and
// "Browse for folder" asks through ExecutePathDialog, which takes a queued test answer
// (SetNextFileName in uNextAnswer.h) before it shows anything. Main thread only.

#include <QString>
#include <QStringList>

#include <cstdint>

class QWidget;

enum class TFileDialogKind : uint8_t
{
    dkOpen,
    dkSave,
    dkOpenPicture,
    dkSavePicture
};

// What a caller asks of the dialog.
struct TPathDialogRequest
{
    bool fFolder = false; // the folder chooser; else a file dialog of nKind
    TFileDialogKind nKind = TFileDialogKind::dkOpen;
    QString sTitle;
    QString sInitialDir;
    QString sFileName;
    QString sFilter; // "Text|*.txt|All|*.*"
    int nFilterIndex = 1;
    // The filter (1-based; 0: none) that lists only files the user may execute, beside folders.
    int nExecutableFilter = 0;
    QString sDefaultExt;
    bool fMultiSelect = false;
    // Qt's own dialog rather than the desktop's (it can be driven in tests of the dialog itself).
    bool fQtDialog = false;
};

// The dialog's answer.
struct TPathDialogAnswer
{
    bool fAccepted = false;
    QStringList aFiles; // the chosen names (one folder for the folder chooser)
    int nFilterIndex = 0; // the filter chosen at the end (1-based; 0: none)
};

TPathDialogAnswer ExecutePathDialog(QWidget* AParent, const TPathDialogRequest& ARequest);
// The folder the dialog opens in: the request's, or, when it names none (no folder and no absolute
// file name), the program's documents folder (the home folder without a program object); a relative
// file name is chosen there.
QString PathDialogStartDir(const TPathDialogRequest& ARequest);
// The first chosen name, or empty when the dialog was cancelled.
QString ExecutePathDialogForOne(QWidget* AParent, const TPathDialogRequest& ARequest);
