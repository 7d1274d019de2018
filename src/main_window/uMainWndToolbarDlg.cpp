// The main window's side of the "Customize Toolbar" dialog: names, icons and shortcuts of its
// actions, the delete confirmation, and applying the result.

#include "main_window/uMainWnd.h"

#include "foundation/uAppSettings.h"
#include "foundation/uAppSettingsDefaults.h"
#include "main_window/uMainActions.h"
#include "main_window/uMainToolBars.h"
#include "settings_dialogs/uToolbarDlg.h"
#include "ui_kit/uAppMsgBoxUi.h"
#include "ui_kit/uNextAnswer.h"

#include <QAction>
#include <QTimer>

namespace {

// Lets the "Customize Toolbar" dialog ask the main window for tool captions, icons, shortcuts and
// confirmations without knowing the window's class. _ShowToolbarDlg creates this host, fills the
// dialog's data from the settings and runs it modally; the result comes back through FOnApply to
// CustomizeToolbar_Apply. A tool without an action gives no caption, an empty icon or an empty
// shortcut.
class TMainToolbarDlgHost : public IToolbarDlgUiHost
{
public:
    TMainToolbarDlgHost(TfmMain& AMain, QWidget*& ADialog) : FMain(AMain), FDialog(ADialog) {}

    std::optional<QString> ToolCaption(TMyToolType AType) const override
    {
        const QAction* action = FMain.ToolBars()->ToolAction(AType);
        if (action == nullptr)
            return std::nullopt;
        return action->text();
    }
    QIcon ToolIcon(TMyToolType AType) const override
    {
        const QAction* action = FMain.ToolBars()->ToolAction(AType);
        return action != nullptr ? action->icon() : QIcon();
    }
    QKeySequence ActionShortcut(TMyActionKind AKind) const override
    {
        const QAction* action = FMain.Actions()->Action(AKind);
        return action != nullptr ? action->shortcut() : QKeySequence();
    }
    bool CanConfirmDelete() const override { return FMain.CanConfirm(TConfirmFlag::cfDeleteItem); }
    bool Confirm(const QString& AText) override { return FMain.Confirm(AText, TConfirmFlag::cfDeleteItem, FDialog); }
    void Warning(const QString& AText) override
    {
        ShowAppMsgBox(AText, TMsgBoxIcon::Warning, TMsgBoxButtons::Ok);
    }

private:
    TfmMain& FMain;
    // A reference to the caller's pointer, because the host is built before the dialog that it
    // uses as parent for confirmations.
    QWidget*& FDialog;
};

// The shared tool handbook, held while the dialog is open.
class TToolHdBkRef
{
public:
    TToolHdBkRef() : m_pHdBk(TMyToolHdBk::Open()) {}
    ~TToolHdBkRef() { TMyToolHdBk::Close(); }
    // A copy would close the handbook a second time for a single Open.
    TToolHdBkRef(const TToolHdBkRef&) = delete;
    TToolHdBkRef& operator=(const TToolHdBkRef&) = delete;
    const TMyToolHdBk& HdBk() const { return *m_pHdBk; }

private:
    TMyToolHdBk* m_pHdBk;
};

} // namespace

void TfmMain::_ShowToolbarDlg(TMyToolbarId AKind)
{
    m_nCurrTbKind = AKind;
    // Declared before the dialog and so destroyed after it, as the dialog works with this
    // handbook.
    const TToolHdBkRef hdbk;
    QWidget* dialogWidget = nullptr;
    TMainToolbarDlgHost host(*this, dialogWidget);
    TfmToolbarDlg dialog(hdbk.HdBk(), host, this);
    // From here on the host's confirmations have the dialog as their parent.
    dialogWidget = &dialog;
    TToolbarDlgData& data = dialog.Data();
    data.m_rTb = g_pAppSettings->m_aToolBars[AKind];
    GetDefaultToolbarSettings(AKind, data.m_rDefault);
    data.m_fShowToolBarHint = g_pAppSettings->m_fShowToolbarHint;
    data.m_fHintShortCuts = g_pAppSettings->m_fHintShortCuts;
    data.FOnApply = [this](const TMyToolbarSettings& ASettings, bool AShowHint, bool AHintShortCuts) {
        CustomizeToolbar_Apply(ASettings, AShowHint, AHintShortCuts);
    };
    if (OnToolbarDlgShown)
        QTimer::singleShot(0, &dialog, [this, &dialog] { OnToolbarDlgShown(dialog); });
    ExecModalForm(dialog);
}
