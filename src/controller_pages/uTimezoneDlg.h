#pragma once

// "Time Zone properties": the thin dialog over TTimezoneDlgData, which edits one or several time zones
// of one list of a controller: the enabled flag, the days, the interval (two time edits and the clock),
// the controller mode (mode list), the occupancy limit (first door of an AntiCovid controller) and the
// description. An undecided value shows as a grey check box, a cleared check box before a time edit,
// or a group box with a check box in its frame. Main thread only.

#include "controller_pages/uTimezoneDlgData.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTimeEdit;
class TCheckGroupBox;
class TTzAnalogClock;
class TfmControllerPg;

class TfmTimezoneDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TfmTimezoneDlg(QWidget* AParent = nullptr);
    ~TfmTimezoneDlg() override;

    // Set m_pCtrI, m_pWork, m_nTzListId and m_nTzMask before showing.
    TTimezoneDlgData& Data() { return m_oData; }

    QCheckBox* chkEnabled = nullptr;
    QGroupBox* grDaysOfWeek = nullptr;
    QCheckBox* m_aDowChecks[7] = {};
    QGroupBox* grTime = nullptr;
    QCheckBox* chkTimeFrom = nullptr; // shown for an undecided begin
    QTimeEdit* dtpTimeFrom = nullptr;
    QCheckBox* chkTimeTo = nullptr;
    QTimeEdit* dtpTimeTo = nullptr;
    TTzAnalogClock* m_oClock = nullptr;
    QLabel* stTotalForDay = nullptr;
    QLabel* stTotalForWeek = nullptr;
    TCheckGroupBox* grCtrMode = nullptr;
    QCheckBox* chkCtrMode = nullptr;
    QComboBox* cbCtrMode = nullptr;
    QGroupBox* grMaxCvd19 = nullptr;
    QCheckBox* chkCvdEnabled = nullptr;
    QLabel* labCvdMax = nullptr;
    QCheckBox* chkCvdMax = nullptr;
    QSpinBox* edtCvdMax = nullptr;
    TCheckGroupBox* grDescription = nullptr;
    QCheckBox* chkDescription = nullptr;
    QPlainTextEdit* edtDescription = nullptr;
    QCheckBox* chkWriteNow = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnApply = nullptr;
    QMenu* menuDow = nullptr;
    QMenu* menuClock = nullptr;
    QAction* miClockTwoCircles = nullptr;

    // Writes the changes; false (the dialog stays) when the check failed or a write raised, which the
    // operator is told.
    bool DoApply();

protected:
    void showEvent(QShowEvent* AEvent) override;

private:
    void CreateControls();
    QWidget* CreateTimeGroup();
    void CreateOptionGroups(class QVBoxLayout* ALayout);
    void BindHandlers();
    void PrepareShowing();
    void UpdateCtrlData();
    void ShowDays();
    void ReadCtrlData();
    void UpdateCtrlState();
    void UpdateClock();
    void UpdateTotals();
    void ShowPickerTimes();
    void PickerChanged(TTimezoneDlgData::TParamId AParam);
    void SetModified();
    void ClockMouseDown(int AButton, QPoint APos, bool ADouble);

    TTimezoneDlgData m_oData;
    QString m_sBaseCaption;
};

// Shows the dialog owned by the window for the zones AMask of list AList of the tab's controller;
// true when it closed with OK.
bool ShowTimezoneDlg(TfmControllerPg& APage, TTzListId AList, uint32_t AMask);
