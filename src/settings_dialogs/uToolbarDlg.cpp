/*
 * Shows a toolbar being edited as two lists and a few option controls, and turns clicks, keys and
 * drops into calls on m_oData, which holds the rules and the state. After an operation the views
 * are filled again from m_oData, so a row number in a list is also a row number in the data. While
 * code fills controls it holds a TLockCtrlEvents, and the handlers that would store a value or a
 * selection do nothing as long as g_nLockCtrlEvents is not zero. The constructor builds the
 * controls and the first show loads the data, so Data() has to be filled between the two.
 */
#include "settings_dialogs/uToolbarDlg.h"

#include "ui_kit/Zyb.WinApp.h"
#include "ui_kit/uKitForms.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDropEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

constexpr int kToolbarDlgHelpContext = 106;

// Goes through the rows from the top, so the result is ascending whatever order the user picked
// them in.
std::vector<int> SelectedRowsOf(const QListWidget* AList)
{
    std::vector<int> rows;
    for (int i = 0; i < AList->count(); ++i)
        if (AList->item(i)->isSelected())
            rows.push_back(i);
    return rows;
}

// Replaces the list's selection. A row number the list does not have yields no item and is
// skipped. The calls emit selection signals, so both callers hold the event lock.
void SelectRowsOf(QListWidget* AList, const std::vector<int>& ARows)
{
    AList->clearSelection();
    for (int row : ARows)
        if (QListWidgetItem* item = AList->item(row))
            item->setSelected(true);
}

// Dragged rows carry the name of the list they come from: a drop runs the dialog's own operation
// for that pair of lists.
class TToolDragList : public QListWidget
{
public:
    using QListWidget::QListWidget;

protected:
    // With one private format offered, the list's rows mean nothing to other drop targets, and
    // DragSource has a single format to look up.
    QStringList mimeTypes() const override { return {TfmToolbarDlg::DragFormat()}; }
    QMimeData* mimeData(const QList<QListWidgetItem*>& AItems) const override
    {
        // The base class returns null when it has nothing to encode, so the payload may have to be
        // made here.
        auto* data = QListWidget::mimeData(AItems);
        if (data == nullptr)
            data = new QMimeData;
        // Replaces whatever the base stored under this format. The rows themselves are not
        // carried: the operation run by the drop works on the selection already held in m_oData.
        data->setData(TfmToolbarDlg::DragFormat(), objectName().toUtf8());
        return data;
    }
};

// AName serves as the object name and as the drag payload, so the two lists must have different
// names or DragSource could not tell them apart.
QListWidget* NewToolList(QWidget* AParent, const QString& AName)
{
    auto* list = new TToolDragList(AParent);
    list->setObjectName(AName);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setDragEnabled(true);
    list->setAcceptDrops(true);
    list->setDragDropMode(QAbstractItemView::DragDrop);
    list->setDefaultDropAction(Qt::CopyAction);
    list->setIconSize(QSize(16, 16));
    // Rows share one height, so the view need not measure each of them whenever the list is filled
    // again.
    list->setUniformItemSizes(true);
    return list;
}

// Tri-state is switched on only while the selected items disagree. A box left tri-state would go
// from unchecked to grey on a click, a state the user has no use for.
void SetTriState(QCheckBox* ABox, TToolbarDlgData::TTriState AState, bool AEnabled)
{
    // A grey box ticks on the next click: Qt's tri-state cycle goes from grey to checked.
    ABox->setTristate(AState == TToolbarDlgData::tsGrey);
    ABox->setCheckState(AState == TToolbarDlgData::tsOn     ? Qt::Checked
                        : AState == TToolbarDlgData::tsGrey ? Qt::PartiallyChecked
                                                            : Qt::Unchecked);
    ABox->setEnabled(AEnabled);
}

} // namespace

// The order matters: the controls must exist before the callback that uses btnApply is set, and
// the dialog font must be applied before the layout is asked for its minimum size. The saved form
// state comes last, over the size computed here.
TfmToolbarDlg::TfmToolbarDlg(const TMyToolHdBk& AToolHdBk, IToolbarDlgUiHost& AHost, QWidget* AParent)
    : QDialog(AParent), FHost(AHost), m_oData(AToolHdBk, AHost)
{
    setObjectName(QStringLiteral("fmToolbarDlg"));
    setWindowTitle(tr("Customize Toolbar"));
    CreateControls();
    CreateActions();
    m_oData.OnModifiedChanged = [this](bool AOn) { btnApply->setEnabled(AOn); };
    ApplyDialogFont(this);
    // Never smaller than what its controls need in the dialog font ("Move Down" whole).
    setMinimumSize(layout()->minimumSize().expandedTo(QSize(380, 420)));
    // Takes the larger value in each direction: a size hint of 350 by 500 with a minimum of 380 by
    // 420 opens at 380 by 500.
    resize(sizeHint().expandedTo(minimumSize()));
    InstallHelpKey(this, kToolbarDlgHelpContext);
    RestoreFormState(this, TSavePosWin::spwToolbarDlg);
}

// Runs while the controls still exist, and whether the dialog was accepted or cancelled.
TfmToolbarDlg::~TfmToolbarDlg()
{
    SaveFormState(this, TSavePosWin::spwToolbarDlg);
}

// Makes the controls first and connects their signals at the end, so the values set while building
// reach no handler. The widgets belong to their Qt parents and need no deletion here.
void TfmToolbarDlg::CreateControls()
{
    auto* groupAvail = new QGroupBox(tr("Available items"), this);
    edtSearch = new QLineEdit(groupAvail);
    edtSearch->setObjectName(QStringLiteral("edtSearch"));
    edtSearch->setPlaceholderText(tr("Search"));
    edtSearch->setClearButtonEnabled(true);
    // From here on eventFilter can be called while the two list pointers are still null, which is
    // why it checks them.
    edtSearch->installEventFilter(this);
    lbAvailable = NewToolList(groupAvail, QStringLiteral("lbAvailable"));
    auto* availLayout = new QVBoxLayout(groupAvail);
    availLayout->addWidget(edtSearch);
    availLayout->addWidget(lbAvailable);

    btnAdd = new QPushButton(QStringLiteral(">>"), this);
    btnAdd->setObjectName(QStringLiteral("btnAdd"));
    btnAdd->setToolTip(tr("Add"));
    btnDelete = new QPushButton(QStringLiteral("<<"), this);
    btnDelete->setObjectName(QStringLiteral("btnDelete"));
    btnDelete->setToolTip(tr("Delete"));
    auto* middle = new QVBoxLayout;
    middle->addStretch();
    middle->addWidget(btnAdd);
    middle->addWidget(btnDelete);
    middle->addStretch();

    auto* groupTb = new QGroupBox(tr("Toolbar items"), this);
    lbToolbar = NewToolList(groupTb, QStringLiteral("lbToolbar"));
    edtTbItemName = new QLineEdit(groupTb);
    edtTbItemName->setObjectName(QStringLiteral("edtTbItemName"));
    edtTbItemName->setReadOnly(true);
    btnMoveUp = new QPushButton(tr("Move Up"), groupTb);
    btnMoveUp->setObjectName(QStringLiteral("btnMoveUp"));
    btnMoveDown = new QPushButton(tr("Move Down"), groupTb);
    btnMoveDown->setObjectName(QStringLiteral("btnMoveDown"));
    pnlButtonOpts = new QWidget(groupTb);
    chkTextButton = new QCheckBox(tr("Text button"), pnlButtonOpts);
    chkTextButton->setObjectName(QStringLiteral("chkTextButton"));
    chkDropDown = new QCheckBox(tr("Drop-down menu"), pnlButtonOpts);
    chkDropDown->setObjectName(QStringLiteral("chkDropDown"));
    auto* buttonOpts = new QHBoxLayout(pnlButtonOpts);
    buttonOpts->setContentsMargins(0, 0, 0, 0);
    buttonOpts->addWidget(chkTextButton);
    buttonOpts->addWidget(chkDropDown);
    pnlSearchOpts = new QWidget(groupTb);
    edtSearchMin = new QSpinBox(pnlSearchOpts);
    edtSearchMin->setObjectName(QStringLiteral("edtSearchMin"));
    edtSearchMax = new QSpinBox(pnlSearchOpts);
    edtSearchMax->setObjectName(QStringLiteral("edtSearchMax"));
    // The data keeps these widths as int16_t, and 32767 is the largest value that fits. Setting
    // the range also lifts the initial 0 to 100, unnoticed because valueChanged is not connected
    // yet.
    for (QSpinBox* spin : {edtSearchMin, edtSearchMax})
        spin->setRange(100, 32767);
    auto* searchOpts = new QHBoxLayout(pnlSearchOpts);
    searchOpts->setContentsMargins(0, 0, 0, 0);
    searchOpts->addWidget(new QLabel(tr("Min./Max. width (px):"), pnlSearchOpts));
    searchOpts->addWidget(edtSearchMin);
    searchOpts->addWidget(edtSearchMax);
    // Both panels stay hidden until UpdateToolbarPropView finds a selection that one of them
    // applies to.
    pnlButtonOpts->hide();
    pnlSearchOpts->hide();
    auto* moveButtons = new QHBoxLayout;
    moveButtons->addWidget(btnMoveUp);
    moveButtons->addWidget(btnMoveDown);
    auto* tbLayout = new QVBoxLayout(groupTb);
    tbLayout->addWidget(lbToolbar);
    tbLayout->addWidget(edtTbItemName);
    tbLayout->addLayout(moveButtons);
    tbLayout->addWidget(pnlButtonOpts);
    tbLayout->addWidget(pnlSearchOpts);

    auto* lists = new QHBoxLayout;
    lists->addWidget(groupAvail, 1);
    lists->addLayout(middle);
    lists->addWidget(groupTb, 1);

    cbLocation = new QComboBox(this);
    cbLocation->setObjectName(QStringLiteral("cbLocation"));
    // The order is fixed: LoadOptions and the change handler both take index 1 as the bottom
    // position.
    cbLocation->addItems({tr("Top"), tr("Bottom")});
    chkBigIcons = new QCheckBox(tr("Big icons"), this);
    chkBigIcons->setObjectName(QStringLiteral("chkBigIcons"));
    chkShowCaptions = new QCheckBox(tr("Show captions"), this);
    chkShowCaptions->setObjectName(QStringLiteral("chkShowCaptions"));
    chkShowHint = new QCheckBox(tr("Show tooltips"), this);
    chkShowHint->setObjectName(QStringLiteral("chkShowHint"));
    chkHintShortCuts = new QCheckBox(tr("Show shortcut keys on tooltips"), this);
    chkHintShortCuts->setObjectName(QStringLiteral("chkHintShortCuts"));
    auto* options = new QFormLayout;
    options->addRow(tr("Location:"), cbLocation);
    for (QCheckBox* box : {chkBigIcons, chkShowCaptions, chkShowHint, chkHintShortCuts})
        options->addRow(box);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* btnReset = buttons->addButton(tr("Reset all"), QDialogButtonBox::ResetRole);
    btnReset->setObjectName(QStringLiteral("btnResetAll"));
    QPushButton* btnOk = buttons->addButton(QDialogButtonBox::Ok);
    btnOk->setDefault(true);
    buttons->addButton(QDialogButtonBox::Cancel);
    btnApply = buttons->addButton(QDialogButtonBox::Apply);
    btnApply->setObjectName(QStringLiteral("btnApply"));
    btnApply->setEnabled(false);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(lists, 1);
    layout->addLayout(options);
    layout->addWidget(buttons);

    // Drag and drop events of an item view arrive at its viewport, not at the list widget, so the
    // filter has to sit there.
    for (QListWidget* list : {lbAvailable, lbToolbar})
        list->viewport()->installEventFilter(this);

    connect(edtSearch, &QLineEdit::textChanged, this, [this](const QString& AText) {
        if (g_nLockCtrlEvents != 0)
            return;
        // The data filters its rows first; the view then copies the result.
        m_oData.SetSearchText(AText);
        UpdateAvailableView();
    });
    connect(lbAvailable, &QListWidget::itemSelectionChanged, this, &TfmToolbarDlg::OnAvailSelectionChanged);
    connect(lbToolbar, &QListWidget::itemSelectionChanged, this, &TfmToolbarDlg::OnToolbarSelectionChanged);
    // The current row is kept apart from the selection: DoAddItem inserts after it. Clearing the
    // list also changes the current row, and the lock check keeps that from overwriting the stored
    // one.
    connect(lbToolbar, &QListWidget::currentRowChanged, this, [this](int ARow) {
        if (g_nLockCtrlEvents == 0)
            m_oData.SetToolbarCurrent(ARow);
    });
    // The first click of the double click has already selected the row, so the operation finds it
    // in the stored selection.
    connect(lbAvailable, &QListWidget::itemDoubleClicked, this, [this] {
        m_oData.DoAddItem();
        AfterToolbarChange();
    });
    // Passing false lets the host ask for confirmation first.
    connect(lbToolbar, &QListWidget::itemDoubleClicked, this, [this] {
        m_oData.DoDeleteItem(false);
        AfterToolbarChange();
    });
    connect(btnAdd, &QPushButton::clicked, this, [this] {
        m_oData.DoAddItem();
        AfterToolbarChange();
    });
    // Unlike a double click, the button deletes without a question.
    connect(btnDelete, &QPushButton::clicked, this, [this] {
        m_oData.DoDeleteItem(true);
        AfterToolbarChange();
    });
    connect(btnMoveUp, &QPushButton::clicked, this, [this] {
        m_oData.DoMoveUp();
        AfterToolbarChange();
    });
    connect(btnMoveDown, &QPushButton::clicked, this, [this] {
        m_oData.DoMoveDown();
        AfterToolbarChange();
    });
    // The clicked signal comes from the user and not from setCheckState. The reload afterwards
    // shows what the items now hold, and turns a box that was grey back to two states once they
    // agree. Apply needs no refresh here, since OnModifiedChanged already handles it.
    connect(chkTextButton, &QCheckBox::clicked, this, [this] {
        if (g_nLockCtrlEvents == 0)
            m_oData.SetTextButton(chkTextButton->checkState() == Qt::Checked);
        UpdateToolbarPropView();
    });
    connect(chkDropDown, &QCheckBox::clicked, this, [this] {
        if (g_nLockCtrlEvents == 0)
            m_oData.SetDropDown(chkDropDown->checkState() == Qt::Checked);
        UpdateToolbarPropView();
    });
    connect(edtSearchMin, &QSpinBox::valueChanged, this, [this](int AValue) {
        if (g_nLockCtrlEvents == 0)
            m_oData.SetSearchPanMin(AValue);
    });
    connect(edtSearchMax, &QSpinBox::valueChanged, this, [this](int AValue) {
        if (g_nLockCtrlEvents == 0)
            m_oData.SetSearchPanMax(AValue);
    });
    connect(cbLocation, &QComboBox::currentIndexChanged, this, [this](int AIndex) {
        if (g_nLockCtrlEvents == 0)
            m_oData.SetBottom(AIndex == 1);
    });
    // Pairs each box with the setter it drives, so one handler serves them all. The toggled signal
    // also fires when code sets a box, hence the lock check in the handler.
    const std::pair<QCheckBox*, void (TToolbarDlgData::*)(bool)> boxes[] = {
        {chkBigIcons, &TToolbarDlgData::SetBigIcons},
        {chkShowCaptions, &TToolbarDlgData::SetShowCaptions},
        {chkShowHint, &TToolbarDlgData::SetShowHint},
        {chkHintShortCuts, &TToolbarDlgData::SetHintShortCuts},
    };
    for (const auto& entry : boxes) {
        // Copied so that the lambda can hold it by value: the array and the loop's reference are
        // gone by the time a box is toggled.
        const auto setter = entry.second;
        connect(entry.first, &QCheckBox::toggled, this, [this, setter](bool AOn) {
            if (g_nLockCtrlEvents == 0)
                (m_oData.*setter)(AOn);
        });
    }
    // A reset can change the options, the items and the available rows together, so every view is
    // filled again, after the data has changed.
    connect(btnReset, &QPushButton::clicked, this, [this] {
        m_oData.DoResetAll();
        LoadOptions();
        UpdateToolbarView();
        UpdateAvailableView();
        UpdateToolbarPropView();
        UpdateButtonsState();
    });
    connect(btnApply, &QPushButton::clicked, this, [this] { m_oData.DoApply(); });
    // OK applies even when nothing is marked modified, then closes. Cancel just closes: pending
    // edits are dropped, but what Apply has already handed over stays applied.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        m_oData.DoApply();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// The shortcuts work throughout the dialog, so the handlers look at the focus to decide which list
// is meant, or whether to act at all.
void TfmToolbarDlg::CreateActions()
{
    auto* add = new QAction(tr("Add"), this);
    add->setShortcut(FHost.ActionShortcut(TMyActionKind::maEditAdd));
    connect(add, &QAction::triggered, this, [this] {
        if (!lbAvailable->hasFocus())
            return;
        m_oData.DoAddItem();
        AfterToolbarChange();
    });
    auto* remove = new QAction(tr("Delete"), this);
    remove->setShortcut(FHost.ActionShortcut(TMyActionKind::maEditDelete));
    connect(remove, &QAction::triggered, this, [this] {
        // Holding Shift while the action is triggered skips the confirmation.
        const bool force = QApplication::keyboardModifiers().testFlag(Qt::ShiftModifier);
        // With the focus in the available list, the tool bar's items of the selected types are
        // deleted; in the tool bar list, the selected items themselves.
        if (lbAvailable->hasFocus())
            m_oData.DoDeleteItemByAvailable(force);
        else if (lbToolbar->hasFocus())
            m_oData.DoDeleteItem(force);
        else
            return;
        AfterToolbarChange();
    });
    auto* selectAll = new QAction(tr("Select All"), this);
    selectAll->setShortcut(FHost.ActionShortcut(TMyActionKind::maSelectAll));
    // The cast gives null when the focus is elsewhere, and then nothing happens. No lock is held,
    // so the new selection reaches m_oData through the usual signal handler.
    connect(selectAll, &QAction::triggered, this, [this] {
        if (auto* list = qobject_cast<QListWidget*>(focusWidget()))
            list->selectAll();
    });
    auto* find = new QAction(this);
    find->setShortcut(QKeySequence::Find);
    connect(find, &QAction::triggered, this, [this] { edtSearch->setFocus(); });
    for (QAction* action : {add, remove, selectAll, find}) {
        // An edit box with the focus keeps its own editing keys.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(action);
    }
}

// Loads once, at the first show. Hiding and showing the dialog again keeps the edits, because Load
// would start afresh and clear the modified mark.
void TfmToolbarDlg::showEvent(QShowEvent* AEvent)
{
    QDialog::showEvent(AEvent);
    if (m_fLoaded)
        return;
    m_fLoaded = true;
    m_oData.Load();
    LoadOptions();
    UpdateAvailableView();
    UpdateToolbarView();
    UpdateToolbarPropView();
    UpdateButtonsState();
}

// Setting these controls emits the same signals as a user's change, and the setters behind them
// mark the data modified. Without the lock, merely opening the dialog would enable Apply.
void TfmToolbarDlg::LoadOptions()
{
    TLockCtrlEvents lock;
    cbLocation->setCurrentIndex(m_oData.m_rTb.GetBottom() ? 1 : 0);
    chkBigIcons->setChecked(m_oData.m_rTb.GetBigIcons());
    chkShowCaptions->setChecked(m_oData.m_rTb.GetShowCaptions());
    chkShowHint->setChecked(m_oData.m_fShowToolBarHint);
    chkHintShortCuts->setChecked(m_oData.m_fHintShortCuts);
}

void TfmToolbarDlg::UpdateAvailableView()
{
    TLockCtrlEvents lock;
    // Clearing the list loses the scroll position, so it is kept and put back at the end.
    const int top = lbAvailable->verticalScrollBar()->value();
    lbAvailable->clear();
    // One item per data row in the same order, groups included, so that selection row numbers can
    // pass both ways unchanged.
    for (const TToolbarDlgData::TAvailRow& row : m_oData.AvailRows()) {
        auto* item = new QListWidgetItem(row.m_sName, lbAvailable);
        if (row.m_fGroup) {
            QFont font = item->font();
            font.setBold(true);
            item->setFont(font);
            item->setForeground(Qt::blue);
        } else {
            item->setIcon(FHost.ToolIcon(row.m_nType));
        }
    }
    SelectRowsOf(lbAvailable, m_oData.AvailSelection());
    // The new list may be shorter: a position of 40 with a new maximum of 12 becomes 12.
    lbAvailable->verticalScrollBar()->setValue(std::min(top, lbAvailable->verticalScrollBar()->maximum()));
}

// The lock covers the clearing as well: the signals it causes would otherwise store an empty
// selection and no current row in m_oData before they are read here.
void TfmToolbarDlg::UpdateToolbarView()
{
    TLockCtrlEvents lock;
    lbToolbar->clear();
    for (int i = 0; i < m_oData.ToolbarCount(); ++i)
        new QListWidgetItem(FHost.ToolIcon(m_oData.ToolbarItemType(i)), m_oData.ToolbarItemName(i), lbToolbar);
    // NoUpdate moves the current row without touching the selection, which is set separately on
    // the next step. A plain setCurrentRow would select the row too.
    if (m_oData.ToolbarCurrent() >= 0)
        lbToolbar->setCurrentRow(m_oData.ToolbarCurrent(), QItemSelectionModel::NoUpdate);
    SelectRowsOf(lbToolbar, m_oData.ToolbarSelection());
}

// Needs the tool bar selection already stored in m_oData, since ItemOptions derives everything
// shown here from it.
void TfmToolbarDlg::UpdateToolbarPropView()
{
    TLockCtrlEvents lock;
    const TToolbarDlgData::TItemOptions o = m_oData.ItemOptions();
    edtTbItemName->setText(o.m_sName);
    edtTbItemName->setEnabled(o.m_fNameEnabled);
    SetTriState(chkTextButton, o.m_nText, o.m_fTextEnabled);
    SetTriState(chkDropDown, o.m_nDrop, o.m_fDropEnabled);
    pnlButtonOpts->setVisible(o.m_fButtonPanel);
    pnlSearchOpts->setVisible(o.m_fSearchPanel);
    // The widths are loaded for a single selected item; otherwise the boxes keep their values. A
    // stored width below 100 would show as 100, and the lock keeps that from being written back.
    if (o.m_fLoadSearchWidths) {
        edtSearchMin->setValue(m_oData.m_rTb.m_nSearchPanMin);
        edtSearchMax->setValue(m_oData.m_rTb.m_nSearchPanMax);
    }
}

// Asks the data, not the lists, so a changed selection must be stored before this is called.
void TfmToolbarDlg::UpdateButtonsState()
{
    btnAdd->setEnabled(m_oData.CanAdd());
    btnDelete->setEnabled(m_oData.CanDelete());
    btnMoveUp->setEnabled(m_oData.CanMoveUp());
    btnMoveDown->setEnabled(m_oData.CanMoveDown());
    btnApply->setEnabled(m_oData.Modified());
}

// Common ending of the operations that add, delete or move items. Both lists are filled again
// because adding or deleting a tool can hide it from, or return it to, the available ones.
void TfmToolbarDlg::AfterToolbarChange()
{
    UpdateToolbarView();
    UpdateAvailableView();
    if (QListWidgetItem* current = lbAvailable->currentItem())
        lbAvailable->scrollToItem(current);
    UpdateToolbarPropView();
    UpdateButtonsState();
}

// Changes signalled while a list is being filled are ignored: they would replace the stored
// selection with that of a half-filled list.
void TfmToolbarDlg::OnAvailSelectionChanged()
{
    if (g_nLockCtrlEvents != 0)
        return;
    m_oData.SetAvailSelection(SelectedRowsOf(lbAvailable));
    UpdateButtonsState();
}

// Unlike the available list's handler, this one also refreshes the item properties, which depend
// on the tool bar selection.
void TfmToolbarDlg::OnToolbarSelectionChanged()
{
    if (g_nLockCtrlEvents != 0)
        return;
    m_oData.SetToolbarSelection(SelectedRowsOf(lbToolbar));
    UpdateToolbarPropView();
    UpdateButtonsState();
}

QString TfmToolbarDlg::DragFormat()
{
    return QStringLiteral("application/x-brelvapp-toolbar-rows");
}

// Data without the dialog's format gives an empty name, which matches neither list, so the result
// is null and the drag is refused.
QListWidget* TfmToolbarDlg::DragSource(const QMimeData* AData) const
{
    const QByteArray name = AData != nullptr ? AData->data(DragFormat()) : QByteArray();
    if (name == lbAvailable->objectName().toUtf8())
        return lbAvailable;
    if (name == lbToolbar->objectName().toUtf8())
        return lbToolbar;
    return nullptr;
}

// True means that the event is dealt with; false, for a drag from neither list, passes it on to
// the viewport.
bool TfmToolbarDlg::HandleDrop(QListWidget* ATarget, QDropEvent* AEvent)
{
    QListWidget* source = DragSource(AEvent->mimeData());
    if (source != lbAvailable && source != lbToolbar)
        return false;
    // Copy: the source list must not remove the dragged rows itself.
    AEvent->setDropAction(Qt::CopyAction);
    AEvent->accept();
    // Both lists' operations use the stored selection. Dropping onto the tool bar adds after its
    // current item, not at the mouse position; only a move within the tool bar uses that position,
    // and below the last row it gives -1, which DoMoveTo takes as the end. A drop from the
    // available list onto itself is accepted but changes nothing.
    if (source == lbAvailable && ATarget == lbToolbar)
        m_oData.DoAddItem();
    else if (source == lbToolbar && ATarget == lbAvailable)
        m_oData.DoDeleteItem(true);
    else if (source == lbToolbar && ATarget == lbToolbar)
        m_oData.DoMoveTo(lbToolbar->indexAt(AEvent->position().toPoint()).row());
    else
        return true;
    AfterToolbarChange();
    return true;
}

bool TfmToolbarDlg::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    if (AWatched == edtSearch && AEvent->type() == QEvent::KeyPress) {
        // Enter and Escape stay in the search box: they never reach the dialog's buttons.
        const int key = static_cast<QKeyEvent*>(AEvent)->key();
        // Clearing emits textChanged, which removes the filter and fills the available list again.
        if (key == Qt::Key_Escape)
            edtSearch->clear();
        if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter)
            return true;
    }
    // Qt sends this before it looks for a shortcut. Accepting it claims the key for the search
    // box, so that it then arrives as an ordinary key press and is handled above.
    if (AWatched == edtSearch && AEvent->type() == QEvent::ShortcutOverride) {
        const int key = static_cast<QKeyEvent*>(AEvent)->key();
        if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) {
            AEvent->accept();
            return true;
        }
    }
    // The lists are null while CreateControls is still running, hence the check.
    for (QListWidget* list : {lbAvailable, lbToolbar}) {
        if (list == nullptr || AWatched != list->viewport())
            continue;
        switch (AEvent->type()) {
        // The answer depends on where the drag comes from, not on the row under the mouse.
        // Returning true keeps the view's own drag handling from changing it.
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDragMoveEvent*>(AEvent);
            if (DragSource(drag->mimeData()) != nullptr) {
                drag->setDropAction(Qt::CopyAction);
                drag->accept();
            } else {
                drag->ignore();
            }
            return true;
        }
        case QEvent::Drop:
            return HandleDrop(list, static_cast<QDropEvent*>(AEvent));
        default:
            break;
        }
    }
    return QDialog::eventFilter(AWatched, AEvent);
}
