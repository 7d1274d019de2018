// The database-open dialog.

#include "main_window/uDbOpenErrorDlg.h"

#include "app/uAppMsgBox.h"
#include "foundation/uAppSettings.h"
#include "ui_kit/uNextAnswer.h"
#include "ui_kit/uPathDialog.h"
#include "ui_kit/uWinStateForm.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// Shows the last open error with one radio button per recovery action and hands the chosen action
// to the logic object it was given by reference. Run builds the dialog on the stack and blocks in
// ExecModalForm; OnOk runs the action, asking for a file first when one is needed, and accepts on
// success, so a failed attempt leaves the dialog up with a refreshed error text. The logic object
// has to outlive the dialog. Window placement is restored at the end of construction and saved in
// the destructor.
TfmDbOpenErrorDlg::TfmDbOpenErrorDlg(TDbOpenErrorDlgLogic& ALogic, QWidget* AParent)
    : QDialog(AParent), m_rLogic(ALogic)
{
    setObjectName(QStringLiteral("fmDbOpenErrorDlg"));
    setWindowTitle(TDbOpenErrorDlgLogic::Caption());
    setModal(true);

    m_pLabError = new QLabel(tr("Error."), this);
    m_pLabError->setObjectName(QStringLiteral("labErrorText"));
    m_pLabError->setWordWrap(true);
    m_pLabError->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (!ALogic.ErrorText().isEmpty())
        m_pLabError->setText(ALogic.ErrorText());

    auto* pGroup = new QGroupBox(tr("What should I do"), this);
    pGroup->setObjectName(QStringLiteral("rgAction"));
    auto* pGroupLayout = new QVBoxLayout(pGroup);
    m_pActions = new QButtonGroup(this);
    const QStringList aTexts = TDbOpenErrorDlgLogic::ActionTexts();
    for (int i = 0; i < aTexts.size(); ++i) {
        auto* pRadio = new QRadioButton(aTexts[i], pGroup);
        // The list index doubles as the button id, and OnOk passes that id to Execute, so the
        // order of ActionTexts has to match the da constants.
        m_pActions->addButton(pRadio, i);
        pGroupLayout->addWidget(pRadio);
    }
    // One action is checked from the start, so checkedId in OnOk finds a real id and not -1.
    m_pActions->button(TDbOpenErrorDlgLogic::daTryAgain)->setChecked(true);

    m_pBtnOK = new QPushButton(tr("OK"), this);
    m_pBtnOK->setDefault(true);
    m_pBtnCancel = new QPushButton(tr("Exit"), this);
    connect(m_pBtnOK, &QPushButton::clicked, this, &TfmDbOpenErrorDlg::OnOk);
    connect(m_pBtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* pButtons = new QHBoxLayout;
    pButtons->addStretch();
    pButtons->addWidget(m_pBtnOK);
    pButtons->addWidget(m_pBtnCancel);

    auto* pMain = new QVBoxLayout(this);
    pMain->addWidget(m_pLabError);
    pMain->addWidget(pGroup);
    pMain->addLayout(pButtons);
    resize(420, sizeHint().height());

    // FormShow: the newest backup decides whether "Restore from latest backup" can be chosen.
    if (!ALogic.LatestBackupEnabled())
        m_pActions->button(TDbOpenErrorDlgLogic::daLatestBackup)->setEnabled(false);
    // Comes after resize, so the default size cannot overwrite a restored one. Without a settings
    // object the default stays.
    if (g_pAppSettings != nullptr) {
        TWidgetWinState state(*this);
        g_pAppSettings->RestoreWinState(state, TSavePosWin::spwDbOpenErrorDlg, nullptr);
    }
}

TfmDbOpenErrorDlg::~TfmDbOpenErrorDlg()
{
    if (g_pAppSettings != nullptr) {
        TWidgetWinState state(*this);
        g_pAppSettings->SaveWinState(state, TSavePosWin::spwDbOpenErrorDlg, nullptr);
    }
}

QRadioButton* TfmDbOpenErrorDlg::ActionButton(int AAction) const
{
    return qobject_cast<QRadioButton*>(m_pActions->button(AAction));
}

void TfmDbOpenErrorDlg::OnOk()
{
    const int nAction = m_pActions->checkedId();
    QString sFile;
    if (nAction == TDbOpenErrorDlgLogic::daFromFile) {
        sFile = AskRestoreFile();
        // An empty path means no file was chosen: nothing is executed and the dialog stays open
        // for another choice.
        if (sFile.isEmpty())
            return;
    }
    // Stays false when Execute throws, which keeps accept from being reached.
    bool fOk = false;
    try {
        fOk = m_rLogic.Execute(nAction, sFile);
    } catch (const std::exception& e) {
        // Failures the logic does not catch (moving the file aside, restoring) are shown; the dialog stays.
        AppMsgBox(DbDocExceptionText(e), TMsgBoxIcon::Error, TMsgBoxButtons::Ok);
    }
    // Read again because the attempt may have left a different error text.
    m_pLabError->setText(m_rLogic.ErrorText().isEmpty() ? tr("Error.") : m_rLogic.ErrorText());
    if (fOk)
        accept();
}

QString TfmDbOpenErrorDlg::AskRestoreFile()
{
    TPathDialogRequest request;
    request.sInitialDir = m_rLogic.BackupDir();
    request.sFilter = TDbOpenErrorDlgLogic::FileFilter();
    return ExecutePathDialogForOne(this, request);
}

bool TfmDbOpenErrorDlg::Run(TDbOpenErrorDlgLogic& ALogic)
{
    // The cast yields null for a parent that is not a widget, and the dialog then opens without
    // one.
    TfmDbOpenErrorDlg dlg(ALogic, qobject_cast<QWidget*>(ALogic.Parent()));
    return ExecModalForm(dlg) == QDialog::Accepted;
}
