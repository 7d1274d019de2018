#include "main_window/uPageHost.h"

#include "app/uApp.h"
#include "devices/uDevDispatcher.h"

namespace {

class TDetachedPageHost final : public IPageHost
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
    void ShowColumnsMenu(TMyTableId, const QPoint&, const TListColumns*, bool) override {}
    TQuickSearchPanel* MainSearchPanel() const override { return nullptr; }
    QAction* MainAction(TMyActionKind) const override { return nullptr; }
    void UpdateMainActions() override {}
    QMenu* CvtSearchMenu() const override { return nullptr; }
    void UpdateCvtSearchMenu() override {}
    int TabCount() const override { return 0; }
    TDocTabData* TabData(int) const override { return nullptr; }
    int AddTab(TDocTabType, TDocTabParam, bool, bool) override { return -1; }
    void SelectTab(int) override {}
    bool CloseTab(int, bool, bool, bool) override { return true; }
    int FindCtrTab(const TCtrInfo*) const override { return -1; }
    void OpenConverterTab(TCvtInfo*, bool) override {}
    bool GotoArea(TArea*) override { return false; }
    bool CanConfirm(TConfirmFlag) const override { return false; }
    bool Confirm(const QString&, TConfirmFlag, QWidget*) override { return false; }
    QWidget* DialogParent(QWidget* AFallback) const override { return AFallback; }
    bool WindowVisible() const override { return false; }
    TClpbrdDataType ClpbrdDataType() const override { return TClpbrdDataType::cdtNone; }
    void SaveClpbrdData(TClpbrdDataType, const TJSONValue&) override {}
    std::optional<TJSONValue> LoadClpbrdData(TClpbrdDataType) const override { return std::nullopt; }
    bool AutoAppExit() const override { return false; }
    void SetAutoAppExit(bool) override {}
    void PostAutoExit() override {}
    void PostAutoProcessCtrDone(QWidget*) override {}
    TDevDispatcher* Dispatcher() const override
    {
        return g_pApp != nullptr ? g_pApp->m_oDevDispatcher.get() : nullptr;
    }
};

} // namespace

IPageHost& DetachedPageHost()
{
    static TDetachedPageHost s_oHost;
    return s_oHost;
}
