#pragma once

// "Settings": the thin dialog over TSettingsDlgData, a tree of the sixteen pages on the left and the
// page in view on the right. The main window opens it with ExecSettingsDlg. A page whose maker is not
// registered yet shows a page area that says so. Main thread only.

#include "settings_dialogs/uSettingsDlgData.h"

#include <QDialog>

#include <functional>

class QLabel;
class QMenu;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TSettingsPage;

// Makes a page of the dialog with its parent.
using TSettingsPageMaker = std::function<TSettingsPage*(ISettingsDlg& ADlg, QWidget* AParent)>;
// Registers (or, with an empty maker, removes) the maker of a page; tests register their own.
void SetSettingsPageMaker(TSettingPageId AId, TSettingsPageMaker AMaker);
bool HasSettingsPageMaker(TSettingPageId AId);

class TfmSettingsDlg : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kHelpContext = 102;

    TfmSettingsDlg(TAppSettings& ALive, bool APortable, QWidget* AParent = nullptr);
    ~TfmSettingsDlg() override;

    TSettingsDlgData& Data() { return m_oData; }
    // The page's frame once it is made, else null.
    TSettingsPage* PageFrame(TSettingPageId AId) const;
    QTreeWidgetItem* TreeNode(TSettingPageId AId) const;

    QTreeWidget* tvPages = nullptr;
    QStackedWidget* panPage = nullptr;
    QToolButton* btnSettings = nullptr;
    QMenu* menuSettings = nullptr;
    QAction* miSettingsDefault = nullptr;
    QAction* miSettingsDefaultPage = nullptr;
    QAction* miSettingsImport = nullptr;
    QAction* miSettingsExport = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnApply = nullptr;

    void btnOkClick();
    void btnApplyClick();

protected:
    void showEvent(QShowEvent* AEvent) override;
    void done(int AResult) override;

private:
    void CreateControls();
    void FillTree();
    void FitTreeWidth();
    void ShowPage(TSettingPageId APrev, TSettingPageId ANew);
    void SelectNode(TSettingPageId AId);
    void FocusPage();
    TSettingsPage* MakePage(TSettingPageId AId);
    void ShowHelp();
    // Runs a step; an error reaches the operator in a message box. False when it raised.
    bool Run(const std::function<void()>& AStep);

    TSettingsDlgData m_oData;
    std::array<TSettingsPage*, SettingPageCount + 1> m_aFrames{};
    QLabel* m_pEmptyPage = nullptr;
    bool m_fShown = false;
};

// The settings dialog over the live settings, modal over AParent (the main form when null), at page
// APage (1 to 16; 0 the general page) with the advanced property AProperty selected (0: none); the
// dialog is freed afterwards. True when it closed with OK.
bool ExecSettingsDlg(int APage, int AProperty, QWidget* AParent);
// The dialog while ExecSettingsDlg runs, else null.
TfmSettingsDlg* RunningSettingsDlg();
