#pragma once

// Sub-page 4 of a controller tab ("Keys"): the controller's key memory in a table (TCtrKeyViewData),
// as a key list or as the memory's cells, of both banks or, in entry/exit mode, of one (the tabs
// "In && Out", "In", "Out"); rows out of step with the controller drawn bold; the keys read from and
// written to the controller (all of them or only the cells out of step) through the tab's
// synchronisation; searched together with the window's quick search, sorted by header clicks and the
// "Sort" menu; files dropped on the table imported into the key memory; keys added and changed through
// the key dialog, deleted and cleared (per bank in entry/exit mode), their flags switched by clicks,
// holders and descriptions edited in their cells, all changes undone, duplicates selected, cut, copied
// and pasted, and cards presented in reader mode searched, added, removed or updated; keys imported
// from files, another controller, the facility or generated (uCtrKeysImport.h, uGenDbParamDlg.h) and
// exported to tables, JSON, the external Korvo key database and a BaseQ7T key base
// (CtrKeysPgExport.cpp over uCtrKeysExport.h). The rules live in uCtrKeysPgRules.h, uCtrKeyEdit.h,
// uCtrKeyDrop.h and uCtrKeysExport.h. Main thread only.

#include "controller_pages/uCtrDocTab.h"
#include "controller_pages/uCtrKeyViewData.h"
#include "controller_pages/uCtrKeysImport.h"
#include "controller_pages/uCtrKeysPgRules.h"
#include "main_window/uTableSubPage.h"
#include "ui_kit/uCardTaker.h"
#include "ui_kit/uHintWindow.h"

#include <QFont>

#include <array>
#include <memory>
#include <vector>

class QTabBar;
class TDKey;
class TImageList;
class TfmControllerPg;
struct TKeyDropResult;

class TfmCtrKeysPg : public TCachedTableSubPage<TTableSubPage, TCtrKeyViewData>,
                     public TCtrDocPage,
                     public ICardTaker,
                     private ICtrKeyImportHost
{
    Q_OBJECT
public:
    explicit TfmCtrKeysPg(TfmControllerPg& AOwner);
    ~TfmCtrKeysPg() override;

    // ICtrDocTab
    void Init() override;
    void Save() override;
    void OnPageClose(bool ASave, bool AAuto) override;
    void OnAppSettingsChange() override;
    void OnDbChange() override;
    void OnCtrInfoChange(TCtrIUFlags AUpdates) override;
    void OnCtrNotify(TCtrNotifs AMsgs) override;
    bool MyActionExecute(TMyActionKind AType) override;
    bool MyActionUpdate(TMyActionKind AType, QAction* AAction) override;
    bool UpdateMyToolMenu(TMyToolType AType, QMenu* AMenu) override;
    void UpdateMainToolBar() override { BindMainSearchPanel(); }
    void UpdateMainStatusBar() override { ShowStatusBarCount(); }
    bool TryGetMainVarValue(TAppVarKind AVar, TAppVarValue& VValue) override;

    TCtrKeyViewData& KeyViewData() const { return *m_oViewData; }
    TCtrInfo& CtrInfo() const;
    QTabBar* BankTabs() const { return tcKeys; }
    QAction* PageAction(TCtrKeysPgAction AAction) const { return m_aActions[size_t(AAction)]; }
    TDKey* FocusKey() const { return m_pFocusKey; }
    const QFont& BoldFont() const { return m_oBoldFont; }

    // Starts a read or write of the keys through the tab; false when nothing was started.
    bool DoKeyTransfer(TKeyTransfer ATransfer);
    void DoToggleKeyShowCells();
    // Imports files as a drop on the table does (AAddAll: Shift held); failures and skipped files are
    // told in an error box.
    TKeyDropResult DropFiles(const QStringList& AFiles, bool AAddAll);

    // Key import (uCtrKeysImport.h): the entry point with a source (undefined: the remembered one) and
    // the clear option; the window's generic import (the remembered source, clearing); the import
    // menu's action of a source; the import tool's drop-down, its remembered source the default.
    bool DoImport(TCtrKeyImportKind AKind, bool AClear);
    void FileImport() { DoImport(TCtrKeyImportKind::ckiCtrKeyImportUndef, true); }
    QAction* ImportAction(TCtrKeyImportKind AKind) const;
    bool UpdateMyToolImportMenu(QMenu* AMenu);

    // Key export to AKind (ckeCtrKeyExportUndef: the remembered target): the save dialog for a file
    // kind, the export, the target remembered; false when nothing was remembered or the dialog was
    // cancelled. ExportKeysWithProgress runs one export in the progress dialog; false when it failed
    // (told in an error box) or was stopped.
    bool DoExport(TCtrKeyExportKind AKind);
    bool ExportKeysWithProgress(TCtrKeyExportKind AKind, const QString& AFileName);
    QAction* ExportAction(TCtrKeyExportKind AKind) const { return m_aExportActions[size_t(AKind)]; }

    // Key editing: the key dialog for a new key (preset with the focused free cell of the cell view) or
    // the selected keys; delete and clear (AForce: no question); the clipboard.
    bool DoAddItem() override;
    bool DoChangeItem() override;
    bool DoDeleteItem(bool AForce) override;
    bool DoClear(bool AForce) override;
    void EditCopy() override;
    void EditCut() override;
    void EditPaste() override;
    bool CellClicked(const QPoint& APos, Qt::KeyboardModifiers AModifiers) override;
    void UndoAllChanges();
    void SelectDuplicates();
    // ICardTaker: a card at the desk reader in reader mode.
    bool PmInsertCard(const TCardNum& ACard) override;
    // The controller reported a new last key: the tool bar's last-key panel, and in reader mode the card.
    void LastKeyNumChanged();
    // What a presented card does to the key memory in the settings' reader mode.
    void InsertCardCB(const TKeyNum& ANum);

protected:
    int SortValue() const override;
    void SetSortValue(int AValue) override;
    void SetSortColumn(int AColId) override;
    int SelectedCount() const override;
    void ProcessIdleFlags(uint32_t AFlags) override;
    void RefreshRows() override;

private:
    enum : uint32_t
    {
        kIdleFocusRow = 1,
        kIdleShowFocusKey = 2
    };
    void CreateActions();
    void CreateImportActions();
    void CreateMenu();
    void CreateExportMenu();
    void UpdateExportActions(int ARows);
    bool UpdateMyToolExportMenu(QMenu* AMenu);
    // The key table's shown columns in their order.
    std::vector<TCtrKeyColumnId> ExportColumns() const;
    void UpdateActions();
    TCtrKeysPgState PageState() const;
    void UpdateTabCtrl();
    void UpdateCtrs();
    void UpdateFonts();
    void BankTabChanged(int AIndex);
    void ViewUpdateAllView();
    void ApplyKeysSort();
    void CellHintShow(int ARow, int AColumn, bool& VCanShow, THintInfo& VInfo);
    int EditFind(bool AFindRow, bool APrev, int ARow, int ACol, TMLVEditType& VEditType) const;
    void EditUpdate(bool ASave);
    std::vector<int> SelectedRows() const;
    void ShowFocusKey(TDKey* AKey, bool AScroll);
    void AddAppMsg(const QString& AText) const;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

    // ICtrKeyImportHost
    TPathDialogAnswer AskKeyFiles(const TPathDialogRequest& ARequest) override;
    bool RunKeyImport(const QString& ACaption, const std::function<void(IProcessingDlg* ADlg)>& AWork) override;
    void ShowNoKeyRows(bool AEmpty) override;
    std::optional<uint32_t> ChooseOtherCtr(uint32_t ASelfCtrId) override;
    bool GenerateKeys() override;
    void ShowImportError(std::exception_ptr AError) override;

    TfmControllerPg& m_rOwner;
    std::unique_ptr<TImageList> m_oImages;
    QTabBar* tcKeys = nullptr;
    std::array<QAction*, size_t(TCtrKeysPgAction::ckaExport) + 1> m_aActions{};
    std::array<QAction*, size_t(TCtrKeyExportKind::ckeJsonFile) + 1> m_aExportActions{};
    TSortMenu* m_pSortMenu = nullptr;
    std::vector<std::pair<TCtrKeyImportKind, QAction*>> m_aImportActions;
    QFont m_oBoldFont;
    TDKey* m_pFocusKey = nullptr;
};
