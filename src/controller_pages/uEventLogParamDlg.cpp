/*
 * Builds the dialog's controls and moves values between them and the working data object, which
 * holds the rules. Opening fills the key formats and then the controls from the working values;
 * switching the mode reloads those values and shows them again. The folder edit works differently
 * from the rest: its modified mark tells whether its text is newer than the working value, so each
 * path that brings the two in step clears it. OK reads the controls back and applies the values,
 * and the dialog closes only if that succeeds.
 */
#include "controller_pages/uEventLogParamDlg.h"

#include "app/uApp.h"
#include "app/uAppHelp.h"
#include "app/uAppMsgBox.h"
#include "foundation/uDesktopOpen.h"
#include "foundation/uKeyFormat.h"
#include "main_window/uMainActions.h"
#include "storage/uDbDoc.h"
#include "ui_kit/FileDirEdit.h"
#include "ui_kit/uKitForms.h"
#include "ui_kit/uNextAnswer.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Runs a step of the dialog; an error it raises is shown in an error box.
bool DlgStep(const std::function<void()>& AStep)
{
    // An exception must not leave a slot called by Qt's event loop, so everything is caught here
    // and turned into a message and a false result.
    try {
        AStep();
        return true;
    } catch (...) {
        ShowAppException(std::current_exception());
        return false;
    }
}

} // namespace

// The order matters: the controls must exist before the font and the saved form state are applied,
// and the key formats must be listed before UpdateCtrlData, which looks up the current format's
// position in that list.
TfmEventLogParamDlg::TfmEventLogParamDlg(TCtrInfo* ACtrI, QWidget* AParent)
    : QDialog(AParent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_oData(ACtrI)
{
    setObjectName(QStringLiteral("fmEventLogParamDlg"));
    setWindowTitle(tr("Event log parameters"));
    setMinimumSize(270, 270);
    CreateControls();
    InstallHelpKey(this, HelpContext::hcEventLogParams);
    ApplyDialogFont(this);
    RestoreFormState(this, TSavePosWin::spwEventLogParamDlg);
    FillKeyFormats();
    UpdateCtrlData(false);
}

// Runs however the dialog was closed, so its form state is saved after Cancel too.
TfmEventLogParamDlg::~TfmEventLogParamDlg()
{
    SaveFormState(this, TSavePosWin::spwEventLogParamDlg);
}

void TfmEventLogParamDlg::CreateControls()
{
    auto* pMain = new QVBoxLayout(this);
    auto* grSettings = new QGroupBox(tr("Settings"), this);
    grSettings->setObjectName(QStringLiteral("rgSettings"));
    auto* pModes = new QHBoxLayout(grSettings);
    rbCommon = new QRadioButton(tr("Common"), grSettings);
    rbCommon->setObjectName(QStringLiteral("rbCommon"));
    rbIndividual = new QRadioButton(tr("Individual"), grSettings);
    rbIndividual->setObjectName(QStringLiteral("rbIndividual"));
    pModes->addWidget(rbCommon);
    pModes->addWidget(rbIndividual);
    pMain->addWidget(grSettings);

    auto* pGrid = new QGridLayout();
    auto* labLogEvDir = new QLabel(tr("Log Folder:"), this);
    edtLogDir = new TDirectoryEdit(this);
    edtLogDir->setObjectName(QStringLiteral("edtLogDir"));
    edtLogDir->SetDialogText(labLogEvDir->text());
    edtLogDir->SetACOptions({TACOption::acoAutoSuggest, TACOption::acoUpDownKeyDropsList});
    edtLogDir->SetACFileOptions({TACFileOption::acfFileSysDirs, TACFileOption::acfCurrentDir});
    labLogEvDir->setBuddy(edtLogDir);
    btnBrowse = new QToolButton(this);
    btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
    btnBrowse->setIcon(TMainActions::NamedIcon(QStringLiteral("rOpen"), 16));
    btnBrowse->setToolTip(tr("Browse..."));
    btnExplore = new QToolButton(this);
    btnExplore->setObjectName(QStringLiteral("btnExplore"));
    btnExplore->setIcon(TMainActions::NamedIcon(QStringLiteral("rExplorer"), 16));
    btnExplore->setToolTip(tr("Show in the file manager"));
    pGrid->addWidget(labLogEvDir, 0, 0, 1, 3);
    pGrid->addWidget(edtLogDir, 1, 0);
    pGrid->addWidget(btnBrowse, 1, 1);
    pGrid->addWidget(btnExplore, 1, 2);
    cbSplit = new QComboBox(this);
    cbSplit->setObjectName(QStringLiteral("cbSplit"));
    // The item positions are cast to and from TEvLogSplitMode, so their order must match the
    // values of that enumeration.
    cbSplit->addItems({tr("Do not split"), tr("By day"), tr("By month")});
    auto* labSplit = new QLabel(tr("Split mode:"), this);
    labSplit->setBuddy(cbSplit);
    pGrid->addWidget(labSplit, 2, 0, 1, 3);
    pGrid->addWidget(cbSplit, 3, 0, 1, 3);
    edtLogEvMin = new QSpinBox(this);
    edtLogEvMin->setObjectName(QStringLiteral("edtLogEvMin"));
    // The spin box keeps its value within this range, so UpdateCtrlData can take it without a
    // check.
    edtLogEvMin->setRange(0, TEventLogParamDlgData::kMaxMin);
    auto* labMin = new QLabel(tr("Minimum entries in the file:"), this);
    labMin->setBuddy(edtLogEvMin);
    pGrid->addWidget(labMin, 4, 0, 1, 3);
    pGrid->addWidget(edtLogEvMin, 5, 0, 1, 3);
    cbNumFmt = new QComboBox(this);
    cbNumFmt->setObjectName(QStringLiteral("cbNumFmt"));
    auto* labNumFmt = new QLabel(tr("Key format:"), this);
    labNumFmt->setBuddy(cbNumFmt);
    pGrid->addWidget(labNumFmt, 6, 0, 1, 3);
    pGrid->addWidget(cbNumFmt, 7, 0, 1, 3);
    pMain->addLayout(pGrid);
    pMain->addStretch(1);

    auto* pButtons = new QDialogButtonBox(this);
    btnOk = pButtons->addButton(tr("OK"), QDialogButtonBox::AcceptRole);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = pButtons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    pMain->addWidget(pButtons);

    // The clicked signal comes only from the operator; setChecked in UpdateCtrlData does not emit
    // it, so refreshing the controls does not start another mode change.
    connect(rbCommon, &QRadioButton::clicked, this, [this] { ModeClicked(false); });
    connect(rbIndividual, &QRadioButton::clicked, this, [this] { ModeClicked(true); });
    // Gives the browse dialog its start folder. DialogStartDir has by then taken over any typed
    // text, so the mark is cleared to keep that text from being read a second time.
    edtLogDir->OnBeforeDialog = [this](QObject*, QString& AName, bool&) {
        AName = m_oData.DialogStartDir(edtLogDir->text(), edtLogDir->isModified());
        edtLogDir->setModified(false);
    };
    edtLogDir->OnAfterDialog = [this](QObject*, QString& AName, bool& AAction) {
        if (!AAction)
            return;
        // The chosen path is replaced by the form in which the working data keeps it, which may be
        // relative and, in common mode, end with the controller's id. The edit then shows exactly
        // what would be stored.
        AName = m_oData.FolderChosen(AName);
        edtLogDir->setModified(false);
    };
    connect(btnBrowse, &QToolButton::clicked, this, [this] { DlgStep([this] { edtLogDir->ShowDialog(); }); });
    connect(btnExplore, &QToolButton::clicked, this, [this] {
        // Uses the text as it stands in the edit, even if not yet taken over, and leaves the
        // working values alone.
        const QString sDir = m_oData.FolderToShow(edtLogDir->text());
        if (!sDir.isEmpty())
            ShowInFileManager(sDir);
        else
            AppMsgBox(tr("Cannot show the folder \"%1\".").arg(sDir.isEmpty() ? edtLogDir->text() : sDir),
                      TMsgBoxIcon::Error, TMsgBoxButtons::Ok);
    });
    // After a failed apply the dialog stays open with the input in place, so the operator can
    // correct it or cancel.
    connect(btnOk, &QPushButton::clicked, this, [this] {
        if (DoApply())
            accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// m_aKeyFmts and the combo box run in parallel: item i stands for pointer i, so both are cleared
// and filled together. The formats belong to the document, and without one both stay empty.
void TfmEventLogParamDlg::FillKeyFormats()
{
    cbNumFmt->clear();
    m_aKeyFmts.clear();
    if (g_pDbDoc != nullptr)
        m_aKeyFmts = TEventLogParamDlgData::OfferedKeyFormats(g_pDbDoc->m_oKeyFmts);
    for (TKeyFormat* p : m_aKeyFmts)
        cbNumFmt->addItem(p->m_sName);
}

// A real change of mode reloads all values from the stored settings, so unsaved edits in the other
// controls are lost. A click on the mode already chosen changes nothing and keeps them.
void TfmEventLogParamDlg::ModeClicked(bool AIndividual)
{
    if (m_oData.SetIndividual(AIndividual))
        UpdateCtrlData(false);
}

void TfmEventLogParamDlg::UpdateCtrlData(bool ASave)
{
    TEventLogParamDlgData& d = m_oData;
    if (!ASave) {
        rbIndividual->setChecked(d.m_fIndividual);
        rbCommon->setChecked(!d.m_fIndividual);
        edtLogDir->SetInitialDir(g_pApp != nullptr ? g_pApp->GetFullEvLogDir(QString(), false) : QString());
        edtLogDir->setText(d.m_sLogDir);
        // Cleared after setText, so that only later typing counts as an edit.
        edtLogDir->setModified(false);
        cbSplit->setCurrentIndex(int(d.m_nSplit));
        edtLogEvMin->setValue(d.m_nMin);
        const auto it = std::find(m_aKeyFmts.begin(), m_aKeyFmts.end(), d.m_pKeyNumFmt);
        // A format that is not among the offered ones gives -1, an empty selection.
        cbNumFmt->setCurrentIndex(it == m_aKeyFmts.end() ? -1 : int(it - m_aKeyFmts.begin()));
        return;
    }
    // Text the operator did not touch is not read back, so the working folder keeps its exact
    // stored form.
    if (edtLogDir->isModified()) {
        d.m_sLogDir = TEventLogParamDlgData::TrimmedEditText(edtLogDir->text());
        edtLogDir->setModified(false);
    }
    if (cbSplit->currentIndex() >= 0 && cbSplit->currentIndex() <= 2)
        d.m_nSplit = TEvLogSplitMode(cbSplit->currentIndex());
    d.m_nMin = edtLogEvMin->value();
    // With nothing selected the working format stays as it was, so a format that is not offered
    // survives OK unless another is picked.
    if (cbNumFmt->currentIndex() >= 0 && cbNumFmt->currentIndex() < int(m_aKeyFmts.size()))
        d.m_pKeyNumFmt = m_aKeyFmts[size_t(cbNumFmt->currentIndex())];
}

// The controls are read first, because Apply sees only the working values.
bool TfmEventLogParamDlg::DoApply()
{
    UpdateCtrlData(true);
    return DlgStep([this] { m_oData.Apply(); });
}

bool ShowEventLogParamDlg(QWidget* AParent, TCtrInfo* ACtrI)
{
    TfmEventLogParamDlg oDlg(ACtrI, AParent);
    return ExecModalForm(oDlg) == QDialog::Accepted;
}
