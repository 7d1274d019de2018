#pragma once

// The page of a date-and-time trigger: the start, and a repetition by days, weeks, months or years with
// its periods, grids of days, weeks and months, and day modes, over TTTrigDateTimePgData; the preview of
// the next ten run times follows every change. The trigger is written only when the page is saved.
// Main thread only.

#include "task_pages/uTActPageKit.h"
#include "task_pages/uTTrigDateTimePgData.h"

#include <QTableWidget>

#include <array>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QMenu;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTimeEdit;
class TDateTimeTaskTrigger;

// One grid of days, weeks or months: a cell shows its text, set cells in the page's colours (white
// text; the cell under the cursor shaded), cells past the used count stay empty. A left release over
// the cell the press began on toggles it; Space toggles the selected rectangle.
class TDtGridView : public QTableWidget
{
    Q_OBJECT
public:
    TDtGridView(TDtGrid AKind, QWidget* AParent);

    TDtGrid Kind() const { return m_nKind; }
    // The mask drawn.
    std::function<uint64_t()> OnGetMask;
    // A cell released over (its index) and Space over the selected rectangle (columns and rows).
    std::function<void(int AIndex)> OnToggleCell;
    std::function<void(const QRect& ACells)> OnToggleRect;
    // The colour of a set cell: focused or not, under the cursor or not (0xRRGGBB).
    static uint32_t SetCellColor(bool AFocused, bool ACurrent);

protected:
    void mousePressEvent(QMouseEvent* AEvent) override;
    void mouseReleaseEvent(QMouseEvent* AEvent) override;
    void keyPressEvent(QKeyEvent* AEvent) override;
    void focusInEvent(QFocusEvent* AEvent) override;
    void focusOutEvent(QFocusEvent* AEvent) override;

private:
    int IndexAt(const QPoint& APos) const;

    TDtGrid m_nKind;
    int m_nClickIdx = -1;
};

class TfmTTrigDateTimePg : public TTaskPageFrame
{
    Q_OBJECT
public:
    explicit TfmTTrigDateTimePg(QWidget* AParent = nullptr);

    void Init(ITaskPropertySheet* ASheet, TTaskPropertyObj AObj) override;
    void UpdateCtrlData(bool ASave) override;
    bool SaveAndValidatePage() override;

    const TTTrigDateTimePgData& Data() const { return m_oData; }
    TDtGridView* Grid(TDtGrid AGrid) const { return m_aGrids[size_t(AGrid)]; }
    // The grids' popup menu on the current grid.
    void MenuMask(TDtMaskItem AItem);

    QDateEdit* dtpDTDate = nullptr;
    QTimeEdit* dtpDTTime = nullptr;
    QLabel* labDtNextTime = nullptr;
    QCheckBox* chkRepeat = nullptr;
    QComboBox* cbRepeatMode = nullptr;
    QStackedWidget* pcDtRepeat = nullptr;
    QRadioButton* rbDaysPeriod = nullptr;
    QRadioButton* rbDaysDows = nullptr;
    QRadioButton* rbDaysDoms = nullptr;
    QSpinBox* edtDaysPeriod = nullptr;
    QCheckBox* chkDomReverse = nullptr;
    QRadioButton* rbWeeksPeriod = nullptr;
    QRadioButton* rbWeeksOfMonth = nullptr;
    QRadioButton* rbWeeksOfYear = nullptr;
    QSpinBox* edtWeeksPeriod = nullptr;
    QCheckBox* chkWomReverse = nullptr;
    QCheckBox* chkWoyReverse = nullptr;
    QRadioButton* rbMonthsPeriod = nullptr;
    QRadioButton* rbMonthsByYear = nullptr;
    QSpinBox* edtMonthsPeriod = nullptr;
    QButtonGroup* rgMonthsDay = nullptr;
    QLabel* labMonthDayModeHint = nullptr;
    QSpinBox* edtYearsPeriod = nullptr;
    QButtonGroup* rgYearsDay = nullptr;
    QLabel* labYearDayModeHint = nullptr;
    QMenu* menuDateTime = nullptr;

private:
    void CreateControls();
    QWidget* CreateDaysSheet();
    QWidget* CreateWeeksSheet();
    QWidget* CreateMonthsSheet();
    QWidget* CreateYearsSheet();
    TDtGridView* NewGrid(TDtGrid AKind, QWidget* AParent);
    QSpinBox* NewPeriodEdit(QWidget* AParent, const char* AName, uint32_t TTTrigDateTimePgData::*AField,
                            TDtRepeatMode AMode);
    QButtonGroup* NewDayModeGroup(QWidget* AParent, int ACount, TDtDayMode TTTrigDateTimePgData::*AField,
                                  TDtRepeatMode AMode, QWidget*& VBox);
    // The start from the two pickers.
    void StartChanged(bool ADate);
    void ShowStates();
    void UpdateHints();
    void UpdatePreview();
    void GridsChanged();

    TDateTimeTaskTrigger* m_pTrigger = nullptr;
    TTTrigDateTimePgData m_oData;
    std::array<TDtGridView*, DtGridCount> m_aGrids{};
};
