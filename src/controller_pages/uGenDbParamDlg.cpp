/*
 * Builds the key-generation dialog and, once it is accepted, runs the generation. The entries live
 * in two places, the widgets and m_oData: the constructor fills the widgets from m_oData, and
 * SaveEntries copies them back when OK is pressed. Check then turns the copied entries into the
 * first card number, and only its success closes the dialog with Accepted. ShowGenDbParamDlg
 * relies on that order, because Params hands out the number that Check has built.
 */
#include "controller_pages/uGenDbParamDlg.h"

#include "app/uAppHelp.h"
#include "app/uAppMsgBox.h"
#include "model/uDbTypesCtrInfo.h"
#include "ui_kit/uKitForms.h"
#include "ui_kit/uNextAnswer.h"
#include "ui_kit/uValidateMaskEdit.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

// m_oData is initialised before the body runs because CreateControls reads the preset count, the
// limit and the first number from it.
TfmGenDbParamDlg::TfmGenDbParamDlg(int32_t AMaxKeys, QWidget* AParent)
    : QDialog(AParent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_oData(AMaxKeys)
{
    setObjectName(QStringLiteral("fmGenDbParamDlg"));
    setWindowTitle(tr("Generate keys"));
    CreateControls();
    InstallHelpKey(this, HelpContext::hcDbParams);
    ApplyDialogFont(this);
}

// Creates the widgets from the values in m_oData and ends by calling rgModeClick, so the enabled
// state of the first-number group matches the mode before the dialog is shown.
void TfmGenDbParamDlg::CreateControls()
{
    const auto named = [](QWidget* AWidget, const char* AName) {
        AWidget->setObjectName(QString::fromLatin1(AName));
        return AWidget;
    };
    auto* pMain = new QVBoxLayout(this);
    auto* pCount = new QHBoxLayout;
    edtCount = new QSpinBox(this);
    named(edtCount, "edtCount");
    // The lower bound of 1 keeps the range valid for a controller whose key count is 0. The box
    // then shows 1, but Params caps it with min(1, 0) = 0 and DoGenerate changes nothing.
    edtCount->setRange(1, std::max(1, m_oData.MaxCount()));
    edtCount->setValue(std::max(1, m_oData.m_nCount));
    auto* labCount = new QLabel(tr("Count:"), this);
    named(labCount, "labCount");
    labCount->setBuddy(edtCount);
    pCount->addWidget(labCount);
    pCount->addWidget(edtCount, 1);
    pMain->addLayout(pCount);

    grFirstEmNum = new QGroupBox(tr("First card number"), this);
    named(grFirstEmNum, "grFirstEmNum");
    auto* pGrid = new QGridLayout(grFirstEmNum);
    edtFacility = new TValidateMaskEdit(grFirstEmNum);
    named(edtFacility, "edtFacility");
    edtFacility->SetEditMask(QStringLiteral("AA AA"));
    edtFacility->setText(m_oData.m_sFacility);
    edtEmGroup = new QSpinBox(grFirstEmNum);
    named(edtEmGroup, "edtEmGroup");
    // The ranges of group and number, 0-255 and 0-65535, are exactly those of the uint8_t and
    // uint16_t that Check casts to, so the casts lose nothing.
    edtEmGroup->setRange(0, 255);
    edtEmGroup->setValue(m_oData.m_nGroup);
    edtEmNumber = new QSpinBox(grFirstEmNum);
    named(edtEmNumber, "edtEmNumber");
    edtEmNumber->setRange(0, 65535);
    edtEmNumber->setValue(m_oData.m_nNumber);
    auto* labEmFacility = new QLabel(tr("Facility Code"), grFirstEmNum);
    named(labEmFacility, "labEmFacility");
    auto* labEmGroup = new QLabel(tr("Group"), grFirstEmNum);
    named(labEmGroup, "labEmGroup");
    auto* labEmNumber = new QLabel(tr("Number"), grFirstEmNum);
    named(labEmNumber, "labEmNumber");
    auto* labEmCom = new QLabel(QStringLiteral(","), grFirstEmNum);
    named(labEmCom, "labEmCom");
    pGrid->addWidget(labEmFacility, 0, 0);
    pGrid->addWidget(labEmGroup, 0, 1);
    pGrid->addWidget(labEmNumber, 0, 3);
    pGrid->addWidget(edtFacility, 1, 0);
    pGrid->addWidget(edtEmGroup, 1, 1);
    pGrid->addWidget(labEmCom, 1, 2);
    pGrid->addWidget(edtEmNumber, 1, 3);
    pMain->addWidget(grFirstEmNum);

    auto* rgMode = new QGroupBox(tr("Mode"), this);
    named(rgMode, "rgMode");
    auto* pModes = new QHBoxLayout(rgMode);
    rbIncrement = new QRadioButton(tr("Increment"), rgMode);
    rbRandom = new QRadioButton(tr("Random"), rgMode);
    // Checked before the signal is connected, so this does not call rgModeClick; the call at the
    // end of the method does the first update.
    rbIncrement->setChecked(true);
    pModes->addWidget(rbIncrement);
    pModes->addWidget(rbRandom);
    pMain->addWidget(rgMode);
    // One connection is enough: the two buttons share a parent and exclude each other, so choosing
    // "Random" unchecks rbIncrement and toggles it too.
    connect(rbIncrement, &QRadioButton::toggled, this, [this] { rgModeClick(); });

    auto* pButtons = new QHBoxLayout;
    pButtons->addStretch();
    btnOk = new QPushButton(tr("OK"), this);
    named(btnOk, "btnOk");
    btnOk->setDefault(true);
    btnCancel = new QPushButton(tr("Cancel"), this);
    named(btnCancel, "btnCancel");
    pButtons->addWidget(btnOk);
    pButtons->addWidget(btnCancel);
    pMain->addLayout(pButtons);
    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    rgModeClick();
}

void TfmGenDbParamDlg::rgModeClick()
{
    m_oData.m_nMode = rbIncrement->isChecked() ? TGenKeysMode::gkmIncrement : TGenKeysMode::gkmRandom;
    grFirstEmNum->setEnabled(m_oData.FirstNumEnabled());
}

// Must run before Check and Params, which read m_oData and not the widgets. The final rgModeClick
// takes the mode from the radio buttons again.
void TfmGenDbParamDlg::SaveEntries()
{
    m_oData.m_nCount = edtCount->value();
    m_oData.m_sFacility = edtFacility->text();
    m_oData.m_nGroup = edtEmGroup->value();
    m_oData.m_nNumber = edtEmNumber->value();
    rgModeClick();
}

void TfmGenDbParamDlg::btnOkClick()
{
    SaveEntries();
    // Only the facility text can fail here, since the spin boxes limit the other entries. On an
    // error accept is not reached, so the dialog stays open with the entries as typed.
    if (const std::optional<QString> oError = m_oData.Check()) {
        AppMsgBox(*oError, TMsgBoxIcon::Error, TMsgBoxButtons::Ok);
        edtFacility->setFocus();
        return;
    }
    accept();
}

bool ShowGenDbParamDlg(QWidget* AParent, TCtrInfo& ACtrI)
{
    // The dialog lives on the stack and outlasts ExecModalForm, so its data can still be read
    // after it has closed.
    TfmGenDbParamDlg dlg(ACtrI.MaxKeys(), AParent);
    if (ExecModalForm(dlg) != QDialog::Accepted)
        return false;
    return DoGenerate(ACtrI, dlg.Data().Params(), *QRandomGenerator::global());
}
