/*
 * Shows the column states held by m_oData in a list and in a block of property controls, and
 * writes edits back through its setters. A changed selection, or a request from m_oData itself,
 * goes through RequestPropView, which queues a single UpdatePropView. That refresh fills the
 * controls while events are locked, and the edit handlers return early under g_nLockCtrlEvents, so
 * values put in by code aren't taken for user edits. Apply and OK hand the result on through
 * m_oData to the owner's OnApply.
 */
#include "ui_kit/ColumnsDlg.h"

#include "app/uAppHelp.h"
#include "foundation/uAppSettings.h"
#include "ui_kit/uGuiUtils.h"
#include "ui_kit/uKitForms.h"
#include "ui_kit/uTableCtrl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHeaderView>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <tuple>
#include <utility>

namespace {

QString ColumnsDlgCaption(const char* AText)
{
    // The translation context is a fixed string, so the captions are looked up under TfmColumnsDlg
    // although this is a free function.
    return QCoreApplication::translate("TfmColumnsDlg", AText);
}

constexpr int c_nSpinMax = 32767;
constexpr QSize c_szMinimum(525, 225);

} // namespace

TfmColumnsDlg::TfmColumnsDlg(QWidget* AParent) : QDialog(AParent)
{
    // The control pointers have no initial value, so this must come before everything that uses
    // lvColumns or another control.
    CreateControls();
    m_oData.ViewData().OnUpdateAllView = [this](TVirtualListViewData*) { lvColumns->UpdateView(); };
    lvColumns->SetViewData(&m_oData.ViewData());
    ConnectControls();
    InstallFormShortCutToEdit(this);
    InstallHelpKey(this, HelpContext::hcColumns);
    ApplyDialogFont(this);
    RestoreFormState(this, TSavePosWin::spwColumnsDlg);
}

TfmColumnsDlg::~TfmColumnsDlg()
{
    SaveFormState(this, TSavePosWin::spwColumnsDlg);
    // lvColumns is a child widget, deleted by the QWidget destructor after the member m_oData is
    // already gone, so it has to let go of the view data here.
    lvColumns->SetViewData(nullptr);
}

void TfmColumnsDlg::CreateControls()
{
    setWindowTitle(ColumnsDlgCaption("Customize Columns"));
    setMinimumSize(c_szMinimum);
    resize(560, 420);

    lvColumns = new TListView(this);
    lvColumns->header()->setSectionsClickable(false);
    lvColumns->setContextMenuPolicy(Qt::CustomContextMenu);
    // Mouse events of a scrolling view arrive at its viewport, so the filter is installed there
    // and not on the list.
    lvColumns->viewport()->installEventFilter(this);

    edtName = new QLineEdit(this);
    edtName->setReadOnly(true);
    chkAlign = new QCheckBox(ColumnsDlgCaption("Alignment:"), this);
    cbAlign = new QComboBox(this);
    // The order must match the ordinals of TAlignment: AlignEdited casts the combo index straight
    // to the enum, and UpdatePropView uses nAlign as an index.
    for (TAlignment a : {TAlignment::taLeftJustify, TAlignment::taRightJustify, TAlignment::taCenter})
        cbAlign->addItem(AlignmentText(a));
    chkVisible = new QCheckBox(ColumnsDlgCaption("Visible"), this);
    chkAutoSize = new QCheckBox(ColumnsDlgCaption("Auto size"), this);

    auto* gbWidth = new QGroupBox(ColumnsDlgCaption("Width (px)"), this);
    chkMinWidth = new QCheckBox(ColumnsDlgCaption("Minimum:"), gbWidth);
    chkMaxWidth = new QCheckBox(ColumnsDlgCaption("Maximum:"), gbWidth);
    chkWidth = new QCheckBox(ColumnsDlgCaption("Current:"), gbWidth);
    seMinWidth = new QSpinBox(gbWidth);
    seMaxWidth = new QSpinBox(gbWidth);
    seWidth = new QSpinBox(gbWidth);
    auto* widthGrid = new QGridLayout(gbWidth);
    int nRow = 0;
    for (auto [box, edit] : {std::pair{chkMinWidth, seMinWidth}, {chkMaxWidth, seMaxWidth}, {chkWidth, seWidth}}) {
        edit->setRange(0, c_nSpinMax);
        widthGrid->addWidget(box, nRow, 0);
        widthGrid->addWidget(edit, nRow++, 1);
    }

    auto* props = new QGridLayout;
    props->addWidget(new QLabel(ColumnsDlgCaption("Name:"), this), 0, 0);
    props->addWidget(edtName, 0, 1);
    props->addWidget(chkAlign, 1, 0);
    props->addWidget(cbAlign, 1, 1);
    props->addWidget(chkVisible, 2, 0);
    props->addWidget(chkAutoSize, 2, 1);
    props->addWidget(gbWidth, 0, 2, 3, 1);
    props->setColumnStretch(1, 1);

    btnResetAll = new QPushButton(ColumnsDlgCaption("Reset all"), this);
    btnOk = new QPushButton(ColumnsDlgCaption("OK"), this);
    btnOk->setDefault(true);
    btnCancel = new QPushButton(ColumnsDlgCaption("Cancel"), this);
    btnApply = new QPushButton(ColumnsDlgCaption("Apply"), this);
    btnApply->setEnabled(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnResetAll);
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnApply);

    auto* root = new QVBoxLayout(this);
    root->addWidget(lvColumns, 1);
    root->addLayout(props);
    root->addLayout(buttons);

    pmColumns = new QMenu(this);
    miResetSelected = pmColumns->addAction(ColumnsDlgCaption("Reset selected"));
    pmColumns->addSeparator();
    miSelectAll = pmColumns->addAction(ColumnsDlgCaption("Select All"));
    // Without application settings the action still works from the menu but gets no shortcut.
    if (g_pAppSettings)
        miSelectAll->setShortcut(ShortCutToKeySequence(g_pAppSettings->m_rShortcuts[TMyActionKind::maSelectAll].m_nHK));
    miSelectAll->setShortcutContext(Qt::WindowShortcut);
    // The action is added to the dialog as well as to the menu, so that its shortcut works while
    // the menu is closed.
    addAction(miSelectAll);
}

void TfmColumnsDlg::ConnectControls()
{
    m_oData.OnModifiedChange = [this](bool AModified) { btnApply->setEnabled(AModified); };
    m_oData.OnPropViewRequest = [this] { RequestPropView(); };
    // Only a change of the selected bit matters to the property controls; however many rows change
    // at once, RequestPropView folds the requests into one refresh.
    lvColumns->OnDataStateChange = [this](TListView*, int, int, TItemStates AOld, TItemStates ANew) {
        if (g_nLockCtrlEvents == 0 && AOld.Contains(TItemState::isSelected) != ANew.Contains(TItemState::isSelected))
            RequestPropView();
    };
    connect(lvColumns, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& APos) { pmColumns->popup(lvColumns->viewport()->mapToGlobal(APos)); });

    connect(chkAlign, &QCheckBox::clicked, this, [this] {
        if (g_nLockCtrlEvents > 0)
            return;
        cbAlign->setEnabled(chkAlign->isChecked());
        AlignEdited();
    });
    // This signal also fires when code calls setCurrentIndex. Without the lock test a refresh
    // would write the shown alignment back into the selected columns.
    connect(cbAlign, &QComboBox::currentIndexChanged, this, [this] {
        if (g_nLockCtrlEvents == 0)
            AlignEdited();
    });
    connect(chkVisible, &QCheckBox::clicked, this,
            [this] { FlagBoxClicked(chkVisible, &TColumnsDlgData::SetSelectedVisible); });
    connect(chkAutoSize, &QCheckBox::clicked, this,
            [this] { FlagBoxClicked(chkAutoSize, &TColumnsDlgData::SetSelectedAutoSize); });
    struct TWidthControls
    {
        QCheckBox* pBox;
        QSpinBox* pEdit;
        bool (TColumnsDlgData::*pSetter)(int);
    };
    const TWidthControls widths[] = {{chkWidth, seWidth, &TColumnsDlgData::SetSelectedWidth},
                                     {chkMinWidth, seMinWidth, &TColumnsDlgData::SetSelectedMinWidth},
                                     {chkMaxWidth, seMaxWidth, &TColumnsDlgData::SetSelectedMaxWidth}};
    for (const TWidthControls& w : widths) {
        // The lambdas copy w, because the widths array is gone once this method returns.
        connect(w.pBox, &QCheckBox::clicked, this, [this, w] { WidthBoxClicked(w.pBox, w.pEdit, w.pSetter); });
        connect(w.pEdit, &QSpinBox::valueChanged, this, [this, w] { WidthEdited(w.pBox, w.pEdit, w.pSetter); });
    }

    connect(miResetSelected, &QAction::triggered, this, [this] { m_oData.ResetSelected(); });
    connect(miSelectAll, &QAction::triggered, this, [] { SelectAllInActiveControl(); });
    connect(btnResetAll, &QPushButton::clicked, this, [this] { m_oData.ResetAll(); });
    connect(btnApply, &QPushButton::clicked, this, [this] { m_oData.Apply(); });
    connect(btnOk, &QPushButton::clicked, this, [this] {
        m_oData.Apply();
        accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // OnApply is looked up at the time of the call, so the owner may set it after construction.
    // The test is needed because calling an empty std::function throws.
    m_oData.OnApply = [this](TColumnsDlgData&) {
        if (OnApply)
            OnApply(this);
    };
}

void TfmColumnsDlg::showEvent(QShowEvent* AEvent)
{
    QDialog::showEvent(AEvent);
    // A spontaneous show event comes from the window system, for example when a minimized window
    // is restored; the controls are already filled then.
    if (AEvent->spontaneous())
        return;
    btnApply->setEnabled(m_oData.Modified());
    m_oData.ViewData().UpdateColumnState(lvColumns, false);
    UpdatePropView();
}

bool TfmColumnsDlg::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    if (AWatched == lvColumns->viewport()) {
        // A double click is one click: the release that ends it toggles nothing.
        if (AEvent->type() == QEvent::MouseButtonDblClick)
            m_fDoubleClick = true;
        else if (AEvent->type() == QEvent::MouseButtonRelease) {
            // A double click arrives as press, release, double click, release. The first release
            // toggles, the double click sets the flag, and the second release clears it without
            // toggling. The flag is cleared only by a left release, since the button is tested
            // first.
            const auto* e = static_cast<QMouseEvent*>(AEvent);
            if (e->button() == Qt::LeftButton && !std::exchange(m_fDoubleClick, false))
                TableClick(e->position().toPoint());
        }
    }
    // The event is only watched here; the list still gets it and handles the selection itself.
    return QDialog::eventFilter(AWatched, AEvent);
}

void TfmColumnsDlg::TableClick(const QPoint& APos)
{
    int nItem = -1, nOrder = -1;
    lvColumns->HitTest(APos.x(), APos.y(), nItem, nOrder, false);
    if (nItem < 0)
        return;
    // The cdc constants are one higher than the column orders HitTest reports, hence the
    // subtraction.
    if (nOrder == cdcVisible - 1)
        m_oData.ToggleVisible(nItem);
    else if (nOrder == cdcAutoSize - 1)
        m_oData.ToggleAutoSize(nItem);
}

void TfmColumnsDlg::RequestPropView()
{
    if (m_fUpdatePropView)
        return;
    // The flag stays set until UpdatePropView runs, so further requests in the same burst are
    // dropped.
    m_fUpdatePropView = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // A direct call of UpdatePropView may have cleared the flag in the meantime; the
            // queued call then has nothing left to do.
            if (m_fUpdatePropView)
                UpdatePropView();
        },
        Qt::QueuedConnection);
}

void TfmColumnsDlg::ShowCheck(QCheckBox* ABox, TColumnsPropView::TCheck AState)
{
    const bool fGrey = AState == TColumnsPropView::chGrey;
    // Turning the mode off matters when a grey box becomes plain again: left on, it would let
    // clicks cycle through the grey state.
    ABox->setTristate(fGrey);
    ABox->setCheckState(fGrey                                ? Qt::PartiallyChecked
                        : AState == TColumnsPropView::chSet ? Qt::Checked
                                                            : Qt::Unchecked);
}

void TfmColumnsDlg::UpdatePropView()
{
    // Cleared before the controls are read in, so that a change reported from here on can queue
    // another refresh.
    m_fUpdatePropView = false;
    const TColumnsPropView v = m_oData.PropView();
    TLockCtrlEvents lock;
    edtName->setText(v.sName);
    chkAlign->setChecked(v.fAlignSame && v.fSelected);
    // Index -1 leaves the combo box blank, and AlignEdited ignores that index.
    cbAlign->setCurrentIndex(v.fSelected ? v.nAlign : -1);
    ShowCheck(chkVisible, v.nVisible);
    ShowCheck(chkAutoSize, v.nAutoSize);
    const std::tuple<QCheckBox*, QSpinBox*, bool, int> widths[] = {{chkWidth, seWidth, v.fWidthSame, v.nWidth},
                                                                    {chkMinWidth, seMinWidth, v.fMinSame, v.nMinWidth},
                                                                    {chkMaxWidth, seMaxWidth, v.fMaxSame, v.nMaxWidth}};
    for (const auto& [box, edit, fSame, nValue] : widths) {
        // When columns are selected but fSame is false, the box is unticked and its edit disabled,
        // yet the box stays enabled: ticking it gives the selected columns one common value.
        const bool fTicked = v.fSelected && fSame;
        box->setChecked(fTicked);
        edit->setEnabled(fTicked);
        // The minimum has to be set before the value, because setValue clamps to the range: under
        // an old minimum of 0, a value of -1 would become 0.
        edit->setMinimum(v.nSpinMin);
        edit->setValue(nValue);
        box->setEnabled(v.fSelected);
    }
    edtName->setEnabled(v.fSelected);
    for (QCheckBox* box : {chkAlign, chkVisible, chkAutoSize})
        box->setEnabled(v.fSelected);
    cbAlign->setEnabled(v.fSelected && chkAlign->isChecked());
}

void TfmColumnsDlg::AlignEdited()
{
    // Unticking the box writes nothing, so the columns keep the alignment they have.
    if (chkAlign->isChecked() && cbAlign->currentIndex() >= 0)
        m_oData.SetSelectedAlign(TAlignment(cbAlign->currentIndex()));
}

// A click on a grey box moves it to ticked, so the setter gets true. The tristate mode is then
// off, and the next click gives false.
void TfmColumnsDlg::FlagBoxClicked(QCheckBox* ABox, bool (TColumnsDlgData::*ASetter)(bool))
{
    if (g_nLockCtrlEvents > 0 || ABox->checkState() == Qt::PartiallyChecked)
        return;
    // Grey is shown, never chosen: the box leaves the mode in which a click can bring it back.
    ABox->setTristate(false);
    (m_oData.*ASetter)(ABox->isChecked());
}

void TfmColumnsDlg::WidthBoxClicked(QCheckBox* ABox, QSpinBox* AEdit, bool (TColumnsDlgData::*ASetter)(int))
{
    if (g_nLockCtrlEvents > 0)
        return;
    // Unticking only disables the edit. Ticking writes the value already shown to the selected
    // columns at once, before the user types anything.
    AEdit->setEnabled(ABox->isChecked());
    if (ABox->isChecked())
        (m_oData.*ASetter)(AEdit->value());
}

void TfmColumnsDlg::WidthEdited(QCheckBox* ABox, QSpinBox* AEdit, bool (TColumnsDlgData::*ASetter)(int))
{
    // The signal comes with each typed digit: entering 120 into an emptied edit with minimum 0
    // passes 1, 12 and 120 to the setter.
    if (g_nLockCtrlEvents == 0 && ABox->isChecked())
        (m_oData.*ASetter)(AEdit->value());
}
