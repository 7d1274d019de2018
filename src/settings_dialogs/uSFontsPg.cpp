/*
 * Lets the user pick elements in a tree and edit their enabled state, font and size together
 * through one set of controls. Selection changes only raise a flag; IdleStep, run when the event
 * loop is about to wait, first applies the controls to the selection m_oData still holds and then
 * loads the new one. ApplyControls pushes the control values into m_oData and redraws the affected
 * rows, and ShowSelection goes the other way. Code that sets controls holds TLockCtrlEvents so
 * that handlers testing g_nLockCtrlEvents ignore it.
 */
#include "settings_dialogs/uSFontsPg.h"

#include "settings_dialogs/uSettingsPageKit.h"
#include "ui_kit/Zyb.WinApp.h"

#include <QAbstractEventDispatcher>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kIdRole = Qt::UserRole;
// The order must match the header labels and the column count of 4 set in the constructor.
enum TFontsColumn : int
{
    fcElement,
    fcEnabled,
    fcFont,
    fcSize
};
constexpr int kVisibleRows = 48;

TAppFontElementId IdOf(const QTreeWidgetItem* AItem)
{
    return static_cast<TAppFontElementId>(AItem->data(fcElement, kIdRole).toInt());
}

} // namespace

TfmSFontsPg::TfmSFontsPg(ISettingsDlg& ADlg, QWidget* AParent) : TSettingsPage(ADlg, AParent), m_oData(ADlg)
{
    lvFonts = new QTreeWidget(this);
    lvFonts->setObjectName(QStringLiteral("lvFonts"));
    lvFonts->setColumnCount(4);
    lvFonts->setHeaderLabels({tr("Element"), tr("Enabled"), tr("Font"), tr("Size")});
    lvFonts->header()->setSectionsClickable(false);
    lvFonts->header()->setStretchLastSection(false);
    lvFonts->header()->setSectionResizeMode(fcElement, QHeaderView::Stretch);
    lvFonts->header()->setSectionResizeMode(fcEnabled, QHeaderView::ResizeToContents);
    lvFonts->setRootIsDecorated(false);
    // The user cannot collapse a branch, so the tree stays as FillList expanded it.
    lvFonts->setItemsExpandable(false);
    lvFonts->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvFonts->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvFonts->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Item views receive mouse events on their viewport, so a filter on lvFonts itself would not
    // see the clicks that eventFilter looks for.
    lvFonts->viewport()->installEventFilter(this);

    chkEnabled = NewCheckBox(this, "chkEnabled", tr("Enabled"));
    chkFontName = NewCheckBox(this, "chkFontName", tr("Font (bold type indicates fixed-width fonts):"));
    labFontName = new QLabel(this);
    labFontName->setObjectName(QStringLiteral("labFontName"));
    cbFontName = new QComboBox(this);
    cbFontName->setObjectName(QStringLiteral("cbFontName"));
    cbFontName->setMaxVisibleItems(kVisibleRows);
    chkFontSize = NewCheckBox(this, "chkFontSize", tr("Size:"));
    labFontSize = new QLabel(this);
    labFontSize->setObjectName(QStringLiteral("labFontSize"));
    cbFontSize = new QComboBox(this);
    cbFontSize->setObjectName(QStringLiteral("cbFontSize"));
    cbFontSize->setEditable(true);
    cbFontSize->setMaxVisibleItems(kVisibleRows);
    cbFontSize->setInsertPolicy(QComboBox::NoInsert);
    stSample = new QLabel(tr("Sample Text"), this);
    stSample->setObjectName(QStringLiteral("stSample"));
    stSample->setFrameShape(QFrame::Box);
    stSample->setAlignment(Qt::AlignCenter);
    stSample->setAutoFillBackground(true);
    stSample->setMinimumHeight(48);

    auto* controls = new QGridLayout;
    controls->addWidget(chkEnabled, 0, 0, 1, 2);
    // Label and check box share a cell on purpose: ShowSelection makes exactly one of them
    // visible, the label for a common value and the check box for a mixed one. The size pair works
    // the same way.
    controls->addWidget(labFontName, 1, 0);
    controls->addWidget(chkFontName, 1, 0);
    controls->addWidget(labFontSize, 1, 1);
    controls->addWidget(chkFontSize, 1, 1);
    controls->addWidget(cbFontName, 2, 0);
    controls->addWidget(cbFontSize, 2, 1);
    controls->setColumnStretch(0, 3);
    controls->setColumnStretch(1, 1);
    auto* page = new QVBoxLayout(this);
    page->addWidget(lvFonts, 1);
    page->addLayout(controls);
    page->addWidget(stSample);
}

void TfmSFontsPg::Init()
{
    // The two images are indexed by the enabled state, 0 for off and 1 for on, and must exist
    // before UpdateRow puts them into the rows.
    m_aCheck[0] = SettingsCheckImage(lvFonts, false);
    m_aCheck[1] = SettingsCheckImage(lvFonts, true);
    FillList();
    labFontName->setText(chkFontName->text());
    labFontSize->setText(chkFontSize->text());
    FillFontNames();
    for (int size = 6; size <= 24; ++size)
        cbFontSize->addItem(QString::number(size));
    cbFontSize->setEditText(QStringLiteral("8"));

    // Only a flag is set here, so a burst of selection signals leads to a single reload in
    // IdleStep.
    connect(lvFonts, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (g_nLockCtrlEvents == 0)
            m_fSelChange = true;
    });
    // The partial state stands for a mixed selection and is no value to apply, so a click that
    // lands on it only refreshes which controls are enabled.
    connect(chkEnabled, &QCheckBox::clicked, this, [this] {
        if (g_nLockCtrlEvents == 0 && chkEnabled->checkState() != Qt::PartiallyChecked)
            ApplyControls();
        UpdateEnables();
    });
    for (QCheckBox* box : {chkFontName, chkFontSize})
        connect(box, &QCheckBox::clicked, this, [this] { UpdateEnables(); });
    for (QComboBox* list : {cbFontName, cbFontSize})
        connect(list, &QComboBox::activated, this, [this] {
            if (g_nLockCtrlEvents == 0)
                ApplyControls();
        });
    // The dispatcher emits aboutToBlock each time it is about to wait for events, which makes
    // IdleStep run after pending input has been handled. It must stay cheap when neither flag is
    // set.
    if (auto* dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] { IdleStep(); });
    // The page starts with an empty selection; the flag set next makes the first IdleStep read the
    // real one from the tree.
    ShowSelection(m_oData.LoadSelection({}));
    m_fSelChange = true;
    UpdateAllRows();
}

void TfmSFontsPg::FillList()
{
    TLockCtrlEvents lock;
    lvFonts->clear();
    std::vector<QTreeWidgetItem*> parents;
    for (const TSFontsPgData::TRow& row : TSFontsPgData::ElementRows()) {
        // The vector holds the chain of ancestors of the current row. After a row of depth 2 it
        // has three entries; a following row of depth 1 cuts it to one, and back() is then the
        // depth 0 parent. Depth may therefore grow by only one from row to row, as a larger jump
        // would pad the chain with null pointers.
        parents.resize(row.m_nDepth);
        auto* item = row.m_nDepth == 0 ? new QTreeWidgetItem(lvFonts) : new QTreeWidgetItem(parents.back());
        item->setText(fcElement, m_oData.Caption(row.m_nId));
        item->setData(fcElement, kIdRole, Ord(row.m_nId));
        item->setTextAlignment(fcSize, Qt::AlignRight | Qt::AlignVCenter);
        parents.push_back(item);
    }
    lvFonts->expandAll();
}

void TfmSFontsPg::FillFontNames()
{
    TLockCtrlEvents lock;
    cbFontName->clear();
    QFont bold = cbFontName->font();
    bold.setBold(true);
    for (const TSFontsPgData::TFamily& family : TSFontsPgData::InstalledFontFamilies()) {
        cbFontName->addItem(family.m_sName);
        if (family.m_fFixedPitch)
            cbFontName->setItemData(cbFontName->count() - 1, bold, Qt::FontRole);
    }
    // Adding the first item to an empty combo box selects it, so the selection is cleared again to
    // avoid showing a font nobody chose.
    cbFontName->setCurrentIndex(-1);
}

QTreeWidgetItem* TfmSFontsPg::RowOf(TAppFontElementId AId) const
{
    for (QTreeWidgetItemIterator it(lvFonts); *it != nullptr; ++it)
        if (IdOf(*it) == AId)
            return *it;
    return nullptr;
}

void TfmSFontsPg::UpdateRow(TAppFontElementId AId)
{
    QTreeWidgetItem* item = RowOf(AId);
    if (item == nullptr)
        return;
    const TAppThemeFont font = m_oData.EffectiveFont(AId);
    item->setIcon(fcEnabled, m_aCheck[m_oData.Enabled(AId) ? 1 : 0]);
    item->setText(fcFont, font.m_sFontName);
    item->setText(fcSize, QString::number(font.m_nFontSize));
}

void TfmSFontsPg::UpdateAllRows()
{
    for (const TSFontsPgData::TRow& row : TSFontsPgData::ElementRows())
        UpdateRow(row.m_nId);
    // Column widths are not adjusted here but once in the next IdleStep.
    m_fUpdateLVSize = true;
}

// Works out where the check image lies in the row, since it is a plain icon and not a real check
// box. It is centred vertically: a 20 pixel row starting at 40 with a 16 pixel icon gives a top of
// 40 + (20 - 16) / 2 = 42. An unset icon size is taken as 16 by 16.
QRect TfmSFontsPg::EnabledImageRect(QTreeWidgetItem* AItem) const
{
    const QRect row = lvFonts->visualItemRect(AItem);
    const QSize icon = lvFonts->iconSize().isValid() ? lvFonts->iconSize() : QSize(16, 16);
    const int margin = lvFonts->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, lvFonts) + 1;
    const int left = lvFonts->header()->sectionViewportPosition(fcEnabled) + margin;
    return QRect(left, row.top() + (row.height() - icon.height()) / 2, icon.width(), icon.height());
}

bool TfmSFontsPg::eventFilter(QObject* AObject, QEvent* AEvent)
{
    if (AObject == lvFonts->viewport() && AEvent->type() == QEvent::MouseButtonRelease && g_nLockCtrlEvents == 0) {
        const QPoint pos = static_cast<QMouseEvent*>(AEvent)->position().toPoint();
        QTreeWidgetItem* item = lvFonts->itemAt(pos);
        if (item != nullptr && lvFonts->columnAt(pos.x()) == fcEnabled && EnabledImageRect(item).contains(pos)) {
            m_oData.ToggleEnabled(IdOf(item));
            UpdateRow(IdOf(item));
            m_fSelChange = true;
        }
    }
    // The release is passed on even after a toggle, so the tree still does its normal mouse
    // handling.
    return TSettingsPage::eventFilter(AObject, AEvent);
}

// Uses the same coding as TSelection::m_nEnabled: 1 on, 0 off, -1 mixed.
int TfmSFontsPg::EnabledState() const
{
    switch (chkEnabled->checkState()) {
    case Qt::Checked:
        return 1;
    case Qt::Unchecked:
        return 0;
    default:
        return -1;
    }
}

std::vector<TAppFontElementId> TfmSFontsPg::SelectedIds() const
{
    std::vector<TAppFontElementId> ids;
    for (QTreeWidgetItemIterator it(lvFonts, QTreeWidgetItemIterator::Selected); *it != nullptr; ++it)
        ids.push_back(IdOf(*it));
    return ids;
}

void TfmSFontsPg::ShowSelection(const TSFontsPgData::TSelection& ASel)
{
    TLockCtrlEvents lock;
    // The third state is allowed only while the selection is mixed; otherwise clicks switch just
    // between on and off.
    chkEnabled->setTristate(ASel.m_nEnabled < 0);
    chkEnabled->setCheckState(ASel.m_nEnabled < 0    ? Qt::PartiallyChecked
                              : ASel.m_nEnabled == 1 ? Qt::Checked
                                                     : Qt::Unchecked);
    // An empty selection counts as common, so the plain labels are shown, and the lists keep their
    // previous contents because the block below is skipped.
    const bool fNameCommon = ASel.m_nCount == 0 || ASel.NameCommon();
    labFontName->setVisible(fNameCommon);
    chkFontName->setVisible(!fNameCommon);
    chkFontName->setChecked(fNameCommon);
    const bool fSizeCommon = ASel.m_nCount == 0 || ASel.SizeCommon();
    labFontSize->setVisible(fSizeCommon);
    chkFontSize->setVisible(!fSizeCommon);
    chkFontSize->setChecked(fSizeCommon);
    if (ASel.m_nCount > 0) {
        // findText gives -1 for a font that is not in the list, which leaves the combo box without
        // a selection just as a mixed name does.
        cbFontName->setCurrentIndex(ASel.NameCommon() ? cbFontName->findText(ASel.m_sName) : -1);
        cbFontSize->setEditText(ASel.m_nSize > 0 ? QString::number(ASel.m_nSize) : QString());
        SetSample(ASel.m_sName, ASel.m_nSize);
    }
    // Has to come last, because it reads the check boxes set above.
    UpdateEnables();
}

void TfmSFontsPg::UpdateEnables()
{
    const TSFontsPgData::TEnables e = TSFontsPgData::Enables(m_oData.Loaded(), EnabledState(),
                                                             chkFontName->isChecked(), chkFontSize->isChecked());
    chkEnabled->setEnabled(e.m_fEnabledBox);
    labFontName->setEnabled(e.m_fNameBoxes);
    chkFontName->setEnabled(e.m_fNameBoxes);
    cbFontName->setEnabled(e.m_fNameList);
    labFontSize->setEnabled(e.m_fSizeBoxes);
    chkFontSize->setEnabled(e.m_fSizeBoxes);
    cbFontSize->setEnabled(e.m_fSizeList);
}

void TfmSFontsPg::ApplyControls()
{
    // With no list entry selected the name is passed as empty, so leftover text is never taken for
    // a choice.
    const QString name = cbFontName->currentIndex() >= 0 ? cbFontName->currentText() : QString();
    const TSFontsPgData::TWanted wanted =
        TSFontsPgData::Wanted(m_oData.Loaded(), EnabledState(), chkFontName->isChecked(), name,
                              chkFontSize->isChecked(), cbFontSize->currentText());
    {
        TLockCtrlEvents lock;
        for (TAppFontElementId id : m_oData.Apply(wanted))
            UpdateRow(id);
    }
    ShowSelection(m_oData.Loaded());
    // Runs after ShowSelection, which sets the sample from the loaded selection, so that the
    // requested name and size win. An empty name or a size of 0 leaves that part of the sample
    // font as it was.
    SetSample(wanted.m_sName, wanted.m_nSize);
}

void TfmSFontsPg::SetSample(const QString& AName, int ASize)
{
    QFont font = stSample->font();
    if (!AName.isEmpty())
        font.setFamily(AName);
    if (ASize > 0)
        font.setPointSize(ASize);
    stSample->setFont(font);
}

void TfmSFontsPg::IdleStep()
{
    if (m_fSelChange) {
        // The old selection is served before the new one is loaded: if the user types size 11 and
        // then clicks another row, the 11 belongs to the rows selected before. Swapping the two
        // calls would lose that text or apply it to the wrong rows.
        m_fSelChange = false;
        if (!m_oData.Selected().empty())
            ApplyControls();
        ShowSelection(m_oData.LoadSelection(SelectedIds()));
    }
    if (m_fUpdateLVSize) {
        m_fUpdateLVSize = false;
        for (int column : {fcFont, fcSize})
            lvFonts->resizeColumnToContents(column);
    }
}

void TfmSFontsPg::UpdateCtrlData(bool ASave)
{
    if (ASave) {
        // A typed size may not have been applied yet, so saving pushes the controls into the held
        // selection first.
        if (!m_oData.Selected().empty())
            ApplyControls();
        return;
    }
    UpdateAllRows();
    // Forgetting the selection before the next IdleStep keeps it from writing the old control
    // values over the settings just loaded.
    m_oData.ForgetSelection();
    m_fSelChange = true;
}

void TfmSFontsPg::ResetToDefault()
{
    if (!m_oData.ResetToDefault())
        return;
    UpdateAllRows();
    m_fSelChange = true;
}
