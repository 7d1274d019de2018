/*
 * Builds the window that edits the list of external tools and keeps it in step with m_oData, which
 * holds the working copy and makes the decisions. Control events go to m_oData; it answers through
 * OnChanged, and Refresh then redraws the controls from its state. The redraw runs under
 * TLockCtrlEvents, so the handlers that test g_nLockCtrlEvents don't take it for user input. The
 * controls must exist before the callbacks are set, and the first showEvent loads the data. The
 * live settings change when m_oData.Apply succeeds, from the Apply button or OK.
 */
#include "settings_dialogs/uExtToolsDlg.h"

#include "app/uAppMsgBox.h"
#include "foundation/uAppSettings.h"
#include "foundation/uDesktopOpen.h"
#include "ui_kit/FileDirEdit.h"
#include "ui_kit/ToolEdit.h"
#include "ui_kit/Zyb.WinApp.h"
#include "ui_kit/uKitForms.h"
#include "ui_kit/uNextAnswer.h"

#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kExtToolsDlgHelpContext = 104;

// QLineEdit::setText moves the cursor to the end and drops the undo history. A typed letter comes
// back here through EditText, OnChanged and Refresh, so without the comparison a letter typed in
// the middle of a word would throw the cursor to the end.
void SetTextKeepingCursor(QLineEdit* AEdit, const QString& AText)
{
    if (AEdit->text() != AText)
        AEdit->setText(AText);
}

} // namespace

TfmExternalToolsDlg::TfmExternalToolsDlg(TAppSettings& ASettings, const TExtToolsDlgOptions& AOptions,
                                         QWidget* AParent)
    : QDialog(AParent), FOptions(AOptions), m_oData(ASettings)
{
    setObjectName(QStringLiteral("fmExternalToolsDlg"));
    setWindowTitle(tr("External Tools"));
    setMinimumSize(320, 450);
    // Installs the layout that the minimum width below is read from; layout() is null before this.
    CreateControls();
    // The field buttons (with "Edit value" when a value editor is given) need more than the least width.
    setMinimumWidth(std::max(minimumWidth(), layout()->minimumSize().width()));
    // Set once the controls exist, since Refresh and FocusField use them without a null check.
    m_oData.OnChanged = [this] { Refresh(); };
    m_oData.OnFocusField = [this](TExtToolField AField) { FocusField(AField); };
    ApplyDialogFont(this);
    InstallHelpKey(this, kExtToolsDlgHelpContext);
    RestoreFormState(this, TSavePosWin::spwExternalToolsDlg);
}

TfmExternalToolsDlg::~TfmExternalToolsDlg()
{
    // Runs however the dialog was closed, Cancel included, and while the child widgets still
    // exist: the base destructor deletes them later.
    SaveFormState(this, TSavePosWin::spwExternalToolsDlg);
}

// A chain of name|mask pairs. The first and the last pair share the mask *, so the mask can't tell
// executables apart; BrowseCommand marks the first pair by setting nExecutableFilter to 1.
QString TfmExternalToolsDlg::CommandFilter()
{
    return tr("All Executables|*|Shell Scripts (*.sh)|*.sh|All Files|*");
}

// Makes a button for AField without placing it; addRow in CreateControls does that. The button
// joins m_aFieldButtons, through which Refresh enables and disables it along with the edits.
QToolButton* TfmExternalToolsDlg::NewFieldButton(const QString& AName, const QString& AHint, QWidget* AField)
{
    auto* button = new QToolButton(AField->parentWidget());
    button->setObjectName(AName);
    button->setToolTip(AHint);
    button->setText(AHint);
    m_aFieldButtons.push_back(button);
    return button;
}

void TfmExternalToolsDlg::CreateControls()
{
    lbTools = new QListWidget(this);
    lbTools->setObjectName(QStringLiteral("lbTools"));
    lbTools->setContextMenuPolicy(Qt::CustomContextMenu);
    pmTools = new QMenu(this);
    pmTools->addAction(tr("Clear"), this, [this] { m_oData.Clear(); })->setObjectName(QStringLiteral("miClear"));
    pmTools->addAction(tr("Reset all"), this, [this] { m_oData.ResetAll(); })
        ->setObjectName(QStringLiteral("miResetAll"));
    pmTools->addSeparator();
    pmTools->addAction(tr("&Sort"), this, [this] { m_oData.DoSort(); })->setObjectName(QStringLiteral("miSort"));
    // A list widget reports this point in the coordinates of its viewport, hence the mapping
    // through viewport() and not through the list itself.
    connect(lbTools, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& APos) { pmTools->popup(lbTools->viewport()->mapToGlobal(APos)); });
    // Refresh changes the current row too, through setCurrentRow. Without the lock test that would
    // call SelectRow from inside a redraw.
    connect(lbTools, &QListWidget::currentRowChanged, this, [this](int ARow) {
        if (g_nLockCtrlEvents == 0)
            m_oData.SelectRow(ARow);
    });
    auto* lblTools = new QLabel(tr("Me&nu contents:"), this);
    lblTools->setBuddy(lbTools);

    btnAdd = new QPushButton(tr("&Add"), this);
    btnAdd->setObjectName(QStringLiteral("btnAdd"));
    btnDelete = new QPushButton(tr("&Delete"), this);
    btnDelete->setObjectName(QStringLiteral("btnDelete"));
    btnMoveUp = new QPushButton(tr("Move &Up"), this);
    btnMoveUp->setObjectName(QStringLiteral("btnMoveUp"));
    btnMoveDown = new QPushButton(tr("Move Do&wn"), this);
    btnMoveDown->setObjectName(QStringLiteral("btnMoveDown"));
    connect(btnAdd, &QPushButton::clicked, this, [this] { m_oData.Add(); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { m_oData.Delete(); });
    connect(btnMoveUp, &QPushButton::clicked, this, [this] { m_oData.MoveUp(); });
    connect(btnMoveDown, &QPushButton::clicked, this, [this] { m_oData.MoveDown(); });
    // The shortcuts press the buttons rather than call m_oData: click does nothing on a disabled
    // button, so a shortcut obeys the same CanAdd and CanDelete state that Refresh gives the
    // buttons.
    auto* actAdd = new QAction(this);
    actAdd->setShortcut(FOptions.m_oAddShortcut);
    connect(actAdd, &QAction::triggered, btnAdd, &QPushButton::click);
    auto* actDelete = new QAction(this);
    actDelete->setShortcut(FOptions.m_oDeleteShortcut);
    connect(actDelete, &QAction::triggered, btnDelete, &QPushButton::click);
    addActions({actAdd, actDelete});
    auto* listButtons = new QVBoxLayout;
    for (QPushButton* b : {btnAdd, btnDelete, btnMoveUp, btnMoveDown})
        listButtons->addWidget(b);
    listButtons->addStretch();
    auto* listRow = new QHBoxLayout;
    listRow->addWidget(lbTools, 1);
    listRow->addLayout(listButtons);

    edtTitle = new QLineEdit(this);
    edtTitle->setObjectName(QStringLiteral("edtTitle"));
    edtCommand = new TFilenameEdit(this);
    edtCommand->setObjectName(QStringLiteral("edtCommand"));
    edtArguments = new TToolEdit(this);
    edtArguments->setObjectName(QStringLiteral("edtArguments"));
    edtArguments->installEventFilter(this);
    edtInitialDir = new TDirectoryEdit(this);
    edtInitialDir->setObjectName(QStringLiteral("edtInitialDir"));
    // Room for a path beside the field buttons, which otherwise squeeze the edits to a few letters.
    for (QLineEdit* e : std::initializer_list<QLineEdit*>{edtCommand, edtArguments, edtInitialDir})
        e->setMinimumWidth(160);
    ConnectEdit(edtTitle, TExtToolField::etfTitle);
    ConnectEdit(edtCommand, TExtToolField::etfCommand);
    ConnectEdit(edtArguments, TExtToolField::etfArguments);
    ConnectEdit(edtInitialDir, TExtToolField::etfInitialDir);
    lblTitle = new QLabel(tr("&Title:"), this);
    lblCommand = new QLabel(tr("&Command:"), this);
    lblArguments = new QLabel(tr("A&rguments:"), this);
    lblInitialDir = new QLabel(tr("&Initial directory:"), this);
    lblTitle->setBuddy(edtTitle);
    lblCommand->setBuddy(edtCommand);
    lblArguments->setBuddy(edtArguments);
    lblInitialDir->setBuddy(edtInitialDir);

    auto* btnRun = NewFieldButton(QStringLiteral("btnRunProgram"), tr("Run the program"), edtCommand);
    btnRun->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    auto* btnBrowseCommand = NewFieldButton(QStringLiteral("btnBrowseCommand"), tr("Browse..."), edtCommand);
    auto* btnShowCommand = NewFieldButton(QStringLiteral("btnShowCommand"), tr("Show in the file manager"), edtCommand);
    auto* btnEditCommand = NewFieldButton(QStringLiteral("btnEditCommand"), tr("Edit value"), edtCommand);
    auto* btnEditArguments = NewFieldButton(QStringLiteral("btnEditArguments"), tr("Edit value"), edtArguments);
    auto* btnBrowseFolder = NewFieldButton(QStringLiteral("btnBrowseFolder"), tr("Browse..."), edtInitialDir);
    auto* btnShowFolder = NewFieldButton(QStringLiteral("btnShowFolder"), tr("Show in the file manager"), edtInitialDir);
    auto* btnEditFolder = NewFieldButton(QStringLiteral("btnEditFolder"), tr("Edit value"), edtInitialDir);
    connect(btnRun, &QToolButton::clicked, this, [this] { Run([this] { m_oData.RunProgram(); }); });
    connect(btnBrowseCommand, &QToolButton::clicked, this, &TfmExternalToolsDlg::BrowseCommand);
    connect(btnShowCommand, &QToolButton::clicked, this, [this] { ShowLocation(m_oData.CommandLocation()); });
    connect(btnBrowseFolder, &QToolButton::clicked, this, &TfmExternalToolsDlg::BrowseFolder);
    connect(btnShowFolder, &QToolButton::clicked, this, [this] { ShowLocation(m_oData.FolderLocation()); });
    connect(btnEditCommand, &QToolButton::clicked, this,
            [this] { EditValue(TExtToolField::etfCommand, lblCommand); });
    connect(btnEditArguments, &QToolButton::clicked, this,
            [this] { EditValue(TExtToolField::etfArguments, lblArguments); });
    connect(btnEditFolder, &QToolButton::clicked, this,
            [this] { EditValue(TExtToolField::etfInitialDir, lblInitialDir); });
    // The buttons are made in any case, so the rows below are the same with or without a value
    // editor; a hidden widget takes no room in a layout.
    for (QToolButton* b : {btnEditCommand, btnEditArguments, btnEditFolder})
        b->setVisible(bool(FOptions.m_fnEditValue));

    auto* fields = new QGridLayout;
    auto addRow = [fields](int ARow, QLabel* ALabel, QWidget* AEdit, std::initializer_list<QToolButton*> AButtons) {
        fields->addWidget(ALabel, ARow, 0);
        auto* line = new QHBoxLayout;
        line->addWidget(AEdit, 1);
        for (QToolButton* b : AButtons)
            line->addWidget(b);
        fields->addLayout(line, ARow, 1);
    };
    addRow(0, lblTitle, edtTitle, {});
    addRow(1, lblCommand, edtCommand, {btnRun, btnBrowseCommand, btnShowCommand, btnEditCommand});
    addRow(2, lblArguments, edtArguments, {btnEditArguments});
    addRow(3, lblInitialDir, edtInitialDir, {btnBrowseFolder, btnShowFolder, btnEditFolder});
    chkAdmin = new QCheckBox(tr("Run as root (asks for the password)"), this);
    chkAdmin->setObjectName(QStringLiteral("chkAdmin"));
    // setChecked, which Refresh calls, emits toggled but not clicked, so clicked reports the
    // user's own change.
    connect(chkAdmin, &QCheckBox::clicked, this, [this](bool AOn) {
        if (g_nLockCtrlEvents == 0)
            m_oData.ClickAdmin(AOn);
    });
    fields->addWidget(chkAdmin, 4, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply,
                                         this);
    btnApply = buttons->button(QDialogButtonBox::Apply);
    btnApply->setObjectName(QStringLiteral("btnApply"));
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOk"));
    // Apply sets off neither accepted nor rejected in a button box, so it needs a connection of
    // its own. It leaves the dialog open.
    connect(btnApply, &QPushButton::clicked, this, [this] { m_oData.Apply(); });
    // OK closes the dialog only if the data was taken. On a refusal it stays open, with the focus
    // on the field at fault.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (m_oData.Apply())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblTools);
    layout->addLayout(listRow, 1);
    layout->addLayout(fields);
    layout->addWidget(buttons);
}

void TfmExternalToolsDlg::ConnectEdit(QLineEdit* AEdit, TExtToolField AField)
{
    // textEdited follows typing and pasting but not setText, so a redraw doesn't mark a field as
    // changed.
    connect(AEdit, &QLineEdit::textEdited, this, [this, AField](const QString& AText) {
        if (g_nLockCtrlEvents == 0)
            m_oData.EditText(AField, AText);
    });
    // A dropped path isn't typed text, so OnDropFiles reports it and it then goes the same way as
    // typing. An edit that isn't a TFileDirEdit fails the cast and gets no such hook.
    if (auto* pathEdit = qobject_cast<TFileDirEdit*>(AEdit))
        pathEdit->OnDropFiles = [this, AField, pathEdit](QObject*) { m_oData.EditText(AField, pathEdit->text()); };
}

void TfmExternalToolsDlg::showEvent(QShowEvent* AEvent)
{
    // A dialog can get several show events, for example after it was hidden. Show copies the
    // settings afresh and would lose the edits made so far, so it runs for the first event only.
    if (!m_fShown) {
        m_fShown = true;
        m_oData.Show();
    }
    QDialog::showEvent(AEvent);
}

void TfmExternalToolsDlg::Refresh()
{
    TLockCtrlEvents lock;
    const QStringList titles = m_oData.Titles();
    // The rows are rebuilt only when their number changed, as after Add or Delete. Otherwise, as
    // after a move or a sort, the items get new texts in place. Titles come from the stored tools,
    // so a title being typed reaches the list only once it is stored.
    if (lbTools->count() != titles.size()) {
        lbTools->clear();
        lbTools->addItems(titles);
    } else
        for (int i = 0; i < titles.size(); ++i)
            lbTools->item(i)->setText(titles[i]);
    // With an empty list the row is -1, which setCurrentRow takes as no selection. After a refused
    // row change this puts the highlight back on the old tool.
    lbTools->setCurrentRow(m_oData.CurSel());
    for (auto f : {TExtToolField::etfTitle, TExtToolField::etfCommand, TExtToolField::etfArguments,
                   TExtToolField::etfInitialDir})
        SetTextKeepingCursor(EditOf(f), m_oData.Text(f));
    chkAdmin->setChecked(m_oData.AdminChecked());
    const bool enabled = m_oData.FieldsEnabled();
    for (QWidget* w : std::initializer_list<QWidget*>{lblTitle, edtTitle, edtCommand, edtArguments, edtInitialDir,
                                                      chkAdmin})
        w->setEnabled(enabled);
    for (QToolButton* b : m_aFieldButtons)
        b->setEnabled(enabled);
    btnAdd->setEnabled(m_oData.CanAdd());
    btnDelete->setEnabled(m_oData.CanDelete());
    btnMoveUp->setEnabled(m_oData.CanMoveUp());
    btnMoveDown->setEnabled(m_oData.CanMoveDown());
    btnApply->setEnabled(m_oData.Modified());
}

// The last field leaves the switch by break so that the function ends in a return. With no default
// label, a compiler can warn when a new field is missing here.
QLineEdit* TfmExternalToolsDlg::EditOf(TExtToolField AField) const
{
    switch (AField) {
    case TExtToolField::etfTitle:
        return edtTitle;
    case TExtToolField::etfCommand:
        return edtCommand;
    case TExtToolField::etfArguments:
        return edtArguments;
    case TExtToolField::etfInitialDir:
        break;
    }
    return edtInitialDir;
}

void TfmExternalToolsDlg::FocusField(TExtToolField AField)
{
    EditOf(AField)->setFocus();
}

bool TfmExternalToolsDlg::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    if (AWatched == edtArguments && AEvent->type() == QEvent::KeyPress && FOptions.m_fnEditValue) {
        const auto* key = static_cast<QKeyEvent*>(AEvent);
        // The modifiers must be exactly Ctrl: Ctrl+Shift+Down, for one, goes on to the edit.
        // Returning true stops the key, so the edit doesn't act on it as well.
        if (key->key() == Qt::Key_Down && key->modifiers() == Qt::ControlModifier) {
            EditValue(TExtToolField::etfArguments, lblArguments);
            return true;
        }
    }
    return QDialog::eventFilter(AWatched, AEvent);
}

void TfmExternalToolsDlg::BrowseCommand()
{
    TPathDialogRequest request;
    request.sFilter = CommandFilter();
    request.nExecutableFilter = 1;
    // This call moves typed text into the current tool, so cancelling the file dialog loses
    // nothing. A start of /usr/bin/vim opens the dialog in /usr/bin.
    request.sFileName = m_oData.CommandDialogStart();
    request.sInitialDir = request.sFileName.isEmpty() ? QString() : QFileInfo(request.sFileName).path();
    const TPathDialogAnswer answer = ExecutePathDialog(this, request);
    if (answer.fAccepted && !answer.aFiles.isEmpty())
        m_oData.CommandPicked(answer.aFiles.first());
}

void TfmExternalToolsDlg::BrowseFolder()
{
    TPathDialogRequest request;
    request.fFolder = true;
    request.sFileName = m_oData.FolderDialogStart();
    request.sInitialDir = request.sFileName;
    const TPathDialogAnswer answer = ExecutePathDialog(this, request);
    if (answer.fAccepted && !answer.aFiles.isEmpty())
        m_oData.FolderPicked(answer.aFiles.first());
}

void TfmExternalToolsDlg::ShowLocation(const QString& APath)
{
    if (!APath.isEmpty())
        ShowInFileManager(APath);
}

// Serves the buttons and Ctrl+Down alike, so it checks for itself that there is an editor and a
// tool to edit. The editor works on a copy, and m_oData hears of the new value only when the
// editor returns true.
void TfmExternalToolsDlg::EditValue(TExtToolField AField, const QLabel* ALabel)
{
    if (!FOptions.m_fnEditValue || !m_oData.FieldsEnabled())
        return;
    QString value = m_oData.ValueOf(AField);
    if (FOptions.m_fnEditValue(this, TExtToolsDlgData::ValueEditorName(ALabel->text()), value))
        m_oData.ValueEdited(AField, value);
}

// An exception must not leave a Qt slot, so whatever AStep throws is caught here and shown to the
// user.
void TfmExternalToolsDlg::Run(const std::function<void()>& AStep)
{
    try {
        AStep();
    } catch (...) {
        ShowAppException(std::current_exception());
    }
}

// Without settings it returns false and opens nothing. False doesn't mean that nothing changed:
// Apply followed by Cancel changes the settings and still gives false.
bool ExecExternalToolsDlg(QWidget* AParent, const TExtToolsDlgOptions& AOptions)
{
    if (g_pAppSettings == nullptr)
        return false;
    TfmExternalToolsDlg dlg(*g_pAppSettings, AOptions, AParent);
    return ExecModalForm(dlg) == QDialog::Accepted;
}
