#pragma once

// "Key number formats": the modal dialog over the document's key formats, the thin widget over
// TKeyFormatsDlgData. It opens the key format editor and the key-number dialog, and takes desk-reader
// cards as its sample number while "Q-5 USB" is pressed. Main thread only.

#include "settings_dialogs/uKeyFormatsDlgData.h"
#include "ui_kit/uCardTaker.h"
#include "ui_kit/uDeskRdInput.h"

#include <QDialog>

class IPageHost;
class QAction;
class QMenu;
class QPushButton;
class QToolBar;
class QToolButton;
class TListView;
class TSimpleNotifier;

class TfmKeyFormatsDlg : public QDialog, public ICardTaker
{
    Q_OBJECT
public:
    // AReader may be null (no desk reader to offer).
    TfmKeyFormatsDlg(IPageHost& AHost, IDeskRdHost* AReader, QWidget* AParent = nullptr);
    ~TfmKeyFormatsDlg() override;

    TKeyFormatsDlgData& Data() { return m_oData; }
    const TDeskRdInput& DeskRdInput() const { return m_oReader; }
    bool PmInsertCard(const TCardNum& ACard) override;
    // "Apply" and "OK": true when the document holds the working copy; a failure is shown.
    bool Apply();
    // The rows the table shows selected.
    std::vector<int> SelectedRows() const;

    TListView* lvList = nullptr;
    QToolBar* tbButtons = nullptr;
    QToolButton* btnDeskReader = nullptr;
    QMenu* menuList = nullptr;
    QAction* actEditAdd = nullptr;
    QAction* actEditChange = nullptr;
    QAction* actEditDelete = nullptr;
    QAction* actEditClear = nullptr;
    QAction* actEnterKeyNum = nullptr;
    QAction* miResetList = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnApply = nullptr;

protected:
    void showEvent(QShowEvent* AEvent) override;
    void done(int AResult) override;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    void CreateActions();
    void CreateControls();
    void OpenEditor(int AIdx);
    void EnterKeyNum();
    void DeskReaderClicked(bool AChecked);
    void UpdateControls();
    void OnSettingsChange(TSimpleNotifier* ASender);

    IPageHost& m_rHost;
    IDeskRdHost* m_pReaderHost;
    TKeyFormatsDlgData m_oData;
    TDeskRdInput m_oReader;
    bool m_fShown = false;
};

// The dialog for the main window: modal over AParent.
void ExecKeyFormatsDlg(IPageHost& AHost, IDeskRdHost* AReader, QWidget* AParent);
