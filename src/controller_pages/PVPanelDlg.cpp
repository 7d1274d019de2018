/*
 * Edits an event mask and a passage direction held in one data object. The caller fills that
 * object first; showing the dialog copies it into the check list and radio buttons. Event changes
 * go straight into the object while the dialog is open, but the direction is collected on OK,
 * before the check. Since cancelling does not undo the event changes, the caller should take the
 * data over only after the dialog was accepted.
 */
#include "controller_pages/PVPanelDlg.h"

#include "app/uAppMsgBox.h"
#include "ui_kit/uEvTypesList.h"
#include "ui_kit/uKitForms.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>

TfmPVPanelDlg::TfmPVPanelDlg(QWidget* AParent) : QDialog(AParent)
{
    setObjectName(QStringLiteral("fmPVPanelDlg"));
    setWindowTitle(tr("Photo verification panel properties"));
    auto* labEvents = new QLabel(tr("Event filter:"), this);
    lvEvents = new TEvTypesList(this);
    lvEvents->setObjectName(QStringLiteral("lvEvents"));
    labEvents->setBuddy(lvEvents);
    // The list reports which rows to toggle; the mask is changed in the data and then shown, so
    // the marks follow the data.
    lvEvents->OnToggleRows = [this](const std::vector<int>& ARows) {
        m_oData.ToggleRows(ARows);
        lvEvents->ShowMask(m_oData.m_nEventMask);
    };
    lvEvents->OnCheckAll = [this](bool ACheck) {
        m_oData.CheckAll(ACheck);
        lvEvents->ShowMask(m_oData.m_nEventMask);
    };

    auto* rgDirect = new QGroupBox(tr("Direction"), this);
    rgDirect->setObjectName(QStringLiteral("rgDirect"));
    // The shared parent makes the three buttons exclude one another.
    rbAny = new QRadioButton(tr("Any"), rgDirect);
    rbEntry = new QRadioButton(tr("Entry"), rgDirect);
    rbExit = new QRadioButton(tr("Exit"), rgDirect);
    auto* directLayout = new QHBoxLayout(rgDirect);
    for (QRadioButton* rb : {rbAny, rbEntry, rbExit})
        directLayout->addWidget(rb);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(tr("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(tr("Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &TfmPVPanelDlg::btnOkClick);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(labEvents);
    layout->addWidget(lvEvents, 1);
    layout->addWidget(rgDirect);
    layout->addWidget(buttons);
    resize(360, 480);
    ApplyDialogFont(this);
}

void TfmPVPanelDlg::showEvent(QShowEvent* AEvent)
{
    QDialog::showEvent(AEvent);
    // Spontaneous shows come from the window system, for instance on restoring a minimised window;
    // reloading then would lose a direction not yet confirmed.
    if (AEvent->spontaneous())
        return;
    switch (m_oData.Direct()) {
    case TPVPanelDlgData::dEntry:
        rbEntry->setChecked(true);
        break;
    case TPVPanelDlgData::dExit:
        rbExit->setChecked(true);
        break;
    // Any other direction value is shown as "Any".
    default:
        rbAny->setChecked(true);
        break;
    }
    lvEvents->ShowMask(m_oData.m_nEventMask);
}

void TfmPVPanelDlg::btnOkClick()
{
    m_oData.SetDirect(rbEntry->isChecked()  ? TPVPanelDlgData::dEntry
                      : rbExit->isChecked() ? TPVPanelDlgData::dExit
                                            : TPVPanelDlgData::dAny);
    const QString sError = m_oData.CheckError();
    if (sError.isEmpty()) {
        accept();
        return;
    }
    AppMsgBox(sError, TMsgBoxIcon::Error, TMsgBoxButtons::Ok);
    lvEvents->setFocus();
}
