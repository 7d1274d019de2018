#pragma once

// The database-open dialog: the error, the four ways on ("Try opening again", "Create a new database",
// "Restore from latest backup", "Restore from file..."), OK and "Exit". A thin widget over
// TDbOpenErrorDlgLogic: OK closes it only when the chosen action succeeded. Main thread only.

#include "storage/uDbDocBackup.h"

#include <QDialog>
#include <optional>

class QButtonGroup;
class QLabel;
class QPushButton;
class QRadioButton;

class TfmDbOpenErrorDlg : public QDialog
{
    Q_OBJECT
public:
    TfmDbOpenErrorDlg(TDbOpenErrorDlgLogic& ALogic, QWidget* AParent = nullptr);
    ~TfmDbOpenErrorDlg() override;

    QRadioButton* ActionButton(int AAction) const;
    QPushButton* OkButton() const { return m_pBtnOK; }
    QPushButton* ExitButton() const { return m_pBtnCancel; }
    QLabel* ErrorLabel() const { return m_pLabError; }

    // The document's database-open handler: shows the dialog over AParent; true for OK.
    static bool Run(TDbOpenErrorDlgLogic& ALogic);

private:
    void OnOk();
    QString AskRestoreFile();

    TDbOpenErrorDlgLogic& m_rLogic;
    QLabel* m_pLabError = nullptr;
    QButtonGroup* m_pActions = nullptr;
    QPushButton* m_pBtnOK = nullptr;
    QPushButton* m_pBtnCancel = nullptr;
};
