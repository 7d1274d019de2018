#pragma once

// What a document page (and the dialogs it opens) may ask of the window that hosts it: the status
// bar, tab changes, fonts, tool bars and menus, other tabs, confirmations, the clipboard exchange,
// the automatic-exit mode and the device dispatcher. A page gets its host when it is made; a page
// made without a window (tests, tools) gets the detached host, which answers as if no window were
// there. Main thread only.

#include "foundation/uAppTypes.h"
#include "foundation/uGuiTypes.h"
#include "foundation/uJson.h"
#include "foundation/uListColumns.h"
#include "ui_kit/uDocTabData.h"

#include <QString>

#include <optional>

class QAction;
class QMenu;
class QPoint;
class QWidget;
class TArea;
class TFacility;
class TCtrInfo;
class TCvtHandle;
class TCvtInfo;
class TDevDispatcher;
class TEmployee;
class TFacKey;
class IDeskRdHost;
class TImageList;
class TLastKeyPanel;
class TMyToolBar;
class TQuickSearchPanel;

class IPageHost
{
public:
    // ---- status bar ----
    virtual bool StatusBarActive() const = 0;
    virtual void SetStatusBarItemCount(int ASelected, int ATotal) = 0;
    // The page's status (IDocTab::GetStatusInfo) changed: the status bar shows it when the page is
    // current.
    virtual void PageStatusChanged(QWidget* APage) = 0;
    // ---- the page's own tab ----
    // Whether APage is the current tab's page.
    virtual bool IsPageFocused(const QWidget* APage) const = 0;
    // The page's name, modified state or key view format changed (caption and tab upkeep).
    virtual void PageTabChanged(QWidget* APage, bool ATabName, bool AModified, bool AKeyViewFmt) = 0;
    // ---- fonts, tool bars, menus ----
    virtual void UpdateCtrlFont(TAppFontElementId AId, QWidget* ACtrl) = 0;
    virtual void SetToolbarSettings(TMyToolBar* AToolBar, const TMyToolbarSettings& ASettings) = 0;
    virtual void ShowToolbarMenu(TMyToolbarId AKind, const QPoint& AGlobalPos) = 0;
    // The tool-bar dialog for a tool bar (a double click on a page's own tool bar).
    virtual void ShowToolbarDlg(TMyToolbarId AKind) = 0;
    virtual void ShowColumnsMenu(TMyTableId ATableId, const QPoint& AGlobalPos, const TListColumns* AColumns,
                                 bool AAllowSortByColumn) = 0;
    // The quick-search panel of the window's tool bar, or null.
    virtual TQuickSearchPanel* MainSearchPanel() const = 0;
    // The window's action of a kind (null without one), and all of them brought up to date.
    virtual QAction* MainAction(TMyActionKind AKind) const = 0;
    virtual void UpdateMainActions() = 0;
    // The converter-search menu (null without a window), brought up to date before it shows.
    virtual QMenu* CvtSearchMenu() const = 0;
    virtual void UpdateCvtSearchMenu() = 0;
    // The last-key panel of the window's tool bar, or null.
    virtual TLastKeyPanel* MainLastKeyPanel() const = 0;
    // The pictures of the page list of a controller or facility tab (one per page number), or null.
    virtual const TImageList* PageListImages(TDocTabType AType) const = 0;
    // The small images of the window's tables (0 the comment mark, 1 a photo, 2 the edit mark), or null.
    virtual const TImageList* TableImages() const = 0;
    // ---- other tabs ----
    virtual int TabCount() const = 0;
    // "frame_%d" with the next frame number: a sub-page's frame name, unique across all tabs.
    virtual QString NextFrameName() = 0;
    virtual TDocTabData* TabData(int ATabIdx) const = 0;
    // Adds a tab (see TDocTabHost::AddTab); -1 without one.
    virtual int AddTab(TDocTabType AType, TDocTabParam AParam, bool AAuto, bool ASelect) = 0;
    virtual void SelectTab(int ATabIdx) = 0;
    virtual bool CloseTab(int ATabIdx, bool AQuery, bool ASave, bool AAuto) = 0;
    virtual int FindCtrTab(const TCtrInfo* ACtrI) const = 0;
    virtual void OpenConverterTab(TCvtInfo* ACvtI, bool AActivate) = 0;
    virtual bool GotoArea(TArea* AArea) = 0;
    // The facility's tab opened (or selected); its index, -1 without a window.
    virtual int OpenFacility(TFacility* AFac) = 0;
    // The facility tab opened on the employee's or facility key's row; false without a window.
    virtual bool GotoEmployee(TEmployee* AEmployee) = 0;
    virtual bool GotoFacKey(TFacKey* AKey) = 0;
    // The connection tab opened or selected on its controller table (a minimised table shown at its
    // normal size), which shows the controllers selected in the document (ctrisCtrSelected) and takes
    // the focus; false without a window.
    virtual bool ShowConnectCtrTable() = 0;
    // ---- confirmations and dialogs ----
    virtual bool CanConfirm(TConfirmFlag AFlag) const = 0;
    virtual bool Confirm(const QString& AText, TConfirmFlag AFlag, QWidget* AParent) = 0;
    // "Controller properties" for the controllers marked ctrisEditing, modal over the window, with the
    // converter handle the caller holds for them (or none); true when it closed with OK.
    virtual bool ShowControllerDlg(TCvtHandle* ACvtH) = 0;
    // The parent of the page's modal dialogs: the window, else AFallback.
    virtual QWidget* DialogParent(QWidget* AFallback) const = 0;
    virtual bool WindowVisible() const = 0;
    // ---- clipboard exchange ----
    virtual TClpbrdDataType ClpbrdDataType() const = 0;
    virtual void SaveClpbrdData(TClpbrdDataType AType, const TJSONValue& AValue) = 0;
    virtual std::optional<TJSONValue> LoadClpbrdData(TClpbrdDataType AType) const = 0;
    // ---- automatic exit ----
    virtual bool AutoAppExit() const = 0;
    virtual void SetAutoAppExit(bool AValue) = 0;
    virtual void PostAutoExit() = 0;
    // A controller page ended its automatic processing (posted, handled after the current event).
    virtual void PostAutoProcessCtrDone(QWidget* APage) = 0;
    // A tray balloon shown for the page: a click on it reaches the page (ITrayBalloonTaker) and
    // selects its tab. AMsgType is a TLogMsgType.
    virtual void ShowTrayMsg(QWidget* APage, int AMsgType, const QString& ATitle, const QString& AText) = 0;
    // ---- devices ----
    // The application's device dispatcher, or null before start-up.
    virtual TDevDispatcher* Dispatcher() const = 0;
    // The window's desk reader for dialogs that take its cards, or null without a window.
    virtual IDeskRdHost* DeskRdHost() const = 0;
    // ---- settings ----
    // Whether the settings dialog can be opened, and the dialog at page APage (1 to 16) with the
    // advanced property AProperty selected (0: none); true when it closed with OK. An error of the
    // dialog reaches the operator in a message box.
    virtual bool CanShowSettingsDlg() const = 0;
    virtual bool ShowSettingsDlg(int APage, int AProperty) = 0;

protected:
    ~IPageHost() = default;
};

// The host of pages made without a window: no status bar, no tabs, nothing to confirm (every
// confirmation switched off), no clipboard data, no automatic exit; a base for hosts that answer a few.
class TDetachedPageHost : public IPageHost
{
public:
    bool StatusBarActive() const override { return false; }
    void SetStatusBarItemCount(int, int) override {}
    void PageStatusChanged(QWidget*) override {}
    bool IsPageFocused(const QWidget*) const override { return false; }
    void PageTabChanged(QWidget*, bool, bool, bool) override {}
    void UpdateCtrlFont(TAppFontElementId, QWidget*) override {}
    void SetToolbarSettings(TMyToolBar*, const TMyToolbarSettings&) override {}
    void ShowToolbarMenu(TMyToolbarId, const QPoint&) override {}
    void ShowToolbarDlg(TMyToolbarId) override {}
    void ShowColumnsMenu(TMyTableId, const QPoint&, const TListColumns*, bool) override {}
    TQuickSearchPanel* MainSearchPanel() const override { return nullptr; }
    QAction* MainAction(TMyActionKind) const override { return nullptr; }
    void UpdateMainActions() override {}
    QMenu* CvtSearchMenu() const override { return nullptr; }
    void UpdateCvtSearchMenu() override {}
    TLastKeyPanel* MainLastKeyPanel() const override { return nullptr; }
    const TImageList* PageListImages(TDocTabType) const override { return nullptr; }
    const TImageList* TableImages() const override { return nullptr; }
    int TabCount() const override { return 0; }
    QString NextFrameName() override;
    TDocTabData* TabData(int) const override { return nullptr; }
    int AddTab(TDocTabType, TDocTabParam, bool, bool) override { return -1; }
    void SelectTab(int) override {}
    bool CloseTab(int, bool, bool, bool) override { return true; }
    int FindCtrTab(const TCtrInfo*) const override { return -1; }
    void OpenConverterTab(TCvtInfo*, bool) override {}
    bool GotoArea(TArea*) override { return false; }
    int OpenFacility(TFacility*) override { return -1; }
    bool GotoEmployee(TEmployee*) override { return false; }
    bool GotoFacKey(TFacKey*) override { return false; }
    IDeskRdHost* DeskRdHost() const override { return nullptr; }
    bool ShowConnectCtrTable() override { return false; }
    bool CanShowSettingsDlg() const override { return false; }
    bool ShowSettingsDlg(int, int) override { return false; }
    bool CanConfirm(TConfirmFlag) const override { return false; }
    bool Confirm(const QString&, TConfirmFlag, QWidget*) override { return false; }
    // The registered dialog without a parent.
    bool ShowControllerDlg(TCvtHandle* ACvtH) override;
    QWidget* DialogParent(QWidget* AFallback) const override { return AFallback; }
    bool WindowVisible() const override { return false; }
    TClpbrdDataType ClpbrdDataType() const override { return TClpbrdDataType::cdtNone; }
    void SaveClpbrdData(TClpbrdDataType, const TJSONValue&) override {}
    std::optional<TJSONValue> LoadClpbrdData(TClpbrdDataType) const override { return std::nullopt; }
    bool AutoAppExit() const override { return false; }
    void SetAutoAppExit(bool) override {}
    void PostAutoExit() override {}
    void PostAutoProcessCtrDone(QWidget*) override {}
    void ShowTrayMsg(QWidget*, int, const QString&, const QString&) override {}
    // The application's.
    TDevDispatcher* Dispatcher() const override;

private:
    uint32_t m_nFrameId = 0;
};

IPageHost& DetachedPageHost();
