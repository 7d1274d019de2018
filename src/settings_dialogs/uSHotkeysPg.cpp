/*
 * Lets the operator search the actions, pick one and change its shortcut, with a virtual list that
 * takes its rows from m_oViewData. Init connects the controls, and UpdateCtrlData(false) then
 * hands over the action handbook, the working copy's shortcut table and the search settings before
 * it asks for a full update. That update comes back through OnUpdateAllView to RefreshList, which
 * sets the row count and refills the edit controls by SetEditRow. m_nEditRow is the row that
 * Assign and Remove work on, and g_nLockCtrlEvents keeps selections made by the code from being
 * taken for the operator's.
 */
#include "settings_dialogs/uSHotkeysPg.h"

#include "foundation/uAppSettings.h"
#include "foundation/uAppSettingsDefaults.h"
#include "main_window/uMainActionTexts.h"
#include "main_window/uMainActions.h"
#include "ui_kit/ToolEdit.h"
#include "ui_kit/Zyb.WinApp.h"
#include "ui_kit/uGuiUtils.h"
#include "ui_kit/uImageList.h"
#include "ui_kit/uKitForms.h"
#include "ui_kit/uListItem.h"
#include "ui_kit/uQuickSearchPanel.h"
#include "ui_kit/uTableCtrl.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QKeySequenceEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

constexpr int kGlobalColumn = 2;

// The main window's text of an action kind: its action's hint, else its caption (the external tools'
// actions carry the configured tools' titles).
QString MainActionHintOrCaption(TMyActionKind AKind)
{
    // The live action is asked first because its text can differ from the fixed table; the table
    // serves when there is no main window or it has no such action. Captions lose their "&", which
    // marks the access key in a menu.
    if (QWidget* main = AppMainForm()) {
        if (const auto* action = main->findChild<QAction*>(TMainActions::ActionName(AKind)))
            return action->toolTip().isEmpty() ? action->text().remove(QLatin1Char('&')) : action->toolTip();
    }
    const TMainActionText text = MainActionText(AKind);
    if (text.m_sHint != nullptr && *text.m_sHint != 0)
        return QCoreApplication::translate(kMainActionTextContext, text.m_sHint);
    return text.m_sCaption != nullptr
               ? QCoreApplication::translate(kMainActionTextContext, text.m_sCaption).remove(QLatin1Char('&'))
               : QString();
}

} // namespace

TfmSHotkeysPg::TfmSHotkeysPg(ISettingsDlg& ADlg, QWidget* AParent)
    : TSettingsPage(ADlg, AParent),
      m_oViewData(&MainActionHintOrCaption, [this](TMyActionKind AKind) { return ActionImage(AKind); }),
      m_pGlyphs(MakePanelGlyphs()), m_pImages(std::make_unique<TSIImageList>(QSize(16, 16)))
{
    edtSearch = new TToolEdit(this);
    edtSearch->setObjectName(QStringLiteral("edtSearch"));
    lvShortcuts = new TListView(this);
    lvShortcuts->setObjectName(QStringLiteral("lvShortcuts"));
    TListColumn action;
    action.m_sCaption = tr("Action");
    action.m_nTag = 1;
    action.m_fAutoSize = true;
    TListColumn shortcut;
    shortcut.m_sCaption = tr("Shortcut");
    shortcut.m_nTag = 2;
    shortcut.m_nWidth = 150;
    TListColumn global;
    global.m_sCaption = tr("Global");
    global.m_nTag = 3;
    global.m_nWidth = 50;
    global.m_nMinWidth = 21;
    global.m_nAlign = TAlignment::taCenter;
    lvShortcuts->SetColumns({action, shortcut, global});
    lvShortcuts->UpdateColMap();
    // Rows that are no action are group lines and are drawn bold and blue. The font is filled in
    // by Init, not here.
    lvShortcuts->SetupColumnData(0, TMyColumnOptions{TMyColumnOption::mcoDrawSmallImage}, TEllipsisPosition::epEndEllipsis,
                                 [this](TCustomListView*, const TListItem& AItem, int, const QRect&, TOwnerDrawState,
                                        TListCanvas& VCanvas) {
                                     if (!m_oViewData.IsActionRow(AItem.Index)) {
                                         VCanvas.Font = m_oGroupFont;
                                         VCanvas.TextColor = QColor(Qt::blue);
                                     }
                                 });
    lvShortcuts->SetupColumnData(kGlobalColumn, CheckBoxColumnOptions(), TEllipsisPosition::epNone, {});
    lvShortcuts->setSelectionMode(QAbstractItemView::SingleSelection);
    lvShortcuts->OnData = [this](TListView*, TListItem& AItem) { m_oViewData.GetData(AItem); };
    lvShortcuts->OnDataHint = [this](TListView*, int AStart, int AEnd) { m_oViewData.DataHint(AStart, AEnd); };
    // Each full update the view data reports ends in RefreshList, so callers such as
    // UpdateCtrlData need not touch the list themselves.
    m_oViewData.OnUpdateAllView = [this](TVirtualListViewData*) { RefreshList(); };
    lvShortcuts->viewport()->installEventFilter(this);

    HotKey1 = new QKeySequenceEdit(this);
    HotKey1->setObjectName(QStringLiteral("HotKey1"));
    chkGlobal = new QCheckBox(tr("Global"), this);
    chkGlobal->setObjectName(QStringLiteral("chkGlobal"));
    btnAssign = new QPushButton(tr("Assign"), this);
    btnAssign->setObjectName(QStringLiteral("btnAssign"));
    btnRemove = new QPushButton(tr("Remove"), this);
    btnRemove->setObjectName(QStringLiteral("btnRemove"));

    auto* edit = new QHBoxLayout;
    edit->addWidget(HotKey1, 1);
    edit->addWidget(chkGlobal);
    edit->addWidget(btnAssign);
    edit->addWidget(btnRemove);
    auto* page = new QVBoxLayout(this);
    page->addWidget(edtSearch);
    page->addWidget(lvShortcuts, 1);
    page->addLayout(edit);
}

TfmSHotkeysPg::~TfmSHotkeysPg()
{
    // Pairs with the Open in UpdateCtrlData; a page that was never loaded has opened nothing and
    // must not close it.
    if (m_pHdbk != nullptr)
        TMyActionHdbk::Close();
}

void TfmSHotkeysPg::Init()
{
    m_oGroupFont = lvShortcuts->font();
    m_oGroupFont.setBold(true);
    SetupSearchEdit(*edtSearch, m_pGlyphs.get(), tr("Clear input box"), [this] { ClearSearch(); },
                    [this](const QString& AText) {
                        edtSearch->Buttons()[1]->SetVisible(!AText.isEmpty());
                        m_oViewData.SetSearchText(AText);
                    });
    edtSearch->installEventFilter(this);
    auto* find = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this, [this] { edtSearch->setFocus(); });
    // Limits Ctrl+F to the time when the focus is on this page or one of its children.
    find->setContext(Qt::WidgetWithChildrenShortcut);
    lvShortcuts->SetSmallImages(m_pImages.get());
    m_nEditRow = -1;

    connect(lvShortcuts->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& ACurrent) {
                // Selections made under TLockCtrlEvents are skipped here, since RefreshList and
                // SetEditRow set the row on their own.
                if (g_nLockCtrlEvents == 0)
                    SetEditRow(ACurrent.isValid() ? ACurrent.row() : -1);
            });
    connect(HotKey1, &QKeySequenceEdit::keySequenceChanged, this, [this](const QKeySequence& ASequence) {
        // One chord is a shortcut: the box keeps the first.
        if (ASequence.count() > 1)
            HotKey1->setKeySequence(QKeySequence(ASequence[0]));
    });
    connect(btnAssign, &QPushButton::clicked, this, [this] {
        // The typed shortcut and the check box count only from this click on; until then they are
        // just contents of the controls. The dialog is marked only if Assign reports a change.
        if (m_oViewData.Assign(m_nEditRow, EditedShortCut(), chkGlobal->isChecked()))
            Dlg().SetModifiedFlag(true);
    });
    connect(btnRemove, &QPushButton::clicked, this, [this] {
        if (m_oViewData.Remove(m_nEditRow))
            Dlg().SetModifiedFlag(true);
    });
}

uint16_t TfmSHotkeysPg::EditedShortCut() const
{
    return KeySequenceToShortCut(HotKey1->keySequence());
}

// Adds an action's icon to the image list on first use and remembers the result. The map holds 0
// for not looked up, -1 for no icon, else the position plus one: an icon added at position 0 is
// stored as 1 and returned as 0. The shift is needed because the array starts out filled with
// zeros.
int TfmSHotkeysPg::ActionImage(TMyActionKind AKind)
{
    int& mapped = m_aImagesMap[size_t(Ord(AKind))];
    if (mapped == 0) {
        const QIcon icon = TMainActions::KindIcon(AKind, 16);
        mapped = icon.isNull() ? -1 : m_pImages->Add(icon.pixmap(16, 16)) + 1;
    }
    return mapped > 0 ? mapped - 1 : -1;
}

void TfmSHotkeysPg::RefreshList()
{
    // Selecting a row can scroll the list, so the position is kept and put back after the update.
    const int top = lvShortcuts->verticalScrollBar()->value();
    {
        TLockCtrlEvents lock;
        lvShortcuts->SetItemCount(m_oViewData.GetCount());
        lvShortcuts->UpdateItems();
        // The edited row is held by its index, so a search that leaves fewer rows can put it out
        // of range: with row 5 edited and 3 rows left it becomes -1.
        if (m_nEditRow >= m_oViewData.GetCount())
            m_nEditRow = -1;
        if (m_nEditRow >= 0)
            lvShortcuts->SelectRows({m_nEditRow}, m_nEditRow);
    }
    lvShortcuts->verticalScrollBar()->setValue(top);
    // Runs even if the index is unchanged, because the row may now show another action or another
    // shortcut.
    SetEditRow(m_nEditRow);
}

// Takes an index past the end as -1. It is called both from the list's selection signal and from
// code, so it selects the row only if that is still to be done, and under the lock, which keeps
// the signal from calling it again. A group line has no shortcut record: the controls are then
// emptied and disabled, just as for -1.
void TfmSHotkeysPg::SetEditRow(int AIndex)
{
    if (AIndex >= m_oViewData.GetCount())
        AIndex = -1;
    if (AIndex >= 0 && !lvShortcuts->IsRowSelected(AIndex)) {
        TLockCtrlEvents lock;
        lvShortcuts->SelectRows({AIndex}, AIndex);
    }
    m_nEditRow = AIndex;
    const THotKeyViewData::TViewItem item = m_oViewData.RetrieveItem(AIndex);
    const bool fAction = AIndex >= 0 && item.m_pMS != nullptr;
    HotKey1->setKeySequence(fAction ? ShortCutToKeySequence(item.m_pMS->m_nHK) : QKeySequence());
    chkGlobal->setChecked(fAction && item.m_pMS->m_fGlobal);
    for (QWidget* w : std::initializer_list<QWidget*>{HotKey1, chkGlobal, btnAssign, btnRemove})
        w->setEnabled(fAction);
}

void TfmSHotkeysPg::ListClick(const QPoint& APos)
{
    int nItem = -1, nOrder = -1;
    const THitTests hit = lvShortcuts->HitTest(APos.x(), APos.y(), nItem, nOrder, false);
    // Only the check image itself switches the flag; a click elsewhere in the Global column merely
    // selects the row.
    if (nItem < 0 || nOrder != kGlobalColumn || !hit.Contains(THitTest::htOnStateIcon))
        return;
    if (!m_oViewData.ToggleGlobal(nItem))
        return;
    lvShortcuts->UpdateItems(nItem, nItem);
    // The box below the list shows the same flag, so it has to follow when the clicked row is the
    // one being edited.
    if (nItem == m_nEditRow)
        chkGlobal->setChecked(m_oViewData.RetrieveItem(nItem).m_pMS->m_fGlobal);
    Dlg().SetModifiedFlag(true);
}

void TfmSHotkeysPg::ClearSearch()
{
    {
        // The text is cleared under the lock, and the button and the search text are then set
        // directly, so the result does not hang on the edit's own change handler.
        TLockCtrlEvents lock;
        edtSearch->clear();
    }
    edtSearch->Buttons()[1]->SetVisible(false);
    m_oViewData.SetSearchText(QString());
}

bool TfmSHotkeysPg::eventFilter(QObject* AObject, QEvent* AEvent)
{
    if (AObject == lvShortcuts->viewport() && AEvent->type() == QEvent::MouseButtonRelease) {
        const auto* e = static_cast<QMouseEvent*>(AEvent);
        if (e->button() == Qt::LeftButton)
            ListClick(e->position().toPoint());
    } else if (AObject == edtSearch && AEvent->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(AEvent);
        // Escape is consumed here, as a Qt dialog would otherwise take it as a request to close.
        if (key->key() == Qt::Key_Escape) {
            ClearSearch();
            return true;
        }
        // Enter is consumed too, or it could press the dialog's default button; the search already
        // follows the typing.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            return true;
    }
    return TSettingsPage::eventFilter(AObject, AEvent);
}

void TfmSHotkeysPg::UpdateCtrlData(bool ASave)
{
    if (ASave)
        return;
    edtSearch->Buttons()[1]->SetVisible(!edtSearch->text().isEmpty());
    // Opened at the first load and kept for the page's life, so repeated loads do not add further
    // Open calls to the single Close.
    if (m_pHdbk == nullptr)
        m_pHdbk = TMyActionHdbk::Open();
    // The view data gets a pointer to the working copy's own table, so edits land there without a
    // save step.
    m_oViewData.SetSource(m_pHdbk, &Dlg().WorkSet().m_rShortcuts);
    if (g_pAppSettings != nullptr) {
        m_oViewData.SetExtTools(g_pAppSettings->m_aExtTools);
        m_oViewData.SetSearchCase(g_pAppSettings->m_fQSCaseSensitive);
    }
    // Only the first load drops the edited row; later ones, a reset included, keep it if it still
    // exists.
    if (!m_fTabInit) {
        m_fTabInit = true;
        m_nEditRow = -1;
    }
    m_oViewData.UpdateAllView();
}

void TfmSHotkeysPg::ResetToDefault()
{
    TMyShortcuts defaults;
    GetDefaultShortcuts(defaults);
    TMyShortcuts& work = Dlg().WorkSet().m_rShortcuts;
    if (work.SameMyShortcuts(defaults))
        return;
    // Fills the existing table instead of replacing it, so the pointer given to SetSource still
    // leads to the right one. The reload after it brings the new shortcuts into the list and the
    // edit controls.
    work.Assign(defaults);
    UpdateCtrlData(false);
    Dlg().SetModifiedFlag(true);
}
