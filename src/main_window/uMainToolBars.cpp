/*
 * Creates one tool action for each tool type that stands for a main action, and builds tool bars
 * from them. InitMyToolActions has to run first: a bar built earlier gets no action buttons, since
 * tools without an action are skipped. The drop-down menus and the quick-search menu are also read
 * while a bar is built, so registering one later does not change existing buttons. Captions come
 * from the tool handbook, with the main action's text as the fallback.
 */
#include "main_window/uMainToolBars.h"

#include "foundation/uGuiHandbooks.h"
#include "foundation/uMyToolTable.h"
#include "main_window/uMainActions.h"
#include "ui_kit/uMyToolBar.h"
#include "ui_kit/uQuickSearchPanel.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>

namespace {

// Opened for the duration of a caption pass and released afterwards.
class TToolHandbookRef
{
public:
    TToolHandbookRef() : m_pHdbk(TMyToolHdBk::Open()) {}
    ~TToolHandbookRef() { TMyToolHdBk::Close(); }
    // A copy would close the handbook a second time for a single opening.
    TToolHandbookRef(const TToolHandbookRef&) = delete;
    TToolHandbookRef& operator=(const TToolHandbookRef&) = delete;

    QString Name(TMyToolType AType) const
    {
        // The lookup also reports the position of the tool through these two; only the entry
        // itself is used here.
        int group = -1;
        int tool = -1;
        const TMthTool* entry = m_pHdbk ? m_pHdbk->GetToolByType(AType, group, tool) : nullptr;
        return entry ? entry->m_sName : QString();
    }

private:
    TMyToolHdBk* m_pHdbk;
};

} // namespace

TMainToolBars::TMainToolBars(QWidget* AOwner, TMainActions& AActions) : m_pOwner(AOwner), m_rActions(AActions) {}

// The tool actions are children of m_pOwner, so they are not deleted here.
TMainToolBars::~TMainToolBars() = default;

void TMainToolBars::InitMyToolActions()
{
    // One opening serves the whole loop and ends when the method returns.
    const TToolHandbookRef handbook;
    for (int i = 0; i < MyToolTypeCount; ++i) {
        const auto type = static_cast<TMyToolType>(i);
        const TMyToolInfo& info = MyToolInfo(type);
        // Types that already have an action are passed over, so a repeated call adds only what is
        // missing and creates no duplicates. Panels are built as widgets and need no action.
        if (!info.m_nAction || info.Has(mtcPanel) || m_aMyToolActMap[size_t(i)])
            continue;
        QAction* main = m_rActions.Action(*info.m_nAction);
        if (!main)
            continue;
        auto* action = new QAction(m_pOwner);
        action->setObjectName(QStringLiteral("tool_") + main->objectName());
        action->setData(main->data());
        action->setCheckable(main->isCheckable());
        // The main action owns the shortcut; the copy only shows it.
        action->setShortcutContext(Qt::WidgetShortcut);
        const int icon = m_rActions.GetActIconIndex(*info.m_nAction);
        if (icon >= 0) {
            const QString name = TMainActions::IconName(*info.m_nAction);
            QIcon image = m_rActions.OnLoadIcon ? m_rActions.OnLoadIcon(name, 16) : QIcon();
            // A separate 32-pixel picture is added for bars with big icons, which would otherwise
            // have only the 16-pixel one to work with.
            if (!image.isNull() && m_rActions.OnLoadIcon)
                image.addPixmap(m_rActions.OnLoadIcon(name, 32).pixmap(32, 32));
            action->setIcon(image); // none drawn: the button shows its caption
        }
        // The copy hands itself to the main actions to be run. The handler uses this object, so it
        // must still exist whenever a tool action is triggered.
        QObject::connect(action, &QAction::triggered, action, [this, action] { m_rActions.MyActionExecute(action); });
        m_rActions.AddCopy(action);
        m_aMyToolActMap[size_t(i)] = action;
        ApplyCaption(type, action, handbook.Name(type));
    }
}

void TMainToolBars::UpdateMyToolCaptions()
{
    const TToolHandbookRef handbook;
    for (int i = 0; i < MyToolTypeCount; ++i)
        if (QAction* action = m_aMyToolActMap[size_t(i)])
            ApplyCaption(static_cast<TMyToolType>(i), action, handbook.Name(static_cast<TMyToolType>(i)));
}

void TMainToolBars::ApplyCaption(TMyToolType AType, QAction* AToolAction, const QString& AName)
{
    // Neither the action number nor the main action is tested, because callers pass only types
    // whose tool action exists, and InitMyToolActions creates one only after finding both.
    const QAction* main = m_rActions.Action(*MyToolInfo(AType).m_nAction);
    AToolAction->setText(AName.isEmpty() ? main->text() : AName);
    AToolAction->setStatusTip(main->statusTip());
    // A main action without a hint of its own shows the caption set two lines above, so the text
    // has to be set first.
    AToolAction->setToolTip(main->toolTip().isEmpty() ? AToolAction->text() : main->toolTip());
    AToolAction->setShortcut(main->shortcut());
}

QAction* TMainToolBars::ToolAction(TMyToolType AType) const
{
    // The check guards the array index; a valid type without a tool action gives null as well.
    return IsValidMyToolType(AType) ? m_aMyToolActMap[size_t(AType)] : nullptr;
}

QMenu* TMainToolBars::GetMyToolMenu(TMyToolType AType) const
{
    return IsValidMyToolType(AType) ? m_aToolMenus[size_t(AType)] : nullptr;
}

void TMainToolBars::SetMyToolMenu(TMyToolType AType, QMenu* AMenu)
{
    if (IsValidMyToolType(AType))
        m_aToolMenus[size_t(AType)] = AMenu;
}

int TMainToolBars::FindToolByType(const TMyToolBar* AToolBar, TMyToolType AType, int AStart)
{
    return TMyToolBarHlpr::FindToolByType(AToolBar, AType, AStart);
}

void TMainToolBars::SetToolbarSettings(TMyToolBar* AToolBar, const TMyToolbarSettings& ASettings)
{
    // Returns before anything is cleared, so a hidden bar keeps its old buttons.
    if (!ASettings.GetVisible()) {
        AToolBar->hide();
        return;
    }
    // Nothing in the loop leaves the method, so the matching EndUpdate is always reached.
    AToolBar->BeginUpdate();
    AToolBar->Clear();
    const bool showCaptions = ASettings.GetShowCaptions();
    const bool textButtons = !showCaptions; // list mode
    // Hints are shown when no callback is set.
    AToolBar->SetShowHints(!OnShowHints || OnShowHints());
    AToolBar->SetImageSize(ASettings.GetBigIcons() ? QSize(32, 32) : QSize(16, 16));
    AToolBar->SetAlignBottom(ASettings.GetBottom());

    const TMyTools& items = ASettings.m_aItems;
    // Spaces are only remembered here, and the label is added when another item follows. Two
    // spaces and then a separator give one label before the separator, while spaces at the end
    // give none.
    bool spacePending = false;
    // Index of the last separator or button, the item that a row break is attached to; -1 until
    // there is one.
    int lastButton = -1;
    for (size_t n = 0; n < items.size(); ++n) {
        const TMyTool& tool = items[n];
        if (!IsValidMyToolType(tool.m_nType))
            continue;
        if (tool.m_nType == TMyToolType::mtSpace) {
            spacePending = true;
            continue;
        }
        if (spacePending) {
            AToolBar->AddStretchLabel();
            spacePending = false;
        }
        // True when the next item is a break with something after it. With five items and a break
        // at index 3, n = 2 gives 4 < 5 and holds; with the break at index 4, n = 3 gives 5 < 5
        // and does not.
        const bool nextIsInnerBreak = n + 2 < items.size() && items[n + 1].m_nType == TMyToolType::mtBreak;
        // Separators, breaks and buttons go on to the next item with continue. Only the two panels
        // leave the switch with break and reach the code below it.
        switch (tool.m_nType) {
        case TMyToolType::mtSeparator:
            AToolBar->AddSeparator();
            lastButton = AToolBar->ItemCount() - 1;
            continue;
        case TMyToolType::mtBreak:
            AToolBar->SetWrap(lastButton);
            continue;
        case TMyToolType::mtQuickSearch: {
            auto* panel = new TQuickSearchPanel(AToolBar, m_pQuickSearchMenu);
            panel->setObjectName(QStringLiteral("panSearch") + AToolBar->objectName());
            const int min = ASettings.m_nSearchPanMin;
            const int max = ASettings.m_nSearchPanMax;
            // A minimum of 200 with a maximum of 100 gives a fixed width of 200. A maximum of 0 or
            // less is not compared and is passed on as it is.
            if (max > 0 && min > max) {
                panel->setFixedWidth(min); // limits the wrong way round: the minimum, fixed
                AToolBar->AddControl(panel);
            } else {
                AToolBar->AddControl(panel, min, max);
            }
            break;
        }
        case TMyToolType::mtCtrLastKey:
            AToolBar->AddControl(new TLastKeyPanel(AToolBar));
            break;
        default: {
            QAction* action = ToolAction(tool.m_nType);
            if (!action)
                continue;
            const TMyToolInfo& info = MyToolInfo(tool.m_nType);
            QToolButton* button = AToolBar->AddButton(action);
            button->setProperty(c_sToolTypeProperty, int(tool.m_nType));
            lastButton = AToolBar->ItemCount() - 1;
            if (showCaptions)
                button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
            else if (textButtons && tool.GetTextButton())
                button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            else
                button->setToolButtonStyle(Qt::ToolButtonIconOnly);
            // A menu needs three things: the tool type allows one, the settings ask for it, and
            // one is registered. If any is missing, the tool becomes a plain button.
            QMenu* menu = info.Has(mtcDropDown) && tool.GetDropDown() ? GetMyToolMenu(tool.m_nType) : nullptr;
            if (menu) {
                button->setMenu(menu);
                // In this mode the arrow opens the menu, while the rest of the button still runs
                // the action.
                button->setPopupMode(QToolButton::MenuButtonPopup);
            }
            continue;
        }
        }
        // After a panel: a row break that is not the last item needs a button to carry it.
        if (nextIsInnerBreak) {
            // Panels are not recorded in lastButton, so without this separator the break would be
            // attached to an item before the panel. The break that comes next in the loop takes
            // the separator instead.
            AToolBar->AddSeparator(1);
            lastButton = AToolBar->ItemCount() - 1;
        }
    }
    AToolBar->EndUpdate();
    AToolBar->show();
}
