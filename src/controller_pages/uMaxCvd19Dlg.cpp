/*
 * Shows one occupancy limit in widgets and applies it through m_oData. UpdateData moves the values
 * in both directions, and ApplyChanges is the common path of "OK" and "Apply". User edits set
 * m_fModified, which drives the Apply button, while changes made by the code are kept out of it by
 * the g_nLockCtrlEvents counter.
 */
#include "controller_pages/uMaxCvd19Dlg.h"

#include "app/uAppHelp.h"
#include "app/uAppMsgBox.h"
#include "controller_pages/ControllerPg.h"
#include "ui_kit/Zyb.WinApp.h"
#include "ui_kit/uKitForms.h"
#include "ui_kit/uNextAnswer.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

// The order matters: the controls must exist before the saved form state and the values are put
// into them. Whether the "write now" box is offered is decided once, here, and does not follow
// later changes of the connection.
TfmMaxCvd19Dlg::TfmMaxCvd19Dlg(TCtrInfo* ACtrI, TCtrTabWork* AWork, int ASlot, QWidget* AParent)
    : QDialog(AParent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_oData(ACtrI, AWork, ASlot)
{
    setObjectName(QStringLiteral("fmMaxCvd19Dlg"));
    setWindowTitle(tr("Setting the maximum for AntiCovid"));
    CreateControls();
    InstallHelpKey(this, HelpContext::hcOccupancyLimit);
    ApplyDialogFont(this);
    RestoreFormState(this, TSavePosWin::spwMaxCvd19Dlg);
    stAccessV->setText(m_oData.SlotName());
    UpdateData(false);
    btnApply->setEnabled(false);
    chkWriteNow->setVisible(m_oData.WriteNowOffered());
}

TfmMaxCvd19Dlg::~TfmMaxCvd19Dlg()
{
    SaveFormState(this, TSavePosWin::spwMaxCvd19Dlg);
}

void TfmMaxCvd19Dlg::CreateControls()
{
    auto* pMain = new QVBoxLayout(this);
    auto* pGrid = new QGridLayout;
    labAccess = new QLabel(tr("Access:"), this);
    stAccessV = new QLabel(this);
    stAccessV->setObjectName(QStringLiteral("stAccessV"));
    labMax = new QLabel(tr("Maximum:"), this);
    edtMax = new QSpinBox(this);
    edtMax->setObjectName(QStringLiteral("edtMax"));
    edtMax->setRange(TMaxCvd19DlgData::kMinMax, TMaxCvd19DlgData::kMaxMax);
    // Set before valueChanged is connected, so this start value cannot mark the dialog as
    // modified.
    edtMax->setValue(TMaxCvd19DlgData::kMaxMax);
    labMax->setBuddy(edtMax);
    chkEnabled = new QCheckBox(tr("Enabled"), this);
    chkEnabled->setObjectName(QStringLiteral("chkEnabled"));
    pGrid->addWidget(labAccess, 0, 0);
    pGrid->addWidget(stAccessV, 0, 1);
    pGrid->addWidget(labMax, 1, 0);
    pGrid->addWidget(edtMax, 1, 1);
    pGrid->addWidget(chkEnabled, 1, 2);
    pMain->addLayout(pGrid);
    chkWriteNow = new QCheckBox(tr("Write to the controller now"), this);
    chkWriteNow->setObjectName(QStringLiteral("chkWriteNow"));
    pMain->addWidget(chkWriteNow);
    pMain->addStretch();

    auto* pButtons = new QHBoxLayout;
    btnOK = new QPushButton(tr("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(tr("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnApply = new QPushButton(tr("Apply"), this);
    btnApply->setObjectName(QStringLiteral("btnApply"));
    pButtons->addStretch();
    pButtons->addWidget(btnOK);
    pButtons->addWidget(btnCancel);
    pButtons->addWidget(btnApply);
    pMain->addLayout(pButtons);

    // The clicked signal comes from the user's action and not from setChecked, so UpdateData has
    // to set the enabled state of the label and the spin box itself.
    connect(chkEnabled, &QCheckBox::clicked, this, [this](bool AChecked) {
        if (g_nLockCtrlEvents > 0)
            return;
        SetModified(true);
        m_oData.m_fEnabled = AChecked;
        labMax->setEnabled(AChecked);
        edtMax->setEnabled(AChecked);
    });
    // Unlike clicked, valueChanged is also emitted when code calls setValue, so without the lock
    // test loading the values would enable "Apply".
    connect(edtMax, &QSpinBox::valueChanged, this, [this] {
        if (g_nLockCtrlEvents == 0)
            SetModified(true);
    });
    connect(btnApply, &QPushButton::clicked, this, [this] { ApplyChanges(); });
    connect(btnOK, &QPushButton::clicked, this, [this] {
        // OK applies even when nothing was modified. If applying fails, the result stays Rejected
        // and the dialog remains open.
        setResult(QDialog::Rejected);
        if (ApplyChanges())
            accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfmMaxCvd19Dlg::UpdateData(bool ASave)
{
    if (ASave) {
        m_oData.m_fEnabled = chkEnabled->isChecked();
        m_oData.m_nMax = edtMax->value();
        m_oData.m_fWriteToCtrNow = chkWriteNow->isChecked();
        return;
    }
    // Held until the method returns, so the setters below do not count as edits by the user.
    TLockCtrlEvents oLock;
    chkEnabled->setChecked(m_oData.m_fEnabled);
    edtMax->setValue(m_oData.m_nMax);
    chkWriteNow->setChecked(m_oData.m_fWriteToCtrNow);
    labMax->setEnabled(m_oData.m_fEnabled);
    edtMax->setEnabled(m_oData.m_fEnabled);
}

void TfmMaxCvd19Dlg::SetModified(bool AValue)
{
    if (m_fModified == AValue)
        return;
    m_fModified = AValue;
    btnApply->setEnabled(AValue);
}

// Returns false when there is no record or slot to apply to and when applying raised; in both
// cases m_fModified is left as it was, so a pending change can be applied again.
bool TfmMaxCvd19Dlg::ApplyChanges()
{
    UpdateData(true);
    bool fApplied = false;
    try {
        // isHidden reports only the box's own hidden state. isVisible would also be false while
        // the dialog itself is not on the screen, and the write would then be skipped.
        fApplied = m_oData.Apply(!chkWriteNow->isHidden());
    } catch (...) {
        // The exception is shown here and goes no further, so it does not leave the button's slot
        // and pass through Qt's event loop.
        ShowAppException(std::current_exception());
        return false;
    }
    if (fApplied)
        SetModified(false);
    return fApplied;
}

// The result tells how the dialog was closed, not whether anything was stored: after "Apply" and
// then Cancel it is false although the record has changed.
bool ShowMaxCvd19Dlg(QWidget* AParent, TfmControllerPg& AOwner, int ASlot)
{
    TfmMaxCvd19Dlg oDlg(AOwner.CtrInfo(), &AOwner.Work(), ASlot, AParent);
    return ExecModalForm(oDlg) == QDialog::Accepted;
}
