/*
 * Shows and edits the name and description of one facility, keeps its counts up to date and starts
 * its JSON import and export. Typed text goes to the facility through StoreFacProperties when an
 * edit is left or the tab is closed with saving, and changes made to the facility come back
 * through FacUpdate. The modified marks of the two edits tell what still has to be stored, so
 * loading or storing a text clears its mark. TLockCtrlEvents keeps texts set by the page itself
 * from being taken for the user's input.
 */
#include "facility_pages/uFacInfoPg.h"

#include "app/uAppHelp.h"
#include "app/uAppMsgBox.h"
#include "facility_pages/uFacInfoRules.h"
#include "facility_pages/uFacilityPg.h"
#include "model/uDbTypesFacility.h"
#include "storage/uDbDoc.h"
#include "ui_kit/Zyb.WinApp.h"
#include "ui_kit/uDescriptionEdit.h"
#include "ui_kit/uPathDialog.h"
#include "ui_kit/uValidateMaskEdit.h"
#include "foundation/uTextUtils.h"

#include <QAction>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfmFacInfoPg::TfmFacInfoPg(TfmFacilityPg& AOwner) : m_rOwner(AOwner)
{
    CreateControls();
}

// The facility is asked from the owner at each call instead of being kept. The pointer is
// dereferenced at once, so the page may be used only while the owner has a facility.
TFacility& TfmFacInfoPg::Fac() const
{
    return *m_rOwner.Facility();
}

void TfmFacInfoPg::CreateControls()
{
    auto* pMain = new QVBoxLayout(this);
    auto* grName = new QGroupBox(tr("Name and description of the facility"), this);
    auto* pName = new QVBoxLayout(grName);
    edtName = new TValidateMaskEdit(grName);
    edtName->setObjectName(QStringLiteral("edtName"));
    edtDescription = new QPlainTextEdit(grName);
    edtDescription->setObjectName(QStringLiteral("edtDescription"));
    edtDescription->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edtDescription->setMaximumHeight(120);
    // The first function stores the text, the second supplies the stored text to put back.
    InstallDescriptionKeys(edtDescription, [this] { StoreDescription(); }, [this] { return Fac().m_sDescription; });
    pName->addWidget(edtName);
    pName->addWidget(edtDescription);
    pMain->addWidget(grName);
    edtName->OnValidateEdit = [this](TValidateMaskEdit*) { return NameValidate(); };

    auto* grStats = new QGroupBox(tr("Statistics"), this);
    auto* pStats = new QGridLayout(grStats);
    const QString aCaptions[] = {tr("Departments:"), tr("Employees:"), tr("Keys:"), tr("Areas:"), tr("Access Rights:")};
    // Captions and labels are paired by index, so both arrays need the same order and the loop's
    // length of five. The array holds the addresses of the members because the labels are created
    // only in the loop.
    QLabel** aValues[] = {&stDepVal, &stEmpVal, &labKeyVal, &stAreaVal, &stArVal};
    for (int i = 0; i < 5; ++i) {
        auto* pCaption = new QLabel(aCaptions[i], grStats);
        pCaption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        *aValues[i] = new QLabel(QStringLiteral("???"), grStats);
        pStats->addWidget(pCaption, i, 0);
        pStats->addWidget(*aValues[i], i, 1);
    }
    pStats->setColumnStretch(2, 1);
    labKeyVal->setObjectName(QStringLiteral("labKeyVal"));
    // The link's target is not read: any link in this label opens the keys page.
    connect(labKeyVal, &QLabel::linkActivated, this, [this] { m_rOwner.SelectPage(int(TFacPageN::fpKeys)); });
    pMain->addWidget(grStats);

    actImportFromJson = new QAction(tr("Import from JSON file..."), this);
    actExportToJson = new QAction(tr("Export to JSON file..."), this);
    // Both actions go through MyActionExecute, so Shift and exceptions are treated alike whether a
    // button, the drop-down menu or the window's command started the work.
    connect(actImportFromJson, &QAction::triggered, this, [this] { MyActionExecute(TMyActionKind::maFileImport); });
    connect(actExportToJson, &QAction::triggered, this, [this] { MyActionExecute(TMyActionKind::maFileExport); });
    auto* pButtons = new QHBoxLayout;
    for (QAction* pAction : {actImportFromJson, actExportToJson}) {
        auto* pButton = new QPushButton(pAction->text(), this);
        connect(pButton, &QPushButton::clicked, pAction, &QAction::trigger);
        pButtons->addWidget(pButton);
    }
    pButtons->addStretch();
    pMain->addLayout(pButtons);
    pMain->addStretch();
}

void TfmFacInfoPg::Init()
{
    setProperty("helpContext", HelpContext::hcFacInfo);
    LoadNameAndDescription();
    UpdateCounts(TFacUFlags{TFacUFlag::facufDepList, TFacUFlag::facufEmpList, TFacUFlag::facufKeyList,
                            TFacUFlag::facufAreaList, TFacUFlag::facufArList});
}

void TfmFacInfoPg::LoadNameAndDescription()
{
    TLockCtrlEvents lock;
    edtName->setText(Fac().m_sName);
    // With both marks cleared, closing the tab without typing stores nothing.
    edtName->setModified(false);
    edtDescription->setPlainText(Fac().m_sDescription);
    edtDescription->document()->setModified(false);
}

bool TfmFacInfoPg::NameValidate()
{
    // Under the lock the page itself is changing the text, so it passes without a check and
    // without being stored. FacUpdate relies on this when it calls ValidateEdit.
    if (g_nLockCtrlEvents != 0)
        return true;
    if (!FacNameAcceptable(*g_pDbDoc, Fac(), edtName->text()))
        return false;
    TLockCtrlEvents lock;
    // Name and description are written by one call, so a description still being typed is stored
    // with the name, and both marks can be cleared.
    StoreFacProperties(*g_pDbDoc, Fac(), edtName->text(), MemoTextToStored(edtDescription->toPlainText()));
    edtName->setModified(false);
    edtDescription->document()->setModified(false);
    return true;
}

void TfmFacInfoPg::StoreDescription()
{
    if (!edtDescription->document()->isModified())
        return;
    TLockCtrlEvents lock;
    // The facility's present name is passed, not the text of edtName, so a name that has not been
    // checked cannot slip in with the description.
    StoreFacProperties(*g_pDbDoc, Fac(), Fac().m_sName, MemoTextToStored(edtDescription->toPlainText()));
    edtDescription->document()->setModified(false);
}

// Stores what is still pending without asking anything. If the name was emptied and the
// description changed, FacNameAcceptable refuses the name, the facility keeps its old one and the
// description is stored all the same. The refused name stays marked as modified.
void TfmFacInfoPg::UpdateNameAndDescriptionCtrlData()
{
    if (!edtName->isModified() && !edtDescription->document()->isModified())
        return;
    const bool fNameTaken = FacNameAcceptable(*g_pDbDoc, Fac(), edtName->text());
    const QString sName = fNameTaken ? edtName->text() : Fac().m_sName;
    TLockCtrlEvents lock;
    StoreFacProperties(*g_pDbDoc, Fac(), sName, MemoTextToStored(edtDescription->toPlainText()));
    edtDescription->document()->setModified(false);
    if (fNameTaken)
        edtName->setModified(false);
}

void TfmFacInfoPg::OnTabClose(bool ASave, bool)
{
    // Without ASave the texts still pending are not written to the facility.
    if (ASave)
        UpdateNameAndDescriptionCtrlData();
}

void TfmFacInfoPg::FacUpdate(TFacUFlags AUpdates)
{
    TLockCtrlEvents lock;
    // Texts are rewritten only when they differ: the caret of the one being typed in stays.
    if (AUpdates.Contains(TFacUFlag::facufName) && edtName->text() != Fac().m_sName) {
        edtName->setText(Fac().m_sName);
        edtName->setModified(false);
        // The lock above is still held, so NameValidate answers true at once and nothing is stored
        // back from here.
        edtName->ValidateEdit();
    }
    // The memo's text is brought to its stored form before comparing, since that is the form
    // m_sDescription was written in.
    if (AUpdates.Contains(TFacUFlag::facufDescription) && MemoTextToStored(edtDescription->toPlainText()) != Fac().m_sDescription) {
        edtDescription->setPlainText(Fac().m_sDescription);
        edtDescription->document()->setModified(false);
    }
    UpdateCounts(AUpdates);
}

// Everything is counted, but only the labels named by the flags are rewritten. Departments, areas
// and rights also follow the flag of a single changed item, employees and keys only that of their
// list.
void TfmFacInfoPg::UpdateCounts(TFacUFlags AUpdates)
{
    const TFacCounts c = CountFacItems(Fac());
    auto has = [&](TFacUFlag A, TFacUFlag B) { return AUpdates.Contains(A) || AUpdates.Contains(B); };
    if (has(TFacUFlag::facufDepList, TFacUFlag::facufDep))
        stDepVal->setText(QString::number(c.m_nDeps));
    if (AUpdates.Contains(TFacUFlag::facufEmpList))
        stEmpVal->setText(QString::number(c.m_nEmps));
    // The number is written as a link, which is what lets a click on it reach linkActivated.
    if (AUpdates.Contains(TFacUFlag::facufKeyList))
        labKeyVal->setText(QStringLiteral("<a href=\"keys\">%1</a>").arg(c.m_nKeys));
    if (has(TFacUFlag::facufAreaList, TFacUFlag::facufArea))
        stAreaVal->setText(QString::number(c.m_nAreas));
    if (has(TFacUFlag::facufArList, TFacUFlag::facufAR))
        stArVal->setText(QString::number(c.m_nRights));
}

// True means that the command belongs to this page, not that it succeeded: a cancelled dialog or
// an error that was shown also gives true.
bool TfmFacInfoPg::MyActionExecute(TMyActionKind AType)
{
    if (AType != TMyActionKind::maFileImport && AType != TMyActionKind::maFileExport)
        return false;
    // The state of Shift when the command starts.
    const bool fShift = QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
    // Errors of reading and writing are shown here, because an exception must not leave a slot and
    // pass through Qt's event loop.
    try {
        if (AType == TMyActionKind::maFileImport)
            DoImportFromJsonFile(fShift);
        else
            DoExportToJsonFile();
    } catch (...) {
        ShowAppException(std::current_exception());
    }
    return true;
}

bool TfmFacInfoPg::MyActionUpdate(TMyActionKind AType, QAction* AAction)
{
    if (AType != TMyActionKind::maFileImport && AType != TMyActionKind::maFileExport)
        return false;
    AAction->setEnabled(true);
    return true;
}

bool TfmFacInfoPg::UpdateMyToolMenu(TMyToolType AType, QMenu* AMenu)
{
    QAction* pAction = AType == TMyToolType::mtImport   ? actImportFromJson
                       : AType == TMyToolType::mtExport ? actExportToJson
                                                        : nullptr;
    if (pAction == nullptr)
        return false;
    // The action is a child of the page, so clearing the menu does not delete it. For other tools
    // the menu is left untouched.
    AMenu->clear();
    AMenu->addAction(pAction);
    AMenu->setDefaultAction(pAction);
    return true;
}

bool TfmFacInfoPg::DoExportToJsonFile()
{
    TPathDialogRequest request;
    request.nKind = TFileDialogKind::dkSave;
    request.sFilter = tr("JSON files|*.json");
    request.sFileName = FacJsonFileName(Fac());
    request.sDefaultExt = QStringLiteral("json");
    const QString sFile = ExecutePathDialogForOne(window(), request);
    if (sFile.isEmpty())
        return false;
    // An exception from the writing is not caught here but goes on to the caller, as in
    // MyActionExecute.
    Fac().ExportToJsonFile(sFile);
    return true;
}

bool TfmFacInfoPg::DoImportFromJsonFile(bool AShift)
{
    TPathDialogRequest request;
    request.nKind = TFileDialogKind::dkOpen;
    request.sFilter = tr("JSON files|*.json|All Files (*.*)|*.*");
    // The same name that an export proposes, so a file exported under it is found again.
    request.sFileName = FacJsonFileName(Fac());
    const QString sFile = ExecutePathDialogForOne(window(), request);
    if (sFile.isEmpty())
        return false;
    // The second argument is true when the content is to be replaced, hence the reversed Shift. A
    // false result means that the file was read as no facility document, and the user is told so.
    if (!Fac().ImportFromJsonFile(sFile, !AShift)) {
        AppMsgBox(tr("The file \"%1\" is not a facility document.").arg(sFile), TMsgBoxIcon::Error, TMsgBoxButtons::Ok);
        return false;
    }
    return true;
}
