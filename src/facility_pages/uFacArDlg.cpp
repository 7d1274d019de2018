#include "facility_pages/uFacArDlg.h"

#include "app/uApp.h"
#include "app/uAppHelp.h"
#include "app/uAppMsgBox.h"
#include "foundation/uAppSettings.h"
#include "foundation/uStrUtils.h"
#include "main_window/uPageHost.h"
#include "model/uDbTypesFacTrees.h"
#include "model/uDbTypesFacility.h"
#include "storage/uDbDoc.h"
#include "ui_kit/Zyb.WinApp.h"
#include "ui_kit/uCheckGroupBox.h"
#include "ui_kit/uKitForms.h"
#include "ui_kit/uNextAnswer.h"
#include "ui_kit/uTableCtrl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

using TArDlgParamId = TFacArDlgData::TParamId;

} // namespace

TfmFacAccessRightDlg::TfmFacAccessRightDlg(IPageHost& AHost, TFacility& AFacility, bool ACreateMode, QWidget* AParent)
    : QDialog(AParent), m_rHost(AHost), m_oData(AFacility, ACreateMode)
{
    setObjectName(QStringLiteral("fmFacAccessRightDlg"));
    m_sCaption = tr("Access right properties");
    setWindowTitle(m_sCaption);
    setMinimumSize(310, 300);
    CreateControls();
    InstallHelpKey(this, HelpContext::hcAccessRight);
    ApplyDialogFont(this);
    RestoreFormState(this, TSavePosWin::spwFacAccessRightDlg);
}

TfmFacAccessRightDlg::~TfmFacAccessRightDlg()
{
    if (m_fSubscribed) {
        if (g_pAppSettings != nullptr)
            g_pAppSettings->RemoveNotifyHandler(this);
        if (g_pDbDoc != nullptr)
            g_pDbDoc->RemoveNotifyHandler(this);
    }
    // The grid goes before the view data it shows.
    delete lvCtrs;
    lvCtrs = nullptr;
}

void TfmFacAccessRightDlg::CreateControls()
{
    auto* pMain = new QVBoxLayout(this);
    auto* pTop = new QGridLayout;
    labName = new QLabel(tr("Name:"), this);
    edtName = new QLineEdit(this);
    labParent = new QLabel(tr("Base access right:"), this);
    chkParent = new QCheckBox(this);
    chkParent->hide();
    cbParent = new QComboBox(this);
    chkDescription = new QCheckBox(tr("Description"), this);
    chkDescription->hide();
    grDescription = new TCheckGroupBox(tr("Description"), this);
    edtDescription = new QPlainTextEdit(grDescription);
    edtDescription->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    (new QVBoxLayout(grDescription))->addWidget(edtDescription);
    auto* pParentLine = new QHBoxLayout;
    pParentLine->addWidget(chkParent);
    pParentLine->addWidget(labParent, 1);
    pTop->addWidget(labName, 0, 0);
    pTop->addWidget(edtName, 1, 0);
    pTop->addLayout(pParentLine, 2, 0);
    pTop->addWidget(cbParent, 3, 0);
    pTop->setRowStretch(4, 1);
    pTop->addWidget(grDescription, 0, 1, 5, 1);
    pTop->setColumnStretch(0, 1);
    pTop->setColumnStretch(1, 1);
    pMain->addLayout(pTop);

    grPermissions = new QGroupBox(tr("Permissions"), this);
    auto* pPerms = new QVBoxLayout(grPermissions);
    lvCtrs = new TListView(grPermissions);
    lvCtrs->SetOptions({TTableOption::toTreeMode, TTableOption::toExpColBtn, TTableOption::toHasLines,
                        TTableOption::toAutoAltRowColor});
    lvCtrs->SetAltRowColor(TColor(0xF8F8E0));
    lvCtrs->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvCtrs->setContextMenuPolicy(Qt::CustomContextMenu);
    lvCtrs->header()->setContextMenuPolicy(Qt::CustomContextMenu);
    labPermissionsStatus = new QLabel(grPermissions);
    pPerms->addWidget(lvCtrs, 1);
    pPerms->addWidget(labPermissionsStatus);
    pMain->addWidget(grPermissions, 1);

    auto* pButtons = new QHBoxLayout;
    btnOk = new QPushButton(tr("OK"), this);
    btnCancel = new QPushButton(tr("Cancel"), this);
    btnApply = new QPushButton(tr("Apply"), this);
    btnOk->setDefault(true);
    pButtons->addStretch();
    pButtons->addWidget(btnOk);
    pButtons->addWidget(btnCancel);
    pButtons->addWidget(btnApply);
    pMain->addLayout(pButtons);

    menuCtrs = new QMenu(this);
    menuCtrs->addAction(tr("Expand All"), this, [this] { m_oData.Grid().SetAllCollapsed(false); });
    menuCtrs->addAction(tr("Collapse All"), this, [this] { m_oData.Grid().SetAllCollapsed(true); });
    menuCtrs->addSeparator();
    menuCtrs->addAction(tr("Clear Permissions"), this, [this] { ClearPermissions(); });

    const std::pair<QObject*, const char*> aNames[] = {
        {labName, "labName"},          {edtName, "edtName"},
        {labParent, "labParent"},      {chkParent, "chkParent"},
        {cbParent, "cbParent"},        {grDescription, "grDescription"},
        {chkDescription, "chkDescription"}, {edtDescription, "edtDescription"},
        {grPermissions, "grPermissions"}, {lvCtrs, "lvCtrs"},
        {labPermissionsStatus, "labPermissionsStatus"}, {btnOk, "btnOk"},
        {btnCancel, "btnCancel"},      {btnApply, "btnApply"},
        {menuCtrs, "menuCtrs"}};
    for (const auto& [pObj, sName] : aNames)
        pObj->setObjectName(QLatin1String(sName));
    resize(620, 520);

    TArCtrViewData& grid = m_oData.Grid();
    grid.OnUpdateAllView = [this](TVirtualListViewData*) {
        lvCtrs->UpdateView();
        m_oData.Grid().RestoreSelect(lvCtrs);
    };
    lvCtrs->SetViewData(&grid);
    m_pGridViewport = lvCtrs->viewport();
    m_pGridViewport->installEventFilter(this);
    connect(lvCtrs, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& APos) { menuCtrs->popup(lvCtrs->viewport()->mapToGlobal(APos)); });
    connect(lvCtrs->header(), &QWidget::customContextMenuRequested, this, [this](const QPoint& APos) {
        const TListColumns columns = lvCtrs->GetColumns();
        m_rHost.ShowColumnsMenu(TMyTableId::mtiArCtrs, lvCtrs->header()->mapToGlobal(APos), &columns, false);
    });
    connect(lvCtrs->header(), &QHeaderView::sectionMoved, this, [this] {
        if (g_nLockCtrlEvents == 0)
            m_oData.Grid().UpdateColumnState(lvCtrs, true);
    });

    connect(btnOk, &QPushButton::clicked, this, [this] {
        if (Apply())
            accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnApply, &QPushButton::clicked, this, [this] { Apply(); });
    connect(edtName, &QLineEdit::textEdited, this, [this] {
        if (g_nLockCtrlEvents == 0)
            SetModifiedFlag(true);
    });
    connect(edtDescription, &QPlainTextEdit::textChanged, this, [this] {
        if (g_nLockCtrlEvents == 0)
            SetModifiedFlag(true);
    });
    connect(cbParent, &QComboBox::activated, this, [this] {
        if (g_nLockCtrlEvents != 0)
            return;
        m_oData.m_pParentAr = static_cast<TAccessRight*>(cbParent->currentData().value<void*>());
        SetModifiedFlag(true);
    });
    const auto paramBox = [this](QCheckBox* ABox, TArDlgParamId AParam) {
        connect(ABox, &QCheckBox::clicked, this, [this, AParam](bool AOn) {
            if (g_nLockCtrlEvents != 0)
                return;
            if (AOn)
                m_oData.m_nCurrParams.Include(AParam);
            else
                m_oData.m_nCurrParams.Exclude(AParam);
            UpdateCtrlState();
            SetModifiedFlag(true);
        });
    };
    paramBox(chkParent, TArDlgParamId::piParent);
    paramBox(chkDescription, TArDlgParamId::piDescription);
}

void TfmFacAccessRightDlg::showEvent(QShowEvent* AEvent)
{
    QDialog::showEvent(AEvent);
    if (!m_fShown) {
        m_fShown = true;
        Opened();
    }
}

void TfmFacAccessRightDlg::Opened()
{
    m_oData.Grid().UpdateColumnState(lvCtrs, false);
    m_oData.Open();
    lvCtrs->UpdateItems();
    if (!m_fSubscribed) {
        g_pAppSettings->AddNotifyHandler<&TfmFacAccessRightDlg::SettingsChange>(this);
        g_pDbDoc->AddNotifyHandler<&TfmFacAccessRightDlg::DbChange>(this);
        m_fSubscribed = true;
    }
    const TFacArDlgData& d = m_oData;
    {
        TLockCtrlEvents lock;
        labName->setEnabled(d.m_nArCount <= 1);
        const bool fParentShared = d.m_nParams.Contains(TArDlgParamId::piParent);
        chkParent->setVisible(!fParentShared);
        chkParent->setChecked(false);
        chkParent->setText(fParentShared ? QString() : labParent->text());
        labParent->setVisible(fParentShared);
        const bool fDescShared = d.m_nParams.Contains(TArDlgParamId::piDescription);
        grDescription->SetCheckComponent(fDescShared ? nullptr : chkDescription);
        chkDescription->setVisible(!fDescShared);
        chkDescription->setChecked(false);
    }
    FillParentList();
    LoadControls();
    SetModifiedFlag(false);
    if (!d.CreateMode() && d.m_nArCount > 1)
        setWindowTitle(m_sCaption + QStringLiteral(" (") + tr("%1 pcs.").arg(d.m_nArCount) + QStringLiteral(")"));
}

void TfmFacAccessRightDlg::FillParentList()
{
    TLockCtrlEvents lock;
    cbParent->clear();
    for (const TFacArDlgData::TBaseItem& item : m_oData.BaseList())
        cbParent->addItem(item.m_sText, QVariant::fromValue<void*>(item.m_pRight));
    const int n = cbParent->findData(QVariant::fromValue<void*>(m_oData.m_pParentAr));
    cbParent->setCurrentIndex(n < 0 ? 0 : n);
}

void TfmFacAccessRightDlg::LoadControls()
{
    TLockCtrlEvents lock;
    edtName->setText(m_oData.m_sName);
    edtName->setModified(false);
    edtDescription->setPlainText(m_oData.m_sDescription);
    edtDescription->document()->setModified(false);
    UpdateCtrlState();
    UpdateStatus();
}

void TfmFacAccessRightDlg::UpdateCtrlState()
{
    cbParent->setEnabled(m_oData.m_nCurrParams.Contains(TArDlgParamId::piParent));
    edtDescription->setEnabled(m_oData.m_nCurrParams.Contains(TArDlgParamId::piDescription));
}

void TfmFacAccessRightDlg::UpdateStatus()
{
    labPermissionsStatus->setText(m_oData.Grid().StatusText());
}

void TfmFacAccessRightDlg::SetModifiedFlag(bool AValue)
{
    m_fModified = AValue;
    btnApply->setEnabled(AValue);
}

void TfmFacAccessRightDlg::GridChanged()
{
    lvCtrs->UpdateItems();
    UpdateStatus();
    SetModifiedFlag(true);
}

void TfmFacAccessRightDlg::ClearPermissions()
{
    m_oData.Grid().ClearPermissions();
    GridChanged();
}

bool TfmFacAccessRightDlg::GridClicked(const QPoint& APos)
{
    int nRow = -1;
    int nCol = -1;
    const THitTests hit = lvCtrs->HitTest(APos.x(), APos.y(), nRow, nCol, false);
    TArCtrViewData& grid = m_oData.Grid();
    if (!grid.HasRow(nRow) || nCol < 0 || nCol >= lvCtrs->ColumnCount())
        return false;
    if (hit.Contains(THitTest::htOnButton))
        return grid.ToggleCollapsed(nRow);
    if (!grid.ClickCell(nRow, lvCtrs->Column(nCol).m_nTag))
        return false;
    GridChanged();
    return true;
}

bool TfmFacAccessRightDlg::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    // Compared with the viewport kept at installation: the filter also sees events while the list is
    // being destroyed, when asking the list for its viewport is no longer valid.
    if (AWatched == m_pGridViewport && AEvent->type() == QEvent::MouseButtonPress) {
        auto* pMouse = static_cast<QMouseEvent*>(AEvent);
        if (pMouse->button() == Qt::LeftButton && pMouse->modifiers() == Qt::NoModifier)
            GridClicked(pMouse->position().toPoint());
    }
    return QDialog::eventFilter(AWatched, AEvent);
}

bool TfmFacAccessRightDlg::Apply()
{
    TFacArDlgData& d = m_oData;
    if (edtName->isModified())
        d.m_sName = Trim(edtName->text());
    if (edtDescription->document()->isModified())
        d.m_sDescription = Trim(edtDescription->toPlainText());
    TFacArDlgData::TApplyResult r;
    try {
        r = d.Apply([this](const QString& AQuestion) {
            return !m_rHost.CanConfirm(TConfirmFlag::cfReplaceItem) ||
                   m_rHost.Confirm(AQuestion, TConfirmFlag::cfReplaceItem, this);
        });
    } catch (...) {
        ShowAppException(std::current_exception());
        return false;
    }
    using R = TFacArDlgData::TApplyResult;
    if (r == R::arRefused)
        return false;
    if (r != R::arApplied) {
        AppMsgBox(d.ApplyErrorText(r), TMsgBoxIcon::Error, TMsgBoxButtons::Ok);
        if (r == R::arEmptyName || r == R::arBadName)
            edtName->setFocus();
        return false;
    }
    {
        TLockCtrlEvents lock;
        edtName->setModified(false);
        edtDescription->document()->setModified(false);
    }
    SetModifiedFlag(false);
    return true;
}

void TfmFacAccessRightDlg::SettingsChange(TSimpleNotifier*)
{
    if (g_pAppSettings->U().m_nTables.Contains(TMyTableId::mtiArCtrs))
        m_oData.Grid().UpdateColumnState(lvCtrs, false);
}

void TfmFacAccessRightDlg::DbChange(TSimpleNotifier*)
{
    const TDbDoc::TUpdateInfo* u = g_pDbDoc->U();
    if (u == nullptr)
        return;
    using F = TDbDoc::TDbDocUFlag;
    if (u->m_nFlags.Contains(F::ddufCtrMap) ||
        (u->m_nFlags.Contains(F::ddufCtrInfo) && u->m_nCtrInfo.Contains(TCtrIUFlag::ciufName))) {
        m_oData.Grid().UpdateCtrs();
        UpdateStatus();
    }
}

void TfmFacAccessRightDlg::done(int AResult)
{
    if (lvCtrs != nullptr)
        m_oData.Grid().UpdateColumnState(lvCtrs, true);
    SaveFormState(this, TSavePosWin::spwFacAccessRightDlg);
    QDialog::done(AResult);
}

TAccessRight* ExecFacAccessRightDlg(IPageHost& AHost, TFacility& AFacility, bool ACreateMode, TAccessRight* AParentAr,
                                    bool APresetParent, QWidget* AParent)
{
    TfmFacAccessRightDlg dlg(AHost, AFacility, ACreateMode, AParent);
    if (ACreateMode && APresetParent)
        dlg.PresetParent(AParentAr);
    ExecModalForm(dlg);
    return dlg.Data().m_pNewAr;
}
