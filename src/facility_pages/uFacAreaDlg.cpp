/*
 * Arranges the inherited name, base and description controls in one column and runs the dialog
 * modally for creating or editing areas. The editing itself is left to TFacTreeDlg and
 * TFacAreaDlgData.
 */
#include "facility_pages/uFacAreaDlg.h"

#include "app/uAppHelp.h"
#include "ui_kit/uCheckGroupBox.h"
#include "ui_kit/uNextAnswer.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

TfmFacAreaDlg::TfmFacAreaDlg(IPageHost& AHost, TFacility& AFacility, bool ACreateMode, QWidget* AParent)
    : TFacTreeDlg(AHost, std::make_unique<TFacAreaDlgData>(AFacility, ACreateMode),
                  {tr("Area properties"), tr("Base Area:"), TSavePosWin::spwFacAreaDlg, HelpContext::hcArea}, AParent)
{
    setObjectName(QStringLiteral("fmFacAreaDlg"));
    setMinimumSize(310, 250);
    auto* pMain = new QVBoxLayout(this);
    pMain->addWidget(labName);
    pMain->addWidget(edtName);
    pMain->addLayout(ParentLine());
    pMain->addWidget(cbParent);
    // The description is the one control with a stretch factor, so it takes the height gained when
    // the dialog grows.
    pMain->addWidget(grDescription, 1);
    pMain->addLayout(ButtonRow());
    resize(360, 320);
    FinishCreate();
}

TArea* ExecFacAreaDlg(IPageHost& AHost, TFacility& AFacility, bool ACreateMode, TArea* AParentArea,
                      bool APresetParent, QWidget* AParent)
{
    TfmFacAreaDlg dlg(AHost, AFacility, ACreateMode, AParent);
    if (ACreateMode && APresetParent)
        dlg.PresetParent(AParentArea);
    ExecModalForm(dlg);
    // Read while dlg still exists; the area itself was made through the facility and outlives the
    // dialog.
    return dlg.Data().m_pNewItem;
}
