/*
 * Shows the general event filter as a switch and a list of event kinds, and passes each user
 * action straight to m_oData. After a change to the mask the list is redrawn from m_oData through
 * ShowMask, so the working copy remains the source of what is displayed. The switch also decides
 * whether the list is enabled.
 */
#include "settings_dialogs/uSEventsPg.h"

#include "foundation/uAppSettings.h"
#include "ui_kit/Zyb.WinApp.h"
#include "ui_kit/uEvTypesList.h"

#include <QCheckBox>
#include <QVBoxLayout>

TfmSEventsPg::TfmSEventsPg(ISettingsDlg& ADlg, QWidget* AParent) : TSettingsPage(ADlg, AParent), m_oData(ADlg)
{
    chkEventFilter = new QCheckBox(tr("General event filter"), this);
    chkEventFilter->setObjectName(QStringLiteral("chkEventFilter"));
    lvEvents = new TEvTypesList(this);
    lvEvents->setObjectName(QStringLiteral("lvEvents"));
    lvEvents->OnToggleRows = [this](const std::vector<int>& ARows) {
        m_oData.ToggleRows(ARows);
        ShowMask();
    };
    lvEvents->OnCheckAll = [this](bool ACheck) {
        if (ACheck)
            m_oData.CheckAll();
        else
            m_oData.UncheckAll();
        ShowMask();
    };
    pmEvents = lvEvents->pmEvents;
    miCheckAll = lvEvents->miCheckAll;
    miUncheckAll = lvEvents->miUncheckAll;
    miSelectAll = lvEvents->miSelectAll;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(chkEventFilter);
    layout->addWidget(lvEvents, 1);

    connect(chkEventFilter, &QCheckBox::toggled, this, [this](bool AChecked) {
        // Loading the page sets the check box too; without this test that would mark the dialog as
        // modified.
        if (g_nLockCtrlEvents != 0)
            return;
        m_oData.SetFilter(AChecked);
        UpdateCtrlState();
    });
}

void TfmSEventsPg::UpdateCtrlData(bool ASave)
{
    if (ASave) {
        Dlg().WorkSet().m_fCtrEventFilter = chkEventFilter->isChecked();
        return;
    }
    TLockCtrlEvents lock;
    chkEventFilter->setChecked(m_oData.Filter());
    ShowMask();
    // The toggled handler returns early under the lock, so the enabled state of the list has to be
    // updated here explicitly.
    UpdateCtrlState();
}

void TfmSEventsPg::ResetToDefault()
{
    if (m_oData.ResetToDefault())
        UpdateCtrlData(false);
}

void TfmSEventsPg::ShowMask()
{
    lvEvents->ShowMask(m_oData.Mask());
}

void TfmSEventsPg::UpdateCtrlState()
{
    lvEvents->setEnabled(m_oData.ListEnabled());
}
