/*
 * Arranges the tree dialog's common widgets together with an access right line and ties them to a
 * TFacDepDlgData. The constructor builds controls and layout before FinishCreate, and Opened later
 * loads the data into the access right widgets. User actions go the other way: the connected
 * handlers change the data and set the modified flag. ExecFacDepartmentDlg wraps one such run.
 */
#include "facility_pages/uFacDepartmentDlg.h"

#include "app/uAppHelp.h"
#include "ui_kit/Zyb.WinApp.h"
#include "ui_kit/uCheckGroupBox.h"
#include "ui_kit/uNextAnswer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

using TDepParam = TFacTreeDlgState::TParamId;

} // namespace

// The TFacDepDlgData made here is the state handed to the base, which is what makes the
// static_cast in Data() valid.
TfmFacDepartmentDlg::TfmFacDepartmentDlg(IPageHost& AHost, TFacility& AFacility, bool ACreateMode, QWidget* AParent)
    : TFacTreeDlg(AHost, std::make_unique<TFacDepDlgData>(AFacility, ACreateMode),
                  {tr("Department properties"), tr("Base Department:"), TSavePosWin::spwFacDepartmentDlg,
                   HelpContext::hcDepartment},
                  AParent)
{
    setObjectName(QStringLiteral("fmFacDepartmentDlg"));
    setMinimumSize(310, 300);
    CreateControls();
    resize(380, 380);
    FinishCreate();
}

void TfmFacDepartmentDlg::CreateControls()
{
    labAccessRight = new QLabel(tr("Access right:"), this);
    chkAccessRight = new QCheckBox(this);
    chkAccessRight->hide();
    cbAccessRight = new QComboBox(this);
    labAccessRight->setObjectName(QStringLiteral("labAccessRight"));
    chkAccessRight->setObjectName(QStringLiteral("chkAccessRight"));
    cbAccessRight->setObjectName(QStringLiteral("cbAccessRight"));

    auto* pMain = new QVBoxLayout(this);
    pMain->addWidget(labName);
    pMain->addWidget(edtName);
    pMain->addLayout(ParentLine());
    pMain->addWidget(cbParent);
    auto* pArLine = new QHBoxLayout;
    pArLine->addWidget(chkAccessRight);
    pArLine->addWidget(labAccessRight, 1);
    pMain->addLayout(pArLine);
    pMain->addWidget(cbAccessRight);
    pMain->addWidget(grDescription, 1);
    pMain->addLayout(ButtonRow());

    // After the tree dialog's own handler, which takes the base chosen.
    connect(cbParent, &QComboBox::activated, this, [this] { ShowHints(); });
    // Qt emits activated only for a choice by the user, not for setCurrentIndex, so filling the
    // list does not mark the dialog as modified.
    connect(cbAccessRight, &QComboBox::activated, this, [this](int AIndex) {
        if (g_nLockCtrlEvents != 0)
            return;
        Data().ChooseAccessRight(AIndex);
        ShowHints();
        SetModifiedFlag(true);
    });
    // Unticking only takes the parameter out of the set. The chosen right stays in the data and in
    // the disabled box, so ticking again applies the same choice.
    connect(chkAccessRight, &QCheckBox::clicked, this, [this](bool AOn) {
        if (g_nLockCtrlEvents != 0)
            return;
        if (AOn)
            Data().m_nCurrParams.Include(TDepParam::piAccessRight);
        else
            Data().m_nCurrParams.Exclude(TDepParam::piAccessRight);
        cbAccessRight->setEnabled(AOn);
        SetModifiedFlag(true);
    });
}

void TfmFacDepartmentDlg::Opened()
{
    TFacTreeDlg::Opened();
    TFacDepDlgData& d = Data();
    // Held until the function returns, so it covers all the widget changes below.
    TLockCtrlEvents lock;
    const bool fShared = d.m_nParams.Contains(TDepParam::piAccessRight);
    // Either the label or the check box is visible. A shared right needs no tick and shows the
    // label; if two departments have different rights, the check box takes over the label's text
    // and starts unticked.
    chkAccessRight->setVisible(!fShared);
    chkAccessRight->setChecked(false);
    chkAccessRight->setText(fShared ? QString() : labAccessRight->text());
    labAccessRight->setVisible(fShared);
    cbAccessRight->clear();
    // AccessRightTexts must come before AccessRightIndex, because it rebuilds the list in which
    // the index is looked up.
    cbAccessRight->addItems(d.AccessRightTexts());
    cbAccessRight->setCurrentIndex(d.AccessRightIndex());
    cbAccessRight->setEnabled(d.m_nCurrParams.Contains(TDepParam::piAccessRight));
    ShowHints();
}

void TfmFacDepartmentDlg::ShowHints()
{
    const TFacDepDlgData& d = Data();
    cbParent->setToolTip(PathOf(d.m_pParentItem));
    cbAccessRight->setToolTip(d.m_pAccessRight != nullptr ? d.m_pAccessRight->GetPath() : QString());
}

TDepartment* ExecFacDepartmentDlg(IPageHost& AHost, TFacility& AFacility, bool ACreateMode, TDepartment* AParentDep,
                                  bool APresetParent, QWidget* AParent)
{
    TfmFacDepartmentDlg dlg(AHost, AFacility, ACreateMode, AParent);
    // The preset has to be made before the modal run; when editing, AParentDep is ignored.
    if (ACreateMode && APresetParent)
        dlg.PresetParent(AParentDep);
    ExecModalForm(dlg);
    return dlg.Data().m_pNewItem;
}
