/*
 * Lets the user set a start time and a repeat rule by days, weeks, months or years, and shows a
 * preview of the result. The values live in m_oData: Init loads them from the trigger, the
 * handlers write each edit into it, and SaveAndValidatePage stores them back. The grids hold no
 * marks of their own; they read a bit mask from m_oData through callbacks when painting and report
 * clicks and the Space key the same way. Code that fills controls holds a TLockCtrlEvents, and
 * handlers that could answer such a change return at once while g_nLockCtrlEvents is not zero.
 */
#include "task_pages/uTTrigDateTimePg.h"

#include "model/uTaskTriggers.h"
#include "ui_kit/Zyb.WinApp.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <climits>

namespace {

constexpr int kDateTimePageHelp = 263;
// The colours of a set cell (0xRRGGBB): with the grid focused, and without.
constexpr uint32_t c_nSetFocused = 0x00BFFF;
constexpr uint32_t c_nSetUnfocused = 0x80BFDF;
constexpr int c_nCursorShade = 19;

// Draws a grid's set cells in the page's colours; the rest as a table does.
class TDtCellDelegate : public QStyledItemDelegate
{
public:
    // The grid is also the QObject parent and so deletes the delegate; m_pGrid cannot outlive it.
    explicit TDtCellDelegate(TDtGridView* AGrid) : QStyledItemDelegate(AGrid), m_pGrid(AGrid) {}

    void paint(QPainter* APainter, const QStyleOptionViewItem& AOption, const QModelIndex& AIndex) const override
    {
        const int nCols = TTTrigDateTimePgData::ColumnCount(m_pGrid->Kind());
        // Cells are numbered row by row, and the number is the cell's bit in the mask. In a grid
        // of 7 columns, row 2 and column 3 give 2 * 7 + 3 = 17.
        const int nIdx = AIndex.row() * nCols + AIndex.column();
        // The last row may have cells beyond the used ones; they are left unpainted.
        if (nIdx >= TTTrigDateTimePgData::UsedCount(m_pGrid->Kind()))
            return;
        const uint64_t nMask = m_pGrid->OnGetMask ? m_pGrid->OnGetMask() : 0;
        // The shift needs an index below 64, so a grid can have at most 64 used cells.
        if (((nMask >> nIdx) & 1) == 0) {
            QStyledItemDelegate::paint(APainter, AOption, AIndex);
            return;
        }
        // The base painting is skipped for a set cell, and with it the usual selection and focus
        // marks. The darker or lighter shade is what shows the cursor there.
        const bool fCurrent = m_pGrid->currentIndex() == AIndex;
        // The colours carry no alpha byte; fromRgb ignores alpha and gives an opaque colour.
        APainter->fillRect(AOption.rect, QColor::fromRgb(QRgb(TDtGridView::SetCellColor(m_pGrid->hasFocus(), fCurrent))));
        APainter->setPen(Qt::white);
        APainter->drawText(AOption.rect, Qt::AlignCenter | Qt::TextSingleLine, AIndex.data().toString());
    }

private:
    TDtGridView* m_pGrid;
};

QString Tr(const char* AText)
{
    return QCoreApplication::translate("TfmTTrigDateTimePg", AText);
}

} // namespace

// ---- TDtGridView ----

TDtGridView::TDtGridView(TDtGrid AKind, QWidget* AParent)
    : QTableWidget(TTTrigDateTimePgData::RowCount(AKind), TTTrigDateTimePgData::ColumnCount(AKind), AParent),
      m_nKind(AKind)
{
    horizontalHeader()->hide();
    verticalHeader()->hide();
    // Stretched sections share out the fixed size set below, so no scroll bars are needed.
    horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    verticalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Keeps the selection one rectangle, which is what keyPressEvent hands to OnToggleRect.
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The view does not take ownership of a delegate; the parent passed to it does.
    setItemDelegate(new TDtCellDelegate(this));
    const QStringList aTexts = TTTrigDateTimePgData::CellTexts(AKind);
    const int nCols = columnCount();
    // Cells past the last text still get an item, but one without flags, so it can be neither
    // selected nor made current by the user.
    for (int i = 0; i < rowCount() * nCols; ++i) {
        auto* pItem = new QTableWidgetItem(i < aTexts.size() ? aTexts[i] : QString());
        pItem->setTextAlignment(Qt::AlignCenter);
        if (i >= aTexts.size())
            pItem->setFlags(Qt::NoItemFlags);
        setItem(i / nCols, i % nCols, pItem);
    }
    const int nRowHeight = fontMetrics().height() + 6;
    // Equal minimum and maximum fix the height. With a font height of 16, 5 rows and a frame of 1,
    // that is 22 * 5 + 2 = 112 pixels.
    setMinimumHeight(nRowHeight * rowCount() + 2 * frameWidth());
    setMaximumHeight(nRowHeight * rowCount() + 2 * frameWidth());
}

uint32_t TDtGridView::SetCellColor(bool AFocused, bool ACurrent)
{
    const uint32_t nColor = AFocused ? c_nSetFocused : c_nSetUnfocused;
    // The cursor cell gets a shade of whichever colour the focus state selects, so it stands out
    // in both states.
    return ACurrent ? ShadeRgb(nColor, c_nCursorShade) : nColor;
}

// APos is in viewport coordinates, as the view's mouse events deliver it. The result numbers cells
// as the delegate does, or is -1 outside them.
int TDtGridView::IndexAt(const QPoint& APos) const
{
    const QModelIndex i = indexAt(APos);
    return i.isValid() ? i.row() * columnCount() + i.column() : -1;
}

void TDtGridView::mousePressEvent(QMouseEvent* AEvent)
{
    // Only remembers the cell; the toggle waits for the release, so that dragging can select a
    // range without changing it.
    if (AEvent->button() == Qt::LeftButton)
        m_nClickIdx = IndexAt(AEvent->position().toPoint());
    QTableWidget::mousePressEvent(AEvent);
}

void TDtGridView::mouseReleaseEvent(QMouseEvent* AEvent)
{
    QTableWidget::mouseReleaseEvent(AEvent);
    if (AEvent->button() != Qt::LeftButton)
        return;
    const int nIdx = IndexAt(AEvent->position().toPoint());
    // Press and release must hit the same cell. The test for 0 or more matters because a press and
    // a release both outside the cells would match as -1.
    if (nIdx >= 0 && nIdx == m_nClickIdx && nIdx < TTTrigDateTimePgData::UsedCount(m_nKind) && OnToggleCell)
        OnToggleCell(nIdx);
    // Forgotten after each left release, so a later release without its own press toggles nothing.
    m_nClickIdx = -1;
}

void TDtGridView::keyPressEvent(QKeyEvent* AEvent)
{
    // Only a plain Space is taken over; other keys, and Space with a modifier, keep the table's
    // own behaviour.
    if (AEvent->key() != Qt::Key_Space || AEvent->modifiers() != Qt::NoModifier) {
        QTableWidget::keyPressEvent(AEvent);
        return;
    }
    // The rectangle counts columns in x and rows in y, with both corners included: columns 1 to 3
    // in rows 0 to 1 give a width of 3 and a height of 2.
    QRect cells;
    for (const QTableWidgetSelectionRange& r : selectedRanges())
        cells |= QRect(QPoint(r.leftColumn(), r.topRow()), QPoint(r.rightColumn(), r.bottomRow()));
    // Without a selection, Space acts on the cursor cell alone.
    if (cells.isEmpty() && currentIndex().isValid())
        cells = QRect(currentIndex().column(), currentIndex().row(), 1, 1);
    if (!cells.isEmpty() && OnToggleRect)
        OnToggleRect(cells);
}

void TDtGridView::focusInEvent(QFocusEvent* AEvent)
{
    QTableWidget::focusInEvent(AEvent);
    // The colour of set cells depends on the focus, so all of them need painting again, not just
    // the current one.
    viewport()->update();
}

void TDtGridView::focusOutEvent(QFocusEvent* AEvent)
{
    QTableWidget::focusOutEvent(AEvent);
    // Brings the set cells back to their unfocused colour.
    viewport()->update();
}

// ---- TfmTTrigDateTimePg ----

TfmTTrigDateTimePg::TfmTTrigDateTimePg(QWidget* AParent)
    : TTaskPageFrame(AParent, kDateTimePageHelp), m_oData(Now())
{
    setObjectName(QStringLiteral("fmTTrigDateTimePg"));
    CreateControls();
}

// Creates the grid of one kind and ties it to m_oData. The grid is also entered in m_aGrids, whose
// entries are used without a null test, so each kind has to be created before the page is filled.
TDtGridView* TfmTTrigDateTimePg::NewGrid(TDtGrid AKind, QWidget* AParent)
{
    auto* pGrid = new TDtGridView(AKind, AParent);
    // The order must follow the values of TDtGrid, which index this array.
    const char* aNames[] = {"dgDaysDows", "dgDaysDoms", "gridWeeksOfMonth", "gridWeeksOfYear", "gridMonths"};
    pGrid->setObjectName(QLatin1String(aNames[size_t(AKind)]));
    // Reads the mask anew at each call, so values replaced by Init appear at the next repaint
    // without copying anything into the grid.
    pGrid->OnGetMask = [this, AKind] { return m_oData.Mask(AKind); };
    // The data decides whether the toggle changes anything; when it answers false, neither repaint
    // nor preview is needed.
    pGrid->OnToggleCell = [this, pGrid](int AIndex) {
        if (m_oData.ToggleCell(pGrid->Kind(), AIndex))
            GridsChanged();
    };
    pGrid->OnToggleRect = [this, pGrid](const QRect& ACells) {
        if (m_oData.ToggleRect(pGrid->Kind(), ACells))
            GridsChanged();
    };
    pGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    // All grids share one menu. The position arrives in viewport coordinates, so it is mapped from
    // the viewport and not from the grid's frame.
    connect(pGrid, &QWidget::customContextMenuRequested, this,
            [this, pGrid](const QPoint& APos) { menuDateTime->popup(pGrid->viewport()->mapToGlobal(APos)); });
    m_aGrids[size_t(AKind)] = pGrid;
    return pGrid;
}

// The member pointer lets one handler serve all four periods. AMode is the repeat mode the period
// belongs to.
QSpinBox* TfmTTrigDateTimePg::NewPeriodEdit(QWidget* AParent, const char* AName,
                                            uint32_t TTTrigDateTimePgData::*AField, TDtRepeatMode AMode)
{
    auto* pEdit = new QSpinBox(AParent);
    pEdit->setObjectName(QLatin1String(AName));
    // The lower limit keeps a period of 0 from being entered; the upper one is the largest value a
    // spin box can hold.
    pEdit->setRange(1, INT_MAX);
    // Set before the signal is connected, so creating the control writes nothing into m_oData.
    pEdit->setValue(1);
    connect(pEdit, &QSpinBox::valueChanged, this, [this, AField, AMode](int AValue) {
        if (g_nLockCtrlEvents != 0)
            return;
        m_oData.*AField = uint32_t(AValue);
        // The value is stored in any case, but the preview depends on it only while its own repeat
        // mode is chosen.
        if (m_oData.m_nRepeatMode == AMode)
            UpdatePreview();
    });
    return pEdit;
}

// Builds the radio buttons for the first ACount day modes: the month sheet takes 4, the year sheet
// all 8. The button group is returned for checking buttons, and VBox receives the visible box,
// which the caller must put into its layout.
QButtonGroup* TfmTTrigDateTimePg::NewDayModeGroup(QWidget* AParent, int ACount, TDtDayMode TTTrigDateTimePgData::*AField,
                                                  TDtRepeatMode AMode, QWidget*& VBox)
{
    // The order must follow TDtDayMode from value 1 on, and ACount must not exceed these eight
    // entries.
    const char* aItems[] = {"Day from the beginning of the month",
                            "Day from the end of the month",
                            "Day of the week from the beginning of the month",
                            "Day of the week from the end of the month",
                            "Day from the beginning of the year",
                            "Day from the end of the year",
                            "Day of the week from the beginning of the year",
                            "Day of the week at the end of the year"};
    auto* pBox = new QGroupBox(Tr("Day"), AParent);
    auto* pLayout = new QVBoxLayout(pBox);
    auto* pGroup = new QButtonGroup(pBox);
    for (int i = 0; i < ACount; ++i) {
        auto* pRadio = new QRadioButton(Tr(aItems[i]), pBox);
        pGroup->addButton(pRadio, i);
        pLayout->addWidget(pRadio);
    }
    connect(pGroup, &QButtonGroup::idClicked, this, [this, AField, AMode](int AId) {
        if (g_nLockCtrlEvents != 0)
            return;
        // Button ids start at 0 and modes at 1: the third button has id 2 and gives mode 3.
        // UpdateCtrlData subtracts the 1 again.
        m_oData.*AField = TDtDayMode(AId + 1);
        UpdateHints();
        if (m_oData.m_nRepeatMode == AMode)
            UpdatePreview();
    });
    VBox = pBox;
    return pGroup;
}

QWidget* TfmTTrigDateTimePg::CreateDaysSheet()
{
    // The stack is the parent, so CreateControls has to create pcDtRepeat before any sheet.
    auto* pSheet = new QWidget(pcDtRepeat);
    auto* pLayout = new QGridLayout(pSheet);
    rbDaysPeriod = new QRadioButton(Tr("Period in days"), pSheet);
    rbDaysDows = new QRadioButton(Tr("Days of the week"), pSheet);
    rbDaysDoms = new QRadioButton(Tr("Days of the month"), pSheet);
    edtDaysPeriod = NewPeriodEdit(pSheet, "edtDaysPeriod", &TTTrigDateTimePgData::m_nDaysInterval, TDtRepeatMode::dtrmByDays);
    chkDomReverse = new QCheckBox(Tr("From the end of the month"), pSheet);
    pLayout->addWidget(rbDaysPeriod, 0, 0);
    pLayout->addWidget(edtDaysPeriod, 0, 1, Qt::AlignLeft);
    pLayout->addWidget(rbDaysDows, 1, 0, 1, 2);
    pLayout->addWidget(NewGrid(TDtGrid::Dows, pSheet), 2, 0, 1, 2);
    pLayout->addWidget(rbDaysDoms, 3, 0, 1, 2);
    pLayout->addWidget(NewGrid(TDtGrid::Doms, pSheet), 4, 0, 1, 2);
    pLayout->addWidget(chkDomReverse, 5, 0, 1, 2);
    pLayout->setRowStretch(6, 1);
    // The button ids are the mode's own enum values, so the clicked id converts straight back to
    // the mode.
    auto* pGroup = new QButtonGroup(pSheet);
    pGroup->addButton(rbDaysPeriod, int(TByDaysMode::bdmInterval));
    pGroup->addButton(rbDaysDows, int(TByDaysMode::bdmDaysOfWeek));
    pGroup->addButton(rbDaysDoms, int(TByDaysMode::bdmDaysOfMonth));
    connect(pGroup, &QButtonGroup::idClicked, this, [this](int AId) {
        if (g_nLockCtrlEvents != 0)
            return;
        m_oData.m_nByDaysMode = TByDaysMode(AId);
        // Moves the enabled state to the inputs of the new mode; the values of the other modes are
        // kept.
        ShowStates();
        UpdatePreview();
    });
    // The clicked signal comes from the user only, unlike toggled, which setChecked would also
    // raise.
    connect(chkDomReverse, &QCheckBox::clicked, this, [this](bool AOn) {
        if (g_nLockCtrlEvents != 0)
            return;
        m_oData.m_fDomReverse = AOn;
        UpdatePreview();
    });
    return pSheet;
}

QWidget* TfmTTrigDateTimePg::CreateWeeksSheet()
{
    auto* pSheet = new QWidget(pcDtRepeat);
    auto* pLayout = new QGridLayout(pSheet);
    rbWeeksPeriod = new QRadioButton(Tr("Period in weeks"), pSheet);
    rbWeeksOfMonth = new QRadioButton(Tr("Weeks of the month"), pSheet);
    rbWeeksOfYear = new QRadioButton(Tr("Weeks of the Year"), pSheet);
    edtWeeksPeriod =
        NewPeriodEdit(pSheet, "edtWeeksPeriod", &TTTrigDateTimePgData::m_nWeeksInterval, TDtRepeatMode::dtrmByWeeks);
    chkWomReverse = new QCheckBox(Tr("From the end of the month"), pSheet);
    chkWoyReverse = new QCheckBox(Tr("From the end of the year"), pSheet);
    pLayout->addWidget(rbWeeksPeriod, 0, 0);
    pLayout->addWidget(edtWeeksPeriod, 0, 1, Qt::AlignLeft);
    pLayout->addWidget(rbWeeksOfMonth, 1, 0, 1, 2);
    pLayout->addWidget(NewGrid(TDtGrid::Woms, pSheet), 2, 0, 1, 2);
    pLayout->addWidget(chkWomReverse, 3, 0, 1, 2);
    pLayout->addWidget(rbWeeksOfYear, 4, 0, 1, 2);
    pLayout->addWidget(NewGrid(TDtGrid::Woys, pSheet), 5, 0, 1, 2);
    pLayout->addWidget(chkWoyReverse, 6, 0, 1, 2);
    pLayout->setRowStretch(7, 1);
    // Works as on the days sheet: the ids are the values of TByWeeksMode.
    auto* pGroup = new QButtonGroup(pSheet);
    pGroup->addButton(rbWeeksPeriod, int(TByWeeksMode::bwmInterval));
    pGroup->addButton(rbWeeksOfMonth, int(TByWeeksMode::bwmWeeksOfMonth));
    pGroup->addButton(rbWeeksOfYear, int(TByWeeksMode::bwmWeeksOfYear));
    connect(pGroup, &QButtonGroup::idClicked, this, [this](int AId) {
        if (g_nLockCtrlEvents != 0)
            return;
        m_oData.m_nByWeeksMode = TByWeeksMode(AId);
        ShowStates();
        UpdatePreview();
    });
    // Pairs each check box with its field so that one handler serves both. The member pointer is
    // copied into the lambda because the list of pairs is gone once the loop ends.
    for (const auto& entry : {std::pair{chkWomReverse, &TTTrigDateTimePgData::m_fWomReverse},
                              std::pair{chkWoyReverse, &TTTrigDateTimePgData::m_fWoyReverse}})
        connect(entry.first, &QCheckBox::clicked, this, [this, pField = entry.second](bool AOn) {
            if (g_nLockCtrlEvents != 0)
                return;
            m_oData.*pField = AOn;
            UpdatePreview();
        });
    return pSheet;
}

QWidget* TfmTTrigDateTimePg::CreateMonthsSheet()
{
    auto* pSheet = new QWidget(pcDtRepeat);
    auto* pLayout = new QGridLayout(pSheet);
    rbMonthsPeriod = new QRadioButton(Tr("Period in months"), pSheet);
    rbMonthsByYear = new QRadioButton(Tr("Months"), pSheet);
    edtMonthsPeriod =
        NewPeriodEdit(pSheet, "edtMonthsPeriod", &TTTrigDateTimePgData::m_nMonthsInterval, TDtRepeatMode::dtrmByMonths);
    // Filled through the reference parameter of the next call, so the box can be added to the
    // layout only after it.
    QWidget* pDayBox = nullptr;
    rgMonthsDay = NewDayModeGroup(pSheet, 4, &TTTrigDateTimePgData::m_nMonthDayMode, TDtRepeatMode::dtrmByMonths, pDayBox);
    labMonthDayModeHint = new QLabel(pSheet);
    labMonthDayModeHint->setObjectName(QStringLiteral("labMonthDayModeHint"));
    pLayout->addWidget(rbMonthsPeriod, 0, 0);
    pLayout->addWidget(edtMonthsPeriod, 0, 1, Qt::AlignLeft);
    pLayout->addWidget(rbMonthsByYear, 1, 0, 1, 2);
    pLayout->addWidget(NewGrid(TDtGrid::Months, pSheet), 2, 0, 1, 2);
    pLayout->addWidget(pDayBox, 3, 0, 1, 2);
    pLayout->addWidget(labMonthDayModeHint, 4, 0, 1, 2);
    pLayout->setRowStretch(5, 1);
    auto* pGroup = new QButtonGroup(pSheet);
    pGroup->addButton(rbMonthsPeriod, int(TByMonthsMode::bmmInterval));
    pGroup->addButton(rbMonthsByYear, int(TByMonthsMode::bmmMonthsOfYear));
    // Switches between the period and the month grid only; the day mode below applies to both and
    // stays enabled.
    connect(pGroup, &QButtonGroup::idClicked, this, [this](int AId) {
        if (g_nLockCtrlEvents != 0)
            return;
        m_oData.m_nByMonthsMode = TByMonthsMode(AId);
        ShowStates();
        UpdatePreview();
    });
    return pSheet;
}

// The only sheet without a choice of modes: a period and a day mode are all it has, so ShowStates
// has nothing to enable here.
QWidget* TfmTTrigDateTimePg::CreateYearsSheet()
{
    auto* pSheet = new QWidget(pcDtRepeat);
    auto* pLayout = new QGridLayout(pSheet);
    edtYearsPeriod =
        NewPeriodEdit(pSheet, "edtYearsPeriod", &TTTrigDateTimePgData::m_nYearsInterval, TDtRepeatMode::dtrmByYears);
    QWidget* pDayBox = nullptr;
    rgYearsDay = NewDayModeGroup(pSheet, 8, &TTTrigDateTimePgData::m_nYearDayMode, TDtRepeatMode::dtrmByYears, pDayBox);
    labYearDayModeHint = new QLabel(pSheet);
    labYearDayModeHint->setObjectName(QStringLiteral("labYearDayModeHint"));
    pLayout->addWidget(new QLabel(Tr("Period in years:"), pSheet), 0, 0);
    pLayout->addWidget(edtYearsPeriod, 0, 1, Qt::AlignLeft);
    pLayout->addWidget(pDayBox, 1, 0, 1, 2);
    pLayout->addWidget(labYearDayModeHint, 2, 0, 1, 2);
    pLayout->setRowStretch(3, 1);
    return pSheet;
}

void TfmTTrigDateTimePg::CreateControls()
{
    menuDateTime = new QMenu(this);
    const std::pair<const char*, TDtMaskItem> aItems[] = {{"Check all", TDtMaskItem::CheckAll},
                                                          {"Uncheck all", TDtMaskItem::UncheckAll},
                                                          {"Check even", TDtMaskItem::CheckEven},
                                                          {"Check odd", TDtMaskItem::CheckOdd}};
    // The item is copied into the lambda, since aItems ends with this method while the menu lives
    // as long as the page.
    for (const auto& [sText, nItem] : aItems)
        menuDateTime->addAction(Tr(sText), this, [this, nItem = nItem] { MenuMask(nItem); });

    auto* pLayout = new QGridLayout(this);
    dtpDTDate = new QDateEdit(this);
    dtpDTDate->setObjectName(QStringLiteral("dtpDTDate"));
    dtpDTDate->setCalendarPopup(true);
    dtpDTTime = new QTimeEdit(this);
    dtpDTTime->setObjectName(QStringLiteral("dtpDTTime"));
    dtpDTTime->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    labDtNextTime = new QLabel(this);
    labDtNextTime->setObjectName(QStringLiteral("labDtNextTime"));
    labDtNextTime->setWordWrap(true);
    chkRepeat = new QCheckBox(Tr("Repeat"), this);
    chkRepeat->setObjectName(QStringLiteral("chkRepeat"));
    cbRepeatMode = new QComboBox(this);
    cbRepeatMode->setObjectName(QStringLiteral("cbRepeatMode"));
    // The rows follow TDtRepeatMode from value 1 on, so row 0 is mode 1. The sheets below must
    // come in the same order.
    cbRepeatMode->addItems({Tr("By day"), Tr("By week"), Tr("By month"), Tr("By year")});
    pcDtRepeat = new QStackedWidget(this);
    pcDtRepeat->setObjectName(QStringLiteral("pcDtRepeat"));
    // A braced list is evaluated from left to right, so the sheets are created and added in the
    // order of the box's rows.
    for (QWidget* pSheet : {CreateDaysSheet(), CreateWeeksSheet(), CreateMonthsSheet(), CreateYearsSheet()})
        pcDtRepeat->addWidget(pSheet);

    auto* pStart = new QHBoxLayout;
    pStart->addWidget(new QLabel(Tr("Start:"), this));
    pStart->addWidget(dtpDTDate);
    pStart->addWidget(dtpDTTime);
    pStart->addStretch(1);
    auto* pRepeat = new QHBoxLayout;
    pRepeat->addWidget(chkRepeat);
    pRepeat->addWidget(cbRepeatMode);
    pRepeat->addStretch(1);
    pLayout->addLayout(pStart, 0, 0);
    pLayout->addLayout(pRepeat, 1, 0);
    pLayout->addWidget(pcDtRepeat, 2, 0);
    pLayout->addWidget(labDtNextTime, 3, 0);
    pLayout->setRowStretch(2, 1);

    // Connected after the controls are set up, so that building the page does not run the
    // handlers. Only a change of the date asks for new hints.
    connect(dtpDTDate, &QDateEdit::dateChanged, this, [this] { StartChanged(true); });
    connect(dtpDTTime, &QTimeEdit::timeChanged, this, [this] { StartChanged(false); });
    connect(chkRepeat, &QCheckBox::clicked, this, [this](bool AOn) {
        if (g_nLockCtrlEvents != 0)
            return;
        m_oData.m_fRepeat = AOn;
        Changed();
        ShowStates();
        // When repeating is switched off, ShowStates has just hidden the preview, so it is not
        // worked out.
        if (AOn)
            UpdatePreview();
    });
    // This signal also follows changes made by code, such as those in ShowStates, which is why the
    // lock is tested. An index of -1 means no row and has no mode.
    connect(cbRepeatMode, &QComboBox::currentIndexChanged, this, [this](int AIndex) {
        if (g_nLockCtrlEvents != 0 || AIndex < 0)
            return;
        m_oData.m_nRepeatMode = TDtRepeatMode(AIndex + 1);
        Changed();
        ShowStates();
        UpdateHints();
        UpdatePreview();
    });
}

// Date and time are one value in the data, so a change of either control rebuilds it from both.
void TfmTTrigDateTimePg::StartChanged(bool ADate)
{
    if (g_nLockCtrlEvents != 0)
        return;
    m_oData.m_dtStartTime =
        QDateTimeToDateTime(QDateTime(dtpDTDate->date(), dtpDTTime->time()));
    Changed();
    if (ADate)
        UpdateHints();
    // Without repeating the preview label is hidden and needs no text.
    if (m_oData.m_fRepeat)
        UpdatePreview();
}

void TfmTTrigDateTimePg::Init(ITaskPropertySheet* ASheet, TTaskPropertyObj AObj)
{
    m_iSheet = ASheet;
    auto* const* ppTrigger = std::get_if<TTaskTrigger*>(&AObj);
    // Anything but a date and time trigger leaves the pointer null; the page then shows default
    // values and saving writes nothing.
    m_pTrigger = ppTrigger != nullptr ? dynamic_cast<TDateTimeTaskTrigger*>(*ppTrigger) : nullptr;
    // Starts from fresh defaults, so nothing is left from an earlier Init when there is no trigger
    // to load.
    m_oData = TTTrigDateTimePgData(Now());
    if (m_pTrigger != nullptr)
        m_oData.Load(*m_pTrigger);
    UpdateCtrlData(false);
}

// Brings visibility, enabled states and mode buttons in line with m_oData. It leaves the periods,
// dates and reverse marks alone, so handlers can call it in the middle of an edit.
void TfmTTrigDateTimePg::ShowStates()
{
    // Without the lock, setting the repeat box below would run its handler, which calls this
    // method again.
    TLockCtrlEvents lock;
    const TTTrigDateTimePgData& d = m_oData;
    chkRepeat->setChecked(d.m_fRepeat);
    cbRepeatMode->setEnabled(d.m_fRepeat);
    cbRepeatMode->setCurrentIndex(int(d.m_nRepeatMode) - 1);
    pcDtRepeat->setVisible(d.m_fRepeat);
    labDtNextTime->setVisible(d.m_fRepeat);
    // A mode of 0 gives index -1, which the box above shows as no row; the stack is held to 0 to 3
    // and shows the first sheet instead.
    pcDtRepeat->setCurrentIndex(std::clamp(int(d.m_nRepeatMode) - 1, 0, 3));
    // In an exclusive group the checked button ignores setChecked(false). It is the call with true
    // for the new mode that clears the old one.
    rbDaysPeriod->setChecked(d.m_nByDaysMode == TByDaysMode::bdmInterval);
    rbDaysDows->setChecked(d.m_nByDaysMode == TByDaysMode::bdmDaysOfWeek);
    rbDaysDoms->setChecked(d.m_nByDaysMode == TByDaysMode::bdmDaysOfMonth);
    // Each input is usable only in the mode that reads it; disabled ones still show their values.
    edtDaysPeriod->setEnabled(d.m_nByDaysMode == TByDaysMode::bdmInterval);
    Grid(TDtGrid::Dows)->setEnabled(d.m_nByDaysMode == TByDaysMode::bdmDaysOfWeek);
    Grid(TDtGrid::Doms)->setEnabled(d.m_nByDaysMode == TByDaysMode::bdmDaysOfMonth);
    chkDomReverse->setEnabled(d.m_nByDaysMode == TByDaysMode::bdmDaysOfMonth);
    rbWeeksPeriod->setChecked(d.m_nByWeeksMode == TByWeeksMode::bwmInterval);
    rbWeeksOfMonth->setChecked(d.m_nByWeeksMode == TByWeeksMode::bwmWeeksOfMonth);
    rbWeeksOfYear->setChecked(d.m_nByWeeksMode == TByWeeksMode::bwmWeeksOfYear);
    edtWeeksPeriod->setEnabled(d.m_nByWeeksMode == TByWeeksMode::bwmInterval);
    Grid(TDtGrid::Woms)->setEnabled(d.m_nByWeeksMode == TByWeeksMode::bwmWeeksOfMonth);
    chkWomReverse->setEnabled(d.m_nByWeeksMode == TByWeeksMode::bwmWeeksOfMonth);
    Grid(TDtGrid::Woys)->setEnabled(d.m_nByWeeksMode == TByWeeksMode::bwmWeeksOfYear);
    chkWoyReverse->setEnabled(d.m_nByWeeksMode == TByWeeksMode::bwmWeeksOfYear);
    rbMonthsPeriod->setChecked(d.m_nByMonthsMode == TByMonthsMode::bmmInterval);
    rbMonthsByYear->setChecked(d.m_nByMonthsMode == TByMonthsMode::bmmMonthsOfYear);
    edtMonthsPeriod->setEnabled(d.m_nByMonthsMode == TByMonthsMode::bmmInterval);
    Grid(TDtGrid::Months)->setEnabled(d.m_nByMonthsMode == TByMonthsMode::bmmMonthsOfYear);
}

void TfmTTrigDateTimePg::UpdateCtrlData(bool ASave)
{
    if (ASave)
        return; // every control has given its value already
    // Without the lock, setDate would run StartChanged while the time control still shows its old
    // time.
    TLockCtrlEvents lock;
    const TTTrigDateTimePgData& d = m_oData;
    const QDateTime start = DateTimeToQDateTime(d.m_dtStartTime);
    dtpDTDate->setDate(start.date());
    dtpDTTime->setTime(start.time());
    ShowStates();
    // The fields are unsigned and may exceed a spin box: 3000000000 is shown as 2147483647. Under
    // the lock the field itself keeps its value until the user edits it.
    edtDaysPeriod->setValue(int(std::min<uint32_t>(d.m_nDaysInterval, INT_MAX)));
    edtWeeksPeriod->setValue(int(std::min<uint32_t>(d.m_nWeeksInterval, INT_MAX)));
    edtMonthsPeriod->setValue(int(std::min<uint32_t>(d.m_nMonthsInterval, INT_MAX)));
    edtYearsPeriod->setValue(int(std::min<uint32_t>(d.m_nYearsInterval, INT_MAX)));
    chkDomReverse->setChecked(d.m_fDomReverse);
    chkWomReverse->setChecked(d.m_fWomReverse);
    chkWoyReverse->setChecked(d.m_fWoyReverse);
    // A mode outside 1 to 4 has no button here, and button() would return null for it; the radio
    // buttons then stay as they are.
    if (int(d.m_nMonthDayMode) >= 1 && int(d.m_nMonthDayMode) <= 4)
        rgMonthsDay->button(int(d.m_nMonthDayMode) - 1)->setChecked(true);
    if (int(d.m_nYearDayMode) >= 1 && int(d.m_nYearDayMode) <= 8)
        rgYearsDay->button(int(d.m_nYearDayMode) - 1)->setChecked(true);
    UpdateHints();
    UpdatePreview();
    // The grids do not notice that the masks behind them were replaced, so they are told to paint
    // again.
    for (TDtGridView* pGrid : m_aGrids)
        pGrid->viewport()->update();
}

bool TfmTTrigDateTimePg::SaveAndValidatePage()
{
    UpdateCtrlData(true);
    // The current time goes along with the values, as Save takes it as a parameter. The page
    // itself never refuses to save.
    if (m_pTrigger != nullptr)
        m_oData.Save(*m_pTrigger, Now());
    return true;
}

void TfmTTrigDateTimePg::UpdateHints()
{
    labMonthDayModeHint->setText(m_oData.MonthHint());
    labYearDayModeHint->setText(m_oData.YearHint());
}

void TfmTTrigDateTimePg::UpdatePreview()
{
    // Worked out from the time of the call, so the text is only as recent as the last change that
    // led here.
    labDtNextTime->setText(m_oData.Preview(Now()));
}

void TfmTTrigDateTimePg::GridsChanged()
{
    // Repaints all grids, since the caller does not say which mask changed.
    for (TDtGridView* pGrid : m_aGrids)
        pGrid->viewport()->update();
    UpdatePreview();
}

void TfmTTrigDateTimePg::MenuMask(TDtMaskItem AItem)
{
    // The menu names no grid; m_oData picks the mask the command applies to, and false ends the
    // command without any update.
    if (!m_oData.ApplyMenu(AItem))
        return;
    Changed();
    GridsChanged();
}
