// "Task properties": building, the general page, the page list, applying, testing and the entries.

#include "task_pages/uTaskDlg.h"

#include "app/uAppMsgBox.h"
#include "foundation/uAppSettings.h"
#include "main_window/uPageHost.h"
#include "model/uDbTypesCtrInfo.h"
#include "storage/uDbDoc.h"
#include "task_pages/uTaskItemListView.h"
#include "task_pages/uTaskPageList.h"
#include "ui_kit/Zyb.WinApp.h"
#include "ui_kit/uCheckGroupBox.h"
#include "ui_kit/uGuiUtils.h"
#include "ui_kit/uKitForms.h"
#include "foundation/uTextUtils.h"
#include "ui_kit/uNextAnswer.h"

#include <QCoreApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

using TParamId = TTaskDlgData::TParamId;
using TPageKind = TTaskDlgData::TPageKind;

// Builds the dialog and moves data between its widgets and m_oData, which does the loading and
// applying. The constructor only creates controls; the first showEvent loads the data, so a caller
// can preset Data() in between. Check boxes write to m_oData when clicked, while texts and item
// pages are collected when a save pass asks for them. OK and Apply both go through DoApply, which
// validates, looks for missing items and then applies. Handlers test g_nLockCtrlEvents so that
// filling widgets from code does not count as an edit.
constexpr int kTaskDlgHelp = 131;

QString TrDlg(const char* AText)
{
    return QCoreApplication::translate("TfmTaskDlg", AText);
}

// Grey stands for a parameter that is not current, and it wins over the value: (false, true) gives
// PartiallyChecked, (true, true) gives Checked.
Qt::CheckState TriState(bool ACommon, bool AValue)
{
    return !ACommon ? Qt::PartiallyChecked : AValue ? Qt::Checked : Qt::Unchecked;
}

} // namespace

TfmTaskDlg::TfmTaskDlg(QWidget* AParent, IPageHost* AHost)
    : QDialog(AParent), m_rHost(AHost != nullptr ? *AHost : DetachedPageHost()), m_oData(*g_pDbDoc)
{
    setObjectName(QStringLiteral("fmTaskDlg"));
    setWindowTitle(TrDlg("Task properties"));
    setSizeGripEnabled(true);
    m_oTrigVD = std::make_unique<TTaskTrigViewData>(m_oData.m_oTriggers);
    m_oActVD = std::make_unique<TTaskActViewData>(m_oData.m_oActions);
    // m_oData calls this before it removes the item, so ItemGone still receives a valid pointer.
    m_oData.OnItemGone = [this](const void* AItem) { ItemGone(AItem); };
    m_oTester.OnResult = [this](const QString& AText, bool AError) { ShowResult(AText, AError); };
    CreateControls();
    InstallHelpKey(this, kTaskDlgHelp);
    InstallFormShortCutToEdit(this);
    ApplyDialogFont(this);
    resize(640, 420);
    RestoreFormState(this, TSavePosWin::spwTaskDlg);
}

// Left to QDialog, the child widgets would be deleted only after this class's members, the view
// data among them, were gone. Deleting a child by hand is fine in Qt, as it leaves its parent's
// list.
TfmTaskDlg::~TfmTaskDlg()
{
    // The tables go before the data sources they show.
    delete lvTriggers;
    delete lvActions;
    lvTriggers = nullptr;
    lvActions = nullptr;
    SaveFormState(this, TSavePosWin::spwTaskDlg);
}

void TfmTaskDlg::CreateControls()
{
    auto* pMain = new QVBoxLayout(this);
    CreateActions();
    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    lbPages = new TTaskPageList(Splitter1);
    lbPages->setObjectName(QStringLiteral("lbPages"));
    lbPages->OnCanDelete = [this](int ARow) {
        // The rows are worked out anew for each question, so the answer follows m_oData and not
        // the widget's text. Only rows that stand for a trigger or an action can be deleted; the
        // fixed rows cannot.
        const auto aRows = m_oData.PageRows();
        return ARow >= 0 && ARow < int(aRows.size()) &&
               (aRows[size_t(ARow)].m_nKind == TPageKind::pgTrigger || aRows[size_t(ARow)].m_nKind == TPageKind::pgAction);
    };
    lbPages->OnDeleteClick = [this](int ARow) { DeletePageListItem(ARow); };
    lbPages->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lbPages, &QWidget::customContextMenuRequested, this, [this](const QPoint& APos) {
        QMenu menu(this);
        menu.addAction(TrDlg("Fit page list width to content"), this,
                       [this] { Splitter1->setSizes({lbPages->ContentWidth() + lbPages->frameWidth() * 2,
                                                     width()}); });
        menu.exec(lbPages->mapToGlobal(APos));
    });
    connect(lbPages, &QListWidget::currentRowChanged, this, [this](int ARow) {
        // The row is -1 when the list is emptied and equals m_nCurrPageIdx when the selection is
        // merely put back; neither is a page change.
        if (g_nLockCtrlEvents == 0 && ARow >= 0 && ARow != m_nCurrPageIdx)
            SetCurrPage(ARow);
    });
    PageControl1 = new QStackedWidget(Splitter1);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    tsGeneral = CreateGeneralSheet();
    tsTriggers = CreateListSheet(false);
    tsAddTrigger = CreateAddSheet(false);
    tsActions = CreateListSheet(true);
    tsAddAction = CreateAddSheet(true);
    tsNoParams = new QWidget(PageControl1);
    tsNoParams->setObjectName(QStringLiteral("tsNoParams"));
    auto* pNoParams = new QVBoxLayout(tsNoParams);
    pNoParams->addWidget(new QLabel(TrDlg("No parameters."), tsNoParams), 0, Qt::AlignCenter);
    for (QWidget* p : {tsGeneral, tsTriggers, tsAddTrigger, tsActions, tsAddAction, tsNoParams})
        PageControl1->addWidget(p);
    // Pane 1 is the page area: it takes the extra width when the dialog grows, and the page list
    // keeps its own.
    Splitter1->setStretchFactor(1, 1);
    // done stores the list's width in this setting; 150 serves while there are no settings.
    const int nPLWidth = g_pAppSettings ? g_pAppSettings->m_nTaskPLWidth : 150;
    Splitter1->setSizes({nPLWidth, 500});
    pMain->addWidget(Splitter1, 1);

    auto* pButtons = new QHBoxLayout;
    btnTest = new QPushButton(TrDlg("Test"), this);
    btnTest->setObjectName(QStringLiteral("btnTest"));
    btnOk = new QPushButton(TrDlg("OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(TrDlg("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnApply = new QPushButton(TrDlg("Apply"), this);
    btnApply->setObjectName(QStringLiteral("btnApply"));
    pButtons->addWidget(btnTest);
    pButtons->addStretch(1);
    for (QPushButton* p : {btnOk, btnCancel, btnApply})
        pButtons->addWidget(p);
    pMain->addLayout(pButtons);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnApply, &QPushButton::clicked, this, [this] { DoApply(); });
    connect(btnTest, &QPushButton::clicked, this, &TfmTaskDlg::TestClick);
    FillTypeTrees();
}

QWidget* TfmTaskDlg::CreateGeneralSheet()
{
    auto* pSheet = new QWidget(PageControl1);
    pSheet->setObjectName(QStringLiteral("tsGeneral"));
    auto* pLayout = new QGridLayout(pSheet);
    chkEnabled = new QCheckBox(TrDlg("Enabled"), pSheet);
    chkEnabled->setObjectName(QStringLiteral("chkEnabled"));
    edtName = new QLineEdit(pSheet);
    edtName->setObjectName(QStringLiteral("edtName"));
    edtName->setMaxLength(128);
    grDescription = new TCheckGroupBox(TrDlg("Description"), pSheet);
    grDescription->setObjectName(QStringLiteral("grDescription"));
    chkDescription = new QCheckBox(TrDlg("Description"), pSheet);
    chkDescription->setObjectName(QStringLiteral("chkDescription"));
    // Stays hidden unless showEvent finds that the selected tasks' descriptions may differ.
    chkDescription->hide();
    edtDescription = new QPlainTextEdit(grDescription);
    edtDescription->setObjectName(QStringLiteral("edtDescription"));
    (new QVBoxLayout(grDescription))->addWidget(edtDescription);
    chkStartWhenAvailable = new QCheckBox(TrDlg("Start the task immediately if the scheduled start is missed"), pSheet);
    chkStartWhenAvailable->setObjectName(QStringLiteral("chkStartWhenAvailable"));
    chkRunOnce = new QCheckBox(TrDlg("Turn off after executing actions (run once)"), pSheet);
    chkRunOnce->setObjectName(QStringLiteral("chkRunOnce"));
    pLayout->addWidget(chkEnabled, 0, 0, 1, 2);
    pLayout->addWidget(new QLabel(TrDlg("Name:"), pSheet), 1, 0);
    pLayout->addWidget(edtName, 1, 1);
    pLayout->addWidget(grDescription, 2, 0, 1, 2);
    pLayout->addWidget(chkStartWhenAvailable, 3, 0, 1, 2);
    pLayout->addWidget(chkRunOnce, 4, 0, 1, 2);
    pLayout->setRowStretch(2, 1);

    connect(chkEnabled, &QCheckBox::clicked, this, [this] { TriStateClicked(chkEnabled, TParamId::piEnabled); });
    connect(chkStartWhenAvailable, &QCheckBox::clicked, this,
            [this] { TriStateClicked(chkStartWhenAvailable, TParamId::piStartWhenAvailable); });
    connect(chkRunOnce, &QCheckBox::clicked, this, [this] { TriStateClicked(chkRunOnce, TParamId::piRunOnce); });
    // Unticking only takes the description out of the current parameters, so ApplyEdit leaves each
    // task its own. The typed text is kept and returns to use when the box is ticked again.
    connect(chkDescription, &QCheckBox::clicked, this, [this](bool AOn) {
        if (g_nLockCtrlEvents != 0)
            return;
        m_oData.SetCurrent(TParamId::piDescription, AOn);
        UpdateControls();
        SetModified(true);
    });
    // textEdited comes from the user's typing only. The text itself is not copied here but in
    // UpdateGeneralPage(true).
    connect(edtName, &QLineEdit::textEdited, this, [this] {
        if (g_nLockCtrlEvents == 0)
            SetModified(true);
    });
    // Unlike textEdited, textChanged also fires for setPlainText, so without the lock test loading
    // the page would mark the dialog modified.
    connect(edtDescription, &QPlainTextEdit::textChanged, this, [this] {
        if (g_nLockCtrlEvents == 0)
            SetModified(true);
    });
    return pSheet;
}

// Writes the clicked state straight to m_oData, which is why the save branch of UpdateGeneralPage
// has nothing to do for these boxes.
void TfmTaskDlg::TriStateClicked(QCheckBox* ABox, TParamId AParam)
{
    if (g_nLockCtrlEvents != 0)
        return;
    const Qt::CheckState nState = ABox->checkState();
    if (nState == Qt::PartiallyChecked) {
        // Grey means "leave each task as it is": the parameter stops being current and the stored
        // value no longer matters to ApplyEdit.
        m_oData.SetCurrent(AParam, false);
    } else {
        const bool fOn = nState == Qt::Checked;
        // The last branch takes whatever is not one of the first two as piRunOnce, so a further
        // box needs a branch of its own.
        if (AParam == TParamId::piEnabled)
            m_oData.m_fEnabled = fOn;
        else if (AParam == TParamId::piStartWhenAvailable)
            m_oData.m_fStartWhenAvailable = fOn;
        else
            m_oData.m_fRunOnce = fOn;
        m_oData.SetCurrent(AParam, true);
    }
    SetModified(true);
}

// Works both ways: with ASave the edited texts go to m_oData, otherwise the widgets are filled
// from it.
void TfmTaskDlg::UpdateGeneralPage(bool ASave)
{
    TTaskDlgData& d = m_oData;
    if (ASave) {
        // Only an edited text is taken over. An untouched name or description is therefore not
        // trimmed or converted, and stays exactly as loaded.
        if (edtName->isModified()) {
            d.m_sName = edtName->text().trimmed();
            edtName->setModified(false);
        }
        if (edtDescription->document()->isModified()) {
            d.m_sDescription = MemoTextToStored(edtDescription->toPlainText().trimmed());
            edtDescription->document()->setModified(false);
        }
        return;
    }
    // Holds for the whole fill, so the signals the setters send are ignored by the handlers above.
    TLockCtrlEvents lock;
    chkEnabled->setCheckState(TriState(d.IsCurrent(TParamId::piEnabled), d.m_fEnabled));
    chkStartWhenAvailable->setCheckState(
        TriState(d.IsCurrent(TParamId::piStartWhenAvailable), d.m_fStartWhenAvailable));
    chkRunOnce->setCheckState(TriState(d.IsCurrent(TParamId::piRunOnce), d.m_fRunOnce));
    edtName->setText(d.m_sName);
    edtName->setModified(false);
    edtDescription->setPlainText(d.m_sDescription);
    edtDescription->document()->setModified(false);
    chkDescription->setChecked(d.IsCurrent(TParamId::piDescription));
    UpdateControls();
}

// Runs the same direction over the general page and the item pages made so far. An item whose page
// was not yet opened has nothing to save, and one on the shared sheet has no page.
void TfmTaskDlg::UpdateAllPages(bool ASave)
{
    UpdateGeneralPage(ASave);
    if (!ASave)
        RefreshLists();
    for (const auto& entry : m_oSheetMap)
        if (ITaskPropertyPage* pPage = PageOf(entry.first))
            pPage->UpdateCtrlData(ASave);
}

// Brings the widgets that depend on other state into line; call it after a change of page, table
// selection, item count or description box.
void TfmTaskDlg::UpdateControls()
{
    edtDescription->setEnabled(m_oData.IsCurrent(TParamId::piDescription));
    grDescription->UpdateState();
    const bool fActionsPage = m_nCurrPageKind == TPageKind::pgActions;
    btnTest->setVisible(fActionsPage || m_nCurrPageKind == TPageKind::pgAction);
    // The table must have exactly one row selected: with two, the button on the "Actions" page is
    // visible but disabled.
    btnTest->setEnabled(m_nCurrPageKind == TPageKind::pgAction || (fActionsPage && m_oActVD->SelectedCount() == 1));
    btnOk->setEnabled(m_oData.OkEnabled());
}

// Keeps the flag in m_oData and the "Apply" button in step, so code in the dialog should come here
// and not set the flag alone.
void TfmTaskDlg::SetModified(bool AValue)
{
    m_oData.m_fModified = AValue;
    btnApply->setEnabled(AValue);
}

void TfmTaskDlg::UpdatePageList()
{
    // clear and setCurrentRow both report a row change; under the lock neither switches the page.
    TLockCtrlEvents lock;
    const auto aRows = m_oData.PageRows();
    lbPages->clear();
    for (const auto& r : aRows)
        lbPages->addItem(r.m_sText);
    // Every page's name whole ("... is lost" and "... is restored" told apart): the dialog's smallest
    // size, which its layout keeps, grows with the list.
    lbPages->setMinimumWidth(lbPages->ContentWidth() + lbPages->frameWidth() * 2);
    // The old index may lie past the end after a deletion. No row is selected then, and the caller
    // has to choose a page.
    if (m_nCurrPageIdx >= 0 && m_nCurrPageIdx < lbPages->count())
        lbPages->setCurrentRow(m_nCurrPageIdx);
}

// Loads on the first show only. A later show, for instance after hiding, must not overwrite the
// user's edits with the document's values.
void TfmTaskDlg::showEvent(QShowEvent* AEvent)
{
    QDialog::showEvent(AEvent);
    if (m_fShown)
        return;
    m_fShown = true;
    // The format is held in the dialog while it is open and goes back to the document in done.
    m_pKeyNumFmt = g_pDbDoc->m_pKeyViewFmt;
    m_oTrigVD->m_pKeyFmt = m_pKeyNumFmt;
    m_oData.Load();
    // Several tasks share only the general page: names stay their own and the item lists are not
    // offered, so the page list would hold a single row.
    const bool fSeveral = m_oData.SeveralTasks();
    edtName->setEnabled(!fSeveral);
    lbPages->setVisible(!fSeveral);
    // Has to follow Load, which finds out the parameters the tasks share.
    for (auto [pBox, nParam] : {std::pair{chkEnabled, TParamId::piEnabled},
                                std::pair{chkStartWhenAvailable, TParamId::piStartWhenAvailable},
                                std::pair{chkRunOnce, TParamId::piRunOnce}})
        pBox->setTristate(m_oData.MayBeGrey(nParam));
    const bool fCommonDescription = !m_oData.MayBeGrey(TParamId::piDescription);
    grDescription->SetCheckComponent(fCommonDescription ? nullptr : chkDescription);
    chkDescription->setVisible(!fCommonDescription);
    UpdateAllPages(false);
    UpdatePageList();
    // Comes after all filling, so the dialog opens with "Apply" disabled.
    SetModified(false);
    SetCurrPage(0);
}

QWidget* TfmTaskDlg::CurrentSheet() const
{
    return PageControl1->currentWidget();
}

// Collects the general page, then lets each opened item page save and check itself; the first
// refusal ends the pass, and pages after it are not asked.
bool TfmTaskDlg::SaveAndValidate()
{
    UpdateGeneralPage(true);
    // Trigger pages first, then action pages.
    for (bool fActions : {false, true})
        for (const auto& entry : m_oSheetMap) {
            // The map's key is only compared with the action pointers here and never dereferenced,
            // so passing a trigger through this cast is harmless: it is not found and gives -1.
            // The map is unordered, so pages within each group come in no fixed order.
            const bool fIsAction = m_oData.RowOfAction(static_cast<const TTaskAction*>(entry.first)) >= 0;
            if (fIsAction != fActions)
                continue;
            if (ITaskPropertyPage* pPage = PageOf(entry.first); pPage && !pPage->SaveAndValidatePage())
                return false;
        }
    return true;
}

bool TfmTaskDlg::DoApply()
{
    if (!SaveAndValidate())
        return false;
    if (m_oData.MissingItems()) {
        AppMsgBox(TrDlg("A minimum of one trigger and one action is required."), TMsgBoxIcon::Error, TMsgBoxButtons::Ok);
        // Leads the user to the table that lacks items. With two triggers and no action it is
        // "Actions"; with both empty it is "Triggers", to be filled first.
        const bool fActions = m_oData.m_oTriggers.Count() > 0;
        SetCurrPage(m_oData.RowOfKind(fActions ? TPageKind::pgActions : TPageKind::pgTriggers));
        (fActions ? static_cast<QWidget*>(lvActions) : static_cast<QWidget*>(lvTriggers))->setFocus();
        return false;
    }
    try {
        m_oData.Apply();
    } catch (...) {
        // The tasks are as they were; the dialog keeps its edits for another try.
        ShowAppException(std::current_exception());
        return false;
    }
    // Reached only when Apply succeeded; after a failure the button stays enabled.
    SetModified(false);
    return true;
}

// accept and reject both end here. Returning before QDialog::done keeps the dialog open, which is
// how a refused DoApply stops OK.
void TfmTaskDlg::done(int AResult)
{
    if (AResult == QDialog::Accepted && !DoApply())
        return;
    // Column layout, list width and the key format below are kept on Cancel too, since they are
    // view settings and not part of the task.
    if (g_pAppSettings) {
        m_oTrigVD->UpdateColumnState(lvTriggers, true);
        m_oActVD->UpdateColumnState(lvActions, true);
        g_pAppSettings->SetTaskPLWidth(lbPages->width());
    }
    if (g_pDbDoc && m_pKeyNumFmt != g_pDbDoc->m_pKeyViewFmt)
        g_pDbDoc->SetKeyViewFormat(m_pKeyNumFmt);
    QDialog::done(AResult);
}

TTaskAction* TfmTaskDlg::TestAction() const
{
    // std::get throws if the variant holds a trigger, so m_pCurrTaskObj must be changed together
    // with m_nCurrPageKind.
    if (m_nCurrPageKind == TPageKind::pgAction)
        return std::get<TTaskAction*>(m_pCurrTaskObj);
    if (m_nCurrPageKind == TPageKind::pgActions)
        return m_oActVD->GetItem(lvActions->ItemIndex());
    return nullptr;
}

void TfmTaskDlg::TestClick()
{
    TTaskAction* pAction = TestAction();
    if (pAction == nullptr)
        return;
    // Must come before the clone, so that saved edits are already in the action when it is copied.
    UpdateAllPages(true);
    // What the page shows is tried, not what was last applied; the dialog's action stays as it is.
    std::unique_ptr<TTaskAction> pShown = pAction->CloneTaskAction();
    if (ITaskPropertyPage* pPage = PageOf(pAction))
        pPage->StoreShown(*pShown);
    // The clone is destroyed on return while a sound or message may still be under way, so the
    // tester's callbacks must not refer to it.
    try {
        m_oTester.Test(*pShown);
    } catch (...) {
        ShowAppException(std::current_exception());
    }
}

void TfmTaskDlg::ShowResult(const QString& AText, bool AError)
{
    AppMsgBox(AText, AError ? TMsgBoxIcon::Error : TMsgBoxIcon::Information, TMsgBoxButtons::Ok);
}

// Takes the first counter trigger, in list order, that has a counter chosen; one with none chosen
// is passed over. Null when there is no such trigger.
TCtrInfo* TfmTaskDlg::GetCtrInfo()
{
    for (const auto& p : m_oData.m_oTriggers)
        if (auto* pCtr = dynamic_cast<TCtrTaskTrigger*>(p.get()); pCtr && pCtr->SelCtr() != nullptr)
            return pCtr->SelCtr();
    return nullptr;
}

TTask* ExecNewTaskDlg(IPageHost& AHost, QWidget* AParent, const std::function<void(TTaskDlgData&)>& APrepare)
{
    TfmTaskDlg oDlg(AParent, &AHost);
    // Create mode and the presets must be in place before the dialog is shown, because showEvent
    // runs Load.
    oDlg.Data().m_fCreateMode = true;
    if (APrepare)
        APrepare(oDlg.Data());
    // The returned task belongs to the document, so the pointer outlives the dialog.
    return ExecModalForm(oDlg) == QDialog::Accepted ? oDlg.Data().m_pNewTask : nullptr;
}

bool ExecEditTaskDlg(IPageHost& AHost, QWidget* AParent)
{
    bool fAny = false;
    for (const auto& p : g_pDbDoc->m_oTasks)
        fAny = fAny || p->Selected();
    if (!fAny)
        return false;
    TfmTaskDlg oDlg(AParent, &AHost);
    return ExecModalForm(oDlg) == QDialog::Accepted;
}
