// The main window's external tools: their actions, menu items and tool-bar buttons follow the
// settings; a tool starts its program with the arguments whole.
#include "main_window/uMainWnd.h"

#include "app/uAppMsgBox.h"
#include "foundation/uAppSettings.h"
#include "main_window/uMainActions.h"
#include "main_window/uMainExtTools.h"
#include "main_window/uMainToolBars.h"
#include "settings_dialogs/uExtToolsDlg.h"
#include "settings_dialogs/uKeyFormatsDlg.h"
#include "task_pages/uInputEditVarDlg.h"

#include <QAction>

namespace {

// Keeps the external tools' actions and buttons in step with the list in g_pAppSettings. A tool is
// known by its zero-based position, which is turned into an action kind and a tool-bar type by
// adding it to the first value of each enumeration. BindExtToolActions sets what an action does,
// UpdateExternalTools sets how it looks, and RunExtTool starts the program at that position.
TMyActionKind ExtToolActionKind(int AIdx)
{
    return static_cast<TMyActionKind>(int(TMyActionKind::maExtTool1) + AIdx);
}

// Relies on the tool types following mtExtTool1 without a gap, in the same order as the action
// kinds: index 2 gives the second value after mtExtTool1.
TMyToolType ExtToolToolType(int AIdx)
{
    return static_cast<TMyToolType>(int(TMyToolType::mtExtTool1) + AIdx);
}

} // namespace

void TfmMain::BindExtToolActions()
{
    for (int i = 0; i < c_nExtToolCount; ++i) {
        // The index is captured by value, so each action keeps its own position after the loop has
        // ended.
        m_pActions->SetOwnAction(
            ExtToolActionKind(i), [this, i](QAction*) { RunExtTool(i); },
            [i](QAction* AAction) { AAction->setEnabled(IsValidExtTool(g_pAppSettings->m_aExtTools, i)); });
    }
    m_pActions->SetOwnAction(TMyActionKind::maExtTools, [this](QAction*) { ShowExternalToolDlg(); });
}

void TfmMain::ShowExternalToolDlg()
{
    TExtToolsDlgOptions options;
    options.m_fnEditValue = [](QWidget* AParent, const QString& AName, QString& VValue) {
        return InputEditVarValue(AParent, AName, VValue);
    };
    ExecExternalToolsDlg(this, options);
}

void TfmMain::UpdateExternalTools()
{
    const QIcon fallback = m_pActions->OnLoadIcon ? m_pActions->OnLoadIcon(QStringLiteral("rTool"), 16) : QIcon();
    for (int i = 0; i < c_nExtToolCount; ++i) {
        const TExtToolView view = ExtToolView(g_pAppSettings->m_aExtTools, i);
        // A position without a valid tool gets the general icon, and its action is hidden below
        // rather than removed.
        const QIcon icon = view.m_fValid ? ExtToolIcon(view.m_sProgram, fallback) : fallback;
        QAction* pMain = m_pActions->Action(ExtToolActionKind(i));
        pMain->setVisible(view.m_fValid);
        pMain->setEnabled(view.m_fValid);
        // The tool bars may not exist yet, or may have no action for this type; the main action is
        // updated all the same.
        QAction* pTool = m_pToolBars ? m_pToolBars->ToolAction(ExtToolToolType(i)) : nullptr;
        for (QAction* pAction : {pMain, pTool}) {
            if (!pAction)
                continue;
            pAction->setText(view.m_sCaption);
            pAction->setToolTip(view.m_sHint);
            pAction->setStatusTip(view.m_sHint);
            pAction->setIcon(icon);
        }
        if (pTool)
            pTool->setEnabled(view.m_fValid);
    }
}

bool TfmMain::RunExtTool(int AIdx)
{
    const TExternalTools& tools = g_pAppSettings->m_aExtTools;
    if (AIdx < 0 || AIdx >= int(tools.size()) || AIdx >= c_nExtToolCount)
        return false;
    // Works on a copy, so a change of the settings while the error box is open does not touch the
    // tool being run.
    const TExternalTool tool = tools[size_t(AIdx)];
    try {
        return RunExternalTool(tool,
                               [](const QString& AText) { AppMsgBox(AText, TMsgBoxIcon::Error, TMsgBoxButtons::Ok); });
    } catch (const std::exception&) {
        ShowAppException(std::current_exception());
        return false;
    }
}

void TfmMain::ShowKeyFormatsDlg()
{
    ExecKeyFormatsDlg(PageHost(), this, this);
}
