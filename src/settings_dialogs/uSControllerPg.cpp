/*
 * Two settings pages that carry values between their widgets and the dialog's working copy through
 * their m_oData objects. Init connects the signals, UpdateCtrlData(false) fills the widgets and
 * UpdateCtrlData(true) stores them. Check boxes and edits announce a change through ParamChange
 * and are stored on a save, whereas a ticked row of the parameter list goes into the working copy
 * at once. A reset changes the working copy first and reloads the widgets only when something
 * differed from the defaults.
 */
#include "settings_dialogs/uSControllerPg.h"

#include "settings_dialogs/uSettingsPageKit.h"
#include "ui_kit/Zyb.WinApp.h"
#include "ui_kit/uSpinEditDouble.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QSpinBox>
#include <QVBoxLayout>

TfmSControllerPg::TfmSControllerPg(ISettingsDlg& ADlg, QWidget* AParent)
    : TSettingsPage(ADlg, AParent), m_oData(ADlg)
{
    chkRestLastCtrConn = NewCheckBox(this, "chkRestLastCtrConn", tr("Restore connection to the last controller"));
    chkCtrUpdateFW = NewCheckBox(this, "chkCtrUpdateFW", tr("Automatically update the controller firmware"));
    // The ampersand makes the x the keyboard mnemonic; a translation has to place its own.
    chkAutoExit = NewCheckBox(this, "chkAutoExit", tr("Auto e&xit after unloading the log of events"));
    grReReadCtr = new QGroupBox(tr("Re-read parameters at connection"), this);
    grReReadCtr->setObjectName(QStringLiteral("grReReadCtr"));
    lbReReadCtr = new QListWidget(grReReadCtr);
    lbReReadCtr->setObjectName(QStringLiteral("lbReReadCtr"));
    lbReReadCtr->setContextMenuPolicy(Qt::CustomContextMenu);
    // Rows are added in index order because the row number alone identifies the parameter kind
    // later: row 0 is kind 1, row 8 is kind 9. Sorting or inserting rows would tie ticks to the
    // wrong kinds.
    for (int row = 0; row < TSControllerPgData::kRowCount; ++row) {
        auto* item = new QListWidgetItem(TSControllerPgData::RowCaption(row), lbReReadCtr);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Gives the item its box. No handler is connected before Init, so this does not count as
        // an edit.
        item->setCheckState(Qt::Unchecked);
    }
    menuReReadCtr = new QMenu(lbReReadCtr);
    menuReReadCtr->setObjectName(QStringLiteral("menuReReadCtr"));
    miReReadCtrCheckAll = NewMenuAction(menuReReadCtr, "miReReadCtrCheckAll", tr("Check all"));
    miReReadCtrUncheckAll = NewMenuAction(menuReReadCtr, "miReReadCtrUncheckAll", tr("Uncheck All"));
    auto* box = new QVBoxLayout(grReReadCtr);
    box->addWidget(lbReReadCtr);
    labAdvanced = NewAdvancedLink(this, ADlg, 4);
    auto* page = new QVBoxLayout(this);
    page->addWidget(chkRestLastCtrConn);
    page->addWidget(chkCtrUpdateFW);
    page->addWidget(chkAutoExit);
    // The stretch factor gives the list's group the spare height of the page.
    page->addWidget(grReReadCtr, 1);
    page->addWidget(labAdvanced);
}

void TfmSControllerPg::Init()
{
    // clicked is emitted for user actions and not for setChecked, so filling the boxes in
    // UpdateCtrlData does not trigger ParamChange.
    for (QCheckBox* c : {chkRestLastCtrConn, chkCtrUpdateFW, chkAutoExit})
        connect(c, &QCheckBox::clicked, this, [this] { Dlg().ParamChange(); });
    // Stores the tick straight away, without waiting for a save. itemChanged is also emitted when
    // LoadRows sets the states, and the lock counter keeps those calls from being written back and
    // marking the dialog modified.
    connect(lbReReadCtr, &QListWidget::itemChanged, this, [this](QListWidgetItem* AItem) {
        if (g_nLockCtrlEvents == 0)
            m_oData.SetRowChecked(lbReReadCtr->row(AItem), AItem->checkState() == Qt::Checked);
    });
    // The list reports the position relative to its viewport, not to its frame.
    connect(lbReReadCtr, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& APos) { menuReReadCtr->popup(lbReReadCtr->viewport()->mapToGlobal(APos)); });
    // The data changes first and the rows are then redrawn from it; when every kind is already
    // set, CheckAll returns false and nothing is touched.
    connect(miReReadCtrCheckAll, &QAction::triggered, this, [this] {
        if (m_oData.CheckAll())
            LoadRows();
    });
    connect(miReReadCtrUncheckAll, &QAction::triggered, this, [this] {
        if (m_oData.UncheckAll())
            LoadRows();
    });
}

// Copies the working copy's set to the ticks. It relies on the constructor having created all
// kRowCount rows, since item(row) is used without a null check.
void TfmSControllerPg::LoadRows()
{
    TLockCtrlEvents lock;
    for (int row = 0; row < TSControllerPgData::kRowCount; ++row)
        lbReReadCtr->item(row)->setCheckState(m_oData.RowChecked(row) ? Qt::Checked : Qt::Unchecked);
}

void TfmSControllerPg::UpdateCtrlData(bool ASave)
{
    // Only the three check boxes are saved here, in the order of the TChecks members; the list's
    // ticks are already in the working copy.
    if (ASave) {
        m_oData.Save({chkRestLastCtrConn->isChecked(), chkCtrUpdateFW->isChecked(), chkAutoExit->isChecked()});
        return;
    }
    TLockCtrlEvents lock;
    const TSControllerPgData::TChecks checks = m_oData.LoadChecks();
    chkRestLastCtrConn->setChecked(checks.m_fRestoreConnect);
    chkCtrUpdateFW->setChecked(checks.m_fUpdateFW);
    chkAutoExit->setChecked(checks.m_fAutoExit);
    // LoadRows takes its own lock inside this one, so the two have to nest; it needs one of its
    // own because the menu actions call it directly.
    LoadRows();
}

void TfmSControllerPg::ResetToDefault()
{
    // The reset also covers the list's kinds, so the whole page is reloaded, not just the check
    // boxes.
    if (m_oData.ResetToDefault())
        UpdateCtrlData(false);
}

// Builds the search page: the scan period stands on its own, while the time-out, both attempt
// counts and the expanded scan share the address polling group. Values arrive later, with
// UpdateCtrlData(false).
TfmSCtrSearchPg::TfmSCtrSearchPg(ISettingsDlg& ADlg, QWidget* AParent) : TSettingsPage(ADlg, AParent), m_oData(ADlg)
{
    edtScanPeriod = NewSecondsEdit(this, "edtScanPeriod");
    grPollAddr = new QGroupBox(tr("Address polling"), this);
    grPollAddr->setObjectName(QStringLiteral("grPollAddr"));
    edtScanReqTO = NewSecondsEdit(grPollAddr, "edtScanReqTO");
    edtScanReqTry = NewSpinEdit(grPollAddr, "edtScanReqTry", 1, 99);
    edtScanReqTry2 = NewSpinEdit(grPollAddr, "edtScanReqTry2", 1, 99);
    chkExtendedCtrScan = NewCheckBox(grPollAddr, "chkExtendedCtrScan", tr("Expanded scanning (0...255)"));
    auto* poll = new QFormLayout(grPollAddr);
    poll->addRow(tr("Request time-out (s):"), edtScanReqTO);
    poll->addRow(tr("Attempts:"), edtScanReqTry);
    poll->addRow(tr("Attempts (found):"), edtScanReqTry2);
    poll->addRow(chkExtendedCtrScan);
    chkReassignAddrs = NewCheckBox(this, "chkReassignAddrs", tr("Automatically fix network addresses"));
    chkReassignAdr1 = NewCheckBox(this, "chkReassignAdr1", tr("Reassign technological address - \"1\""));
    chkNoCtrScanWhileOpen =
        NewCheckBox(this, "chkNoCtrScanWhileOpen", tr("Pause the search while the controller is open"));
    labAdvanced = NewAdvancedLink(this, ADlg, 5);
    auto* period = new QFormLayout;
    period->addRow(tr("Scan period (s):"), edtScanPeriod);
    auto* page = new QVBoxLayout(this);
    page->addLayout(period);
    page->addWidget(grPollAddr);
    page->addWidget(chkReassignAddrs);
    page->addWidget(chkReassignAdr1);
    page->addWidget(chkNoCtrScanWhileOpen);
    // Takes up the spare height, which keeps the options at the top and the link at the bottom.
    page->addStretch(1);
    page->addWidget(labAdvanced);
}

void TfmSCtrSearchPg::Init()
{
    // The inner line edit is watched, so a change is reported while the user is still typing and
    // the text may be incomplete.
    for (TSpinEditDouble* e : {edtScanPeriod, edtScanReqTO})
        connect(e->Edit(), &QLineEdit::textChanged, this, [this] { Dlg().ParamChange(); });
    for (QSpinBox* e : {edtScanReqTry, edtScanReqTry2})
        connect(e, &QSpinBox::valueChanged, this, [this] { Dlg().ParamChange(); });
    // As on the controller page, clicked leaves out changes made by setChecked.
    for (QCheckBox* c : {chkExtendedCtrScan, chkReassignAddrs, chkReassignAdr1, chkNoCtrScanWhileOpen})
        connect(c, &QCheckBox::clicked, this, [this] { Dlg().ParamChange(); });
}

void TfmSCtrSearchPg::UpdateCtrlData(bool ASave)
{
    if (ASave) {
        // The two seconds members keep their initial 0, because Save takes those values from the
        // texts passed beside them.
        TSCtrSearchPgData::TValues v;
        v.m_nTries = edtScanReqTry->value();
        v.m_nTries2 = edtScanReqTry2->value();
        v.m_fExtendedScan = chkExtendedCtrScan->isChecked();
        v.m_fReassignAddrs = chkReassignAddrs->isChecked();
        v.m_fReassignAddr1 = chkReassignAdr1->isChecked();
        v.m_fNoScanWhileOpen = chkNoCtrScanWhileOpen->isChecked();
        // The texts go with the locale of the scan period edit, which is used to read both of
        // them, so the decimal separator is understood as the user typed it.
        m_oData.Save(v, {edtScanPeriod->text(), edtScanReqTO->text()}, edtScanPeriod->locale());
        return;
    }
    // Held until the end of the function, so it covers every setter below; setValue emits
    // valueChanged whenever the number differs from the one shown.
    TLockCtrlEvents lock;
    const TSCtrSearchPgData::TValues v = m_oData.Load();
    edtScanPeriod->SetValue(v.m_nScanPeriodSec);
    edtScanReqTO->SetValue(v.m_nRequestTOSec);
    edtScanReqTry->setValue(v.m_nTries);
    edtScanReqTry2->setValue(v.m_nTries2);
    chkExtendedCtrScan->setChecked(v.m_fExtendedScan);
    chkReassignAddrs->setChecked(v.m_fReassignAddrs);
    chkReassignAdr1->setChecked(v.m_fReassignAddr1);
    chkNoCtrScanWhileOpen->setChecked(v.m_fNoScanWhileOpen);
}

void TfmSCtrSearchPg::ResetToDefault()
{
    // False means that all the search values were at their defaults, and the widgets are left
    // alone.
    if (m_oData.ResetToDefault())
        UpdateCtrlData(false);
}
