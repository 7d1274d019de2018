/*
 * Lets pages work against the IPageHost interface without knowing the main window's class. The
 * host keeps no data beyond a reference to the window, so every answer reflects the state at the
 * time of the call and nothing has to be synchronized. Parts of the window may be absent when a
 * page calls, so pointer results have to be tested for null.
 */
#pragma once

// The main window as the host of its pages: each operation forwards to the window's own part (status
// bar, document tabs, tool bars, menus, clipboard exchange).

#include "main_window/uPageHost.h"

// A forward declaration is enough because the class stores only a reference; the window's full
// definition is needed in the source file alone.
class TfmMain;

class TMainPageHost final : public IPageHost
{
public:
    // The window is not owned and has to outlive this object. Being a reference, it cannot be null
    // or exchanged later, which is why the methods test the window's parts but never the window.
    explicit TMainPageHost(TfmMain& AMain) : m_rMain(AMain) {}

    bool StatusBarActive() const override;
    void SetStatusBarItemCount(int ASelected, int ATotal) override;
    void PageStatusChanged(QWidget* APage) override;
    bool IsPageFocused(const QWidget* APage) const override;
    void PageTabChanged(QWidget* APage, bool ATabName, bool AModified, bool AKeyViewFmt) override;
    void UpdateCtrlFont(TAppFontElementId AId, QWidget* ACtrl) override;
    void SetToolbarSettings(TMyToolBar* AToolBar, const TMyToolbarSettings& ASettings) override;
    void ShowToolbarMenu(TMyToolbarId AKind, const QPoint& AGlobalPos) override;
    void ShowToolbarDlg(TMyToolbarId AKind) override;
    void ShowColumnsMenu(TMyTableId ATableId, const QPoint& AGlobalPos, const TListColumns* AColumns,
                         bool AAllowSortByColumn) override;
    TQuickSearchPanel* MainSearchPanel() const override;
    QAction* MainAction(TMyActionKind AKind) const override;
    void UpdateMainActions() override;
    QMenu* CvtSearchMenu() const override;
    void UpdateCvtSearchMenu() override;
    TLastKeyPanel* MainLastKeyPanel() const override;
    // Null for tab types other than controller and facility.
    const TImageList* PageListImages(TDocTabType AType) const override;
    const TImageList* TableImages() const override;
    // Zero without document tabs, so a loop over the tab indexes simply does not run.
    int TabCount() const override;
    QString NextFrameName() override;
    TDocTabData* TabData(int ATabIdx) const override;
    // Gives the index of the tab, or -1 when there are no document tabs to add to.
    int AddTab(TDocTabType AType, TDocTabParam AParam, bool AAuto, bool ASelect) override;
    void SelectTab(int ATabIdx) override;
    bool CloseTab(int ATabIdx, bool AQuery, bool ASave, bool AAuto) override;
    int FindCtrTab(const TCtrInfo* ACtrI) const override;
    void OpenConverterTab(TCvtInfo* ACvtI, bool AActivate) override;
    bool GotoArea(TArea* AArea) override;
    int OpenFacility(TFacility* AFac) override;
    bool GotoEmployee(TEmployee* AEmployee) override;
    bool GotoFacKey(TFacKey* AKey) override;
    IDeskRdHost* DeskRdHost() const override;
    // Moves the selection and the keyboard focus as well; false means that the connection page
    // could not be had.
    bool ShowConnectCtrTable() override;
    bool CanConfirm(TConfirmFlag AFlag) const override;
    bool Confirm(const QString& AText, TConfirmFlag AFlag, QWidget* AParent) override;
    bool ShowControllerDlg(TCvtHandle* ACvtH) override;
    // AFallback is part of the interface, but this host does not use it.
    QWidget* DialogParent(QWidget* AFallback) const override;
    bool WindowVisible() const override;
    TClpbrdDataType ClpbrdDataType() const override;
    void SaveClpbrdData(TClpbrdDataType AType, const TJSONValue& AValue) override;
    std::optional<TJSONValue> LoadClpbrdData(TClpbrdDataType AType) const override;
    bool AutoAppExit() const override;
    void SetAutoAppExit(bool AValue) override;
    void PostAutoExit() override;
    void PostAutoProcessCtrDone(QWidget* APage) override;
    void ShowTrayMsg(QWidget* APage, int AMsgType, const QString& ATitle, const QString& AText) override;
    TDevDispatcher* Dispatcher() const override;
    bool CanShowSettingsDlg() const override;
    bool ShowSettingsDlg(int APage, int AProperty) override;

private:
    TfmMain& m_rMain;
};
