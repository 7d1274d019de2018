/*
 * Builds and runs the employee form: the constructor creates and wires the widgets once, and the
 * first show loads the values. ShowValues has m_oData read the facility, then FillPosts,
 * FillTreeBoxes and LoadControls copy it into the widgets. On the way back TakeControls moves
 * edited texts and the birth date into m_oData, and Apply lets m_oData write them; combo boxes and
 * property check boxes change m_oData at once in their handlers. Code that sets widgets does so
 * under TLockCtrlEvents, and handlers test g_nLockCtrlEvents, so that loading a value is not taken
 * for an edit.
 */
#include "facility_pages/uFacEmployeeDlg.h"

#include "facility_pages/uFacComboObjects.h"

#include "app/uApp.h"
#include "app/uAppHelp.h"
#include "app/uAppMsgBox.h"
#include "facility_pages/uFacPostsDlg.h"
#include "foundation/Zyb.Application.h"
#include "foundation/uAppSettings.h"
#include "foundation/uDesktopOpen.h"
#include "foundation/uStrUtils.h"
#include "foundation/uTextUtils.h"
#include "main_window/uMainActions.h"
#include "main_window/uPageHost.h"
#include "model/uDbTypesFacPeople.h"
#include "model/uDbTypesFacTrees.h"
#include "model/uDbTypesFacility.h"
#include "ui_kit/FileDirEdit.h"
#include "ui_kit/Zyb.WinApp.h"
#include "ui_kit/uCheckGroupBox.h"
#include "ui_kit/uDialogButtons.h"
#include "ui_kit/uImageList.h"
#include "ui_kit/uKitForms.h"
#include "ui_kit/uNextAnswer.h"
#include "ui_kit/uTableCtrl.h"
#include "ui_kit/uValidateMaskEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>
#include <tuple>
#include <utility>

namespace {

using TEmpParam = TFacEmployeeDlgData::TParamId;

// Counted as QString::size() counts, in UTF-16 units, so a character stored as a surrogate pair
// uses up two.
constexpr int kEmpDlgDescriptionLimit = 16384;

// The photo edit's buttons, left to right.
enum : int
{
    // The values are positions: the glyphs added in the constructor and aButtons in
    // CreatePhotoEdit follow the same order, so a new button has to go in at the same place in all
    // three.
    kPhotoWebCam,
    kPhotoBrowse,
    kPhotoExplorer
};

// The box shows a label's caption in its place while the property is not shared.
QHBoxLayout* EmpLabelOrBox(QLabel* ALabel, QCheckBox* ABox)
{
    // Both widgets share one grid cell. A hidden widget takes no room in a box layout, so
    // whichever of the two ShowValues leaves visible fills the cell.
    auto* p = new QHBoxLayout;
    p->setContentsMargins(0, 0, 0, 0);
    p->addWidget(ALabel);
    p->addWidget(ABox);
    return p;
}

} // namespace

// m_oKeysVD is built on m_oData.m_aKeys, so m_oData has to stay declared before it. No employee is
// read here: a dialog that is constructed but not shown has its widgets and no values.
TfmFacEmployeeDlg::TfmFacEmployeeDlg(IPageHost& AHost, TFacility& AFacility, bool ACreateMode, QWidget* AParent)
    : QDialog(AParent), m_rHost(AHost), m_oData(AFacility, ACreateMode),
      m_oKeysVD(std::make_unique<TEmpKeyViewData>(m_oData.m_aKeys)),
      m_pGlyphs(std::make_unique<TSIImageList>(QSize(16, 16)))
{
    setObjectName(QStringLiteral("fmFacEmployeeDlg"));
    m_sCaption = tr("Employee properties");
    setWindowTitle(m_sCaption);
    // The glyphs get the indexes 0, 1 and 2 in this order, which CreatePhotoEdit hands out by
    // counting. They are added before CreateControls passes the list to the photo edit.
    for (const char* sName : {"rCamera", "rOpen", "rExplorer"})
        m_pGlyphs->Add(TMainActions::NamedIcon(QLatin1String(sName), 16).pixmap(16, 16));
    CreateControls();
    ConnectControls();
    InstallHelpKey(this, HelpContext::hcEmployee);
    ApplyDialogFont(this);
    // Comes after CreateControls, whose resize() would otherwise replace the restored size.
    RestoreFormState(this, TSavePosWin::spwFacEmployeeDlg);
    // Registered last because SettingsChange uses lvKeys and m_oKeysVD, which have to be set up by
    // then.
    g_pAppSettings->AddNotifyHandler<&TfmFacEmployeeDlg::SettingsChange>(this);
}

// The handlers are removed first, so no notification reaches a half-destroyed dialog; the
// facility's was added only if the dialog was ever shown. Members die after this body but before
// the base class deletes the child widgets, so without the explicit delete lvKeys would outlive
// the m_oKeysVD it points to.
TfmFacEmployeeDlg::~TfmFacEmployeeDlg()
{
    g_pAppSettings->RemoveNotifyHandler(this);
    if (m_fSubscribed)
        m_oData.Facility().RemoveNotifyHandler(this);
    // The list goes before the view data it shows.
    delete lvKeys;
    lvKeys = nullptr;
}

QWidget* TfmFacEmployeeDlg::CreateNames()
{
    grFullName = new QGroupBox(tr("Full Name"), this);
    auto* pNames = new QGridLayout(grFullName);
    labLastName = new QLabel(tr("Last Name:"), grFullName);
    labFirstName = new QLabel(tr("First Name:"), grFullName);
    labSecondName = new QLabel(tr("Second Name:"), grFullName);
    edtLastName = new QLineEdit(grFullName);
    edtFirstName = new QLineEdit(grFullName);
    edtSecondName = new QLineEdit(grFullName);
    // The three names share the group's width equally.
    int nCol = 0;
    // One column per name, the label in row 0 and its box in row 1: the first name, for instance,
    // is column 1.
    for (auto [pLabel, pEdit] : {std::pair{labLastName, edtLastName}, std::pair{labFirstName, edtFirstName},
                                 std::pair{labSecondName, edtSecondName}}) {
        pLabel->setBuddy(pEdit);
        pNames->addWidget(pLabel, 0, nCol);
        pNames->addWidget(pEdit, 1, nCol);
        pNames->setColumnStretch(nCol, 1);
        ++nCol;
    }
    return grFullName;
}

void TfmFacEmployeeDlg::CreatePhotoEdit()
{
    edtPhoto = new TFilenameEdit(this);
    edtPhoto->SetDialogKind(TFileDialogKind::dkOpen);
    edtPhoto->Dialog().Filter = tr("Image files|*.bmp;*.jpg;*.png|All files (*.*)|*.*");
    edtPhoto->SetImages(m_pGlyphs.get());
    // Each entry is a hint and its action; the loop below turns the entries into buttons in array
    // order.
    const std::pair<QString, std::function<void()>> aButtons[] = {
        {tr("Get the image with the web camera"), [this] { TakeWebCamPhoto(); }},
        {tr("Browse..."), [this] { BrowsePhoto(); }},
        {tr("Show in the file manager"), [this] { ShowPhotoInExplorer(); }}};
    int nImage = 0;
    for (const auto& button : aButtons) {
        TEditToolButton* pButton = edtPhoto->Buttons().Add();
        pButton->SetImageIndex(nImage++);
        pButton->SetHint(button.first);
        // The action is copied into the handler, since aButtons is a local array and is gone when
        // the method returns.
        pButton->OnClick = [fnClick = button.second](QObject*) { fnClick(); };
        pButton->SetVisible(true);
    }
    // Done after the loop, as the button has to exist before it can be indexed. Without an
    // application object the web camera counts as absent.
    edtPhoto->Buttons()[kPhotoWebCam]->SetEnabled(g_pApp != nullptr && g_pApp->m_fWebCamPresent);
    // A typed name may contain environment variables, so they are expanded before the name goes to
    // the file dialog.
    edtPhoto->OnBeforeDialog = [](QObject*, QString& AName, bool&) { AName = ExpandEnvStr(AName); };
    // The chosen name goes straight into m_oData. BrowsePhoto then clears the box's modified flag,
    // so the next TakeControls leaves this value alone. A cancelled dialog changes nothing.
    edtPhoto->OnAfterDialog = [this](QObject*, QString& AName, bool& AAccepted) {
        if (!AAccepted)
            return;
        m_oData.m_sPhoto = AName;
        SetModified();
    };
}

// The main grid has two columns: names in row 0, position and department in row 1, the left column
// and the description in row 2, keys in row 3, buttons in row 4. Names, keys and buttons span both
// columns.
void TfmFacEmployeeDlg::CreateControls()
{
    auto* pMain = new QGridLayout(this);
    pMain->addWidget(CreateNames(), 0, 0, 1, 2);

    // Put into no layout on purpose: ShowValues hands it to the group box through
    // SetCheckComponent when the employees differ in this property. chkDepartment and
    // chkDescription work the same way.
    chkPost = new QCheckBox(tr("Position"), this);
    grPost = new TCheckGroupBox(tr("Position"), this);
    cbPost = new QComboBox(grPost);
    cbPost->setEditable(true);
    // A typed title must not become a list item, because items carry a TPost pointer. PostEdited
    // keeps such a title as plain text in m_sPost.
    cbPost->setInsertPolicy(QComboBox::NoInsert);
    btnPost = new QToolButton(grPost);
    btnPost->setToolTip(tr("Edit position list"));
    btnPost->setIcon(TMainActions::NamedIcon(QStringLiteral("rEditChange"), 16));
    auto* pPost = new QHBoxLayout(grPost);
    pPost->addWidget(cbPost, 1);
    pPost->addWidget(btnPost);
    pMain->addWidget(grPost, 1, 0);

    chkDepartment = new QCheckBox(tr("Department"), this);
    grDepartment = new TCheckGroupBox(tr("Department"), this);
    cbDepartment = new QComboBox(grDepartment);
    (new QVBoxLayout(grDepartment))->addWidget(cbDepartment);
    pMain->addWidget(grDepartment, 1, 1);

    // The left column: the dated and typed properties with the access right below them.
    auto* pLeft = new QGridLayout;
    labBirthDate = new QLabel(tr("Date of Birth:"), this);
    // Reuses the label's text, so the box that takes the label's place reads the same in every
    // language.
    chkBirthDate = new QCheckBox(labBirthDate->text(), this);
    // Not to be confused with chkBirthDate: that one says whether the property is written at all,
    // this one whether there is a date or none.
    chkBirthDateOn = new QCheckBox(this);
    chkBirthDateOn->setToolTip(tr("Date of Birth"));
    dtpBirthDate = new QDateEdit(this);
    dtpBirthDate->setCalendarPopup(true);
    // A starting point of 300 months, that is 25 years, before today. It stays in the editor when
    // the loaded birth date is 0, since LoadControls then leaves the editor as it is.
    dtpBirthDate->setDate(DateTimeToQDateTime(Now()).date().addMonths(-300));
    labPhoneNumber = new QLabel(tr("Phone Number:"), this);
    chkPhoneNumber = new QCheckBox(labPhoneNumber->text(), this);
    edtPhoneNumber = new QLineEdit(this);
    labEMail = new QLabel(tr("E-mail:"), this);
    chkEMail = new QCheckBox(labEMail->text(), this);
    edtEMail = new TValidateMaskEdit(this);
    labPhoto = new QLabel(tr("Photo:"), this);
    chkPhoto = new QCheckBox(labPhoto->text(), this);
    CreatePhotoEdit();
    auto* pDate = new QHBoxLayout;
    pDate->addWidget(chkBirthDateOn);
    pDate->addWidget(dtpBirthDate, 1);
    pLeft->addLayout(EmpLabelOrBox(labBirthDate, chkBirthDate), 0, 0);
    pLeft->addLayout(pDate, 0, 1);
    pLeft->addLayout(EmpLabelOrBox(labPhoneNumber, chkPhoneNumber), 1, 0);
    pLeft->addWidget(edtPhoneNumber, 1, 1);
    pLeft->addLayout(EmpLabelOrBox(labEMail, chkEMail), 2, 0);
    pLeft->addWidget(edtEMail, 2, 1);
    pLeft->addLayout(EmpLabelOrBox(labPhoto, chkPhoto), 3, 0);
    pLeft->addWidget(edtPhoto, 3, 1);
    pLeft->setColumnStretch(1, 1);
    labBirthDate->setBuddy(dtpBirthDate);
    labPhoneNumber->setBuddy(edtPhoneNumber);
    labEMail->setBuddy(edtEMail);
    labPhoto->setBuddy(edtPhoto);

    grAccessRight = new QGroupBox(tr("Access right"), this);
    auto* pAr = new QHBoxLayout(grAccessRight);
    chkAccessRight = new QCheckBox(grAccessRight);
    cbAccessRight = new QComboBox(grAccessRight);
    chkArIndividual = new QCheckBox(tr("Individual"), grAccessRight);
    chkArIndividual->setToolTip(tr("Not to inherit rights from the department"));
    pAr->addWidget(chkAccessRight);
    pAr->addWidget(cbAccessRight, 1);
    pAr->addWidget(chkArIndividual);
    auto* pLeftCol = new QVBoxLayout;
    pLeftCol->addLayout(pLeft);
    pLeftCol->addWidget(grAccessRight);
    pLeftCol->addStretch();
    pMain->addLayout(pLeftCol, 2, 0);

    chkDescription = new QCheckBox(tr("Description"), this);
    grDescription = new TCheckGroupBox(tr("Description"), this);
    edtDescription = new QPlainTextEdit(grDescription);
    (new QVBoxLayout(grDescription))->addWidget(edtDescription);
    pMain->addWidget(grDescription, 2, 1);

    grKeys = new QGroupBox(tr("Keys"), this);
    lvKeys = new TListView(grKeys);
    lvKeys->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Without this policy the header would not emit customContextMenuRequested, on which the
    // columns menu in ConnectControls depends.
    lvKeys->header()->setContextMenuPolicy(Qt::CustomContextMenu);
    (new QVBoxLayout(grKeys))->addWidget(lvKeys);
    pMain->addWidget(grKeys, 3, 0, 1, 2);
    // Rows 2 and 3 share the spare height equally; the other rows keep the height they need.
    pMain->setRowStretch(2, 1);
    pMain->setRowStretch(3, 1);
    // Position and department, and the left column and the description, split the width in halves.
    pMain->setColumnStretch(0, 1);
    pMain->setColumnStretch(1, 1);

    const TApplyButtons buttons = MakeApplyButtons(this, [this] { return Apply(); });
    btnOk = buttons.m_pOk;
    btnCancel = buttons.m_pCancel;
    btnApply = buttons.m_pApply;
    pMain->addLayout(buttons.m_pRow, 4, 0, 1, 2);
    resize(640, 560);

    // Each object name equals the member's name, so a widget can be found with findChild(); a
    // renamed member needs its string changed too.
    const std::pair<QObject*, const char*> aNames[] = {{grFullName, "grFullName"},
                                                       {edtLastName, "edtLastName"},
                                                       {edtFirstName, "edtFirstName"},
                                                       {edtSecondName, "edtSecondName"},
                                                       {grPost, "grPost"},
                                                       {chkPost, "chkPost"},
                                                       {cbPost, "cbPost"},
                                                       {btnPost, "btnPost"},
                                                       {grDepartment, "grDepartment"},
                                                       {chkDepartment, "chkDepartment"},
                                                       {cbDepartment, "cbDepartment"},
                                                       {labBirthDate, "labBirthDate"},
                                                       {chkBirthDate, "chkBirthDate"},
                                                       {chkBirthDateOn, "chkBirthDateOn"},
                                                       {dtpBirthDate, "dtpBirthDate"},
                                                       {labPhoneNumber, "labPhoneNumber"},
                                                       {chkPhoneNumber, "chkPhoneNumber"},
                                                       {edtPhoneNumber, "edtPhoneNumber"},
                                                       {labEMail, "labEMail"},
                                                       {chkEMail, "chkEMail"},
                                                       {edtEMail, "edtEMail"},
                                                       {labPhoto, "labPhoto"},
                                                       {chkPhoto, "chkPhoto"},
                                                       {edtPhoto, "edtPhoto"},
                                                       {grAccessRight, "grAccessRight"},
                                                       {chkAccessRight, "chkAccessRight"},
                                                       {cbAccessRight, "cbAccessRight"},
                                                       {chkArIndividual, "chkArIndividual"},
                                                       {grDescription, "grDescription"},
                                                       {chkDescription, "chkDescription"},
                                                       {edtDescription, "edtDescription"},
                                                       {grKeys, "grKeys"},
                                                       {lvKeys, "lvKeys"}};
    for (const auto& [pObj, sName] : aNames)
        pObj->setObjectName(QLatin1String(sName));

    // The view data does not know its list, so this callback is what makes
    // m_oKeysVD->UpdateAllView() in ShowValues refresh lvKeys.
    m_oKeysVD->OnUpdateAllView = [this](TVirtualListViewData*) { lvKeys->UpdateView(); };
    lvKeys->SetViewData(m_oKeysVD.get());
    // Called with false here and after a settings change, when the list has to follow the
    // settings; the calls after a user's column move and on closing pass true.
    m_oKeysVD->UpdateColumnState(lvKeys, false);
}

// Listens to clicked, which setChecked() does not emit, so LoadControls can set the boxes freely.
// SetWritten has to come before UpdateEnabled, which reads the new state through Written().
void TfmFacEmployeeDlg::BindParamBox(QCheckBox* ABox, TEmpParam AParam)
{
    connect(ABox, &QCheckBox::clicked, this, [this, AParam](bool AOn) {
        if (g_nLockCtrlEvents != 0)
            return;
        m_oData.SetWritten(AParam, AOn);
        UpdateEnabled();
        SetModified();
    });
}

// textEdited, clicked and activated are not emitted when code sets a value, but textChanged,
// dateChanged and editTextChanged are. Handlers of the second kind depend on the lock test in
// SetModified or PostEdited.
void TfmFacEmployeeDlg::ConnectControls()
{
    for (QLineEdit* pEdit : {edtLastName, edtFirstName, edtSecondName, edtPhoneNumber,
                             static_cast<QLineEdit*>(edtEMail), static_cast<QLineEdit*>(edtPhoto)})
        connect(pEdit, &QLineEdit::textEdited, this, [this] { SetModified(); });
    connect(edtDescription, &QPlainTextEdit::textChanged, this, [this] {
        if (edtDescription->toPlainText().size() > kEmpDlgDescriptionLimit) {
            TLockCtrlEvents lock;
            edtDescription->setPlainText(edtDescription->toPlainText().left(kEmpDlgDescriptionLimit));
        }
        SetModified();
    });
    connect(dtpBirthDate, &QDateEdit::dateChanged, this, [this] { SetModified(); });
    // Only the date editor's enabled state changes here; the date itself, or 0 for none, is read
    // from both widgets in TakeControls.
    connect(chkBirthDateOn, &QCheckBox::clicked, this, [this] {
        UpdateEnabled();
        SetModified();
    });
    edtEMail->OnValidateEdit = [](TValidateMaskEdit* AEdit) { return TFacEmployeeDlgData::EMailValid(AEdit->text()); };
    // piArIndividual is left out of this table: chkArIndividual shows "not written" as its own
    // grey state and has a separate handler below.
    const std::pair<QCheckBox*, TEmpParam> aBoxes[] = {{chkBirthDate, TEmpParam::piBirthDate},
                                                       {chkPost, TEmpParam::piPost},
                                                       {chkDepartment, TEmpParam::piDepartment},
                                                       {chkPhoneNumber, TEmpParam::piPhoneNumber},
                                                       {chkEMail, TEmpParam::piEMail},
                                                       {chkPhoto, TEmpParam::piPhoto},
                                                       {chkAccessRight, TEmpParam::piAccessRight},
                                                       {chkDescription, TEmpParam::piDescription}};
    for (const auto& [pBox, nParam] : aBoxes)
        BindParamBox(pBox, nParam);
    // Both signals are needed: choosing the item that is already shown leaves the text unchanged
    // and emits only activated.
    connect(cbPost, &QComboBox::editTextChanged, this, [this] { PostEdited(); });
    connect(cbPost, &QComboBox::activated, this, [this] { PostEdited(); });
    connect(cbDepartment, &QComboBox::activated, this, [this] {
        // Null for the "<None>" item. The tooltip gives the full path, as the list shows only an
        // indented name.
        m_oData.m_pDepartment = ComboItemObject<TDepartment>(cbDepartment);
        cbDepartment->setToolTip(m_oData.m_pDepartment != nullptr ? m_oData.m_pDepartment->GetPath() : QString());
        SetModified();
    });
    connect(cbAccessRight, &QComboBox::activated, this, [this] {
        m_oData.m_pAccessRight = ComboItemObject<TAccessRight>(cbAccessRight);
        cbAccessRight->setToolTip(m_oData.m_pAccessRight != nullptr ? m_oData.m_pAccessRight->GetPath() : QString());
        SetModified();
    });
    connect(chkArIndividual, &QCheckBox::clicked, this, [this] {
        if (g_nLockCtrlEvents != 0)
            return;
        // Grey means that the employees keep their different values: the property is marked as not
        // written and m_fArIndividual stays as it was. A tick or an empty box marks it as written
        // and stores true or false.
        const bool fGrey = chkArIndividual->checkState() == Qt::PartiallyChecked;
        m_oData.SetWritten(TEmpParam::piArIndividual, !fGrey);
        if (!fGrey)
            m_oData.m_fArIndividual = chkArIndividual->isChecked();
        SetModified();
    });
    connect(btnPost, &QToolButton::clicked, this, [this] { EditPosts(); });
    connect(lvKeys->header(), &QWidget::customContextMenuRequested, this, [this](const QPoint& APos) {
        const TListColumns columns = lvKeys->GetColumns();
        m_rHost.ShowColumnsMenu(TMyTableId::mtiEmpKeys, lvKeys->header()->mapToGlobal(APos), &columns, false);
    });
    // A section also moves when code reorders the columns, so moves made while events are locked
    // are not stored.
    connect(lvKeys->header(), &QHeaderView::sectionMoved, this, [this] {
        if (g_nLockCtrlEvents == 0)
            m_oKeysVD->UpdateColumnState(lvKeys, true);
    });
}

// ---- lists ----

void TfmFacEmployeeDlg::FillPosts()
{
    // Without the lock, clear() would send an empty text to PostEdited, which would overwrite
    // m_pPost and m_sPost before they are shown again.
    TLockCtrlEvents lock;
    // Comes before m_pPost is read, because the facility's posts may have changed since it was set
    // and only a post still in the list can be selected.
    m_oData.DropMissingPost();
    cbPost->clear();
    for (TPost* p : m_oData.Posts())
        cbPost->addItem(p->m_sTitle, QVariant::fromValue<void*>(p));
    if (m_oData.m_pPost != nullptr)
        SelectComboObject(cbPost, m_oData.m_pPost);
    else {
        // Adding to an empty combo box selects its first item, so that choice is dropped first.
        // The order matters: setCurrentIndex(-1) also empties the edit text, so the free title is
        // set after it.
        cbPost->setCurrentIndex(-1);
        cbPost->setEditText(m_oData.m_sPost);
    }
}

void TfmFacEmployeeDlg::FillTreeBoxes()
{
    // Both lists start with a "<None>" item carrying a null pointer, so an employee without a
    // department or access right also has a row to select. The items only refer to the objects and
    // do not own them.
    TLockCtrlEvents lock;
    cbDepartment->clear();
    cbDepartment->addItem(tr("<None>"), QVariant::fromValue<void*>(nullptr));
    for (const auto& [pDep, sName] : m_oData.IndentedDepartments())
        cbDepartment->addItem(sName, QVariant::fromValue<void*>(pDep));
    cbAccessRight->clear();
    cbAccessRight->addItem(tr("<None>"), QVariant::fromValue<void*>(nullptr));
    for (const auto& [pRight, sName] : m_oData.IndentedAccessRights())
        cbAccessRight->addItem(sName, QVariant::fromValue<void*>(pRight));
}

// Keeps m_pPost and m_sPost in step with the box. With "Guard" in the list, typing "Guar" gives a
// null post and the text "Guar"; the final "d" finds the item and sets its post. The match is
// exact, so "guard" remains free text.
void TfmFacEmployeeDlg::PostEdited()
{
    if (g_nLockCtrlEvents != 0)
        return;
    const QString sText = cbPost->currentText();
    const int n = cbPost->findText(sText, Qt::MatchExactly);
    m_oData.m_pPost = n >= 0 ? static_cast<TPost*>(cbPost->itemData(n).value<void*>()) : nullptr;
    m_oData.m_sPost = sText;
    SetModified();
}

// ---- showing ----

void TfmFacEmployeeDlg::showEvent(QShowEvent* AEvent)
{
    QDialog::showEvent(AEvent);
    // A second show, after the dialog was hidden, neither reloads the values nor subscribes again,
    // so edits not yet applied survive it.
    if (m_fShown)
        return;
    m_fShown = true;
    m_oData.Facility().AddNotifyHandler<&TfmFacEmployeeDlg::FacilityChange>(this);
    m_fSubscribed = true;
    ShowValues();
}

// Load comes first, since everything below depends on the employee count and on Common(). The
// combo boxes are filled before LoadControls selects items in them; the position is already
// selected by FillPosts.
void TfmFacEmployeeDlg::ShowValues()
{
    m_oData.Load();
    const TFacEmployeeDlgData& d = m_oData;
    {
        TLockCtrlEvents lock;
        // Names and keys belong to one person: with three employees selected the key group is
        // hidden and the name boxes are disabled.
        grKeys->setVisible(d.m_nEmpCount == 1);
        for (QWidget* p : std::initializer_list<QWidget*>{labLastName, labFirstName, labSecondName, edtLastName,
                                                          edtFirstName, edtSecondName})
            p->setEnabled(d.m_nEmpCount == 1);
        // A value the employees share: the label or the group's own caption; otherwise its box, unticked.
        for (auto [pLabel, pBox, nParam] :
             {std::tuple{labBirthDate, chkBirthDate, TEmpParam::piBirthDate},
              std::tuple{labPhoneNumber, chkPhoneNumber, TEmpParam::piPhoneNumber},
              std::tuple{labEMail, chkEMail, TEmpParam::piEMail}, std::tuple{labPhoto, chkPhoto, TEmpParam::piPhoto}}) {
            // If two employees have the same phone number but different e-mails, the phone row
            // shows its label and the e-mail row its check box.
            pLabel->setVisible(d.Common(nParam));
            pBox->setVisible(!d.Common(nParam));
        }
        for (auto [pGroup, pBox, nParam] : {std::tuple{grPost, chkPost, TEmpParam::piPost},
                                            std::tuple{grDepartment, chkDepartment, TEmpParam::piDepartment},
                                            std::tuple{grDescription, chkDescription, TEmpParam::piDescription}}) {
            pGroup->SetCheckComponent(d.Common(nParam) ? nullptr : pBox);
            pBox->setVisible(!d.Common(nParam));
        }
        // There is no label to swap here, as the group's title already names the property; the box
        // just appears or disappears.
        chkAccessRight->setVisible(!d.Common(TEmpParam::piAccessRight));
    }
    FillPosts();
    FillTreeBoxes();
    edtPhoto->SetCurrentDir(PhotoDir());
    edtPhoto->Dialog().InitialDir = PhotoDir();
    LoadControls();
    m_oKeysVD->UpdateAllView();
    // Reset only after all widgets are filled, so the form starts out as unmodified and "Apply" is
    // disabled.
    m_fModified = false;
    btnApply->setEnabled(false);
    // Built from m_sCaption and not from the current title, so that suffixes cannot pile up. The
    // suffix needs the data loaded above.
    setWindowTitle(m_sCaption + m_oData.CaptionSuffix());
}

// Empty when there is no application object.
QString TfmFacEmployeeDlg::PhotoDir() const
{
    return g_pApp != nullptr ? g_pApp->GetFullPhotoDirPath(false) : QString();
}

void TfmFacEmployeeDlg::LoadControls()
{
    TLockCtrlEvents lock;
    const TFacEmployeeDlgData& d = m_oData;
    for (auto [pEdit, sText] : {std::pair{edtLastName, d.m_sLastName}, std::pair{edtFirstName, d.m_sFirstName},
                                std::pair{edtSecondName, d.m_sSecondName}, std::pair{edtPhoneNumber, d.m_sPhoneNumber},
                                std::pair{static_cast<QLineEdit*>(edtEMail), d.m_sEMail},
                                std::pair{static_cast<QLineEdit*>(edtPhoto), d.m_sPhoto}}) {
        // TakeControls reads only boxes whose modified flag is set, so each one has to start out
        // cleared.
        pEdit->setText(sText);
        pEdit->setModified(false);
    }
    // A birth date of 0 stands for none.
    chkBirthDateOn->setChecked(d.m_dtBirthDate != 0);
    if (d.m_dtBirthDate != 0)
        dtpBirthDate->setDate(DateTimeToQDateTime(d.m_dtBirthDate).date());
    edtDescription->setPlainText(MemoTextFromStored(d.m_sDescription));
    edtDescription->document()->setModified(false);
    SelectComboObject(cbDepartment, d.m_pDepartment);
    cbDepartment->setToolTip(d.m_pDepartment != nullptr ? d.m_pDepartment->GetPath() : QString());
    SelectComboObject(cbAccessRight, d.m_pAccessRight);
    cbAccessRight->setToolTip(d.m_pAccessRight != nullptr ? d.m_pAccessRight->GetPath() : QString());
    // The third state is offered only when the employees differ, so that the user can go back to
    // "leave as it is". With a shared value a click just switches between on and off.
    chkArIndividual->setTristate(!d.Common(TEmpParam::piArIndividual));
    chkArIndividual->setCheckState(!d.Written(TEmpParam::piArIndividual) ? Qt::PartiallyChecked
                                   : d.m_fArIndividual                   ? Qt::Checked
                                                                         : Qt::Unchecked);
    for (auto [pBox, nParam] :
         {std::pair{chkBirthDate, TEmpParam::piBirthDate}, std::pair{chkPost, TEmpParam::piPost},
          std::pair{chkDepartment, TEmpParam::piDepartment}, std::pair{chkPhoneNumber, TEmpParam::piPhoneNumber},
          std::pair{chkEMail, TEmpParam::piEMail}, std::pair{chkPhoto, TEmpParam::piPhoto},
          std::pair{chkAccessRight, TEmpParam::piAccessRight}, std::pair{chkDescription, TEmpParam::piDescription}})
        pBox->setChecked(d.Written(nParam));
    // Has to be last, because it reads the chkBirthDateOn state set above.
    UpdateEnabled();
}

// Enables each property's editor by Written() alone. A shared property therefore has to count as
// written, or its editor would be disabled with no visible box to enable it. The name boxes are
// set in ShowValues instead, by the employee count.
void TfmFacEmployeeDlg::UpdateEnabled()
{
    const TFacEmployeeDlgData& d = m_oData;
    chkBirthDateOn->setEnabled(d.Written(TEmpParam::piBirthDate));
    dtpBirthDate->setEnabled(d.Written(TEmpParam::piBirthDate) && chkBirthDateOn->isChecked());
    cbPost->setEnabled(d.Written(TEmpParam::piPost));
    btnPost->setEnabled(d.Written(TEmpParam::piPost));
    cbDepartment->setEnabled(d.Written(TEmpParam::piDepartment));
    edtPhoneNumber->setEnabled(d.Written(TEmpParam::piPhoneNumber));
    edtEMail->setEnabled(d.Written(TEmpParam::piEMail));
    edtPhoto->setEnabled(d.Written(TEmpParam::piPhoto));
    cbAccessRight->setEnabled(d.Written(TEmpParam::piAccessRight));
    edtDescription->setEnabled(d.Written(TEmpParam::piDescription));
    for (TCheckGroupBox* p : {grPost, grDepartment, grDescription})
        p->UpdateState();
}

// Testing the lock here covers the handlers connected straight to it, such as those of the
// description and the date editor, whose signals also come from code.
void TfmFacEmployeeDlg::SetModified()
{
    if (g_nLockCtrlEvents != 0)
        return;
    m_fModified = true;
    btnApply->setEnabled(true);
}

// ---- apply ----

void TfmFacEmployeeDlg::TakeControls()
{
    // A box the user has not touched leaves its value in m_oData as loaded, so no stored text is
    // changed just by being trimmed or converted.
    TFacEmployeeDlgData& d = m_oData;
    for (auto [pEdit, pValue] :
         {std::pair{edtLastName, &d.m_sLastName}, std::pair{edtFirstName, &d.m_sFirstName},
          std::pair{edtSecondName, &d.m_sSecondName}, std::pair{edtPhoneNumber, &d.m_sPhoneNumber}})
        if (pEdit->isModified())
            *pValue = Trim(pEdit->text());
    // Taken exactly as typed, blanks included.
    if (edtEMail->isModified())
        d.m_sEMail = edtEMail->text();
    // Only trailing blanks go; leading ones stay part of the file name.
    if (edtPhoto->isModified())
        d.m_sPhoto = TrimRight(edtPhoto->text());
    if (edtDescription->document()->isModified())
        d.m_sDescription = MemoTextToStored(Trim(edtDescription->toPlainText()));
    // Read without a modified test: the start of the chosen day, or 0 when chkBirthDateOn is off.
    d.m_dtBirthDate = chkBirthDateOn->isChecked() ? QDateTimeToDateTime(dtpBirthDate->date().startOfDay()) : 0;
    TLockCtrlEvents lock;
    // The texts are now in m_oData, so the flags are cleared. Otherwise a photo name that a photo
    // button stores afterwards would be overwritten with the box's text at the next call.
    for (QLineEdit* pEdit : {edtLastName, edtFirstName, edtSecondName, edtPhoneNumber,
                             static_cast<QLineEdit*>(edtEMail), static_cast<QLineEdit*>(edtPhoto)})
        pEdit->setModified(false);
    edtDescription->document()->setModified(false);
}

// A false result leaves m_fModified and the "Apply" button as they were, so the user can correct
// the input and try again.
bool TfmFacEmployeeDlg::Apply()
{
    TakeControls();
    // Answers yes without asking when the host says that this kind of question is not to be shown.
    const auto askReplace = [this](const QString& AText) {
        return !m_rHost.CanConfirm(TConfirmFlag::cfReplaceItem) ||
               m_rHost.Confirm(AText, TConfirmFlag::cfReplaceItem, this);
    };
    TFacEmployeeDlgData::TApplyResult nResult = TFacEmployeeDlgData::TApplyResult::arRefused;
    // Caught here because this runs from a button click, and Qt does not support exceptions
    // passing through its event loop.
    try {
        nResult = m_oData.Apply(askReplace);
    } catch (...) {
        ShowAppException(std::current_exception());
        return false;
    }
    if (nResult == TFacEmployeeDlgData::TApplyResult::arEmptyNames) {
        AppMsgBox(tr("The field must be filled in."), TMsgBoxIcon::Error, TMsgBoxButtons::Ok);
        edtFirstName->setFocus();
        return false;
    }
    // Any other result, such as a refused replacement, ends without a message.
    if (nResult != TFacEmployeeDlgData::TApplyResult::arDone)
        return false;
    m_fModified = false;
    btnApply->setEnabled(false);
    return true;
}

// ValidateEdit() runs the OnValidateEdit check and returns nothing used here; the outcome is read
// from the box's error mode.
bool TfmFacEmployeeDlg::ValidateEMail()
{
    edtEMail->ValidateEdit();
    return !edtEMail->ErrorMode();
}

// ---- photo ----

void TfmFacEmployeeDlg::TakeWebCamPhoto()
{
    // Taken first so that the proposed file name is built from what is in the boxes now, not from
    // the values last loaded.
    TakeControls();
    if (g_pApp == nullptr)
        return;
    QString sFile = m_oData.ProposedPhotoName();
    // sFile goes in as the proposal and is read again afterwards as the saved file. A cancelled
    // dialog leaves the photo unchanged.
    if (!g_pApp->DoWebCamDlg(sFile, nullptr, false, nullptr))
        return;
    m_oData.m_sPhoto = TFacEmployeeDlgData::PhotoNameOfSaved(sFile, PhotoDir());
    {
        TLockCtrlEvents lock;
        edtPhoto->setText(m_oData.m_sPhoto);
        edtPhoto->setModified(false);
    }
    // Outside the block above, because SetModified does nothing while the lock is held.
    SetModified();
}

void TfmFacEmployeeDlg::BrowsePhoto()
{
    // Pending edits are stored before the dialog opens, so the name it sets through OnAfterDialog
    // is the later one and stays.
    TakeControls();
    if (!edtPhoto->ShowDialog())
        return;
    TLockCtrlEvents lock;
    // m_oData already has the chosen name; clearing the flag keeps TakeControls from reading it
    // from the box again.
    edtPhoto->setModified(false);
}

// Works on the name in the box, even one not applied yet. PhotoShowTarget returns the path and
// sets fSelect, which decides between pointing out the target in the file manager and opening it
// with the desktop.
void TfmFacEmployeeDlg::ShowPhotoInExplorer()
{
    TakeControls();
    bool fSelect = false;
    const QString sTarget = TFacEmployeeDlgData::PhotoShowTarget(m_oData.m_sPhoto, edtPhoto->CurrentDir(), fSelect);
    if (fSelect)
        ShowInFileManager(sTarget);
    else
        OpenWithDesktop(sTarget);
}

// ---- posts ----

void TfmFacEmployeeDlg::EditPosts()
{
    // Stays false if the posts dialog throws, so the position box is then not refilled here.
    bool fDone = false;
    try {
        fDone = ExecFacPostsDlg(m_rHost, m_oData.Facility(), this);
    } catch (...) {
        ShowAppException(std::current_exception());
    }
    if (fDone)
        FillPosts();
}

// Refills the position box when the post list or a post has changed. Other facility changes are
// ignored, so the remaining widgets keep what the user has entered.
void TfmFacEmployeeDlg::FacilityChange(TSimpleNotifier*)
{
    const TFacUFlags u = m_oData.Facility().m_nU;
    if (u.Contains(TFacUFlag::facufPostList) || u.Contains(TFacUFlag::facufPost))
        FillPosts();
}

// Reacts only when the columns of the keys table are among the changed settings.
void TfmFacEmployeeDlg::SettingsChange(TSimpleNotifier*)
{
    if (g_pAppSettings->U().m_nTables.Contains(TMyTableId::mtiEmpKeys))
        m_oKeysVD->UpdateColumnState(lvKeys, false);
}

// Accepting, rejecting and closing a visible dialog all pass through here, so the key columns and
// the form state are stored even on "Cancel". Both are stored before QDialog::done hides the
// window.
void TfmFacEmployeeDlg::done(int AResult)
{
    if (lvKeys != nullptr)
        m_oKeysVD->UpdateColumnState(lvKeys, true);
    SaveFormState(this, TSavePosWin::spwFacEmployeeDlg);
    QDialog::done(AResult);
}

// The result does not depend on how the dialog was closed: an employee made with "Apply" is
// returned even if "Cancel" follows. The pointer is copied out before the local dialog and its
// data are destroyed.
TEmployee* ExecFacEmployeeDlg(IPageHost& AHost, TFacility& AFacility, bool ACreateMode, QWidget* AParent)
{
    TfmFacEmployeeDlg dlg(AHost, AFacility, ACreateMode, AParent);
    ExecModalForm(dlg);
    return dlg.Data().m_pNewEmp;
}
