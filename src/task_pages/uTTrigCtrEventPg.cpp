/*
 * Edits a controller event trigger: the controller, the events that fire it, and the conditions on
 * direction, key, employee name and key description. Init loads the trigger into m_oData, fills
 * the lists and has UpdateCtrlData show the values. Ticks and picks go into m_oData at once, while
 * the direction and the two typed texts are read when UpdateCtrlData(true) runs. The event mask in
 * m_oData rules the tree: a tick changes the mask, and ShowMask then sets the ticks from it.
 * TLockCtrlEvents keeps the page's own filling from being taken for the user's work.
 */
#include "task_pages/uTTrigCtrEventPg.h"

#include "app/uAppHelp.h"
#include "app/uAppMsgBox.h"
#include "foundation/uAppSettings.h"
#include "foundation/uKeyFormat.h"
#include "main_window/uPageHost.h"
#include "model/uDbTypesFacility.h"
#include "settings_dialogs/uKeyNumDlg.h"
#include "storage/uDbDoc.h"
#include "task_pages/uTTrigCtrPg.h"
#include "ui_kit/Zyb.WinApp.h"
#include "ui_kit/uDropDownComboBox.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Looks a text up under this page's class name, so translations must be kept in that context. It
// also takes texts that are not literals at the call, such as the direction names in a table.
QString Tr(const char* AText)
{
    return QCoreApplication::translate("TfmTTrigCtrEventPg", AText);
}

using TCond = TCtrEventTaskTrigger;

// Asks for the width of its rows at full length, yet on a page too narrow for it and the conditions
// beside it gives way and scrolls sideways. The column keeps the width of its contents for that.
class TEventsTree final : public QTreeWidget
{
public:
    explicit TEventsTree(QWidget* AParent) : QTreeWidget(AParent)
    {
        // With a stretched last section the column would take the width of the view, and sizeHint
        // would ask for the width it already has instead of that of the rows.
        header()->setStretchLastSection(false);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    }
    QSize sizeHint() const override
    {
        // With a column of 200, a scroll bar of 16 and a frame of 1 this asks for 200 + 2 + 16 + 2
        // = 220. The scroll bar is counted even while hidden, so its appearance does not cover the
        // rows.
        const int nScrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
        return {columnWidth(0) + 2 + nScrollBar + 2 * frameWidth(), QTreeWidget::sizeHint().height()};
    }
};

} // namespace

TfmTTrigCtrEventPg::TfmTTrigCtrEventPg(QWidget* AParent) : TTaskPageFrame(AParent, HelpContext::hcTrigCtrEvent)
{
    setObjectName(QStringLiteral("fmTTrigCtrEventPg"));
    CreateControls();
}

void TfmTTrigCtrEventPg::CreateControls()
{
    auto* pMain = new QVBoxLayout(this);
    auto* pTop = new QHBoxLayout;
    cbCtrEvCtr = new TCtrSelBox(this);
    cbCtrEvCtr->setObjectName(QStringLiteral("cbCtrEvCtr"));
    auto* pCtrLabel = new QLabel(Tr("Controller:"), this);
    pCtrLabel->setBuddy(cbCtrEvCtr);
    pTop->addWidget(pCtrLabel);
    pTop->addWidget(cbCtrEvCtr, 1);
    pMain->addLayout(pTop);

    auto* pBody = new QHBoxLayout;
    auto* pEvents = new QVBoxLayout;
    tvEvents = new TEventsTree(this);
    tvEvents->setObjectName(QStringLiteral("tvEvents"));
    tvEvents->setHeaderHidden(true);
    tvEvents->setIndentation(19);
    tvEvents->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvEvents->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* pEventsLabel = new QLabel(Tr("Events:"), this);
    pEventsLabel->setBuddy(tvEvents);
    pEvents->addWidget(pEventsLabel);
    pEvents->addWidget(tvEvents, 1);
    pBody->addLayout(pEvents);
    // The stretch gives spare width to the conditions; the tree stays near its size hint.
    pBody->addWidget(CreateConditions(), 1);
    pMain->addLayout(pBody, 1);

    menuCtrEvents = new QMenu(this);
    menuCtrEvents->addAction(Tr("Check all"), this, [this] { CheckAllEvents(true); });
    menuCtrEvents->addAction(Tr("Uncheck All"), this, [this] { CheckAllEvents(false); });
    // A scroll area reports this position in its viewport's coordinates, so the viewport does the
    // mapping.
    connect(tvEvents, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& APos) { menuCtrEvents->popup(tvEvents->viewport()->mapToGlobal(APos)); });
    // This signal also comes when code sets a text or a tick, so code that touches the items must
    // hold the lock.
    connect(tvEvents, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* AItem) { EventNodeChanged(AItem); });
    cbCtrEvCtr->OnChoose = [this](const TCtrSel& ASel) {
        m_oData.m_rCtrSel = ASel;
        // There is no sheet until Init has run.
        if (m_iSheet != nullptr)
            m_iSheet->SetModified(true);
    };
    BuildEventTree();
}

QWidget* TfmTTrigCtrEventPg::CreateConditions()
{
    auto* pPanel = new QWidget(this);
    auto* pLayout = new QVBoxLayout(pPanel);
    pLayout->setContentsMargins(0, 0, 0, 0);

    rgDirect = new QGroupBox(Tr("Direction"), pPanel);
    rgDirect->setObjectName(QStringLiteral("rgDirect"));
    auto* pDirect = new QHBoxLayout(rgDirect);
    rgDirectButtons = new QButtonGroup(rgDirect);
    const std::pair<const char*, TTTrigCtrEventPgData::TDirectionRow> aRows[] = {
        {"Any", TTTrigCtrEventPgData::drAny},
        {"Entry", TTTrigCtrEventPgData::drEntry},
        {"Exit", TTTrigCtrEventPgData::drExit}};
    for (const auto& [sText, nRow] : aRows) {
        auto* pRadio = new QRadioButton(Tr(sText), rgDirect);
        // The button's id is its direction row, so checkedId gives the row back without a table.
        rgDirectButtons->addButton(pRadio, nRow);
        pDirect->addWidget(pRadio);
    }
    connect(rgDirectButtons, &QButtonGroup::idClicked, this, [this] { Changed(); });
    pLayout->addWidget(rgDirect);

    chkKey = new QCheckBox(Tr("Key:"), pPanel);
    chkKey->setObjectName(QStringLiteral("chkKey"));
    cbKey = new QComboBox(pPanel);
    cbKey->setObjectName(QStringLiteral("cbKey"));
    cbKey->setMaxVisibleItems(64);
    cbKeyFmt = new QComboBox(pPanel);
    cbKeyFmt->setObjectName(QStringLiteral("cbKeyFmt"));
    btnKey = new QToolButton(pPanel);
    btnKey->setObjectName(QStringLiteral("btnKey"));
    btnKey->setIcon(ActPageIcon(TActPageGlyph::EditValue));
    btnKey->setToolTip(Tr("Enter the key number"));
    auto* pKeyRow = new QHBoxLayout;
    pKeyRow->addWidget(cbKey, 2);
    pKeyRow->addWidget(cbKeyFmt, 1);
    pKeyRow->addWidget(btnKey);
    pLayout->addWidget(chkKey);
    pLayout->addLayout(pKeyRow);

    chkUsername = new QCheckBox(Tr("Employee Name:"), pPanel);
    chkUsername->setObjectName(QStringLiteral("chkUsername"));
    cbUsername = new TDropDownComboBox(pPanel);
    cbUsername->setObjectName(QStringLiteral("cbUsername"));
    chkKeyDesc = new QCheckBox(Tr("Key description:"), pPanel);
    chkKeyDesc->setObjectName(QStringLiteral("chkKeyDesc"));
    cbKeyDesc = new TDropDownComboBox(pPanel);
    cbKeyDesc->setObjectName(QStringLiteral("cbKeyDesc"));
    for (TDropDownComboBox* pBox : {cbUsername, cbKeyDesc}) {
        pBox->setEditable(true);
        // Pressing Enter in the box must not add the typed text to the list.
        pBox->setInsertPolicy(QComboBox::NoInsert);
        pBox->setMaxVisibleItems(64);
        connect(pBox, &QComboBox::editTextChanged, this, [this] { Changed(); });
    }
    // The names are gathered as the list opens, so they come from the facility as it is then, and
    // a removed facility is noticed by KeyFacility.
    cbUsername->OnDropDown = [this] { RefillList(cbUsername, TTTrigCtrEventPgData::EmployeeNames(KeyFacility())); };
    cbKeyDesc->OnDropDown = [this] { RefillList(cbKeyDesc, TTTrigCtrEventPgData::KeyDescriptions(KeyFacility())); };
    pLayout->addWidget(chkUsername);
    pLayout->addWidget(cbUsername);
    pLayout->addWidget(chkKeyDesc);
    pLayout->addWidget(cbKeyDesc);
    pLayout->addStretch(1);

    const std::pair<QCheckBox*, uint32_t> aConditions[] = {
        {chkKey, TCond::CondKeyNum}, {chkUsername, TCond::CondUsername}, {chkKeyDesc, TCond::CondDescription}};
    for (const auto& [pBox, nBit] : aConditions)
        connect(pBox, &QCheckBox::clicked, this, [this, nBit = nBit](bool AOn) { ConditionClicked(nBit, AOn); });
    // The activated signal comes from the user's pick and not from setCurrentIndex, so
    // SelectKeyRow does not set it off.
    connect(cbKey, &QComboBox::activated, this, [this](int ARow) { KeyRowPicked(ARow); });
    connect(cbKeyFmt, &QComboBox::activated, this, [this](int ARow) { KeyFormatChosen(ARow); });
    connect(btnKey, &QToolButton::clicked, this, [this] { EditKeyNum(); });
    return pPanel;
}

void TfmTTrigCtrEventPg::BuildEventTree()
{
    // Adding items and setting their ticks emits itemChanged, already connected when the
    // constructor gets here.
    TLockCtrlEvents lock;
    tvEvents->clear();
    m_aEvNodes.clear();
    const std::vector<TCtrEvTree::TNode>& aNodes = TCtrEvTree::Nodes();
    for (size_t i = 0; i < aNodes.size(); ++i) {
        const TCtrEvTree::TNode& node = aNodes[i];
        // A parent must stand before its children in Nodes(), as its item is looked up among those
        // already made. Item and node share their index: a node whose m_nParent is 2 hangs under
        // m_aEvNodes[2].
        auto* pItem = node.m_nParent < 0 ? new QTreeWidgetItem(tvEvents)
                                         : new QTreeWidgetItem(m_aEvNodes[size_t(node.m_nParent)]);
        pItem->setText(0, node.Caption());
        pItem->setData(0, Qt::UserRole, int(i));
        // Automatic tristate is left out, so Qt does not pass ticks between parents and children;
        // CheckNode and ShowMask do that through the mask.
        pItem->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        pItem->setCheckState(0, Qt::Unchecked);
        m_aEvNodes.push_back(pItem);
    }
    // Expanded before measuring, because rows in closed branches do not count towards the column's
    // width.
    tvEvents->expandAll();
    FitEventsWidth();
}

void TfmTTrigCtrEventPg::FitEventsWidth()
{
    tvEvents->resizeColumnToContents(0);
    // The size hint depends on the column, and the layout asks for it again only when told.
    tvEvents->updateGeometry();
}

void TfmTTrigCtrEventPg::Init(ITaskPropertySheet* ASheet, TTaskPropertyObj AObj)
{
    m_iSheet = ASheet;
    // An object of another kind, or a trigger of another type, ends as null here; the page then
    // shows what m_oData already holds and saves to nothing.
    auto* const* ppTrigger = std::get_if<TTaskTrigger*>(&AObj);
    m_pTrigger = ppTrigger != nullptr ? dynamic_cast<TCtrEventTaskTrigger*>(*ppTrigger) : nullptr;
    // Needs m_iSheet, as the format to select comes from the sheet.
    FillKeyFormats();
    if (m_pTrigger != nullptr)
        m_oData.Load(*m_pTrigger);
    cbCtrEvCtr->Fill(*g_pDbDoc, m_oData.m_rCtrSel);
    m_pKeyFac = TTTrigCtrEventPgData::KeyFacility(*g_pDbDoc, g_pAppSettings->m_nLastFacId);
    // The key numbers must be loaded before UpdateCtrlData, which fills the key box from them.
    m_oData.LoadKeyNums(m_pKeyFac, KeyFormat());
    UpdateCtrlData(false);
}

void TfmTTrigCtrEventPg::UpdateCtrlData(bool ASave)
{
    if (ASave) {
        const int nRow = rgDirectButtons->checkedId();
        // With no button checked checkedId gives -1, which counts as any direction.
        m_oData.SetDirectionRow(nRow < 0 ? TTTrigCtrEventPgData::drAny : TTTrigCtrEventPgData::TDirectionRow(nRow));
        // The text is taken even when its condition is off, so a name typed earlier survives
        // unticking the box.
        m_oData.m_sUsername = cbUsername->currentText();
        m_oData.m_sComment = cbKeyDesc->currentText();
        return;
    }
    TLockCtrlEvents lock;
    ShowMask();
    // A row without a button leaves the direction buttons as they are.
    if (QAbstractButton* pRadio = rgDirectButtons->button(m_oData.DirectionRow()))
        pRadio->setChecked(true);
    chkKey->setChecked(m_oData.Condition(TCond::CondKeyNum));
    SelectKeyFormat();
    FillKeyBox();
    chkUsername->setChecked(m_oData.Condition(TCond::CondUsername));
    cbUsername->setEditText(m_oData.m_sUsername);
    chkKeyDesc->setChecked(m_oData.Condition(TCond::CondDescription));
    cbKeyDesc->setEditText(m_oData.m_sComment);
    UpdateEnabledStates();
}

bool TfmTTrigCtrEventPg::SaveAndValidatePage()
{
    UpdateCtrlData(true);
    if (m_oData.HasEvents()) {
        if (m_pTrigger != nullptr)
            m_oData.Save(*m_pTrigger);
        return true;
    }
    // The page is brought up before the message, so the user sees what it is about, and the tree
    // can take the focus afterwards.
    if (m_iSheet != nullptr)
        m_iSheet->SelectPage(this, static_cast<TTaskTrigger*>(m_pTrigger));
    AppMsgBox(Tr("Need to select the events."), TMsgBoxIcon::Error, TMsgBoxButtons::Ok);
    tvEvents->setFocus();
    return false;
}

// ---- the event tree ----

void TfmTTrigCtrEventPg::ShowMask()
{
    // Without the lock each setCheckState that changes a tick would call EventNodeChanged again.
    // The whole tree is gone through because one tick can alter parents and children, and with
    // updates off it is painted once.
    TLockCtrlEvents lock;
    tvEvents->setUpdatesEnabled(false);
    for (size_t i = 0; i < m_aEvNodes.size(); ++i)
        m_aEvNodes[i]->setCheckState(0, TCtrEvTree::NodeChecked(int(i), m_oData.m_nCtrEvents) ? Qt::Checked
                                                                                              : Qt::Unchecked);
    tvEvents->setUpdatesEnabled(true);
}

void TfmTTrigCtrEventPg::EventNodeChanged(QTreeWidgetItem* AItem)
{
    if (g_nLockCtrlEvents != 0)
        return;
    // The new mask is worked out from the old one and the ticked node; the other items are not
    // read.
    const uint64_t nMask = TCtrEvTree::CheckNode(m_oData.m_nCtrEvents, AItem->data(0, Qt::UserRole).toInt(),
                                                 AItem->checkState(0) == Qt::Checked);
    const bool fChanged = nMask != m_oData.m_nCtrEvents;
    m_oData.m_nCtrEvents = nMask;
    // Runs even when the mask stayed the same, to set the item's tick back to what the mask says.
    ShowMask();
    if (fChanged)
        Changed();
}

void TfmTTrigCtrEventPg::CheckAllEvents(bool ACheck)
{
    m_oData.m_nCtrEvents = ACheck ? TTTrigCtrEventPgData::AllEvents : 0;
    ShowMask();
}

// ---- the conditions ----

void TfmTTrigCtrEventPg::ConditionClicked(uint32_t ABit, bool AOn)
{
    if (g_nLockCtrlEvents != 0)
        return;
    m_oData.SetCondition(ABit, AOn);
    // Ticking a condition opens its fields for editing at once.
    UpdateEnabledStates();
    Changed();
}

void TfmTTrigCtrEventPg::UpdateEnabledStates()
{
    const bool fKey = m_oData.Condition(TCond::CondKeyNum);
    cbKey->setEnabled(fKey);
    cbKeyFmt->setEnabled(fKey);
    btnKey->setEnabled(fKey);
    cbUsername->setEnabled(m_oData.Condition(TCond::CondUsername));
    cbKeyDesc->setEnabled(m_oData.Condition(TCond::CondDescription));
}

TKeyFormat* TfmTTrigCtrEventPg::KeyFormat() const
{
    // The format belongs to the sheet and not to this page; without a sheet there is none.
    return m_iSheet != nullptr ? m_iSheet->GetKeyFormat() : nullptr;
}

TFacility* TfmTTrigCtrEventPg::KeyFacility() const
{
    // The document may have dropped the facility since Init, so the kept pointer is merely
    // compared here and not followed. Without a match the result is null.
    for (const auto& pFac : g_pDbDoc->m_oFacs)
        if (pFac.get() == m_pKeyFac)
            return pFac.get();
    return nullptr;
}

void TfmTTrigCtrEventPg::FillKeyFormats()
{
    TLockCtrlEvents lock;
    cbKeyFmt->clear();
    for (int i = 0; i < g_pDbDoc->m_oKeyFmts.Count(); ++i)
        if (TKeyFormat* pFmt = g_pDbDoc->m_oKeyFmts[i]; pFmt->IsValidFormater())
            cbKeyFmt->addItem(pFmt->m_sName, QVariant::fromValue<void*>(pFmt));
    SelectKeyFormat();
}

void TfmTTrigCtrEventPg::SelectKeyFormat()
{
    TLockCtrlEvents lock;
    // A format missing from the box is found at -1, which leaves the box with no selection.
    cbKeyFmt->setCurrentIndex(cbKeyFmt->findData(QVariant::fromValue<void*>(KeyFormat())));
}

void TfmTTrigCtrEventPg::KeyFormatChosen(int ARow)
{
    if (g_nLockCtrlEvents != 0)
        return;
    auto* pFmt = static_cast<TKeyFormat*>(cbKeyFmt->itemData(ARow).value<void*>());
    if (m_iSheet != nullptr)
        m_iSheet->SetKeyFormat(pFmt);
    // The key numbers stay the same and only their spelling changes, so the rows are written anew
    // and the selected key is kept.
    FillKeyBox();
}

void TfmTTrigCtrEventPg::FillKeyBox()
{
    TLockCtrlEvents lock;
    cbKey->clear();
    // SelectKeyRow counts on one text for each entry of m_aKeyNums, in the same order.
    cbKey->addItems(m_oData.KeyTexts(KeyFormat()));
    SelectKeyRow();
}

void TfmTTrigCtrEventPg::SelectKeyRow()
{
    TLockCtrlEvents lock;
    const int nKeys = int(m_oData.m_aKeyNums.size());
    // Rows past the known keys are left from an earlier extra row. With 3 keys and such a row the
    // count is 4, so row 3 goes; if the present key needs one too, it is added as row 3 again,
    // which is nKeys.
    while (cbKey->count() > nKeys)
        cbKey->removeItem(cbKey->count() - 1);
    if (m_oData.NeedsExtraKeyRow()) {
        cbKey->addItem(m_oData.m_rKeyNum.FormatNumDef(KeyFormat(), QString()));
        cbKey->setCurrentIndex(nKeys);
    } else {
        cbKey->setCurrentIndex(m_oData.KeyRow());
    }
}

void TfmTTrigCtrEventPg::KeyRowPicked(int ARow)
{
    if (g_nLockCtrlEvents != 0 || !m_oData.PickKeyRow(ARow))
        return;
    // Removes an extra row that the picked key no longer needs.
    SelectKeyRow();
    Changed();
}

void TfmTTrigCtrEventPg::EditKeyNum()
{
    // The dialog works on a copy, so cancelling leaves the stored key number alone. Before Init
    // there is no sheet, and the detached host and the page's own window stand in.
    TKeyNum num = m_oData.m_rKeyNum;
    IPageHost& rHost = m_iSheet != nullptr ? m_iSheet->GetPageHost() : DetachedPageHost();
    if (!ExecKeyNumDlg(rHost, num, m_iSheet != nullptr ? m_iSheet->GetSheetForm() : window()))
        return;
    m_oData.m_rKeyNum = num;
    SelectKeyRow();
}

void TfmTTrigCtrEventPg::RefillList(TDropDownComboBox* ABox, QStringList AItems)
{
    TLockCtrlEvents lock;
    // Case is ignored, so "anna" comes before "Bob"; names that differ in case alone keep the
    // order they came in.
    std::stable_sort(AItems.begin(), AItems.end(),
                     [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    // Clearing the box wipes the typed text, and adding items to an empty box selects the first
    // one. The text is therefore put back at the end, and the lock covers the changes in between.
    const QString sText = ABox->currentText();
    ABox->clear();
    ABox->addItems(AItems);
    ABox->setEditText(sText);
}
