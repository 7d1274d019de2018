/*
 * Builds two settings pages out of widgets and moves values between them and a data object that
 * edits the dialog's working settings. The constructors only create the widgets, Init connects
 * their signals, and UpdateCtrlData copies one way or the other: false fills the widgets, true
 * stores them. Check boxes and the request edits reach the settings on that save, while each edit
 * of the port list is written at once through m_oData, after which the list box is rebuilt from it
 * where its rows, ports or ticks have changed. Filling happens under TLockCtrlEvents, so that a
 * load is not taken for the operator's work.
 */
#include "settings_dialogs/uSConverterPg.h"

#include "settings_dialogs/uSettingsPageKit.h"
#include "ui_kit/Zyb.WinApp.h"
#include "ui_kit/uSpinEditDouble.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

TfmSConverterPg::TfmSConverterPg(ISettingsDlg& ADlg, QWidget* AParent) : TSettingsPage(ADlg, AParent), m_oData(ADlg)
{
    chkRestLastCvtConn = NewCheckBox(this, "chkRestLastCvtConn", tr("Restore connection to the last converter"));
    chkCvtUpdateFW = NewCheckBox(this, "chkCvtUpdateFW", tr("Automatically update the converter firmware"));
    edtWorkReqTO = NewSecondsEdit(this, "edtWorkReqTO");
    edtWorkReqTry = NewSpinEdit(this, "edtWorkReqTry", 1, 99);
    labAdvanced = NewAdvancedLink(this, ADlg, 2);
    auto* form = new QFormLayout;
    form->addRow(tr("Request time-out (s):"), edtWorkReqTO);
    form->addRow(tr("Attempts:"), edtWorkReqTry);
    auto* page = new QVBoxLayout(this);
    page->addWidget(chkRestLastCvtConn);
    page->addWidget(chkCvtUpdateFW);
    page->addLayout(form);
    page->addStretch(1);
    page->addWidget(labAdvanced);
}

// Check boxes are connected through clicked, which Qt does not emit for setChecked, so loading
// them reports nothing. The two edits use textChanged and valueChanged, which do fire when code
// sets a value; UpdateCtrlData therefore fills them with TLockCtrlEvents held.
void TfmSConverterPg::Init()
{
    for (QCheckBox* c : {chkRestLastCvtConn, chkCvtUpdateFW})
        connect(c, &QCheckBox::clicked, this, [this] { Dlg().ParamChange(); });
    connect(edtWorkReqTO->Edit(), &QLineEdit::textChanged, this, [this] { Dlg().ParamChange(); });
    connect(edtWorkReqTry, &QSpinBox::valueChanged, this, [this] { Dlg().ParamChange(); });
}

void TfmSConverterPg::UpdateCtrlData(bool ASave)
{
    if (ASave) {
        // The time-out travels as text together with the edit's own locale, because the load below
        // may have written -1 there in that locale, under the edit's least value, and the
        // conversion has to read the same text back.
        m_oData.Save(chkRestLastCvtConn->isChecked(), chkCvtUpdateFW->isChecked(), edtWorkReqTO->text(),
                     edtWorkReqTO->locale(), edtWorkReqTry->value());
        return;
    }
    TLockCtrlEvents lock;
    const TSConverterPgData::TValues v = m_oData.Load();
    chkRestLastCvtConn->setChecked(v.m_fRestoreConnect);
    chkCvtUpdateFW->setChecked(v.m_fUpdateFW);
    // "None" (-1) is shown as it is, below the edit's least value.
    if (v.m_nRequestTOSec < 0)
        edtWorkReqTO->Edit()->setText(edtWorkReqTO->locale().toString(-1));
    else
        edtWorkReqTO->SetValue(v.m_nRequestTOSec);
    edtWorkReqTry->setValue(v.m_nRequestTries);
}

// The data object changes the working settings first and answers false when they were at their
// defaults already; the widgets are reloaded only after a real change.
void TfmSConverterPg::ResetToDefault()
{
    if (m_oData.ResetToDefault())
        UpdateCtrlData(false);
}

TfmSCvtSearchPg::TfmSCvtSearchPg(ISettingsDlg& ADlg, QWidget* AParent) : TSettingsPage(ADlg, AParent), m_oData(ADlg)
{
    chkCvtSEnabled = NewCheckBox(this, "chkCvtSEnabled", tr("Enabled"));
    chkFindCom = NewCheckBox(this, "chkFindCom", tr("Search USB-converters"));
    chkFindIP = NewCheckBox(this, "chkFindIP", tr("Search IP-converters"));

    grListen = new QGroupBox(tr("Listen TCP-ports"), this);
    grListen->setObjectName(QStringLiteral("grListen"));
    lbListen = new QListWidget(grListen);
    lbListen->setObjectName(QStringLiteral("lbListen"));
    lbListen->setContextMenuPolicy(Qt::CustomContextMenu);
    // The page watches the list's events itself, so eventFilter sees the Delete key before the
    // list handles it.
    lbListen->installEventFilter(this);
    menuListen = new QMenu(lbListen);
    menuListen->setObjectName(QStringLiteral("menuListen"));
    miListenCheckAll = NewMenuAction(menuListen, "miListenCheckAll", tr("Check All"));
    miListenUncheckAll = NewMenuAction(menuListen, "miListenUncheckAll", tr("Uncheck All"));
    menuListen->addSeparator();
    miListenSort = NewMenuAction(menuListen, "miListenSort", tr("Sort"));

    grListenItem = new QGroupBox(tr("TCP-port"), grListen);
    grListenItem->setObjectName(QStringLiteral("grListenItem"));
    // The range 1 to 65535 is what lets the handlers in Init cast the value to uint16_t without
    // losing bits.
    edtListen = NewSpinEdit(grListenItem, "edtListen", 1, 65535);
    // A starting value for Add while no row is selected; selecting a row replaces it with that
    // row's port.
    edtListen->setValue(25000);
    btnListenAdd = new QPushButton(tr("Add"), grListenItem);
    btnListenAdd->setObjectName(QStringLiteral("btnListenAdd"));
    btnListenApply = new QPushButton(tr("Apply"), grListenItem);
    btnListenApply->setObjectName(QStringLiteral("btnListenApply"));
    btnListenRemove = new QPushButton(tr("Delete"), grListenItem);
    btnListenRemove->setObjectName(QStringLiteral("btnListenRemove"));
    auto* itemBox = new QVBoxLayout(grListenItem);
    itemBox->addWidget(edtListen);
    itemBox->addWidget(btnListenAdd);
    itemBox->addWidget(btnListenApply);
    itemBox->addWidget(btnListenRemove);
    itemBox->addStretch(1);
    auto* listenBox = new QHBoxLayout(grListen);
    listenBox->addWidget(lbListen, 1);
    listenBox->addWidget(grListenItem);

    chkForwardPorts = NewCheckBox(this, "chkForwardPorts", tr("Port forwarding using UPnP in my router"));
    labAdvanced = NewAdvancedLink(this, ADlg, 3);
    auto* page = new QVBoxLayout(this);
    page->addWidget(chkCvtSEnabled);
    page->addWidget(chkFindCom);
    page->addWidget(chkFindIP);
    page->addWidget(grListen, 1);
    page->addWidget(chkForwardPorts);
    page->addWidget(labAdvanced);
}

void TfmSCvtSearchPg::Init()
{
    for (QCheckBox* c : {chkCvtSEnabled, chkFindCom, chkFindIP, chkForwardPorts})
        connect(c, &QCheckBox::clicked, this, [this] { Dlg().ParamChange(); });
    connect(lbListen, &QListWidget::currentRowChanged, this, [this] { UpdateCurrListenItemGroup(); });
    // Qt emits itemChanged for changes made by code too. While UpdateListenListBox fills the list,
    // setFlags already fires it on an item that has no check state yet, which reads as unchecked;
    // without the lock test that would clear the stored flag before the fill reads it.
    connect(lbListen, &QListWidget::itemChanged, this, [this](QListWidgetItem* AItem) {
        if (g_nLockCtrlEvents == 0)
            m_oData.SetRowActive(lbListen->row(AItem), AItem->checkState() == Qt::Checked);
    });
    // The position arrives in viewport coordinates, so it is mapped through the viewport and not
    // through the list box with its frame.
    connect(lbListen, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& APos) { menuListen->popup(lbListen->viewport()->mapToGlobal(APos)); });
    connect(btnListenAdd, &QPushButton::clicked, this, [this] {
        UpdateListenListBox(m_oData.Add(static_cast<uint16_t>(edtListen->value())));
    });
    // The row is read once, before the rebuild clears the selection, and is selected again
    // afterwards. With no selection it is -1, which ApplyPort refuses, and an unchanged port
    // leaves the list as it stands.
    connect(btnListenApply, &QPushButton::clicked, this, [this] {
        const int row = SelectedRow();
        if (m_oData.ApplyPort(row, static_cast<uint16_t>(edtListen->value())))
            UpdateListenListBox(row);
    });
    // The clicked signal carries no modifiers, so the state of Shift is asked from the application
    // at the moment of the click.
    connect(btnListenRemove, &QPushButton::clicked, this,
            [this] { DoDeleteListenPort(QApplication::keyboardModifiers().testFlag(Qt::ShiftModifier)); });
    connect(miListenCheckAll, &QAction::triggered, this, [this] {
        if (m_oData.SetCheckAll(true))
            UpdateListenListBox(SelectedRow());
    });
    connect(miListenUncheckAll, &QAction::triggered, this, [this] {
        if (m_oData.SetCheckAll(false))
            UpdateListenListBox(SelectedRow());
    });
    // Sorting moves the items, so the old row number could now mean another port; the selection is
    // dropped instead of kept.
    connect(miListenSort, &QAction::triggered, this, [this] {
        if (m_oData.Sort())
            UpdateListenListBox(-1);
    });
}

// Qt tracks the current item and the selection separately, so a current item may be unselected.
// Such an item counts as no selection and gives -1, a row that the data object's editing methods
// refuse.
int TfmSCvtSearchPg::SelectedRow() const
{
    const QListWidgetItem* item = lbListen->currentItem();
    return item != nullptr && item->isSelected() ? lbListen->row(item) : -1;
}

// Rebuilds the whole list from the data in stored order. A list row must equal the index in the
// stored list, because the handlers pass row numbers straight to m_oData. ASelect of -1 leaves no
// row current.
void TfmSCvtSearchPg::UpdateListenListBox(int ASelect)
{
    {
        // The lock covers the fill and the selection and ends with this block.
        TLockCtrlEvents lock;
        lbListen->clear();
        for (int i = 0; i < m_oData.Count(); ++i) {
            auto* item = new QListWidgetItem(m_oData.RowText(i), lbListen);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(m_oData.RowActive(i) ? Qt::Checked : Qt::Unchecked);
        }
        lbListen->setCurrentRow(ASelect);
    }
    // Called explicitly because currentRowChanged is not sent when the current row stays the same,
    // for example from -1 to -1, and the buttons must still match the new list.
    UpdateCurrListenItemGroup();
}

// Apply and Delete need a selected row. Without one the spin box keeps its value, so a number
// typed for Add is not lost.
void TfmSCvtSearchPg::UpdateCurrListenItemGroup()
{
    const int row = SelectedRow();
    btnListenApply->setEnabled(row >= 0);
    btnListenRemove->setEnabled(row >= 0);
    if (row >= 0) {
        TLockCtrlEvents lock;
        edtListen->setValue(m_oData.RowPort(row));
    }
}

void TfmSCvtSearchPg::DoDeleteListenPort(bool ASkipQuestion)
{
    // kNotDeleted (-2) means that nothing happened and the list can stay. A result of -1 is
    // different: the last item is gone, and the list must still be rebuilt to show it empty.
    const int next = m_oData.Delete(SelectedRow(), ASkipQuestion);
    if (next != TSCvtSearchPgData::kNotDeleted)
        UpdateListenListBox(next);
}

bool TfmSCvtSearchPg::eventFilter(QObject* AObject, QEvent* AEvent)
{
    if (AObject == lbListen && AEvent->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(AEvent);
        // The keypad's Del key arrives with KeypadModifier set; masking it out makes both Delete
        // keys work alike.
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        // Plain Delete asks first and Shift+Delete does not. Other combinations, such as
        // Ctrl+Delete, go on to the base class.
        if (key->key() == Qt::Key_Delete && (mods == Qt::NoModifier || mods == Qt::ShiftModifier)) {
            DoDeleteListenPort(mods == Qt::ShiftModifier);
            return true;
        }
    }
    return TSettingsPage::eventFilter(AObject, AEvent);
}

void TfmSCvtSearchPg::UpdateCtrlData(bool ASave)
{
    if (ASave) {
        // The port list is missing here on purpose of order: its edits are already in the working
        // settings, so only the four check boxes remain to be stored.
        m_oData.Save({chkCvtSEnabled->isChecked(), chkFindCom->isChecked(), chkFindIP->isChecked(),
                      chkForwardPorts->isChecked()});
        return;
    }
    TLockCtrlEvents lock;
    const TSCvtSearchPgData::TChecks checks = m_oData.LoadChecks();
    chkCvtSEnabled->setChecked(checks.m_fEnabled);
    chkFindCom->setChecked(checks.m_fFindCom);
    chkFindIP->setChecked(checks.m_fFindIP);
    // The rows are loaded with nothing selected, which also disables Apply and Delete.
    UpdateListenListBox(-1);
    chkForwardPorts->setChecked(checks.m_fForwardPorts);
}

void TfmSCvtSearchPg::ResetToDefault()
{
    if (m_oData.ResetToDefault())
        UpdateCtrlData(false);
}
