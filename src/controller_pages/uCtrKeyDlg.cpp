/*
 * Lets the user create one key or edit the properties of one or several selected keys of a
 * controller. The constructor builds and connects the controls. The first show loads the m_oData
 * record and copies it into them. Click handlers then keep m_oData and the number entry m_oNum in
 * step with the widgets, while Apply validates the number, collects the remaining controls and
 * stores the result. Attributes on which the selected keys differ appear grey or unchosen and are
 * left out until the user sets them. Program changes to widgets run under TLockCtrlEvents, because
 * the change handlers return early while g_nLockCtrlEvents is not zero.
 */
#include "controller_pages/uCtrKeyDlg.h"

#include "app/uApp.h"
#include "app/uAppHelp.h"
#include "app/uAppMsgBox.h"
#include "controller_pages/ControllerPg.h"
#include "foundation/uAppSettings.h"
#include "foundation/Zyb.Application.h"
#include "foundation/uDesktopOpen.h"
#include "foundation/uFileUtils.h"
#include "foundation/uKeyFormat.h"
#include "foundation/uStrUtils.h"
#include "main_window/uHostConfirm.h"
#include "main_window/uPageHost.h"
#include "model/uDbTypesCtrFlags.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesFacPeople.h"
#include "storage/uDbDoc.h"
#include "ui_kit/Zyb.WinApp.h"
#include "ui_kit/uDialogButtons.h"
#include "ui_kit/uImageList.h"
#include "ui_kit/uKitForms.h"
#include "ui_kit/uNextAnswer.h"
#include "ui_kit/uUnRadioGroup.h"
#include "ui_kit/uValidateMaskEdit.h"
#include "foundation/uTextUtils.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStringListModel>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Longest text each of the three name edits accepts.
constexpr int kKdlgNameLimit = 64;
// Longest description kept by the comment edit. The length is counted in QString units, so a
// character outside the basic plane takes two.
constexpr int kKdlgDescriptionLimit = 16384;

// Makes one of the thin highlight bars beside the number edits. SelectNumEdit shows the bar of the
// edit that receives the reader's number.
QFrame* KdlgNewShape(QWidget* AParent, const char* AName)
{
    auto* p = new QFrame(AParent);
    p->setObjectName(QLatin1String(AName));
    p->setFixedSize(4, 18);
    p->setStyleSheet(QStringLiteral("background: palette(highlight);"));
    return p;
}

// Sets the object name and hands the widget back with its own type, so creation and naming fit in
// one assignment.
template <class T> T* KdlgNamed(T* AWidget, const char* AName)
{
    AWidget->setObjectName(QLatin1String(AName));
    return AWidget;
}

// Turns the box into the 0, 1, 2 code used by the dialog data: 0 unticked, 1 grey (the keys differ
// or nothing is to be written), 2 ticked.
int KdlgCheckState(const QCheckBox* ABox)
{
    return ABox->checkState() == Qt::Unchecked ? 0 : ABox->checkState() == Qt::PartiallyChecked ? 1 : 2;
}

// The reverse of KdlgCheckState. AGreyAllowed decides whether the user can click the box back to
// grey, which is wanted only where the keys do not share the value.
void KdlgSetTriState(QCheckBox* ABox, bool AGreyAllowed, int AState)
{
    ABox->setTristate(AGreyAllowed);
    ABox->setCheckState(AState == 0 ? Qt::Unchecked : AState == 1 ? Qt::PartiallyChecked : Qt::Checked);
}

// Null stands for the "Keypad code" item, and it also comes back when the box has no current item.
const TKeyFormat* KdlgFormatOf(const QComboBox* ABox)
{
    return static_cast<const TKeyFormat*>(ABox->currentData().value<void*>());
}

// Looks the format up by its pointer. A format that is not in the list falls back to index 0, the
// "Keypad code" item that FillFormats adds first.
void KdlgSelectFormat(QComboBox* ABox, const TKeyFormat* AFmt)
{
    const int n = ABox->findData(QVariant::fromValue(const_cast<void*>(static_cast<const void*>(AFmt))));
    ABox->setCurrentIndex(n < 0 ? 0 : n);
}

// A card of 4 or 5 bytes is taken as 6.
TKeyNum KdlgCardNumber(const TCardNum& ACard)
{
    TKeyNum num(ACard);
    // Other lengths pass unchanged: a 4 byte card becomes 6 bytes long, a 7 byte card stays at 7.
    if (num.GetLength() == 4 || num.GetLength() == 5)
        num.SetLength(6);
    return num;
}

} // namespace

// ---- TEmplNameEdit ----

TEmplNameEdit::TEmplNameEdit(TEmpNameKind AKind, QWidget* AParent) : TAutoCompleteEdit(AParent), m_nNameKind(AKind) {}

// Rebuilds the completion only when the facility really changes, since the suggested names are
// taken from that facility. The pointer is only kept here, so the facility has to outlive its use
// by the edit.
void TEmplNameEdit::SetFacility(TFacility* AFacility)
{
    if (m_pFacility == AFacility)
        return;
    m_pFacility = AFacility;
    CreateAutoComplete();
    UpdateACOptions();
}

QAbstractItemModel* TEmplNameEdit::GetACSource()
{
    // The names are collected anew on each call, and the model is a fresh object to which this
    // edit keeps no pointer.
    return new QStringListModel(TCtrKeyDlgData::EmployeeNames(m_pFacility, int(m_nNameKind)));
}

// ---- the dialog ----

TfmCtrKeyDlg::TfmCtrKeyDlg(TfmControllerPg& AOwnPage, bool ACreateMode, IDeskRdHost* AReader, QWidget* AParent)
    : QDialog(AParent), m_rOwnPage(AOwnPage), m_oData(*AOwnPage.CtrInfo(), ACreateMode),
      m_oReader(*g_pAppSettings, AReader)
{
    // The own page must already have a controller record, as the initializers above dereference
    // CtrInfo(). The steps below depend on their order: Bind, FillFormats and ConnectControls need
    // the created widgets, and the minimum size is measured only after the dialog font is applied.
    setObjectName(QStringLiteral("fmCtrKeyDlg"));
    setWindowFlags(windowFlags() & ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    m_sCaption = tr("Key properties");
    setWindowTitle(m_sCaption);
    CreateControls();
    m_oNum.Bind(edtNum, edtNum2, AOwnPage.CtrInfo()->m_pKeyEditFmt);
    FillFormats();
    ConnectControls();
    InstallHelpKey(this, HelpContext::hcCtrKey);
    ApplyDialogFont(this);
    // Never smaller than what its controls need in the dialog font: a fixed size squeezed the edits.
    setMinimumSize(layout()->minimumSize().expandedTo(QSize(685, 595)));
    // The minimum serves as the starting size. A layout that needs 700 by 560, for example, gives
    // 700 by 595. The form state is restored after this, so the default does not overwrite it.
    resize(minimumSize());
    RestoreFormState(this, TSavePosWin::spwCtrKeyDlg);
}

TfmCtrKeyDlg::~TfmCtrKeyDlg()
{
    // The photo edit outlives the dialog's members: it lets go of their pictures first.
    edtPhoto->SetImages(nullptr);
}

// Builds the dialog from top to bottom: number, key type, the two entry groups, the employee and
// the button row. Only the employee group has a stretch factor in the main layout, so it takes the
// extra height.
void TfmCtrKeyDlg::CreateControls()
{
    auto* pMain = new QVBoxLayout(this);
    pMain->addWidget(CreateNumberGroup());
    rgKeyType = KdlgNamed(new TUnRadioGroup(this), "rgKeyType");
    rgKeyType->setTitle(tr("Key type"));
    rgKeyType->SetItems({tr("Simple"), tr("Blocking"), tr("Master")});
    rgKeyType->SetColumns(3);
    pMain->addWidget(rgKeyType);
    auto* pBanks = new QHBoxLayout;
    grInOut = CreateEntryGroup(false);
    grOut = CreateEntryGroup(true);
    pBanks->addWidget(grInOut, 1);
    pBanks->addWidget(grOut, 1);
    pMain->addLayout(pBanks);
    pMain->addWidget(CreateEmployeeGroup(), 1);
    chkWriteNow = KdlgNamed(new QCheckBox(tr("Write to the controller now"), this), "chkWriteNow");
    // The buttons get Apply() as their callback, and its result tells them whether the values were
    // accepted.
    const TApplyButtons buttons = MakeApplyButtons(this, [this] { return Apply(); });
    btnOk = buttons.m_pOk;
    btnCancel = buttons.m_pCancel;
    btnApply = buttons.m_pApply;
    buttons.m_pRow->insertWidget(0, chkWriteNow);
    pMain->addLayout(buttons.m_pRow);
}

// Builds two rows of format, marker and edit, the second of which serves dual numbers and is
// hidden by UpdateNum2Visible otherwise. The flag boxes stand below them.
QGroupBox* TfmCtrKeyDlg::CreateNumberGroup()
{
    auto* gr = KdlgNamed(new QGroupBox(tr("Key number"), this), "grKeyNumber");
    auto* pGrid = new QGridLayout(gr);
    cbNumFmt = KdlgNamed(new QComboBox(gr), "cbNumFmt");
    cbNumFmt2 = KdlgNamed(new QComboBox(gr), "cbNumFmt2");
    edtNum = KdlgNamed(new TValidateMaskEdit(gr), "edtNum");
    edtNum2 = KdlgNamed(new TValidateMaskEdit(gr), "edtNum2");
    shNum = KdlgNewShape(gr, "shNum");
    shNum2 = KdlgNewShape(gr, "shNum2");
    btnReadKeyNum = KdlgNamed(new QToolButton(gr), "btnReadKeyNum");
    btnReadKeyNum->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    btnReadKeyNum->setToolTip(tr("Get the latest number from the reader controller"));
    chkQ5USB = KdlgNamed(new QCheckBox(tr("Q-5 USB"), gr), "chkQ5USB");
    chkQ5USB->setToolTip(tr("Get a number from the card reader"));
    chkShortNumber = KdlgNamed(new QCheckBox(tr("Short number"), gr), "chkShortNumber");
    chkFunctional = KdlgNamed(new QCheckBox(tr("Functional"), gr), "chkFunctional");
    chkDual = KdlgNamed(new QCheckBox(tr("Dual"), gr), "chkDual");
    pGrid->addWidget(cbNumFmt, 0, 0);
    pGrid->addWidget(shNum, 0, 1);
    pGrid->addWidget(edtNum, 0, 2);
    pGrid->addWidget(btnReadKeyNum, 0, 3);
    pGrid->addWidget(chkQ5USB, 0, 4);
    pGrid->addWidget(cbNumFmt2, 1, 0);
    pGrid->addWidget(shNum2, 1, 1);
    pGrid->addWidget(edtNum2, 1, 2);
    auto* pChecks = new QHBoxLayout;
    for (QCheckBox* p : {chkShortNumber, chkFunctional, chkDual})
        pChecks->addWidget(p);
    pChecks->addStretch();
    pGrid->addLayout(pChecks, 2, 0, 1, 5);
    pGrid->setColumnStretch(2, 1);
    return gr;
}

// Builds the same set of controls for either direction and stores them in the matching members at
// the end. The bank choice exists only in the first group, so code that handles both directions
// must not expect one for "Out".
QGroupBox* TfmCtrKeyDlg::CreateEntryGroup(bool AOut)
{
    // The doubled ampersand is needed because a group box title treats a single one as a shortcut
    // mark; the user sees "In & Out".
    auto* gr = new QGroupBox(AOut ? tr("Out") : tr("In && Out"), this);
    gr->setObjectName(AOut ? QStringLiteral("grOut") : QStringLiteral("grInOut"));
    auto* pGrid = new QGridLayout(gr);
    auto* spin = new QSpinBox(gr);
    // -1 is the display for "no cell". Real cells start at 0, and ShowValues sets the upper limit
    // from the bank size.
    spin->setMinimum(-1);
    auto* enabled = new QCheckBox(tr("Enabled"), gr);
    auto* access = new QGroupBox(tr("Access"), gr);
    auto* ever = new TUnRadioButton(tr("ever"), access);
    auto* schedule = new TUnRadioButton(tr("on schedule"), access);
    auto* zones = new QListWidget(access);
    auto* blocked = new QCheckBox(tr("Blocked"), gr);
    auto* pAccess = new QGridLayout(access);
    pAccess->addWidget(ever, 0, 0);
    pAccess->addWidget(schedule, 0, 1);
    pAccess->addWidget(zones, 1, 0, 1, 2);
    // With this policy the list shows its own actions as the context menu, so no menu object is
    // needed.
    zones->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* checkAll = new QAction(tr("Check All"), zones);
    auto* uncheckAll = new QAction(tr("Uncheck All"), zones);
    zones->addAction(checkAll);
    zones->addAction(uncheckAll);
    // AOut is captured by value, because the lambda runs long after this function has returned.
    connect(checkAll, &QAction::triggered, this, [this, AOut] { SetAllZones(AOut, true); });
    connect(uncheckAll, &QAction::triggered, this, [this, AOut] { SetAllZones(AOut, false); });
    pGrid->addWidget(new QLabel(tr("Cell:"), gr), 0, 0);
    pGrid->addWidget(spin, 0, 1);
    pGrid->addWidget(enabled, 0, 2);
    if (!AOut) {
        rgBank = KdlgNamed(new TUnRadioGroup(gr), "rgBank");
        rgBank->setTitle(tr("Bank"));
        rgBank->SetItems({QStringLiteral("0"), QStringLiteral("1")});
        rgBank->SetColumns(2);
        pGrid->addWidget(rgBank, 1, 0, 1, 3);
    }
    pGrid->addWidget(access, 2, 0, 1, 3);
    pGrid->addWidget(blocked, 3, 0, 1, 3);
    if (AOut) {
        edtCellOut = KdlgNamed(spin, "edtCellOut");
        chkOutEnabled = KdlgNamed(enabled, "chkOutEnabled");
        grAcceessOut = KdlgNamed(access, "grAcceessOut");
        roAccessEverOut = KdlgNamed(ever, "roAccessEverOut");
        roAccessScheduleOut = KdlgNamed(schedule, "roAccessScheduleOut");
        cbTZsOut = KdlgNamed(zones, "cbTZsOut");
        chkBlockedOut = KdlgNamed(blocked, "chkBlockedOut");
    } else {
        edtCell = KdlgNamed(spin, "edtCell");
        chkInEnabled = KdlgNamed(enabled, "chkInEnabled");
        grAccess = KdlgNamed(access, "grAccess");
        roAccessEver = KdlgNamed(ever, "roAccessEver");
        roAccessSchedule = KdlgNamed(schedule, "roAccessSchedule");
        cbTZs = KdlgNamed(zones, "cbTZs");
        chkBlocked = KdlgNamed(blocked, "chkBlocked");
    }
    return gr;
}

// Builds the holder part: the name in three edits, the description and the photo. Each of the
// three has a check box that ShowValues reveals only when the selected keys differ in that
// attribute.
QGroupBox* TfmCtrKeyDlg::CreateEmployeeGroup()
{
    grEmployee = KdlgNamed(new QGroupBox(tr("Employee"), this), "grEmployee");
    auto* pGrid = new QGridLayout(grEmployee);
    using K = TEmplNameEdit::TEmpNameKind;
    edtLastName = KdlgNamed(new TEmplNameEdit(K::enkLastName, grEmployee), "edtLastName");
    edtFirstName = KdlgNamed(new TEmplNameEdit(K::enkFirstName, grEmployee), "edtFirstName");
    edtSecondName = KdlgNamed(new TEmplNameEdit(K::enkSecondName, grEmployee), "edtSecondName");
    for (TEmplNameEdit* p : {edtLastName, edtFirstName, edtSecondName}) {
        p->setMaxLength(kKdlgNameLimit);
        p->SetACOptions({TACOption::acoAutoSuggest, TACOption::acoUpDownKeyDropsList});
        // The dialog's eventFilter sees the events of these edits before the edits do.
        p->installEventFilter(this);
    }
    edtComment = KdlgNamed(new QPlainTextEdit(grEmployee), "edtComment");
    edtComment->installEventFilter(this);
    edtPhoto = KdlgNamed(new TFilenameEdit(grEmployee), "edtPhoto");
    edtPhoto->SetACFileOptions({TACFileOption::acfFileSystem, TACFileOption::acfCurrentDir});
    edtPhoto->Dialog().Filter = tr("Image files|*.bmp;*.jpg;*.png|All files (*.*)|*.*");
    chkName = KdlgNamed(new QCheckBox(grEmployee), "chkName");
    chkDescription = KdlgNamed(new QCheckBox(grEmployee), "chkDescription");
    chkPhoto = KdlgNamed(new QCheckBox(grEmployee), "chkPhoto");
    // The caption of the check box that offers the name for several keys; the parts' own labels name
    // the row otherwise, so it is never shown itself.
    lbName = new QLabel(tr("Name:"), grEmployee);
    lbName->hide();
    lbDescription = new QLabel(tr("Description:"), grEmployee);
    lbPhoto = new QLabel(tr("File photo:"), grEmployee);
    // Each part of the name with its own label above its edit.
    auto* pNames = new QGridLayout;
    const std::pair<TEmplNameEdit*, QString> aNameParts[] = {
        {edtLastName, tr("Last Name:")}, {edtFirstName, tr("First Name:")}, {edtSecondName, tr("Second Name:")}};
    for (int i = 0; i < 3; ++i) {
        auto* pLabel = new QLabel(aNameParts[i].second, grEmployee);
        pLabel->setBuddy(aNameParts[i].first);
        pNames->addWidget(pLabel, 0, i);
        pNames->addWidget(aNameParts[i].first, 1, i);
        pNames->setColumnStretch(i, 1);
    }
    pGrid->addWidget(chkName, 0, 0);
    pGrid->addLayout(pNames, 1, 0, 1, 2);
    pGrid->addWidget(chkDescription, 2, 0);
    pGrid->addWidget(lbDescription, 2, 1);
    pGrid->addWidget(edtComment, 3, 0, 1, 2);
    pGrid->addWidget(chkPhoto, 4, 0);
    pGrid->addWidget(lbPhoto, 4, 1);
    pGrid->addWidget(edtPhoto, 5, 0, 1, 2);
    pGrid->setColumnStretch(1, 1);
    CreatePhotoButtons();
    return grEmployee;
}

// Sets up the photo edit's three buttons: camera, browse and show in the file manager. Pictures,
// hints and click handlers are matched by index alone, so a new button must take the same place in
// all of them.
void TfmCtrKeyDlg::CreatePhotoButtons()
{
    m_oPhotoImages = std::make_unique<TImageList>();
    for (QStyle::StandardPixmap n : {QStyle::SP_DesktopIcon, QStyle::SP_DialogOpenButton, QStyle::SP_DirOpenIcon})
        m_oPhotoImages->Add(style()->standardIcon(n).pixmap(16, 16));
    // The edit gets a bare pointer while m_oPhotoImages stays the owner, which is why the
    // destructor detaches it.
    edtPhoto->SetImages(m_oPhotoImages.get());
    edtPhoto->Buttons().Clear();
    const QString aHints[] = {tr("Get the image with the web camera"), tr("Browse..."), tr("Show in the file manager")};
    for (int i = 0; i < 3; ++i) {
        TEditToolButton* b = edtPhoto->Buttons().Add();
        b->SetImageIndex(i);
        b->SetHint(aHints[i]);
        b->SetVisible(true);
    }
    // The camera button stays grey without an application object or when no web camera was found.
    edtPhoto->Buttons()[0]->SetEnabled(g_pApp != nullptr && g_pApp->m_fWebCamPresent);
    edtPhoto->Buttons()[0]->OnClick = [this](QObject*) { TakePhotoFromCamera(); };
    edtPhoto->Buttons()[1]->OnClick = [this](QObject*) { edtPhoto->ShowDialog(); };
    edtPhoto->Buttons()[2]->OnClick = [this](QObject*) { ShowPhoto(); };
    // Before the file dialog opens, the typed path is kept in the data and environment variables
    // in the proposed name are expanded.
    edtPhoto->OnBeforeDialog = [this](QObject*, QString& AName, bool&) {
        m_oData.m_sPhoto = edtPhoto->text();
        AName = ExpandEnvStr(AName);
    };
    edtPhoto->OnAfterDialog = [this](QObject*, QString& AName, bool& AAction) {
        if (AAction) {
            m_oData.m_sPhoto = AName;
            SetModified();
        }
    };
}

// Most edits and boxes use signals that Qt sends only for user actions, such as clicked,
// textEdited and activated. The zone lists, cell spin boxes and comment edit use signals that
// program changes raise too, so code that fills those must hold TLockCtrlEvents or the dialog
// would count as modified.
void TfmCtrKeyDlg::ConnectControls()
{
    for (TValidateMaskEdit* pEdit : {edtNum, edtNum2}) {
        // The index tells the number entry which of its two parts to check: 0 for the first edit,
        // 1 for the second.
        const int nIdx = pEdit == edtNum ? 0 : 1;
        pEdit->OnValidateEdit = [this, nIdx](TValidateMaskEdit*) { return m_oNum.Parses(nIdx); };
        pEdit->installEventFilter(this);
        connect(pEdit, &QLineEdit::textEdited, this, [this] { SetModified(); });
    }
    connect(cbNumFmt, &QComboBox::activated, this, [this] { FormatChosen(0); });
    connect(cbNumFmt2, &QComboBox::activated, this, [this] { FormatChosen(1); });
    connect(chkDual, &QCheckBox::clicked, this, [this] { DualClicked(); });
    connect(chkShortNumber, &QCheckBox::clicked, this, [this] { ShortClicked(); });
    connect(chkFunctional, &QCheckBox::clicked, this, [this] { SetModified(); });
    connect(chkQ5USB, &QCheckBox::clicked, this, [this](bool AChecked) { ReaderToggled(AChecked); });
    connect(btnReadKeyNum, &QToolButton::clicked, this, [this] { ReadLastKey(); });
    rgKeyType->OnClick = [this](QObject*) { SetModified(); };
    rgBank->OnClick = [this](QObject*) { SetModified(); };
    // Connects both directions with the same handlers, passing the direction along. fOut is
    // captured by value, so each connection keeps its own.
    for (bool fOut : {false, true}) {
        connect(fOut ? chkOutEnabled : chkInEnabled, &QCheckBox::clicked, this, [this, fOut] { EnabledClicked(fOut); });
        connect(fOut ? chkBlockedOut : chkBlocked, &QCheckBox::clicked, this, [this, fOut] { BlockedClicked(fOut); });
        connect(fOut ? roAccessEverOut : roAccessEver, &QRadioButton::clicked, this,
                [this, fOut] { AccessClicked(fOut, true); });
        connect(fOut ? roAccessScheduleOut : roAccessSchedule, &QRadioButton::clicked, this,
                [this, fOut] { AccessClicked(fOut, false); });
        connect(fOut ? cbTZsOut : cbTZs, &QListWidget::itemChanged, this, [this, fOut] { ZonesChanged(fOut); });
        connect(fOut ? edtCellOut : edtCell, &QSpinBox::valueChanged, this, [this] { SetModified(); });
    }
    for (TEmplNameEdit* p : {edtLastName, edtFirstName, edtSecondName})
        connect(p, &QLineEdit::textEdited, this, [this] { SetModified(); });
    connect(edtComment, &QPlainTextEdit::textChanged, this, [this] {
        // A longer paste is cut: of 20000 characters the first 16384 stay. Setting the shortened
        // text raises textChanged again, and that nested call ends the chain because the length is
        // then within the limit.
        if (edtComment->toPlainText().size() > kKdlgDescriptionLimit)
            edtComment->setPlainText(edtComment->toPlainText().left(kKdlgDescriptionLimit));
        SetModified();
    });
    connect(edtPhoto, &QLineEdit::textEdited, this, [this] { SetModified(); });
    connect(chkName, &QCheckBox::clicked, this, [this] { HolderBoxClicked(ckmEmployee); });
    connect(chkDescription, &QCheckBox::clicked, this, [this] { HolderBoxClicked(ckmDescription); });
    connect(chkPhoto, &QCheckBox::clicked, this, [this] { HolderBoxClicked(ckmPhoto); });
    connect(chkWriteNow, &QCheckBox::clicked, this, [this] { SetModified(); });
}

// Fills both boxes alike. Item data is the bare format pointer owned by the document, so the list
// must not be used after the document drops a format.
void TfmCtrKeyDlg::FillFormats()
{
    TLockCtrlEvents lock;
    for (QComboBox* pBox : {cbNumFmt, cbNumFmt2}) {
        pBox->clear();
        // Must stay the first item with null data: KdlgSelectFormat falls back to index 0, and
        // KdlgFormatOf reports null for keypad code.
        pBox->addItem(tr("Keypad code"), QVariant::fromValue<void*>(nullptr));
        // Without an open document, keypad code is the only choice.
        if (g_pDbDoc == nullptr)
            continue;
        for (int i = 0; i < g_pDbDoc->m_oKeyFmts.Count(); ++i)
            if (g_pDbDoc->m_oKeyFmts[i]->IsValidParser())
                pBox->addItem(g_pDbDoc->m_oKeyFmts[i]->m_sName, QVariant::fromValue<void*>(g_pDbDoc->m_oKeyFmts[i]));
    }
}

// ---- showing ----

void TfmCtrKeyDlg::showEvent(QShowEvent* AEvent)
{
    // Values are loaded on the first show only, so hiding and showing the dialog again keeps the
    // user's changes. Loading this late also lets ExecCtrKeyDlg adjust the data beforehand.
    QDialog::showEvent(AEvent);
    if (!m_fShown) {
        m_fShown = true;
        ShowValues();
    }
}

// Loads the data record, then sets up whatever depends on the controller (cell range, zones,
// number of banks) and finally fills the groups. The zone items must exist before LoadEntryCtrls
// ticks them.
void TfmCtrKeyDlg::ShowValues()
{
    TCtrInfo& ctr = *m_rOwnPage.CtrInfo();
    m_oData.Load();
    TFacility* pFac = ctr.GetFacility();
    for (TEmplNameEdit* p : {edtLastName, edtFirstName, edtSecondName})
        p->SetFacility(pFac);
    const TCtrKeyDlgData& d = m_oData;
    {
        TLockCtrlEvents lock;
        m_oNum.ShowNum(d.m_rKeyNum, d.m_fDual);
        // Cells are numbered from 0, so a bank of 1000 keys allows 0 to 999. The lower bound of 0
        // keeps the range valid for a bank size of 0.
        const int nMaxCell = std::max(0, ctr.MaxBankKeys() - 1);
        edtCell->setMaximum(nMaxCell);
        edtCellOut->setMaximum(nMaxCell);
        const QStringList aZones = d.ZoneItems(false);
        cbTZs->clear();
        for (const QString& s : aZones)
            cbTZs->addItem(s);
        // With a separate exit bank the first group covers entry only; otherwise one group serves
        // both directions and the second is hidden.
        grInOut->setTitle(d.m_fOutBank ? tr("In") : tr("In && Out"));
        grOut->setVisible(d.m_fOutBank);
        if (d.m_fOutBank) {
            cbTZsOut->clear();
            for (const QString& s : d.ZoneItems(true))
                cbTZsOut->addItem(s);
        }
        // Changing the flags raises itemChanged, which the lock around this block keeps away from
        // ZonesChanged.
        for (QListWidget* pList : {cbTZs, cbTZsOut})
            for (int i = 0; i < pList->count(); ++i)
                pList->item(i)->setFlags(pList->item(i)->flags() | Qt::ItemIsUserCheckable);
        // Attributes the keys do not share: the label's caption goes onto the box.
        const std::pair<uint32_t, std::pair<QCheckBox*, QLabel*>> aHolder[] = {
            {ckmEmployee, {chkName, lbName}}, {ckmDescription, {chkDescription, lbDescription}},
            {ckmPhoto, {chkPhoto, lbPhoto}}};
        // A shared attribute shows its plain label. For one that differs, the label gives way to a
        // check box with the same text, and ticking that box allows one value to be written to all
        // the selected keys.
        for (const auto& [nBit, ctrls] : aHolder) {
            ctrls.first->setVisible(!d.Common(nBit));
            ctrls.first->setText(d.Common(nBit) ? QString() : ctrls.second->text());
            ctrls.second->setVisible(d.Common(nBit) && ctrls.second != lbName);
        }
        edtPhoto->SetCurrentDir(g_pApp != nullptr ? g_pApp->GetFullPhotoDirPath(false) : QString());
    }
    TCtrTabWork& work = m_rOwnPage.Work();
    // Remembered as a flag because Apply asks for it later, so that a box the user could not see
    // never starts a write.
    m_fWriteNowShown = work.CtrH() != nullptr && work.CtrEnabled();
    chkWriteNow->setVisible(m_fWriteNowShown);
    LoadNumberCtrls();
    LoadEntryCtrls(false);
    LoadEntryCtrls(true);
    LoadEmployeeCtrls();
    {
        TLockCtrlEvents lock;
        chkWriteNow->setChecked(d.m_fWriteToCtrNow);
    }
    // Loading must end with an unmodified dialog, whatever signals the steps above raised.
    SetModified(false);
    setWindowTitle(m_sCaption + d.CaptionSuffix());
    SelectNumEdit(false);
}

// Shows the number, its formats, the flags and the key type. With several keys the number edits
// are read only and the reader controls are off, since one number cannot belong to all of them.
void TfmCtrKeyDlg::LoadNumberCtrls()
{
    TLockCtrlEvents lock;
    const TCtrKeyDlgData& d = m_oData;
    KdlgSelectFormat(cbNumFmt, m_oNum.PartFmt(0));
    KdlgSelectFormat(cbNumFmt2, m_oNum.PartFmt(1));
    const bool fOne = d.OneKey();
    edtNum->setReadOnly(!fOne);
    edtNum2->setReadOnly(!fOne);
    btnReadKeyNum->setEnabled(fOne);
    chkQ5USB->setEnabled(fOne && !g_pAppSettings->m_sDeskReader.isEmpty());
    if (d.Written(ckmNumber))
        m_oNum.Hlpr().SetNum(d.m_rKeyNum);
    for (QWidget* p : std::initializer_list<QWidget*>{edtNum, edtNum2, cbNumFmt, cbNumFmt2})
        p->setEnabled(d.Common(ckmNumber));
    // Gives the box code for a flag: 1 (grey) when it is not to be written, otherwise 2 for on and
    // 0 for off.
    const auto flagState = [&](uint32_t ABit, bool AValue) { return !d.Written(ABit) ? 1 : AValue ? 2 : 0; };
    KdlgSetTriState(chkShortNumber, !d.Common(ckmShort), flagState(ckmShort, d.m_fShortNumber));
    KdlgSetTriState(chkFunctional, !d.Common(ckmFunctional), flagState(ckmFunctional, d.m_fFunctional));
    KdlgSetTriState(chkDual, !d.Common(ckmDual), flagState(ckmDual, d.m_fDual));
    // Kept so that ShortClicked can undo a click the user does not confirm; by then the box itself
    // has already changed.
    m_nShortBefore = chkShortNumber->checkState();
    UpdateNum2Visible();
    rgKeyType->SetAllowUncheck(!d.Common(ckmType));
    // The radio index is one below the key type: type 1 is "Simple" at index 0. Index -1 leaves
    // all three unchosen, for keys of different types.
    rgKeyType->SetItemIndex(d.Written(ckmType) ? int(d.m_nKeyType) - 1 : -1);
}

// Fills one direction. The access choice comes last through LoadAccessCtrls, because that reads
// the blocked box set here.
void TfmCtrKeyDlg::LoadEntryCtrls(bool AOut)
{
    TLockCtrlEvents lock;
    const TCtrKeyDlgData& d = m_oData;
    const bool fOne = d.OneKey();
    QCheckBox* enabled = AOut ? chkOutEnabled : chkInEnabled;
    const int nState = AOut ? d.m_nOutEnabled : d.m_nInEnabled;
    KdlgSetTriState(enabled, nState == 1, nState);
    const uint32_t nCellBit = AOut ? ckmCellOut : ckmCell;
    const int32_t nCell = AOut ? d.m_nCellOut : d.m_nCell;
    // In the single bank layout the box is of no use for a key that is fully enabled, so it
    // appears only for state 0 or 1.
    enabled->setVisible(d.m_fOutBank || nState != 2);
    QSpinBox* spin = AOut ? edtCellOut : edtCell;
    spin->setVisible(fOne);
    // A cell of -2 locks the spin box, while any negative cell is displayed as -1.
    spin->setEnabled(d.Written(nCellBit) && nCell != -2);
    spin->setValue(nCell >= 0 ? nCell : -1);
    if (!AOut) {
        rgBank->setVisible(d.m_fJoinBank && fOne);
        rgBank->setEnabled(d.Written(ckmCell) && nCell != -2);
        rgBank->SetItemIndex(d.Written(ckmCell) && d.m_nBank <= 1 ? d.m_nBank : -1);
    }
    QCheckBox* blocked = AOut ? chkBlockedOut : chkBlocked;
    const uint32_t nBlockedBit = AOut ? ckmBlockedOut : ckmBlocked;
    const bool fBlocked = AOut ? d.m_fBlockedOut : d.m_fBlocked;
    KdlgSetTriState(blocked, !d.Common(nBlockedBit), !d.Written(nBlockedBit) ? 1 : fBlocked ? 2 : 0);
    QListWidget* zones = AOut ? cbTZsOut : cbTZs;
    const uint32_t nMask = AOut ? d.m_nTzOutMask : d.m_nTzMask;
    // Bit i of the mask belongs to row i of the list: a mask of 5 ticks the first and third zones.
    for (int i = 0; i < zones->count(); ++i)
        zones->item(i)->setCheckState((nMask & (1u << i)) != 0 ? Qt::Checked : Qt::Unchecked);
    LoadAccessCtrls(AOut);
}

// Also called by BlockedClicked, since a blocked key has its access choice and zones disabled.
void TfmCtrKeyDlg::LoadAccessCtrls(bool AOut)
{
    TLockCtrlEvents lock;
    const TCtrKeyDlgData& d = m_oData;
    const uint32_t nBit = AOut ? ckmAccessOut : ckmAccess;
    const uint8_t nAccess = AOut ? d.m_nAccessOut : d.m_nAccess;
    TUnRadioButton* ever = AOut ? roAccessEverOut : roAccessEver;
    TUnRadioButton* schedule = AOut ? roAccessScheduleOut : roAccessSchedule;
    // Having neither button chosen is allowed only where the keys do not share the access value.
    for (TUnRadioButton* p : {ever, schedule})
        p->SetAllowUncheck(!d.Common(nBit));
    // The access value 255 means "ever"; any other value is shown as "on schedule".
    ever->SetChecked(d.Written(nBit) && nAccess == 255);
    schedule->SetChecked(d.Written(nBit) && nAccess != 255);
    if (!d.Written(nBit)) {
        ever->setChecked(false);
        schedule->setChecked(false);
    }
    const bool fBlocked = (AOut ? chkBlockedOut : chkBlocked)->checkState() == Qt::Checked;
    ever->setEnabled(!fBlocked);
    schedule->setEnabled(!fBlocked);
    (AOut ? cbTZsOut : cbTZs)->setEnabled(!fBlocked && !ever->isChecked());
}

// Copies the holder's texts from the data and ticks the boxes of the attributes to be written. The
// lock matters for the comment edit, whose textChanged also fires for text set by the program.
void TfmCtrKeyDlg::LoadEmployeeCtrls()
{
    TLockCtrlEvents lock;
    const TCtrKeyDlgData& d = m_oData;
    edtLastName->setText(d.m_sLastName);
    edtFirstName->setText(d.m_sFirstName);
    edtSecondName->setText(d.m_sSecondName);
    edtComment->setPlainText(d.m_sDescription);
    edtPhoto->setText(d.m_sPhoto);
    chkName->setChecked(d.Written(ckmEmployee));
    chkDescription->setChecked(d.Written(ckmDescription));
    chkPhoto->setChecked(d.Written(ckmPhoto));
    // A value the keys share is edited freely; another one once its box is ticked.
    for (TEmplNameEdit* p : {edtLastName, edtFirstName, edtSecondName})
        p->setEnabled(d.Common(ckmEmployee) || d.Written(ckmEmployee));
    edtComment->setEnabled(d.Common(ckmDescription) || d.Written(ckmDescription));
    edtPhoto->setEnabled(d.Written(ckmPhoto));
}

// ---- the user's changes ----

void TfmCtrKeyDlg::SetModified(bool AValue)
{
    // Only setting the mark is held back by the lock. Clearing it works at any time, which
    // ShowValues and Apply rely on.
    if (AValue && g_nLockCtrlEvents != 0)
        return;
    m_fModified = AValue;
    btnApply->setEnabled(AValue);
}

// Chooses the edit that takes the reader's number and moves the marker bar to it. The second bar
// is shown only while its edit is visible on screen.
void TfmCtrKeyDlg::SelectNumEdit(bool ASecond)
{
    m_fSelNumEdit2 = ASecond;
    shNum->setVisible(!ASecond);
    shNum2->setVisible(ASecond && edtNum2->isVisible());
}

void TfmCtrKeyDlg::UpdateNum2Visible()
{
    const bool fVisible = m_oData.Written(ckmDual) && m_oData.m_fDual;
    edtNum2->setVisible(fVisible);
    cbNumFmt2->setVisible(fVisible);
    // The hidden edit must not stay the target of the reader, so the choice goes back to the first
    // one.
    if (!fVisible)
        SelectNumEdit(false);
}

// The box has already switched when this runs. If the number entry refuses the new format, the box
// is set back to the format still in force.
void TfmCtrKeyDlg::FormatChosen(int APart)
{
    if (g_nLockCtrlEvents != 0)
        return;
    QComboBox* pBox = APart == 0 ? cbNumFmt : cbNumFmt2;
    if (!m_oNum.ChooseFormat(APart, KdlgFormatOf(pBox))) {
        TLockCtrlEvents lock;
        KdlgSelectFormat(pBox, m_oNum.PartFmt(APart));
    }
}

// Switches between a single and a dual number. A refused confirmation restores the box from the
// number entry, which still holds the old mode at that point.
void TfmCtrKeyDlg::DualClicked()
{
    if (g_nLockCtrlEvents != 0)
        return;
    if (!m_oNum.ConfirmDropInvalid(-1)) {
        TLockCtrlEvents lock;
        chkDual->setCheckState(m_oNum.Dual() ? Qt::Checked : Qt::Unchecked);
        return;
    }
    TCtrKeyDlgData& d = m_oData;
    // A grey box means the flag of each key stays as it is, so it is not marked for writing.
    d.SetWritten(ckmDual, chkDual->checkState() != Qt::PartiallyChecked);
    d.m_fDual = chkDual->checkState() == Qt::Checked;
    SelectNumEdit(false);
    m_oNum.SetDual(d.m_fDual);
    {
        TLockCtrlEvents lock;
        // The number entry keeps separate formats for single and dual numbers, so both boxes are
        // read again after the mode has changed.
        KdlgSelectFormat(cbNumFmt, m_oNum.PartFmt(0));
        KdlgSelectFormat(cbNumFmt2, m_oNum.PartFmt(1));
        // Short number and dual are never both on.
        if (d.m_fDual && d.Written(ckmShort) && d.m_fShortNumber) {
            chkShortNumber->setCheckState(Qt::Unchecked);
            d.m_fShortNumber = false;
            m_nShortBefore = Qt::Unchecked;
        }
    }
    UpdateNum2Visible();
    SetModified();
}

// The counterpart of DualClicked: turning the short number on turns dual off. A refused
// confirmation brings back the state saved in m_nShortBefore, as the box no longer knows it.
void TfmCtrKeyDlg::ShortClicked()
{
    if (g_nLockCtrlEvents != 0)
        return;
    if (!m_oNum.ConfirmDropInvalid(-1)) {
        TLockCtrlEvents lock;
        chkShortNumber->setCheckState(m_nShortBefore);
        return;
    }
    TCtrKeyDlgData& d = m_oData;
    d.SetWritten(ckmShort, chkShortNumber->checkState() != Qt::PartiallyChecked);
    d.m_fShortNumber = chkShortNumber->checkState() == Qt::Checked;
    m_nShortBefore = chkShortNumber->checkState();
    // The number entry leaves dual mode before the format box is refreshed, so that PartFmt(0)
    // already answers for the single number.
    if (d.m_fShortNumber && d.Written(ckmDual) && d.m_fDual) {
        SelectNumEdit(false);
        d.m_fDual = false;
        m_oNum.SetDual(false);
        TLockCtrlEvents lock;
        chkDual->setCheckState(Qt::Unchecked);
        KdlgSelectFormat(cbNumFmt, m_oNum.PartFmt(0));
    }
    UpdateNum2Visible();
    SetModified();
}

// Only enables or disables the cell controls; the data takes the values in TakeControls. A grey
// box counts as checked here, because Qt's isChecked is true for the partial state.
void TfmCtrKeyDlg::EnabledClicked(bool AOut)
{
    if (g_nLockCtrlEvents != 0)
        return;
    if (AOut) {
        edtCellOut->setEnabled(chkOutEnabled->isChecked());
    } else {
        rgBank->setEnabled(chkInEnabled->isChecked());
        edtCell->setEnabled(chkInEnabled->isChecked());
    }
    SetModified();
}

void TfmCtrKeyDlg::AccessClicked(bool AOut, bool AEver)
{
    if (g_nLockCtrlEvents != 0)
        return;
    TUnRadioButton* pButton = AEver ? (AOut ? roAccessEverOut : roAccessEver)
                                    : (AOut ? roAccessScheduleOut : roAccessSchedule);
    // The clicked button may have become unchecked when the keys differ. Both flags are then
    // passed as false, meaning that neither choice was made.
    const bool fChecked = pButton->isChecked();
    m_oData.TakeAccess(AOut, AEver && fChecked, !AEver && fChecked, TickedZones(AOut));
    const bool fEver = (AOut ? roAccessEverOut : roAccessEver)->isChecked();
    const bool fBlocked = (AOut ? chkBlockedOut : chkBlocked)->checkState() == Qt::Checked;
    (AOut ? cbTZsOut : cbTZs)->setEnabled(!fBlocked && !fEver);
    SetModified();
}

// Packs the ticks into a mask with bit i for row i, using at most seven rows. Ticks on the first
// and third zones give 1 + 4 = 5.
uint32_t TfmCtrKeyDlg::TickedZones(bool AOut) const
{
    const QListWidget* zones = AOut ? cbTZsOut : cbTZs;
    uint32_t n = 0;
    for (int i = 0; i < zones->count() && i < 7; ++i)
        if (zones->item(i)->checkState() == Qt::Checked)
            n |= 1u << i;
    return n;
}

// While "on schedule" is chosen the ticks are the access value itself and go through TakeAccess.
// Otherwise only the mask is remembered, leaving the access choice alone.
void TfmCtrKeyDlg::ZonesChanged(bool AOut)
{
    if (g_nLockCtrlEvents != 0)
        return;
    const bool fSchedule = (AOut ? roAccessScheduleOut : roAccessSchedule)->isChecked();
    if (fSchedule)
        m_oData.TakeAccess(AOut, false, true, TickedZones(AOut));
    else
        (AOut ? m_oData.m_nTzOutMask : m_oData.m_nTzMask) = TickedZones(AOut);
    SetModified();
}

void TfmCtrKeyDlg::SetAllZones(bool AOut, bool AOn)
{
    QListWidget* zones = AOut ? cbTZsOut : cbTZs;
    {
        // Each item would raise itemChanged on its own. The lock silences them, and the single
        // call after the block handles the final state once.
        TLockCtrlEvents lock;
        for (int i = 0; i < zones->count(); ++i)
            zones->item(i)->setCheckState(AOn ? Qt::Checked : Qt::Unchecked);
    }
    ZonesChanged(AOut);
}

void TfmCtrKeyDlg::BlockedClicked(bool AOut)
{
    if (g_nLockCtrlEvents != 0)
        return;
    // The data takes the new state first, because LoadAccessCtrls then shows the access choice
    // from that data.
    m_oData.TakeBlocked(AOut, KdlgCheckState(AOut ? chkBlockedOut : chkBlocked));
    LoadAccessCtrls(AOut);
    SetModified();
}

// Ticking a box marks the attribute for writing to all the selected keys and opens its edits.
// Unticking leaves the keys' own values alone and closes them.
void TfmCtrKeyDlg::HolderBoxClicked(uint32_t ABit)
{
    if (g_nLockCtrlEvents != 0)
        return;
    const bool fOn = (ABit == ckmEmployee ? chkName : ABit == ckmDescription ? chkDescription : chkPhoto)->isChecked();
    m_oData.SetWritten(ABit, fOn);
    if (ABit == ckmEmployee)
        for (TEmplNameEdit* p : {edtLastName, edtFirstName, edtSecondName})
            p->setEnabled(fOn);
    else
        (ABit == ckmDescription ? static_cast<QWidget*>(edtComment) : static_cast<QWidget*>(edtPhoto))->setEnabled(fOn);
    SetModified();
}

// ---- reader input ----

void TfmCtrKeyDlg::PutReaderNum(const TKeyNum& ANum)
{
    // The second edit is the target only in dual mode, and then takes just the low part of the
    // number read. In all other cases the whole number goes to the first edit's setter.
    if (m_fSelNumEdit2 && m_oNum.Dual()) {
        TKeyNum part;
        ANum.GetLoNumber(part);
        m_oNum.Hlpr().SetNum2(part);
    } else {
        m_oNum.Hlpr().SetNum1(ANum);
    }
    SetModified();
}

// When the reader reports false the box is cleared and no number is taken. setChecked does not
// raise clicked, so this handler is not entered again. The card is dereferenced only after a true
// result.
void TfmCtrKeyDlg::ReaderToggled(bool AChecked)
{
    if (!m_oReader.Toggled(AChecked)) {
        chkQ5USB->setChecked(false);
        return;
    }
    PutReaderNum(KdlgCardNumber(*m_oReader.Card()));
}

// Returns true when the card was used here. While the reader is not registered for this dialog the
// card is left to others.
bool TfmCtrKeyDlg::PmInsertCard(const TCardNum& ACard)
{
    if (!m_oReader.Registered())
        return false;
    PutReaderNum(KdlgCardNumber(ACard));
    return true;
}

void TfmCtrKeyDlg::ReadLastKey()
{
    const TCtrLink oLink = m_rOwnPage.Work().Link();
    // Without a controller link there is no last key to read, and the number stays as it is.
    if (!oLink.Exists())
        return;
    PutReaderNum(oLink.Status().rLastKeyNum);
}

// ---- photo ----

void TfmCtrKeyDlg::TakePhotoFromCamera()
{
    if (g_pApp == nullptr)
        return;
    // Names typed so far must reach the data first, as the proposed file name is built from them
    // when no photo is set.
    TakeControls();
    QString sName = m_oData.m_sPhoto;
    if (sName.isEmpty())
        sName = MakeSafeFileName(
            TEmployee::BuildFullName(m_oData.m_sFirstName, m_oData.m_sLastName, m_oData.m_sSecondName), 0);
    if (!g_pApp->DoWebCamDlg(sName, this, false, nullptr))
        return;
    const QString sDir = g_pApp->GetFullPhotoDirPath(false);
    const QString sRel = QDir(sDir).relativeFilePath(sName);
    // A picture inside the photo folder is stored relative to it, one outside with its full path.
    // With the folder /photos, /photos/a/b.jpg becomes a/b.jpg, while /other/b.jpg would give
    // ../other/b.jpg and so stays absolute.
    m_oData.m_sPhoto = sRel.startsWith(QStringLiteral("..")) ? sName : sRel;
    {
        TLockCtrlEvents lock;
        edtPhoto->setText(m_oData.m_sPhoto);
    }
    SetModified();
}

// A relative name is resolved against the photo folder. If nothing exists there, environment
// variables in the path are expanded before it is shown.
void TfmCtrKeyDlg::ShowPhoto()
{
    const QString sText = edtPhoto->text();
    QString sPath = QDir(edtPhoto->CurrentDir()).filePath(sText);
    sPath = QFileInfo::exists(sPath) ? QFileInfo(sPath).absoluteFilePath() : ExpandEnvStr(sPath);
    if (sText.isEmpty()) {
        QString sDir = sPath;
        // With no photo named, the nearest existing folder is opened by walking up the path. The
        // root is its own parent, which is the sign to stop with an empty path.
        while (!sDir.isEmpty() && !QFileInfo(sDir).isDir())
            sDir = QFileInfo(sDir).path() == sDir ? QString() : QFileInfo(sDir).path();
        if (!sDir.isEmpty())
            ShowInFileManager(sDir);
        return;
    }
    ShowInFileManager(sPath);
}

// ---- apply ----

void TfmCtrKeyDlg::TakeControls()
{
    // Collects the controls whose handlers only set the modified mark, and repeats those already
    // taken on click. The number is not read here; its short and dual flags and the marks for
    // name, description and photo come from their own click handlers.
    TCtrKeyDlgData& d = m_oData;
    const int nFunc = KdlgCheckState(chkFunctional);
    // Grey means "leave each key as it is": the flag is not marked for writing and the stored
    // value stays untouched.
    d.SetWritten(ckmFunctional, nFunc != 1);
    if (nFunc != 1)
        d.m_fFunctional = nFunc == 2;
    d.SetWritten(ckmType, rgKeyType->ItemIndex() >= 0);
    // The index is one below the key type, as in LoadNumberCtrls: index 2, "Master", gives type 3.
    if (rgKeyType->ItemIndex() >= 0)
        d.m_nKeyType = TKeyType(rgKeyType->ItemIndex() + 1);
    // isVisibleTo tells whether the bank choice is offered in this dialog, regardless of whether
    // the dialog itself is on screen at the moment.
    d.TakeInEntry(KdlgCheckState(chkInEnabled), rgBank->isVisibleTo(this), rgBank->ItemIndex(), edtCell->value());
    d.TakeBlocked(false, KdlgCheckState(chkBlocked));
    d.TakeAccess(false, roAccessEver->isChecked(), roAccessSchedule->isChecked(), TickedZones(false));
    // The exit controls exist even when their group is hidden, so their values are taken only for
    // a controller that really uses an exit bank.
    if (d.m_fTwoBanks && d.m_fOutBank) {
        d.TakeOutEntry(KdlgCheckState(chkOutEnabled), edtCellOut->value());
        d.TakeBlocked(true, KdlgCheckState(chkBlockedOut));
        d.TakeAccess(true, roAccessEverOut->isChecked(), roAccessScheduleOut->isChecked(), TickedZones(true));
    }
    d.m_fWriteToCtrNow = chkWriteNow->isChecked();
    d.m_sLastName = Trim(edtLastName->text());
    d.m_sFirstName = Trim(edtFirstName->text());
    d.m_sSecondName = Trim(edtSecondName->text());
    d.m_sDescription = MemoTextToStored(Trim(edtComment->toPlainText()));
    d.m_sPhoto = edtPhoto->text();
}

TKeyNumEntry::TConfirm TfmCtrKeyDlg::ConfirmFn()
{
    return HostKeyNumConfirm(m_rOwnPage.PageHost(), this);
}

// Returns true only when everything was stored. On false or an exception the modified mark stays,
// so the user can correct the values and try again.
bool TfmCtrKeyDlg::Apply()
{
    // Comes first, so that a number that does not parse leaves the data untouched.
    if (!m_oNum.ValidateWithMessages())
        return false;
    TakeControls();
    try {
        if (!m_oData.Apply(m_oNum.TakeNum(), ConfirmFn(), &TKeyNumEntry::AskRewrite))
            return false;
        {
            TLockCtrlEvents lock;
            // Shows the number as the data holds it after storing. The lock keeps this from
            // marking the dialog as modified again.
            m_oNum.Hlpr().SetNum(m_oData.m_rKeyNum);
        }
        // Writes at once only if the user asked for it, the box was offered and the controller is
        // connected now, since the connection may have changed while the dialog was open.
        if (m_oData.m_fWriteToCtrNow && m_fWriteNowShown && m_rOwnPage.IsCtrConnected())
            m_rOwnPage.Work().DoSyncKeys(true, false, dkmSelected | dkmSelectedOut);
    } catch (...) {
        // The error is shown here and reported as false, as an exception must not travel on into
        // the Qt event loop.
        ShowAppException(std::current_exception());
        return false;
    }
    SetModified(false);
    return true;
}

// ---- keys and closing ----

void TfmCtrKeyDlg::keyPressEvent(QKeyEvent* AEvent)
{
    // Enter and Esc in the number and name edits stay there (a completion list closes first).
    const bool fPlainKey = (AEvent->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == 0;
    const int nKey = AEvent->key();
    const bool fDialogKey = nKey == Qt::Key_Escape || nKey == Qt::Key_Return || nKey == Qt::Key_Enter;
    QWidget* pFocus = focusWidget();
    // With Shift, Ctrl or Alt the key goes on to the dialog. The keypad modifier is not tested, so
    // Enter on the keypad is treated like the main one.
    if (fPlainKey && fDialogKey &&
        (pFocus == edtNum || pFocus == edtLastName || pFocus == edtFirstName || pFocus == edtSecondName)) {
        AEvent->accept();
        return;
    }
    QDialog::keyPressEvent(AEvent);
}

bool TfmCtrKeyDlg::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    // Focus decides which edit the reader fills. The choice outlasts the focus, so clicking a
    // reader button afterwards still fills the edit used last.
    if (AEvent->type() == QEvent::FocusIn && (AWatched == edtNum || AWatched == edtNum2))
        SelectNumEdit(AWatched == edtNum2);
    if (AEvent->type() == QEvent::KeyPress && AWatched == edtComment) {
        auto* pKey = static_cast<QKeyEvent*>(AEvent);
        // The modifiers must be exactly Ctrl, so combinations such as Ctrl+Shift+A keep their
        // usual handling.
        if (pKey->key() == Qt::Key_A && pKey->modifiers() == Qt::ControlModifier) {
            edtComment->selectAll();
            return true;
        }
    }
    return QDialog::eventFilter(AWatched, AEvent);
}

// Runs for accepting and rejecting alike, so the reader is released and the number format
// remembered even when the user cancels.
void TfmCtrKeyDlg::done(int AResult)
{
    m_oReader.Release();
    if (chkQ5USB->isChecked()) {
        TLockCtrlEvents lock;
        chkQ5USB->setChecked(false);
    }
    // The controller remembers the format and the number flags for its next entry.
    TCtrInfo& ctr = *m_rOwnPage.CtrInfo();
    // In single mode this is the single format. In dual mode it is the first part that has a
    // format, and the document's own edit format when both parts are keypad codes.
    const TKeyFormat* pFmt = !m_oNum.Dual() ? m_oNum.SingleFmt()
                             : m_oNum.PartFmt(0) != nullptr ? m_oNum.PartFmt(0)
                             : m_oNum.PartFmt(1) != nullptr ? m_oNum.PartFmt(1)
                                                            : (g_pDbDoc != nullptr ? g_pDbDoc->m_pKeyEditFmt : nullptr);
    TKeyNumFlags nFlags;
    if (m_oNum.Dual())
        nFlags.Include(TKeyNumFlag::knfDual);
    // The keypad flags record which dual parts have no format; in single mode they come from the
    // remembered dual formats. For example, a dual number with keypad code first and format F
    // second gives knfDual and knfKeybCode1, with F as the format.
    if (m_oNum.Dual() ? m_oNum.PartFmt(0) == nullptr : m_oNum.DualFmt1() == nullptr)
        nFlags.Include(TKeyNumFlag::knfKeybCode1);
    if (m_oNum.Dual() ? m_oNum.PartFmt(1) == nullptr : m_oNum.DualFmt2() == nullptr)
        nFlags.Include(TKeyNumFlag::knfKeybCode2);
    try {
        ctr.SetKeyEditFmt(const_cast<TKeyFormat*>(pFmt), nFlags);
    } catch (...) {
        // A failure to remember the format is reported but does not keep the dialog open.
        ShowAppException(std::current_exception());
    }
    SaveFormState(this, TSavePosWin::spwCtrKeyDlg);
    QDialog::done(AResult);
}

// Runs the dialog modally and returns true when it was accepted. The page must have a controller
// record before this is called.
bool ExecCtrKeyDlg(TfmControllerPg& AOwnPage, bool ACreateMode, const std::function<void(TCtrKeyDlgData&)>& APreset,
                   QWidget* AParent)
{
    TfmCtrKeyDlg dlg(AOwnPage, ACreateMode, AOwnPage.PageHost().DeskRdHost(), AParent);
    // The preset works on the data before the dialog is first shown, and so before ShowValues
    // calls Load on it. Widgets do not reflect the data yet at this point.
    if (APreset)
        APreset(dlg.Data());
    return ExecModalForm(dlg) == QDialog::Accepted;
}
