/*
 * Edits a run-program action through m_oData, with buttons to run, browse, show and edit the
 * fields. Init loads the action and fills the controls; UpdateCtrlData(true) takes the controls
 * back and also stores them in the action. Saving, running and StoreShown all begin with that
 * call, so they work on what is shown. The browse, show and edit buttons take just their own field
 * into m_oData and leave the action alone. The file and folder dialogs are tied in by handlers set
 * in CreateControls.
 */
#include "task_pages/uTActProgPg.h"

#include "app/uTaskCmd.h"
#include "model/uTaskActions.h"
#include "task_pages/uTaskActionTest.h"
#include "ui_kit/FileDirEdit.h"
#include "ui_kit/ToolEdit.h"
#include "ui_kit/Zyb.WinApp.h"
#include "foundation/uFileUtils.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>

namespace {

constexpr int kProgPageHelp = 271;

} // namespace

TfmTActProgPg::TfmTActProgPg(QWidget* AParent) : TTaskPageFrame(AParent, kProgPageHelp)
{
    setObjectName(QStringLiteral("fmTActProgPg"));
    CreateControls();
}

void TfmTActProgPg::CreateControls()
{
    auto* pLayout = new QGridLayout(this);
    labProg = new QLabel(tr("Program path:"), this);
    edtProg = new TFilenameEdit(this);
    edtProg->setObjectName(QStringLiteral("edtProg"));
    edtProg->SetDialogKind(TFileDialogKind::dkOpen);
    edtProg->Dialog().Filter = tr("All files (*.*)|*.*");
    AddGlyphButton(edtProg, TActPageGlyph::Play, tr("Run the program"), [this] { RunProgram(); });
    AddGlyphButton(edtProg, TActPageGlyph::Open, tr("Browse..."), [this] { BrowseProgram(); });
    AddGlyphButton(edtProg, TActPageGlyph::Explorer, tr("Show in the file manager"), [this] { ShowProgInExplorer(); });
    AddGlyphButton(edtProg, TActPageGlyph::EditValue, tr("Edit value"), [this] { EditValue(0); });
    // Typed text is taken first, so the dialog opens at the program now shown and not at the one
    // last loaded.
    edtProg->OnBeforeDialog = [this](QObject*, QString& AName, bool&) {
        TakeEditText(edtProg, m_oData.m_sProg);
        AName = m_oData.ProgDialogName();
    };
    // Stored directly, because TakeEditText passes over text set by code, which has no modified
    // flag.
    edtProg->OnAfterDialog = [this](QObject*, QString& AName, bool& AAccepted) {
        if (AAccepted)
            m_oData.m_sProg = AName;
    };
    labProg->setBuddy(edtProg);

    labArgs = new QLabel(tr("Arguments:"), this);
    edtArgs = new TToolEdit(this);
    edtArgs->setObjectName(QStringLiteral("edtArgs"));
    AddGlyphButton(edtArgs, TActPageGlyph::EditValue, tr("Edit value"), [this] { EditValue(1); });
    edtArgs->installEventFilter(this);
    labArgs->setBuddy(edtArgs);

    labInitialDir = new QLabel(tr("&Initial directory:"), this);
    edtInitialDir = new TDirectoryEdit(this);
    edtInitialDir->setObjectName(QStringLiteral("edtInitialDir"));
    AddGlyphButton(edtInitialDir, TActPageGlyph::Open, tr("Browse..."), [this] { BrowseInitialDir(); });
    AddGlyphButton(edtInitialDir, TActPageGlyph::Explorer, tr("Show in the file manager"),
                   [this] { ShowInitialDirInExplorer(); });
    AddGlyphButton(edtInitialDir, TActPageGlyph::EditValue, tr("Edit value"), [this] { EditValue(2); });
    edtInitialDir->OnBeforeDialog = [this](QObject*, QString& AName, bool&) {
        // TakeEditText would keep a final slash, so the text is taken by hand. The flag must be
        // cleared too, or the next TakeEdits would put the text with its slash back.
        if (edtInitialDir->isModified()) {
            m_oData.m_sInitialDir = WithoutTrailingSlash(edtInitialDir->text());
            edtInitialDir->setModified(false);
        }
        AName = m_oData.DirDialogFolder();
    };
    edtInitialDir->OnAfterDialog = [this](QObject*, QString& AName, bool& AAccepted) {
        if (AAccepted)
            m_oData.m_sInitialDir = AName;
    };
    labInitialDir->setBuddy(edtInitialDir);

    auto* labWindowState = new QLabel(tr("Window state:"), this);
    cbWindowState = new QComboBox(this);
    cbWindowState->setObjectName(QStringLiteral("cbWindowState"));
    cbWindowState->addItems(TTActProgPgData::WindowStateNames());
    labWindowState->setBuddy(cbWindowState);
    chkProgWaitCompletion = new QCheckBox(tr("Wait for completion"), this);
    chkProgWaitCompletion->setObjectName(QStringLiteral("chkProgWaitCompletion"));

    // The loop fills rows 0 to 3 and the check box row 4; the empty row 5 then takes the spare
    // height, which keeps the fields together at the top.
    int nRow = 0;
    for (auto [pLabel, pField] : {std::pair<QLabel*, QWidget*>{labProg, edtProg}, {labArgs, edtArgs},
                                  {labInitialDir, edtInitialDir}, {labWindowState, cbWindowState}}) {
        pLayout->addWidget(pLabel, nRow, 0);
        pLayout->addWidget(pField, nRow++, 1);
    }
    pLayout->addWidget(chkProgWaitCompletion, nRow++, 1);
    pLayout->setRowStretch(nRow, 1);
    pLayout->setColumnStretch(1, 1);

    // The casts give the list one element type, as the three edits are of different classes.
    for (QLineEdit* pEdit : {static_cast<QLineEdit*>(edtProg), static_cast<QLineEdit*>(edtArgs),
                             static_cast<QLineEdit*>(edtInitialDir)})
        connect(pEdit, &QLineEdit::textChanged, this, [this] { Changed(); });
    connect(cbWindowState, &QComboBox::currentIndexChanged, this, [this] { Changed(); });
    // clicked comes only from the user, not from setChecked, while the combo box and the edits
    // also signal when code sets them and rely on the lock.
    connect(chkProgWaitCompletion, &QCheckBox::clicked, this, [this] { Changed(); });
}

// If AObj holds no program action, m_pAction is null and the controls show the values m_oData
// already has.
void TfmTActProgPg::Init(ITaskPropertySheet* ASheet, TTaskPropertyObj AObj)
{
    m_pAction = InitAction<TProgTaskAction>(ASheet, AObj);
    if (m_pAction != nullptr)
        m_oData.Load(*m_pAction);
    UpdateCtrlData(false);
}

void TfmTActProgPg::TakeEdits()
{
    TakeEditText(edtProg, m_oData.m_sProg);
    TakeEditText(edtArgs, m_oData.m_sArguments);
    TakeEditText(edtInitialDir, m_oData.m_sInitialDir);
}

void TfmTActProgPg::UpdateCtrlData(bool ASave)
{
    if (!ASave) {
        TLockCtrlEvents lock;
        LoadEditText(edtProg, m_oData.m_sProg);
        LoadEditText(edtArgs, m_oData.m_sArguments);
        LoadEditText(edtInitialDir, m_oData.m_sInitialDir);
        // A stored code that isn't in the list gives -1, which leaves the combo box without a
        // selection.
        cbWindowState->setCurrentIndex(TTActProgPgData::WindowStateIndex(m_oData.m_nShowWnd));
        chkProgWaitCompletion->setChecked(m_oData.m_fWaitCompletion);
        return;
    }
    TakeEdits();
    // Row -1 is ignored by SetWindowStateIndex, so a code the list can't show survives loading and
    // saving unchanged.
    m_oData.SetWindowStateIndex(cbWindowState->currentIndex());
    m_oData.m_fWaitCompletion = chkProgWaitCompletion->isChecked();
    // Stored before any check of the values, since RunProgram starts the action itself and must
    // find the shown values in it.
    if (m_pAction != nullptr)
        m_oData.Store(*m_pAction);
}

// Writes the page's own action as well, through UpdateCtrlData(true). ACopy must be a
// TProgTaskAction, as the cast isn't checked.
void TfmTActProgPg::StoreShown(TTaskAction& ACopy)
{
    UpdateCtrlData(true);
    m_oData.Store(static_cast<TProgTaskAction&>(ACopy));
}

bool TfmTActProgPg::SaveAndValidatePage()
{
    UpdateCtrlData(true);
    if (m_oData.Valid())
        return true;
    // The cast selects the TTaskAction* alternative of TTaskPropertyObj, the one InitAction looks
    // for.
    RefuseEmpty(static_cast<TTaskAction*>(m_pAction), edtProg);
    return false;
}

// Does nothing without an action or with values that aren't valid, and shows no message for it. A
// failure to start is told by Reporting.
void TfmTActProgPg::RunProgram()
{
    UpdateCtrlData(true);
    if (m_pAction == nullptr || !m_oData.Valid())
        return;
    Reporting([this] { StartTaskProgram(*m_pAction, &ExpandTestText, nullptr); });
}

void TfmTActProgPg::BrowseProgram()
{
    edtProg->ShowDialog();
}

void TfmTActProgPg::ShowProgInExplorer()
{
    // Only this field is needed, so the other controls and the action stay as they are.
    TakeEditText(edtProg, m_oData.m_sProg);
    ShowInExplorer(m_oData.ProgExplorerItem());
}

void TfmTActProgPg::BrowseInitialDir()
{
    edtInitialDir->ShowDialog();
}

void TfmTActProgPg::ShowInitialDirInExplorer()
{
    TakeEditText(edtInitialDir, m_oData.m_sInitialDir);
    // An empty item, which stands for no existing folder, makes ShowInExplorer do nothing.
    ShowInExplorer(m_oData.DirExplorerItem());
}

// Numbers other than 0 to 2 do nothing.
void TfmTActProgPg::EditValue(int AField)
{
    if (AField == 0)
        EditLineValue(edtProg, labProg->text(), m_oData.m_sProg);
    else if (AField == 1)
        EditLineValue(edtArgs, labArgs->text(), m_oData.m_sArguments);
    else if (AField == 2)
        EditLineValue(edtInitialDir, labInitialDir->text(), m_oData.m_sInitialDir);
}

// Ctrl+Down in the arguments opens their variable editor, like the field's button. The key is
// consumed there, and all other events go on to the base class.
bool TfmTActProgPg::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    if (AWatched == edtArgs && AEvent->type() == QEvent::KeyPress) {
        const auto* pKey = static_cast<QKeyEvent*>(AEvent);
        // The keypad flag is masked out because arrows of the numeric pad carry it. The rest must
        // be Ctrl alone, so Ctrl+Shift+Down isn't taken.
        if (pKey->key() == Qt::Key_Down && (pKey->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier) {
            EditValue(1);
            return true;
        }
    }
    return TTaskPageFrame::eventFilter(AWatched, AEvent);
}
