/*
 * Shows time zone properties in widgets and carries the edits into m_oData, which holds the state,
 * loads it and applies it. Most handlers store one change there and then refresh the dependent
 * widgets from it; the description, the AntiCovid maximum and the write-now choice are read back
 * only when applying. Refreshes run under TLockCtrlEvents, and handlers whose signals they could
 * set off return while g_nLockCtrlEvents is not 0, so filling a widget does not count as an edit.
 * ShowTimezoneDlg must fill in the data before the dialog is shown, because showing it triggers
 * the load.
 */
#include "controller_pages/uTimezoneDlg.h"

#include "app/uAppMsgBox.h"
#include "controller_pages/ControllerPg.h"
#include "controller_pages/uTzAnalogClock.h"
#include "foundation/uAppSettings.h"
#include "foundation/uGuiTypes.h"
#include "foundation/uTextUtils.h"
#include "model/uDbTypesTzExchange.h"
#include "ui_kit/Zyb.WinApp.h"
#include "ui_kit/uCheckGroupBox.h"
#include "ui_kit/uKitForms.h"
#include "ui_kit/uTimePicker.h"
#include "ui_kit/uNextAnswer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <optional>
#include <tuple>

namespace {

using TTzParam = TTimezoneDlgData::TParamId;

constexpr int kTimezoneDlgHelp = 115;
constexpr int kTzMaxDescription = 16384;

// A parameter that is not current shows as partially checked whatever its value; TzTriValue reads
// that state back as no value.
Qt::CheckState TzTriState(bool ACurrent, bool AValue)
{
    return !ACurrent ? Qt::PartiallyChecked : AValue ? Qt::Checked : Qt::Unchecked;
}

std::optional<bool> TzTriValue(const QCheckBox* ABox)
{
    if (ABox->checkState() == Qt::PartiallyChecked)
        return std::nullopt;
    return ABox->checkState() == Qt::Checked;
}

// Minute 545 gives 09:05. The minute must stay below 1440, as QTime(24, 0) is invalid.
QTime TzPickerTime(TDateTime ATime)
{
    const int m = TTimezoneDlgData::MinuteOf(ATime);
    return QTime(m / 60, m % 60);
}

} // namespace

TfmTimezoneDlg::TfmTimezoneDlg(QWidget* AParent)
    : QDialog(AParent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("fmTimezoneDlg"));
    setWindowTitle(tr("Time Zone properties"));
    // Kept before PrepareShowing replaces the title, so that each caption is built from the plain
    // text and not from an earlier caption.
    m_sBaseCaption = windowTitle();
    // The widgets must exist before BindHandlers connects them, and the start values set here
    // cause no handler calls because nothing is bound yet.
    CreateControls();
    BindHandlers();
    InstallHelpKey(this, kTimezoneDlgHelp);
    ApplyDialogFont(this);
    RestoreFormState(this, TSavePosWin::spwTimezoneDlg);
}

// Runs for OK and Cancel alike, so the clock's look and the window state are saved either way. The
// child widgets are still alive here; QWidget's destructor deletes them afterwards.
TfmTimezoneDlg::~TfmTimezoneDlg()
{
    if (g_pAppSettings != nullptr)
        g_pAppSettings->SetClockTwoCircles(m_oClock->TwoCircles());
    SaveFormState(this, TSavePosWin::spwTimezoneDlg);
}

void TfmTimezoneDlg::CreateControls()
{
    auto* pMain = new QVBoxLayout(this);
    chkEnabled = new QCheckBox(tr("Enabled"), this);
    pMain->addWidget(chkEnabled);

    grDaysOfWeek = new QGroupBox(tr("Days of week"), this);
    grDaysOfWeek->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* pDays = new QGridLayout(grDaysOfWeek);
    for (int d = 0; d < 7; ++d) {
        // Qt numbers the days from 1 for Monday, so index 0 is Monday, as is bit 0 of the day
        // mask. The boxes fill columns of four: index 5, Saturday, goes to row 1 of column 1.
        m_aDowChecks[d] = new QCheckBox(QLocale().dayName(d + 1, QLocale::LongFormat), grDaysOfWeek);
        m_aDowChecks[d]->setObjectName(QStringLiteral("chkDow%1").arg(d));
        pDays->addWidget(m_aDowChecks[d], d % 4, d / 4);
    }
    menuDow = new QMenu(this);
    // The actions below capture this lambda by value, because the local is gone by the time one of
    // them is triggered. The masks are 127 for all seven bits and 31 for bits 0 to 4, Monday to
    // Friday.
    const auto setDows = [this](uint8_t ADows) {
        m_oData.SetDows(ADows);
        ShowDays();
        SetModified();
        UpdateTotals();
        UpdateCtrlState();
    };
    connect(menuDow->addAction(tr("Check all")), &QAction::triggered, this, [setDows] { setDows(127); });
    connect(menuDow->addAction(tr("Uncheck All")), &QAction::triggered, this, [setDows] { setDows(0); });
    menuDow->addSeparator();
    connect(menuDow->addAction(tr("Check all except weekends")), &QAction::triggered, this, [setDows] { setDows(31); });
    connect(grDaysOfWeek, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& APos) { menuDow->popup(grDaysOfWeek->mapToGlobal(APos)); });
    pMain->addWidget(grDaysOfWeek);
    pMain->addWidget(CreateTimeGroup());

    auto* pTotals = new QGridLayout;
    stTotalForDay = new QLabel(this);
    stTotalForWeek = new QLabel(this);
    pTotals->addWidget(new QLabel(tr("Total for the day:"), this), 0, 0);
    pTotals->addWidget(stTotalForDay, 0, 1);
    pTotals->addWidget(new QLabel(tr("Total for the week:"), this), 1, 0);
    pTotals->addWidget(stTotalForWeek, 1, 1);
    pMain->addLayout(pTotals);
    CreateOptionGroups(pMain);

    chkWriteNow = new QCheckBox(tr("Write to the controller now"), this);
    pMain->addWidget(chkWriteNow);
    auto* pButtons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, this);
    btnOk = pButtons->button(QDialogButtonBox::Ok);
    btnOk->setDefault(true);
    btnApply = pButtons->button(QDialogButtonBox::Apply);
    pMain->addWidget(pButtons);
    connect(pButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The dialog closes only when applying succeeded; after an error it stays open with the edits
    // in place.
    connect(btnOk, &QPushButton::clicked, this, [this] {
        if (DoApply())
            accept();
    });
    connect(btnApply, &QPushButton::clicked, this, [this] { DoApply(); });
}

QWidget* TfmTimezoneDlg::CreateTimeGroup()
{
    grTime = new QGroupBox(tr("Time"), this);
    auto* pTime = new QHBoxLayout(grTime);
    auto* pPickers = new QGridLayout;
    // VCheck and VEdit are references to the member pointers, which get their widgets here.
    const auto picker = [&](int ARow, const QString& ACaption, QCheckBox*& VCheck, QTimeEdit*& VEdit) {
        VCheck = new QCheckBox(grTime);
        VEdit = new TTimePicker(grTime);
        VEdit->setDisplayFormat(QStringLiteral("HH:mm"));
        pPickers->addWidget(new QLabel(ACaption, grTime), ARow, 0);
        pPickers->addWidget(VCheck, ARow, 1);
        pPickers->addWidget(VEdit, ARow, 2);
    };
    picker(0, tr("From:"), chkTimeFrom, dtpTimeFrom);
    picker(1, tr("To:"), chkTimeTo, dtpTimeTo);
    pPickers->setRowStretch(2, 1);
    pTime->addLayout(pPickers);
    m_oClock = new TTzAnalogClock(grTime);
    m_oClock->setObjectName(QStringLiteral("ClockFrom"));
    m_oClock->setFixedSize(170, 170);
    // Gives the clock a date; UpdateClock later replaces only the time of day and keeps that date.
    m_oClock->SetBeginTime(Now());
    pTime->addWidget(m_oClock);
    menuClock = new QMenu(this);
    miClockTwoCircles = menuClock->addAction(tr("Show two circles for 12 hours"));
    miClockTwoCircles->setCheckable(true);
    // The mark is taken from the clock each time the menu opens, since a middle click on the clock
    // switches the circles without the menu.
    connect(menuClock, &QMenu::aboutToShow, this, [this] { miClockTwoCircles->setChecked(m_oClock->TwoCircles()); });
    connect(miClockTwoCircles, &QAction::triggered, this, [this] { m_oClock->SetTwoCircles(!m_oClock->TwoCircles()); });
    return grTime;
}

void TfmTimezoneDlg::CreateOptionGroups(QVBoxLayout* ALayout)
{
    grCtrMode = new TCheckGroupBox(tr("Controller mode"), this);
    // Made hidden and outside the group box; PrepareShowing attaches it to the group's header only
    // when the parameter is not common. The description's box works the same way.
    chkCtrMode = new QCheckBox(tr("Controller mode"), this);
    chkCtrMode->hide();
    cbCtrMode = new QComboBox(grCtrMode);
    // The item order is a contract with ModeItem and SetModeItem of the data class: 0 is "Not
    // active", then block, free and wait as 1 to 3.
    cbCtrMode->addItem(LoadResString("Not active"));
    for (TCtrMode m : {TCtrMode::cmBlock, TCtrMode::cmFree, TCtrMode::cmWait})
        cbCtrMode->addItem(CtrModeToStr(m));
    (new QVBoxLayout(grCtrMode))->addWidget(cbCtrMode);
    ALayout->addWidget(grCtrMode);

    grMaxCvd19 = new QGroupBox(tr("Maximum for AntiCovid"), this);
    grMaxCvd19->hide();
    auto* pCvd = new QGridLayout(grMaxCvd19);
    chkCvdEnabled = new QCheckBox(tr("Enabled"), grMaxCvd19);
    labCvdMax = new QLabel(tr("Maximum:"), grMaxCvd19);
    // Stands in for the label with the same text: UpdateCtrlData shows the label when the maximum
    // is common, else this box.
    chkCvdMax = new QCheckBox(labCvdMax->text(), grMaxCvd19);
    edtCvdMax = new QSpinBox(grMaxCvd19);
    // The range must come before the value, as a spin box starts with a maximum of 99 and would
    // cut 65535 down to it.
    edtCvdMax->setRange(1, 65535);
    edtCvdMax->setValue(65535);
    pCvd->addWidget(chkCvdEnabled, 0, 0, 1, 3);
    pCvd->addWidget(labCvdMax, 1, 0);
    pCvd->addWidget(chkCvdMax, 1, 1);
    pCvd->addWidget(edtCvdMax, 1, 2);
    ALayout->addWidget(grMaxCvd19);

    grDescription = new TCheckGroupBox(tr("Description"), this);
    chkDescription = new QCheckBox(tr("Description"), this);
    chkDescription->hide();
    edtDescription = new QPlainTextEdit(grDescription);
    edtDescription->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    (new QVBoxLayout(grDescription))->addWidget(edtDescription);
    ALayout->addWidget(grDescription);
}

// Check boxes use clicked and the mode list uses activated, which Qt emits for user actions only.
// The time, number and text signals also fire when the program sets a value, so their handlers
// depend on the event lock.
void TfmTimezoneDlg::BindHandlers()
{
    const auto triState = [this](QCheckBox* ABox, TTzParam AParam) {
        connect(ABox, &QCheckBox::clicked, this, [this, ABox, AParam] {
            if (g_nLockCtrlEvents != 0)
                return;
            m_oData.SetTriState(AParam, TzTriValue(ABox));
            // Moving a box to the partial state takes the parameter out of the edit, so that alone
            // does not mark the data as modified.
            if (m_oData.IsCurrent(AParam))
                SetModified();
            UpdateClock();
            UpdateCtrlState();
            UpdateTotals();
        });
    };
    triState(chkEnabled, TTzParam::piEnabled);
    for (int d = 0; d < 7; ++d)
        triState(m_aDowChecks[d], TTimezoneDlgData::DayParam(d));
    triState(chkCvdEnabled, TTzParam::piACvdEnabled);
    const auto paramCheck = [this](QCheckBox* ABox, TTzParam AParam) {
        connect(ABox, &QCheckBox::clicked, this, [this, ABox, AParam] {
            if (g_nLockCtrlEvents != 0)
                return;
            // The box decides whether the parameter is current, and UpdateCtrlState then enables
            // or disables the editor that belongs to it.
            m_oData.SetParamChecked(AParam, ABox->isChecked());
            UpdateCtrlState();
            SetModified();
        });
    };
    paramCheck(chkCtrMode, TTzParam::piCtrMode);
    paramCheck(chkCvdMax, TTzParam::piACvdMax);
    paramCheck(chkDescription, TTzParam::piDescription);
    for (auto [pEdit, pCheck, nParam] :
         {std::tuple{dtpTimeFrom, chkTimeFrom, TTzParam::piFrom}, std::tuple{dtpTimeTo, chkTimeTo, TTzParam::piTo}}) {
        // Copied into a plain variable because C++17 lambdas cannot capture a structured binding.
        const TTzParam p = nParam;
        connect(pEdit, &QTimeEdit::timeChanged, this, [this, p] { PickerChanged(p); });
        connect(pCheck, &QCheckBox::clicked, this, [this, p] { PickerChanged(p); });
    }
    connect(cbCtrMode, &QComboBox::activated, this, [this](int AItem) {
        if (g_nLockCtrlEvents != 0 || AItem < 0)
            return;
        m_oData.SetModeItem(AItem);
        SetModified();
    });
    // Only marks the change; the number itself is fetched by ReadCtrlData.
    connect(edtCvdMax, &QSpinBox::valueChanged, this, [this] {
        if (g_nLockCtrlEvents == 0)
            SetModified();
    });
    connect(edtDescription, &QPlainTextEdit::textChanged, this, [this] {
        if (edtDescription->toPlainText().size() > kTzMaxDescription) {
            TLockCtrlEvents oLock;
            edtDescription->setPlainText(edtDescription->toPlainText().left(kTzMaxDescription));
        }
        if (g_nLockCtrlEvents == 0)
            SetModified();
    });
    // Dragging on the clock sets both times at once. The pickers are refreshed under the lock, so
    // their timeChanged does not come back through PickerChanged; the clock itself already shows
    // the new span.
    m_oClock->OnTimeChange = [this](TTzAnalogClock*) {
        m_oData.SetFromClock(TTimezoneDlgData::MinuteOf(m_oClock->BeginTime()), m_oClock->Minutes());
        ShowPickerTimes();
        SetModified();
        UpdateTotals();
    };
    m_oClock->OnMouseDown = [this](TTzAnalogClock*, const TTzAnalogClock::TMouse& AMouse) {
        ClockMouseDown(int(AMouse.m_nButton), AMouse.m_oPos, AMouse.m_fDouble);
    };
}

void TfmTimezoneDlg::ClockMouseDown(int AButton, QPoint APos, bool ADouble)
{
    if (AButton == Qt::LeftButton && ADouble) {
        m_oData.SetWholeDay();
        ShowPickerTimes();
        UpdateClock();
    } else if (AButton == Qt::RightButton) {
        menuClock->popup(m_oClock->mapToGlobal(APos));
    } else if (AButton == Qt::MiddleButton) {
        m_oClock->SetTwoCircles(!m_oClock->TwoCircles());
    }
}

// Serves the time editor and its check box alike: both are read again, whichever one fired.
void TfmTimezoneDlg::PickerChanged(TTzParam AParam)
{
    if (g_nLockCtrlEvents != 0)
        return;
    QTimeEdit* pEdit = AParam == TTzParam::piFrom ? dtpTimeFrom : dtpTimeTo;
    const QCheckBox* pCheck = AParam == TTzParam::piFrom ? chkTimeFrom : chkTimeTo;
    // For a common parameter the check box is hidden, so its state is ignored and the time always
    // counts. A picker at 09:05 is stored as minute 545; an unchecked box stores no time.
    if (m_oData.IsCommon(AParam) || pCheck->isChecked()) {
        const QTime t = pEdit->time();
        m_oData.SetPickerTime(AParam, TTimezoneDlgData::TimeOfMinute(t.hour() * 60 + t.minute()));
        SetModified();
    } else {
        m_oData.SetPickerTime(AParam, std::nullopt);
    }
    UpdateTotals();
    UpdateCtrlState();
    UpdateClock();
}

void TfmTimezoneDlg::showEvent(QShowEvent* AEvent)
{
    QDialog::showEvent(AEvent);
    // A spontaneous show comes from the window system, for instance when a minimized window is
    // restored. Loading again then would throw away the edits.
    if (!AEvent->spontaneous())
        PrepareShowing();
}

void TfmTimezoneDlg::PrepareShowing()
{
    if (g_pAppSettings != nullptr)
        m_oClock->SetTwoCircles(g_pAppSettings->m_fClockTwoCircles);
    // Everything below reads the loaded data, so the load comes first.
    m_oData.Load();
    const TTimezoneDlgData& d = m_oData;
    grDescription->SetCheckComponent(d.IsCommon(TTzParam::piDescription) ? nullptr : chkDescription);
    chkDescription->setVisible(!d.IsCommon(TTzParam::piDescription));
    grCtrMode->SetCheckComponent(d.IsCommon(TTzParam::piCtrMode) ? nullptr : chkCtrMode);
    chkCtrMode->setVisible(d.m_fCtrMode && !d.IsCommon(TTzParam::piCtrMode));
    grCtrMode->setVisible(d.m_fCtrMode);
    setWindowTitle(d.Caption(m_sBaseCaption));
    grMaxCvd19->setVisible(d.m_fAntiCovid);
    chkWriteNow->setVisible(d.m_fWriteNowAvailable);
    UpdateCtrlData();
    // Freshly loaded data has nothing to apply yet; SetModified turns the button on.
    btnApply->setEnabled(false);
}

void TfmTimezoneDlg::UpdateCtrlData()
{
    // Held for the whole refill. ShowDays and ShowPickerTimes take their own lock inside this one,
    // so the lock has to nest.
    TLockCtrlEvents oLock;
    const TTimezoneDlgData& d = m_oData;
    const auto showTri = [&d](QCheckBox* ABox, TTzParam AParam, bool AValue) {
        // Without the third state a click only switches between on and off, so a common parameter
        // cannot be made undecided by hand.
        ABox->setTristate(!d.IsCommon(AParam));
        ABox->setCheckState(TzTriState(d.IsCurrent(AParam), AValue));
    };
    showTri(chkEnabled, TTzParam::piEnabled, d.m_rTimeZone.m_fEnabled);
    ShowDays();
    chkTimeFrom->setVisible(!d.IsCommon(TTzParam::piFrom));
    chkTimeFrom->setChecked(d.IsCurrent(TTzParam::piFrom));
    chkTimeTo->setVisible(!d.IsCommon(TTzParam::piTo));
    chkTimeTo->setChecked(d.IsCurrent(TTzParam::piTo));
    ShowPickerTimes();
    UpdateClock();
    chkCtrMode->setChecked(d.IsCurrent(TTzParam::piCtrMode));
    cbCtrMode->setCurrentIndex(TTimezoneDlgData::ModeItem(d.m_rTimeZone.m_nCtrMode));
    if (d.m_fAntiCovid) {
        showTri(chkCvdEnabled, TTzParam::piACvdEnabled, d.m_fCvdEnabled);
        labCvdMax->setVisible(d.IsCommon(TTzParam::piACvdMax));
        chkCvdMax->setVisible(!d.IsCommon(TTzParam::piACvdMax));
        chkCvdMax->setChecked(d.IsCurrent(TTzParam::piACvdMax));
        edtCvdMax->setValue(d.m_nCvdMax);
    }
    chkDescription->setChecked(d.IsCurrent(TTzParam::piDescription));
    edtDescription->setPlainText(MemoTextFromStored(d.m_rTimeZone.m_sDescription));
    // Clears the flag after the text is set, so that ReadCtrlData sees it only when the user has
    // typed.
    edtDescription->document()->setModified(false);
    UpdateTotals();
    UpdateCtrlState();
    chkWriteNow->setChecked(d.m_fWriteToCtrNow);
}

void TfmTimezoneDlg::ShowDays()
{
    TLockCtrlEvents oLock;
    const TTimezoneDlgData& d = m_oData;
    for (int day = 0; day < 7; ++day) {
        const TTzParam p = TTimezoneDlgData::DayParam(day);
        m_aDowChecks[day]->setTristate(!d.IsCommon(p));
        // Bit number day of the mask: with 31, day 4 gives 1 and day 5 gives 0.
        m_aDowChecks[day]->setCheckState(TzTriState(d.IsCurrent(p), (d.m_rTimeZone.m_nDows >> day & 1) != 0));
    }
}

// Collects the values whose handlers only mark a change or that have no handler. DoApply must call
// it before Apply, or those edits would be missing.
void TfmTimezoneDlg::ReadCtrlData()
{
    if (m_oData.m_fAntiCovid)
        m_oData.m_nCvdMax = edtCvdMax->value();
    // An untouched description is not converted back, so its stored form stays exactly as it was
    // loaded.
    if (edtDescription->document()->isModified()) {
        m_oData.m_rTimeZone.m_sDescription = MemoTextToStored(edtDescription->toPlainText());
        edtDescription->document()->setModified(false);
    }
    m_oData.m_fWriteToCtrNow = chkWriteNow->isChecked();
}

void TfmTimezoneDlg::ShowPickerTimes()
{
    // Without the lock, setting the first picker would run PickerChanged, whose refresh starts
    // from half-updated widgets.
    TLockCtrlEvents oLock;
    dtpTimeFrom->setTime(TzPickerTime(m_oData.m_dtFrom));
    dtpTimeTo->setTime(TzPickerTime(m_oData.m_dtTo));
}

void TfmTimezoneDlg::UpdateCtrlState()
{
    const TTimezoneDlgData& d = m_oData;
    const bool f = d.TimeEditable();
    grDaysOfWeek->setEnabled(f);
    grTime->setEnabled(f);
    // A picker needs both: times that can be edited at all and a current value of its own.
    dtpTimeFrom->setEnabled(f && d.IsCurrent(TTzParam::piFrom));
    dtpTimeTo->setEnabled(f && d.IsCurrent(TTzParam::piTo));
    m_oClock->setVisible(d.ClockVisible());
    cbCtrMode->setEnabled(d.IsCurrent(TTzParam::piCtrMode));
    labCvdMax->setEnabled(d.m_fCvdEnabled);
    chkCvdMax->setEnabled(d.m_fCvdEnabled);
    edtCvdMax->setEnabled(d.m_fCvdEnabled && d.IsCurrent(TTzParam::piACvdMax));
    edtDescription->setEnabled(d.IsCurrent(TTzParam::piDescription));
    grCtrMode->UpdateState();
    grDescription->UpdateState();
}

void TfmTimezoneDlg::UpdateClock()
{
    m_oClock->setVisible(m_oData.ClockVisible());
    // A hidden clock keeps its old span; it is set again on the next call that finds it visible.
    if (!m_oData.ClockVisible())
        return;
    // Only the time of day changes: with a start minute of 545 the clock begins at 09:05 on the
    // date it already had.
    m_oClock->SetBeginTime(DateOf(m_oClock->BeginTime()) + TTimezoneDlgData::TimeOfMinute(m_oData.ClockBegin()));
    m_oClock->SetMinutes(m_oData.ClockMinutes());
}

void TfmTimezoneDlg::UpdateTotals()
{
    stTotalForDay->setText(m_oData.DayTotalText());
    stTotalForWeek->setText(m_oData.WeekTotalText());
}

void TfmTimezoneDlg::SetModified()
{
    m_oData.m_fModified = true;
    btnApply->setEnabled(true);
}

bool TfmTimezoneDlg::DoApply()
{
    ReadCtrlData();
    try {
        if (m_oData.Apply() == TTimezoneDlgData::TApplyResult::arNoDays) {
            AppMsgBox(tr("You must select days of the week."), TMsgBoxIcon::Warning, TMsgBoxButtons::Ok);
            m_aDowChecks[0]->setFocus();
            return false;
        }
    } catch (...) {
        ShowAppException(std::current_exception());
        return false;
    }
    // Follows the flag as Apply left it, instead of assuming that nothing remains to be applied.
    btnApply->setEnabled(m_oData.m_fModified);
    return true;
}

bool ShowTimezoneDlg(TfmControllerPg& APage, TTzListId AList, uint32_t AMask)
{
    TfmTimezoneDlg oDlg(APage.PageHost().DialogParent(&APage));
    TTimezoneDlgData& d = oDlg.Data();
    // These fields must be set before ExecModalForm, because the show event loads the data from
    // them.
    d.m_pCtrI = APage.CtrInfo();
    d.m_pWork = &APage.Work();
    d.m_nTzListId = AList;
    d.m_nTzMask = AMask;
    // True only when closed with OK: after Apply and then Cancel the result is false although
    // changes were applied.
    return ExecModalForm(oDlg) == QDialog::Accepted;
}
