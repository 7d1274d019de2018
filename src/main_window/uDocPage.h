#pragma once

// The base of every document page: a widget with the page interface whose operations do nothing and
// answer "not handled" until a page overrides the ones it needs, and the host the page was made for.

#include "main_window/uPageHost.h"
#include "ui_kit/uDocTabData.h"

#include <QWidget>

class TDocPage : public QWidget, public IDocTab
{
    Q_OBJECT
public:
    explicit TDocPage(IPageHost& AHost = DetachedPageHost(), QWidget* AParent = nullptr);

    IPageHost& Host() const { return m_rHost; }

    // IDocTab
    void Init(TDocTabParam AParam) override;
    // The window title unless a page names its tab otherwise.
    QString GetTabName() override;
    bool GetModifiedFlag() override;
    bool GetStatusInfo(TDocStatusInfo& VInfo) override;
    void Save() override;
    void OnTabOpen(bool AAuto) override;
    void OnTabClose(bool ASave, bool AAuto) override;
    void OnAppSettingsChange() override;
    void OnDbChange() override;
    bool MyActionExecute(TMyActionKind AType) override;
    bool MyActionUpdate(TMyActionKind AType, QAction* AAction) override;
    bool UpdateMyToolMenu(TMyToolType AType, QMenu* AMenu) override;
    void UpdateMainToolBar() override;
    void UpdateMainStatusBar() override;
    bool TryGetMainVarValue(TAppVarKind AVar, TAppVarValue& VValue) override;

protected:
    // Whether this page is the current tab's.
    bool IsPageFocused() const { return m_rHost.IsPageFocused(this); }
    // Tells the host that the page's status, name or modified state changed.
    void StatusChanged() { m_rHost.PageStatusChanged(this); }
    void TabChanged(bool ATabName, bool AModified, bool AKeyViewFmt)
    {
        m_rHost.PageTabChanged(this, ATabName, AModified, AKeyViewFmt);
    }

private:
    IPageHost& m_rHost;
};
