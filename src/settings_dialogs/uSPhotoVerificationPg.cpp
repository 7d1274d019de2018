/*
 * Builds the page for the photo verification window and its table, and moves the values between
 * the controls and the dialog's working copy. Unlike the plain options, auto hide is stored as
 * soon as it is toggled, because the timeout's enabled state is read back from m_oData. Ticks and
 * drops in the table list go to m_oData, which loads and saves the rows together with the rest of
 * the page.
 */
#include "settings_dialogs/uSPhotoVerificationPg.h"

#include "foundation/uAppSettings.h"
#include "settings_dialogs/uSettingsCheckList.h"
#include "ui_kit/Zyb.WinApp.h"
#include "ui_kit/uSpinEditDouble.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

TfmSPhotoVerificationPg::TfmSPhotoVerificationPg(ISettingsDlg& ADlg, QWidget* AParent)
    : TSettingsPage(ADlg, AParent), m_oData(ADlg)
{
    grPVWindow = new QGroupBox(tr("Settings window \"Photo verification\""), this);
    chkAuto = new QCheckBox(tr("Auto show"), grPVWindow);
    chkAuto->setObjectName(QStringLiteral("chkAuto"));
    chkAutoHide = new QCheckBox(tr("Auto hide"), grPVWindow);
    chkAutoHide->setObjectName(QStringLiteral("chkAutoHide"));
    labAutoHideTO = new QLabel(tr("Timeout (s):"), grPVWindow);
    edtAutoHideTO = new TSpinEditDouble(grPVWindow);
    edtAutoHideTO->setObjectName(QStringLiteral("edtAutoHideTO"));
    edtAutoHideTO->SetIncrement(0.1);
    // The timeout is shown in seconds and stored in milliseconds: the smallest value is 1 ms, the
    // largest 99,999,000 ms, and a step is 100 ms.
    edtAutoHideTO->SetMinValue(0.001);
    edtAutoHideTO->SetMaxValue(99999);
    edtAutoHideTO->setMinimumWidth(90);
    chkPvShowPhoto = new QCheckBox(tr("Show photo"), grPVWindow);
    chkPvShowPhoto->setObjectName(QStringLiteral("chkPvShowPhoto"));
    chkTblHeader = new QCheckBox(tr("Show table header"), grPVWindow);
    chkTblHeader->setObjectName(QStringLiteral("chkTblHeader"));
    auto* grTable = new QGroupBox(tr("Table parameters"), grPVWindow);
    lbTblParams = new TSettingsCheckList(grTable);
    lbTblParams->setObjectName(QStringLiteral("lbTblParams"));
    // The label needs an anchor for Qt to emit linkActivated; its target "#" is not used, as the
    // handler picks the page itself.
    labFolder = new QLabel(QStringLiteral("<a href=\"#\">%1</a>").arg(tr("Photo folder")), this);
    labFolder->setObjectName(QStringLiteral("labFolder"));

    auto* hide = new QHBoxLayout;
    hide->addWidget(chkAutoHide);
    hide->addSpacing(12);
    hide->addWidget(labAutoHideTO);
    hide->addWidget(edtAutoHideTO);
    hide->addStretch(1);
    auto* table = new QVBoxLayout(grTable);
    table->addWidget(chkTblHeader);
    table->addWidget(lbTblParams, 1);
    auto* group = new QVBoxLayout(grPVWindow);
    group->addWidget(chkAuto);
    group->addLayout(hide);
    group->addWidget(chkPvShowPhoto);
    group->addWidget(grTable, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(grPVWindow, 1);
    layout->addWidget(labFolder);

    // connect copies the lambda, so it may be a local. toggled and textChanged are also emitted
    // when code sets the controls, which is why UpdateCtrlData loads under a lock.
    const auto changed = [this] { Dlg().ParamChange(); };
    connect(chkAuto, &QCheckBox::toggled, this, changed);
    connect(chkPvShowPhoto, &QCheckBox::toggled, this, changed);
    connect(chkTblHeader, &QCheckBox::toggled, this, changed);
    connect(edtAutoHideTO->Edit(), &QLineEdit::textChanged, this, changed);
    connect(chkAutoHide, &QCheckBox::toggled, this, [this](bool AChecked) {
        if (g_nLockCtrlEvents != 0)
            return;
        // Stored before the update below, which reads the value from m_oData and not from the
        // check box.
        m_oData.SetAutoHide(AChecked);
        UpdateAutoHideCtrState();
    });
    lbTblParams->OnTick = [this](int ARow, bool AChecked) { m_oData.TickRow(ARow, AChecked); };
    // The list is redrawn when DropRow reports a change, with the row from DropTarget selected; a
    // refused drop leaves the list as it is.
    lbTblParams->OnDrop = [this](int AFrom, int AUnder) {
        if (m_oData.DropRow(AFrom, AUnder))
            ShowRows(m_oData.Rows().DropTarget(AUnder));
    };
    connect(labFolder, &QLabel::linkActivated, this, [this] { Dlg().SelectPage(TSettingPageId::spData, true); });
}

void TfmSPhotoVerificationPg::ShowRows(int ASelect)
{
    lbTblParams->ShowRows(m_oData.Rows(), &TSPhotoVerificationPgData::ParamCaption, ASelect);
}

// Greys the timeout and its caption while auto hide is off. Call it after the working copy has the
// new value.
void TfmSPhotoVerificationPg::UpdateAutoHideCtrState()
{
    labAutoHideTO->setEnabled(m_oData.AutoHide());
    edtAutoHideTO->setEnabled(m_oData.AutoHide());
}

void TfmSPhotoVerificationPg::UpdateCtrlData(bool ASave)
{
    TAppSettings& s = Dlg().WorkSet();
    if (ASave) {
        s.m_fPVAutoShow = chkAuto->isChecked();
        s.m_fPvAutoHide = chkAutoHide->isChecked();
        s.m_nPvHideTO = TSPhotoVerificationPgData::SecondsToMs(edtAutoHideTO->Value());
        s.m_fPvShowPhoto = chkPvShowPhoto->isChecked();
        s.m_fPVTblHeader = chkTblHeader->isChecked();
        // The rows are edited in m_oData and not read back from the list control, so saving asks
        // m_oData for them.
        m_oData.SaveRows();
        return;
    }
    TLockCtrlEvents lock;
    chkAuto->setChecked(s.m_fPVAutoShow);
    chkAutoHide->setChecked(s.m_fPvAutoHide);
    edtAutoHideTO->SetValue(TSPhotoVerificationPgData::MsToSeconds(s.m_nPvHideTO));
    chkPvShowPhoto->setChecked(s.m_fPvShowPhoto);
    chkTblHeader->setChecked(s.m_fPVTblHeader);
    // The rows are loaded before they are shown, since ShowRows draws what m_oData holds.
    m_oData.LoadRows();
    ShowRows();
    // Under the lock the auto hide handler returns early, so the timeout's state is set here.
    UpdateAutoHideCtrState();
}

void TfmSPhotoVerificationPg::ResetToDefault()
{
    // The reset changes the working copy; the controls follow by a normal load, and they are left
    // alone when nothing was changed.
    if (m_oData.ResetToDefault())
        UpdateCtrlData(false);
}
