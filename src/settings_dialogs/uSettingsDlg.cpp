/*
 * Builds the settings window and connects it to m_oData, which holds the dialog's state and
 * decides about pages and applying. User actions go to m_oData through Run; it answers through the
 * hooks set in the constructor, which build a page, show it, select its tree node, focus it or
 * switch the Apply button. Pages come from a registry of makers and are created when m_oData asks
 * for them. ExecSettingsDlg runs the window modally; the starting page and property are set before
 * that, because the first showEvent starts m_oData.
 */
#include "settings_dialogs/uSettingsDlg.h"

#include "app/uApp.h"
#include "app/uAppHelp.h"
#include "app/uAppMsgBox.h"
#include "foundation/uAppSettings.h"
#include "settings_dialogs/uSAdvancedPg.h"
#include "settings_dialogs/uSConfirmPg.h"
#include "settings_dialogs/uSControllerPg.h"
#include "settings_dialogs/uSConverterPg.h"
#include "settings_dialogs/uSDataPg.h"
#include "settings_dialogs/uSEventLogPg.h"
#include "settings_dialogs/uSEventsPg.h"
#include "settings_dialogs/uSGeneralPg.h"
#include "settings_dialogs/uSNotificationsPg.h"
#include "settings_dialogs/uSPhotoVerificationPg.h"
#include "settings_dialogs/uSFontsPg.h"
#include "settings_dialogs/uSHistoryPg.h"
#include "settings_dialogs/uSHotkeysPg.h"
#include "settings_dialogs/uSInterfacePg.h"
#include "settings_dialogs/uSettingsPage.h"
#include "settings_dialogs/uSettingsPageKit.h"
#include "ui_kit/Zyb.WinApp.h"
#include "ui_kit/uKitForms.h"
#include "ui_kit/uNextAnswer.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <map>

namespace {

constexpr int kMinTreeWidth = 75;

std::map<TSettingPageId, TSettingsPageMaker>& PageMakers()
{
    // Created at first use, so a maker can be registered even during static initialization,
    // whatever the order of the source files.
    static std::map<TSettingPageId, TSettingsPageMaker> makers;
    return makers;
}

template <class TPage> void RegisterOwnPage(TSettingPageId AId)
{
    // MakePage repeats the registration at each call; this check makes the repeats harmless.
    if (!HasSettingsPageMaker(AId))
        SetSettingsPageMaker(AId, [](ISettingsDlg& ADlg, QWidget* AParent) -> TSettingsPage* {
            return new TPage(ADlg, AParent);
        });
}

// The pages of the program, one line each; a maker registered before (a test's) is kept.
void RegisterOwnSettingsPages()
{
    RegisterOwnPage<TfmSGeneralPg>(TSettingPageId::spGeneral);
    RegisterOwnPage<TfmSDataPg>(TSettingPageId::spData);
    RegisterOwnPage<TfmSConverterPg>(TSettingPageId::spConverter);
    RegisterOwnPage<TfmSCvtSearchPg>(TSettingPageId::spCvtSearch);
    RegisterOwnPage<TfmSControllerPg>(TSettingPageId::spController);
    RegisterOwnPage<TfmSCtrSearchPg>(TSettingPageId::spCtrSearch);
    RegisterOwnPage<TfmSEventsPg>(TSettingPageId::spEvents);
    RegisterOwnPage<TfmSEventLogPg>(TSettingPageId::spEventLog);
    RegisterOwnPage<TfmSPhotoVerificationPg>(TSettingPageId::spPV);
    RegisterOwnPage<TfmSInterfacePg>(TSettingPageId::spGui);
    RegisterOwnPage<TfmSFontsPg>(TSettingPageId::spFonts);
    RegisterOwnPage<TfmSNotificationsPg>(TSettingPageId::spNotifications);
    RegisterOwnPage<TfmSHotkeysPg>(TSettingPageId::spHotkeys);
    RegisterOwnPage<TfmSHistoryPg>(TSettingPageId::spHistory);
    RegisterOwnPage<TfmSConfirmPg>(TSettingPageId::spConfirm);
    RegisterOwnPage<TfmSAdvancedPg>(TSettingPageId::spAdvanced);
}

// A QPointer becomes null when the dialog is destroyed, so RunningSettingsDlg returns no dangling
// pointer even if the modal run ends with an exception.
QPointer<TfmSettingsDlg> g_pRunningDlg;

} // namespace

void SetSettingsPageMaker(TSettingPageId AId, TSettingsPageMaker AMaker)
{
    // An empty maker removes the entry. For a page listed in RegisterOwnSettingsPages the
    // program's own maker comes back at the next MakePage.
    if (AMaker)
        PageMakers()[AId] = std::move(AMaker);
    else
        PageMakers().erase(AId);
}

bool HasSettingsPageMaker(TSettingPageId AId)
{
    return PageMakers().count(AId) != 0;
}

TfmSettingsDlg::TfmSettingsDlg(TAppSettings& ALive, bool APortable, QWidget* AParent)
    : QDialog(AParent), m_oData(ALive, APortable)
{
    setObjectName(QStringLiteral("fmSettingsDlg"));
    setWindowTitle(tr("Settings"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setMinimumSize(760, 480);
    // The controls and the tree must exist before the hooks are set, because the hooks work on
    // them.
    CreateControls();
    FillTree();
    TSettingsDlgData::THooks& hooks = m_oData.Hooks();
    hooks.m_fnCreatePage = [this](TSettingPageId AId) -> ISettingsTab* { return MakePage(AId); };
    hooks.m_fnShowPage = [this](TSettingPageId APrev, TSettingPageId ANew) { ShowPage(APrev, ANew); };
    hooks.m_fnSelectNode = [this](TSettingPageId AId) { SelectNode(AId); };
    hooks.m_fnFocusPage = [this] { FocusPage(); };
    hooks.m_fnModifiedChanged = [this](bool AModified) { btnApply->setEnabled(AModified); };
    hooks.m_pDialogParent = this;
    ApplyDialogFont(this);
    RestoreFormState(this, TSavePosWin::spwSettingsDlg);
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    help->setContext(Qt::WindowShortcut);
    connect(help, &QShortcut::activated, this, &TfmSettingsDlg::ShowHelp);
}

TfmSettingsDlg::~TfmSettingsDlg() = default;

void TfmSettingsDlg::CreateControls()
{
    tvPages = new QTreeWidget(this);
    tvPages->setObjectName(QStringLiteral("tvPages"));
    tvPages->setHeaderHidden(true);
    tvPages->setRootIsDecorated(false);
    tvPages->setItemsExpandable(false);
    tvPages->setExpandsOnDoubleClick(false);
    tvPages->setSelectionMode(QAbstractItemView::SingleSelection);
    tvPages->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvPages->setIndentation(12);
    tvPages->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // A mouse click makes the node current before it selects it, so the page follows the selection.
    connect(tvPages, &QTreeWidget::itemSelectionChanged, this, [this] {
        QTreeWidgetItem* item = tvPages->currentItem();
        // The page number stored in the node by FillTree is turned back into a page id here.
        if (item != nullptr && item->isSelected())
            Run([this, item] { m_oData.TreeSelected(SettingPageOf(item->data(0, Qt::UserRole).toInt())); });
    });
    // The tree stays fully expanded.
    connect(tvPages, &QTreeWidget::itemCollapsed, this, [](QTreeWidgetItem* AItem) { AItem->setExpanded(true); });

    panPage = new QStackedWidget(this);
    panPage->setObjectName(QStringLiteral("panPage"));
    panPage->setBackgroundRole(QPalette::Base);
    panPage->setAutoFillBackground(true);
    // What a page that is not built shows.
    m_pEmptyPage = new QLabel(panPage);
    m_pEmptyPage->setObjectName(QStringLiteral("lblNoPage"));
    m_pEmptyPage->setAlignment(Qt::AlignCenter);
    m_pEmptyPage->setWordWrap(true);
    m_pEmptyPage->setForegroundRole(QPalette::PlaceholderText);
    panPage->addWidget(m_pEmptyPage);

    menuSettings = new QMenu(this);
    menuSettings->setObjectName(QStringLiteral("menuSettings"));
    // The menu actions go through Run, so an exception from a step is shown and does not escape
    // into Qt's event handling.
    miSettingsDefault = menuSettings->addAction(tr("Reset All"), this, [this] { Run([this] {
        m_oData.DoResetDefault(true);
    }); });
    miSettingsDefault->setObjectName(QStringLiteral("miSettingsDefault"));
    miSettingsDefault->setStatusTip(tr("Reset All to Default"));
    miSettingsDefault->setToolTip(miSettingsDefault->statusTip());
    miSettingsDefaultPage = menuSettings->addAction(tr("Reset Page"), this, [this] { Run([this] {
        m_oData.DoResetPageDefault(true);
    }); });
    miSettingsDefaultPage->setObjectName(QStringLiteral("miSettingsDefaultPage"));
    miSettingsDefaultPage->setStatusTip(tr("Reset Page to Default"));
    miSettingsDefaultPage->setToolTip(miSettingsDefaultPage->statusTip());
    menuSettings->addSeparator();
    miSettingsImport = menuSettings->addAction(SettingsActionIcon("rTableImport"), tr("Import..."), this,
                                               [this] { Run([this] { m_oData.DoSettingsImport(); }); });
    miSettingsImport->setObjectName(QStringLiteral("miSettingsImport"));
    miSettingsExport = menuSettings->addAction(SettingsActionIcon("rTableExport"), tr("Export..."), this,
                                               [this] { Run([this] { m_oData.DoSettingsExport(); }); });
    miSettingsExport->setObjectName(QStringLiteral("miSettingsExport"));

    btnSettings = new QToolButton(this);
    btnSettings->setObjectName(QStringLiteral("btnSettings"));
    btnSettings->setText(tr("Settings"));
    btnSettings->setMenu(menuSettings);
    btnSettings->setPopupMode(QToolButton::MenuButtonPopup);
    btnSettings->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // With MenuButtonPopup only the arrow opens the menu; this makes a click on the button's text
    // open it too.
    connect(btnSettings, &QToolButton::clicked, btnSettings, &QToolButton::showMenu);

    btnOk = new QPushButton(tr("OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(tr("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnApply = new QPushButton(tr("Apply"), this);
    btnApply->setObjectName(QStringLiteral("btnApply"));
    // Stays disabled until m_oData reports a modification through m_fnModifiedChanged.
    btnApply->setEnabled(false);
    connect(btnOk, &QPushButton::clicked, this, &TfmSettingsDlg::btnOkClick);
    // Cancel closes without calling DoApply, but still passes through done, which saves the
    // window's state.
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnApply, &QPushButton::clicked, this, &TfmSettingsDlg::btnApplyClick);

    auto* pMain = new QVBoxLayout(this);
    auto* pBody = new QHBoxLayout;
    pBody->addWidget(tvPages);
    pBody->addWidget(panPage, 1);
    pMain->addLayout(pBody, 1);
    auto* pButtons = new QHBoxLayout;
    pButtons->addWidget(btnSettings);
    pButtons->addStretch(1);
    pButtons->addWidget(btnOk);
    pButtons->addWidget(btnCancel);
    pButtons->addWidget(btnApply);
    pMain->addLayout(pButtons);
}

void TfmSettingsDlg::FillTree()
{
    TLockCtrlEvents lock;
    // Indexed by page number. Numbers start at 1, so slot 0 stays unused.
    std::array<QTreeWidgetItem*, SettingPageCount + 1> nodes{};
    for (int n = 1; n <= SettingPageCount; ++n) {
        const TSettingPageId id = SettingPageOf(n);
        const TSettingPageId parent = SettingPageParent(id);
        // A parent page must have a lower number than its children: its node is taken from the
        // part of the array already filled, and a higher number would still give null here.
        QTreeWidgetItem* node = parent == TSettingPageId::spUndef
                                    ? new QTreeWidgetItem(tvPages)
                                    : new QTreeWidgetItem(nodes[static_cast<size_t>(parent)]);
        node->setText(0, SettingPageCaption(id));
        node->setData(0, Qt::UserRole, n);
        nodes[static_cast<size_t>(n)] = node;
    }
    tvPages->expandAll();
    tvPages->setCurrentItem(nullptr);
}

// Fixes the width of the tree to its widest caption, so no caption is cut off. It measures with
// the tree's current font and therefore runs at the first show, after the constructor has applied
// the dialog font.
void TfmSettingsDlg::FitTreeWidth()
{
    const QFontMetrics metrics(tvPages->font());
    int nWidest = 0;
    for (QTreeWidgetItemIterator it(tvPages); *it != nullptr; ++it) {
        // Counts one level of nesting at most. A child caption 100 pixels wide with an indentation
        // of 12 needs 112.
        const int nDepth = (*it)->parent() != nullptr ? 1 : 0;
        nWidest = std::max(nWidest, metrics.horizontalAdvance((*it)->text(0)) + nDepth * tvPages->indentation());
    }
    // Room for the item margins and the frame.
    const int nContent = nWidest + 4 * metrics.averageCharWidth() + 2 * tvPages->frameWidth() + 2;
    tvPages->setFixedWidth(std::max(kMinTreeWidth, nContent));
}

// Searches by the page number stored in each node. An id without a node, such as spUndef, gives
// null, which SelectNode passes on to clear the current node.
QTreeWidgetItem* TfmSettingsDlg::TreeNode(TSettingPageId AId) const
{
    for (QTreeWidgetItemIterator it(tvPages); *it != nullptr; ++it)
        if ((*it)->data(0, Qt::UserRole).toInt() == static_cast<int>(AId))
            return *it;
    return nullptr;
}

TSettingsPage* TfmSettingsDlg::PageFrame(TSettingPageId AId) const
{
    const int n = static_cast<int>(AId);
    // The range check keeps spUndef and other foreign ids from indexing the array. Callers take
    // null to mean that there is no page widget to work with.
    return n >= 1 && n <= SettingPageCount ? m_aFrames[static_cast<size_t>(n)] : nullptr;
}

TSettingsPage* TfmSettingsDlg::MakePage(TSettingPageId AId)
{
    RegisterOwnSettingsPages();
    const auto it = PageMakers().find(AId);
    // Without a maker the page stays unbuilt, and ShowPage then shows the text label in its place.
    if (it == PageMakers().end())
        return nullptr;
    // The page is created as a child of panPage, which deletes it together with the dialog.
    TSettingsPage* page = it->second(m_oData, panPage);
    if (page == nullptr)
        return nullptr;
    page->setObjectName(QStringLiteral("spage_%1").arg(static_cast<int>(AId)));
    panPage->addWidget(page);
    // From here on PageFrame finds the page for showing, focus and help.
    m_aFrames[static_cast<size_t>(AId)] = page;
    return page;
}

void TfmSettingsDlg::ShowPage(TSettingPageId, TSettingPageId ANew)
{
    TSettingsPage* page = PageFrame(ANew);
    // Three cases: a built page is shown itself, an unbuilt one is named in the label, and spUndef
    // leaves the label blank.
    if (page == nullptr && ANew != TSettingPageId::spUndef)
        m_pEmptyPage->setText(tr("The page \"%1\" is not available in this version.").arg(SettingPageCaption(ANew)));
    else if (page == nullptr)
        m_pEmptyPage->clear();
    panPage->setCurrentWidget(page != nullptr ? static_cast<QWidget*>(page) : m_pEmptyPage);
}

void TfmSettingsDlg::SelectNode(TSettingPageId AId)
{
    QTreeWidgetItem* node = TreeNode(AId);
    // Being current is not enough to stop here: a node can be current without being selected, and
    // then it still has to be selected below.
    if (tvPages->currentItem() == node && (node == nullptr || node->isSelected()))
        return;
    TLockCtrlEvents lock;
    tvPages->setCurrentItem(node);
}

void TfmSettingsDlg::FocusPage()
{
    TSettingsPage* page = PageFrame(m_oData.CurrPageId());
    if (page == nullptr)
        return;
    // The focus chain is a ring through the whole window, so the loop ends when it comes back to
    // the page, and widgets outside the page are skipped. isVisibleTo is used because isVisible
    // would be false for every widget while the dialog itself is not yet shown.
    for (QWidget* w = page->nextInFocusChain(); w != nullptr && w != page; w = w->nextInFocusChain())
        if (page->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) != 0 && w->isEnabled() && w->isVisibleTo(page)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    // Reached when no widget on the page can take the focus by Tab.
    page->setFocus(Qt::OtherFocusReason);
}

void TfmSettingsDlg::ShowHelp()
{
    const TSettingsPage* page = PageFrame(m_oData.CurrPageId());
    // A page with help context 0 falls back to the dialog's own topic; the photo-verification
    // page, for example, opens 231.
    const int nContext = page != nullptr && page->HelpContext() != 0 ? page->HelpContext() : kHelpContext;
    ::ShowHelp(nContext);
}

// Runs one user action and shows any exception it raises, because exceptions must not travel
// through Qt's event loop. The result tells only whether the step finished without an exception,
// not whether it achieved anything; btnOkClick therefore checks both.
bool TfmSettingsDlg::Run(const std::function<void()>& AStep)
{
    try {
        AStep();
        return true;
    } catch (...) {
        ShowAppException(std::current_exception());
        return false;
    }
}

void TfmSettingsDlg::showEvent(QShowEvent* AEvent)
{
    QDialog::showEvent(AEvent);
    // Qt sends a show event each time the window appears again, for example after being minimized,
    // while the start must happen once.
    if (m_fShown)
        return;
    // Set before the start, so a start that raises is not repeated at the next show event.
    m_fShown = true;
    FitTreeWidth();
    Run([this] { m_oData.Show(); });
}

void TfmSettingsDlg::btnOkClick()
{
    bool fApplied = false;
    // The dialog stays open when DoApply raises or returns false, so the user can correct the
    // values and try again.
    if (Run([this, &fApplied] { fApplied = m_oData.DoApply(); }) && fApplied)
        accept();
}

void TfmSettingsDlg::btnApplyClick()
{
    Run([this] { m_oData.DoApply(); });
}

void TfmSettingsDlg::done(int AResult)
{
    // accept and reject both end in done, so the window's state is saved whichever way the dialog
    // closes.
    SaveFormState(this, TSavePosWin::spwSettingsDlg);
    QDialog::done(AResult);
}

bool ExecSettingsDlg(int APage, int AProperty, QWidget* AParent)
{
    // Without the live settings there is nothing to edit, and the result is the same as for a
    // cancelled dialog.
    if (g_pAppSettings == nullptr)
        return false;
    const bool fPortable = g_pApp != nullptr && g_pApp->m_fPortable;
    TfmSettingsDlg dlg(*g_pAppSettings, fPortable, AParent != nullptr ? AParent : AppMainForm());
    // A page or property of 0 means that the caller asks for none, and m_oData keeps its own
    // choice.
    if (APage != 0)
        dlg.Data().SetActivePageId(SettingPageOf(APage));
    if (AProperty != 0)
        dlg.Data().SetAdvPropId(static_cast<uint8_t>(AProperty));
    g_pRunningDlg = &dlg;
    const int nResult = ExecModalForm(dlg);
    g_pRunningDlg = nullptr;
    // True only when the dialog was closed with OK. It is false when the user pressed Apply and
    // then Cancel, so false does not prove that the settings are unchanged.
    return nResult == QDialog::Accepted;
}

TfmSettingsDlg* RunningSettingsDlg()
{
    return g_pRunningDlg.data();
}
