/*
 * Shows and edits the lock times of up to two doors and switches the old emergency opening and the
 * door lock on or off. An edit is first marked as modified, then stored in the controller's record
 * in tenths of a second, and DoSyncLockTimes exchanges the record with the device. Changes of the
 * record come back through OnCtrInfoChange, which reloads the edits that carry no unsaved input.
 * While the page sets its own controls, the shared counter g_nLockCtrlEvents keeps those updates
 * from being taken for user input. Pending edits must be stored before the times are copied, read
 * or written.
 */
#include "controller_pages/CtrLockPg.h"

#include "app/uAppHelp.h"
#include "app/uAppMsgBox.h"
#include "controller_work/uCtrTabWork.h"
#include "controller_pages/ControllerPg.h"
#include "controller_pages/uSubPageActions.h"
#include "devices/uDevDispatcher.h"
#include "main_window/uMainActions.h"
#include "model/uDbTypesCtrIO.h"
#include "model/uDbTypesCtrInfo.h"
#include "platform/uCriticalSection.h"
#include "ui_kit/Zyb.WinApp.h"
#include "ui_kit/uErrorGuard.h"
#include "ui_kit/uGuiUtils.h"
#include "ui_kit/uSpinEditDouble.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kTimeEditChars = 7;

// Text and icon are taken from the action once, at creation, so the action must be complete by
// then. The enabled state is not followed either, which is why UpdateActions sets it on actions
// and buttons separately.
QPushButton* NewLockButton(const QString& AName, QAction* AAction, QWidget* AParent)
{
    auto* p = new QPushButton(AAction->text(), AParent);
    p->setObjectName(AName);
    p->setIcon(AAction->icon());
    QObject::connect(p, &QPushButton::clicked, AAction, [AAction] { AAction->trigger(); });
    return p;
}

// A "title|text" hint as the edit's tool tip: the title bold, the text below it.
void SetTitledHint(QWidget* AWidget, const QString& AHint)
{
    // The hint "Open time|Line one", for example, becomes a bold "Open time" with "Line one" below
    // it. The unsplit text is kept in the property.
    AWidget->setProperty("hint", AHint);
    const QString sTitle = AHint.section(QLatin1Char('|'), 0, 0);
    // Everything after the first bar is the text, so further bars stay in it. Escaping has to come
    // before the line breaks are replaced, or the inserted break tags would be escaped as well.
    QString sText = AHint.section(QLatin1Char('|'), 1).trimmed().toHtmlEscaped();
    sText.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
    // Both values go into one arg call, so a "%2" that happens to stand in the title is not
    // replaced by the text.
    AWidget->setToolTip(QStringLiteral("<b>%1</b><br>%2").arg(sTitle.toHtmlEscaped(), sText));
}

} // namespace

TfmCtrLockPg::TfmCtrLockPg(TfmControllerPg& AOwner) : m_rOwner(AOwner)
{
    // The actions come first, because CreateControls builds buttons from their texts and icons.
    setObjectName(QStringLiteral("fmCtrLockPg"));
    CreateActions();
    CreateControls();
}

TfmCtrLockPg::~TfmCtrLockPg() = default;

TCtrInfo& TfmCtrLockPg::CtrI() const
{
    // The owner's controller data must exist here, as the pointer is dereferenced without a check.
    return *m_rOwner.CtrInfo();
}

bool TfmCtrLockPg::IsCtrOpen() const
{
    // HasCtr is tested first, so Work() is asked only when there is a controller.
    return m_rOwner.HasCtr() && m_rOwner.Work().CtrEnabled();
}

// ---- controls ----------------------------------------------------------------------------------------

void TfmCtrLockPg::CreateActions()
{
    // Each action's handler guards its work itself, so an error while talking to the controller is
    // dealt with there and does not leave the slot.
    const TSubPageActions add(this);
    actLockReadTimes = add(QStringLiteral("actLockReadTimes"), tr("Read from controller"), [this] { DoReadLockTimes(); });
    actLockWriteTimes = add(QStringLiteral("actLockWriteTimes"), tr("Write to controller"), [this] { DoWriteLockTimes(); });
    actLockEOActivate = add(QStringLiteral("actLockEOActivate"), tr("On"),
                            [this] { Guarded([&] { m_rOwner.Work().SetOldEmergOpen(true); }); });
    actLockEODeactivate = add(QStringLiteral("actLockEODeactivate"), tr("Off"),
                              [this] { Guarded([&] { m_rOwner.Work().SetOldEmergOpen(false); }); });
    actLockBlock = add(QStringLiteral("actLockBlock"), tr("On"),
                       [this] { Guarded([&] { m_rOwner.Work().SetLockDoorMode(true); }); });
    actLockUnblock = add(QStringLiteral("actLockUnblock"), tr("Off"),
                         [this] { Guarded([&] { m_rOwner.Work().SetLockDoorMode(false); }); });
    // The icons are set here, before any button is made, because NewLockButton copies them.
    actLockReadTimes->setIcon(TMainActions::NamedIcon(QStringLiteral("rCtrRead"), 16));
    actLockWriteTimes->setIcon(TMainActions::NamedIcon(QStringLiteral("rCtrWrite"), 16));
}

QWidget* TfmCtrLockPg::CreateDoorColumn(int ADoor, QWidget* AParent)
{
    // The first index is the door and the second the time: open, opening control, closing control.
    // The captions in CreateControls have to follow the same order.
    static const char* const kEditNames[kDoorCount][kLockTimeCount] = {
        {"edtLockOpenTime", "edtLockLetTime", "edtLockMaxTime"},
        {"edtLockOpenTimeOut", "edtLockLetTimeOut", "edtLockMaxTimeOut"}};
    auto* pColumn = new QWidget(AParent);
    auto* pLayout = new QVBoxLayout(pColumn);
    pLayout->setContentsMargins(0, 0, 0, 0);
    auto* pTitle = new QLabel(pColumn);
    pTitle->setObjectName(ADoor == 0 ? QStringLiteral("labLockTimesInOut") : QStringLiteral("labLockTimesOut"));
    pLayout->addWidget(pTitle);
    (ADoor == 0 ? labLockTimesInOut : labLockTimesOut) = pTitle;
    for (int i = 0; i < kLockTimeCount; ++i) {
        auto* e = new TSpinEditDouble(pColumn);
        e->setObjectName(QString::fromLatin1(kEditNames[ADoor][i]));
        e->SetIncrement(0.1);
        e->SetMinValue(LockTimeLower(i));
        e->SetMaxValue(LockTimeUpper(false));
        e->Edit()->setMaxLength(kTimeEditChars);
        // The starting value is set before textChanged is connected, so it does not mark the edit
        // as modified. kDefOpenTime is in tenths, hence the division by ten.
        e->SetValue(i == 0 ? kDefOpenTime / 10.0 : 0.0);
        // Door and time are packed into one number. With three times per door, the last time of
        // door 1 gets 1 * 3 + 2 = 5, and EditChanged gets them back as 5 / 3 = 1 and 5 % 3 = 2.
        const int nTag = ADoor * kLockTimeCount + i;
        e->setProperty("tag", nTag);
        connect(e->Edit(), &QLineEdit::textChanged, this, [this, nTag] { EditChanged(nTag); });
        // The value is stored when the edit is finished, not with each typed character, and only
        // if it was changed. Just passing through the field stores nothing.
        connect(e, &QAbstractSpinBox::editingFinished, this, [this, ADoor, i] {
            if (IsEditModified(ADoor, i))
                Guarded([&] { UpdateEdit(ADoor, i, true); });
        });
        FTimeEdits[size_t(ADoor)][size_t(i)] = e;
        pLayout->addWidget(e);
    }
    auto* pBig = new QCheckBox(pColumn);
    pBig->setObjectName(ADoor == 0 ? QStringLiteral("chkBigTime") : QStringLiteral("chkBigTimeOut"));
    // The clicked signal is sent for user clicks but not for setChecked, so UpdateBigTimeCtrl can
    // set the box without storing anything.
    connect(pBig, &QCheckBox::clicked, this, [this, ADoor](bool AChecked) { BigTimeClicked(ADoor, AChecked); });
    FBigTimeCtrls[size_t(ADoor)] = pBig;
    pLayout->addWidget(pBig);
    return pColumn;
}

void TfmCtrLockPg::CreateControls()
{
    auto* pMain = new QVBoxLayout(this);
    grLockTimes = new QGroupBox(tr("Lock Times"), this);
    grLockTimes->setObjectName(QStringLiteral("grLockTimes"));
    auto* pGrid = new QGridLayout(grLockTimes);
    auto* pCaptions = new QWidget(grLockTimes);
    auto* pCapLayout = new QVBoxLayout(pCaptions);
    pCapLayout->setContentsMargins(0, 0, 0, 0);
    QWidget* pIn = CreateDoorColumn(0, grLockTimes);
    panLockTimesOut = CreateDoorColumn(1, grLockTimes);
    panLockTimesOut->setObjectName(QStringLiteral("panLockTimesOut"));
    // The captions take the height of an edit so that they line up with the rows beside them. This
    // needs the first edit to exist, so the door columns are created before the captions.
    const int nRowHeight = FTimeEdits[0][0]->sizeHint().height();
    const auto caption = [&](const QString& AText) {
        auto* p = new QLabel(AText, pCaptions);
        p->setMinimumHeight(nRowHeight);
        p->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        pCapLayout->addWidget(p);
        return p;
    };
    // An empty caption stands beside the title row of the door columns and keeps the other
    // captions level with their edits.
    caption(QString());
    caption(tr("Open time (sec):"));
    caption(tr("Opening control time (sec):"));
    caption(tr("Closing control time (sec):"));
    labBigTime = caption(tr("Big time:"));
    labBigTime->setObjectName(QStringLiteral("labBigTime"));
    pGrid->addWidget(pCaptions, 0, 0);
    pGrid->addWidget(pIn, 0, 1);
    pGrid->addWidget(panLockTimesOut, 0, 2);
    // The empty fourth column takes the spare width, so the door columns keep their natural size
    // at the left.
    pGrid->setColumnStretch(3, 1);

    auto* pButtons = new QHBoxLayout;
    btnLockTimesDefaullt = new QPushButton(tr("Defaullt"), grLockTimes);
    btnLockTimesDefaullt->setObjectName(QStringLiteral("btnLockTimesDefaullt"));
    connect(btnLockTimesDefaullt, &QPushButton::clicked, this, [this] { SetDefaults(); });
    btnTimeIn2Out = new QPushButton(QStringLiteral(">>"), grLockTimes);
    btnTimeIn2Out->setObjectName(QStringLiteral("btnTimeIn2Out"));
    connect(btnTimeIn2Out, &QPushButton::clicked, this, [this] { CopyDoor(0, 1); });
    btnTimeOut2In = new QPushButton(QStringLiteral("<<"), grLockTimes);
    btnTimeOut2In->setObjectName(QStringLiteral("btnTimeOut2In"));
    connect(btnTimeOut2In, &QPushButton::clicked, this, [this] { CopyDoor(1, 0); });
    btnTimeRead = NewLockButton(QStringLiteral("btnTimeRead"), actLockReadTimes, grLockTimes);
    btnTimeWrite = NewLockButton(QStringLiteral("btnTimeWrite"), actLockWriteTimes, grLockTimes);
    for (QPushButton* p : {btnLockTimesDefaullt, btnTimeIn2Out, btnTimeOut2In, btnTimeRead, btnTimeWrite})
        pButtons->addWidget(p);
    pButtons->addStretch();
    pGrid->addLayout(pButtons, 1, 0, 1, 4);
    pMain->addWidget(grLockTimes);

    // Builds one group with an on button, an off button and a state label. The widget pointers are
    // passed by reference, so the calls below fill the page's own members.
    const auto stateGroup = [&](const QString& ACaption, QPushButton*& VOn, QPushButton*& VOff, QLabel*& VState,
                                QAction* AOn, QAction* AOff, const QString& AOnName, const QString& AOffName,
                                const QString& AStateName) {
        auto* g = new QGroupBox(ACaption, this);
        auto* pRow = new QHBoxLayout(g);
        VOn = NewLockButton(AOnName, AOn, g);
        VOff = NewLockButton(AOffName, AOff, g);
        VState = new QLabel(g);
        VState->setObjectName(AStateName);
        VState->setMinimumWidth(60);
        pRow->addWidget(VOn);
        pRow->addWidget(VOff);
        pRow->addWidget(VState);
        pRow->addStretch();
        pMain->addWidget(g);
    };
    stateGroup(tr("Emergency opening (old command)"), btnLockEOActivate, btnLockEODeactivate, stEmergency,
               actLockEOActivate, actLockEODeactivate, QStringLiteral("btnLockEOActivate"),
               QStringLiteral("btnLockEODeactivate"), QStringLiteral("stEmergency"));
    stateGroup(tr("Lock the door"), btnLBlock, btnLUnblock, stLockDoor, actLockBlock, actLockUnblock,
               QStringLiteral("btnLBlock"), QStringLiteral("btnLUnblock"), QStringLiteral("stLockDoor"));
    pMain->addStretch();
}

// ---- ICtrDocTab ----------------------------------------------------------------------------------------

void TfmCtrLockPg::Init()
{
    setProperty("helpContext", HelpContext::hcCtrLock);
    // Only the states and the actions are refreshed here. The time edits are loaded on the first
    // show.
    UpdateOldEmergOpenStatus();
    UpdateBlockStatus();
    UpdateActions();
}

void TfmCtrLockPg::Save()
{
    // Until the page has been shown once, the edits hold their starting values and not the
    // controller's, so there is nothing to store.
    if (FTabInit)
        Guarded([&] { UpdateEdits(true); });
}

void TfmCtrLockPg::OnCtrInfoChange(TCtrIUFlags AUpdates)
{
    if (AUpdates.Contains(TCtrIUFlag::ciufCtrFlags))
        for (QCheckBox* p : FBigTimeCtrls)
            p->setVisible(CtrI().BigTimeSupport());
    // A change of the flags reloads the times too, because UpdateEdits and UpdateBigTimeCtrl also
    // decide, from the controller's abilities, what is visible.
    if (AUpdates.Contains(TCtrIUFlag::ciufLockTime) || AUpdates.Contains(TCtrIUFlag::ciufCtrFlags)) {
        UpdateEdits(false);
        UpdateBigTimeCtrl();
    }
    UpdateActions();
}

void TfmCtrLockPg::OnCtrNotify(TCtrNotifs AMsgs)
{
    // A new connection refreshes everything that depends on the device. Any other message
    // refreshes just the state it concerns, and a lost connection refreshes both states.
    if (AMsgs.Contains(TCtrNotification::ctrnConnectChanged) && m_rOwner.IsCtrConnected()) {
        UpdateBigTimeCtrl();
        UpdateOldEmergOpenStatus();
        UpdateBlockStatus();
    } else {
        if (AMsgs.Contains(TCtrNotification::ctrnLockDoorChanged) ||
            AMsgs.Contains(TCtrNotification::ctrnConnectChanged))
            UpdateBlockStatus();
        if (AMsgs.Contains(TCtrNotification::ctrnOldEmergOpenChanged) ||
            AMsgs.Contains(TCtrNotification::ctrnConnectChanged))
            UpdateOldEmergOpenStatus();
    }
    UpdateActions();
}

bool TfmCtrLockPg::MyActionExecute(TMyActionKind AType)
{
    // Returning false tells the caller that the page does not handle this action. MyActionUpdate
    // answers for the same two kinds, so a new kind has to be added in both places.
    switch (AType) {
    case TMyActionKind::maCtrRead: DoReadLockTimes(); return true;
    case TMyActionKind::maCtrWrite: DoWriteLockTimes(); return true;
    default: return false;
    }
}

bool TfmCtrLockPg::MyActionUpdate(TMyActionKind AType, QAction* AAction)
{
    switch (AType) {
    case TMyActionKind::maCtrRead:
    case TMyActionKind::maCtrWrite: AAction->setEnabled(IsCtrOpen()); return true;
    default: return false;
    }
}

// ---- the edits ------------------------------------------------------------------------------------------

void TfmCtrLockPg::UpdateEdit(int ADoor, int AIdx, bool ASave)
{
    // Moves one time between its edit and the record: with ASave true from the edit to the record,
    // otherwise back. A door without a record is skipped.
    const TCtrIO* pIO = CtrI().m_aIOs[size_t(ADoor)].get();
    if (pIO == nullptr)
        return;
    TSpinEditDouble* e = FTimeEdits[size_t(ADoor)][size_t(AIdx)];
    bool& fModified = m_aModified[size_t(ADoor * kLockTimeCount + AIdx)];
    if (ASave) {
        // Only edits the user has changed are stored, so UpdateEdits(true) can be called at any
        // time without rewriting the other times.
        if (!fModified)
            return;
        // The mark is removed before the time is stored. A refresh that arrives during the store
        // then loads the stored value, where a mark still set would make it skip the edit.
        fModified = false;
        // The edit holds seconds and the record tenths, so 3.5 in the edit is stored as 35.
        CtrI().SetLockTime(uint8_t(ADoor), AIdx, LockSecondsToTenths(e->Value()), true);
        return;
    }
    // Setting the limit or the value changes the text and so calls EditChanged. While this lock is
    // held EditChanged returns at once, and the loading does not count as user input.
    TLockCtrlEvents oLock;
    // The limit comes before the value, because a long time allowed by the big time setting could
    // otherwise be cut to the lower limit.
    e->SetMaxValue(LockTimeUpper(pIO->m_fBigTime));
    // An edit with unsaved input keeps it; only unmodified edits take the record's value.
    if (!fModified)
        e->SetValue(pIO->m_aLTimes[size_t(AIdx)] / 10.0);
    // Bold marks a time whose sync bit is clear. With m_nLTimeSync equal to 5, binary 101, time 1
    // gives 5 >> 1 = 2 and 2 & 1 = 0, so it is bold, while times 0 and 2 are not.
    SetControlFontBold(e, (pIO->m_nLTimeSync >> AIdx & 1) == 0);
}

void TfmCtrLockPg::UpdateEdits(bool ASave)
{
    // The loop covers just the doors the controller reports, so a hidden second column is neither
    // stored nor loaded.
    const int nDoors = CtrI().LockIOCount();
    for (int d = 0; d < nDoors; ++d)
        for (int i = 0; i < kLockTimeCount; ++i)
            UpdateEdit(d, i, ASave);
    // Storing ends here, since visibility and titles depend on the controller and not on the
    // values in the edits.
    if (ASave)
        return;
    const bool fTwo = nDoors > 1;
    panLockTimesOut->setVisible(fTwo);
    // With one door the copies would fill the shown door from the record's unused second one.
    btnTimeIn2Out->setVisible(fTwo);
    btnTimeOut2In->setVisible(fTwo);
    labLockTimesInOut->setText(LockColumnTitle(fTwo));
    labLockTimesOut->setText(tr("Out"));
    labBigTime->setVisible(CtrI().BigTimeSupport());
}

void TfmCtrLockPg::UpdateBigTimeCtrl()
{
    // New limits can change an edit's text, so the events are locked here as well.
    TLockCtrlEvents oLock;
    // Unlike UpdateEdits, this runs over both columns, even when the second is hidden. A door
    // without a record gets an unchecked box and the normal limit.
    for (int d = 0; d < kDoorCount; ++d) {
        const TCtrIO* pIO = CtrI().m_aIOs[size_t(d)].get();
        const bool fBig = pIO != nullptr && pIO->m_fBigTime;
        FBigTimeCtrls[size_t(d)]->setVisible(CtrI().BigTimeSupport());
        FBigTimeCtrls[size_t(d)]->setChecked(fBig);
        for (int i = 0; i < kLockTimeCount; ++i) {
            FTimeEdits[size_t(d)][size_t(i)]->SetMaxValue(LockTimeUpper(fBig));
            // The hint is built for the current limit, so it has to be renewed whenever the big
            // time setting changes.
            SetTitledHint(FTimeEdits[size_t(d)][size_t(i)], LockTimeHint(i, fBig));
        }
    }
}

void TfmCtrLockPg::EditChanged(int ATag)
{
    // A counter above zero means that the page itself is changing the controls.
    if (g_nLockCtrlEvents > 0)
        return;
    // Typing sets the mark and clears the time's sync bit at once, while the value waits until
    // editing is finished or UpdateEdits(true) runs.
    m_aModified[size_t(ATag)] = true;
    Guarded([&] { CtrI().SetLockTimeSync(uint8_t(ATag / kLockTimeCount), ATag % kLockTimeCount, false); });
}

void TfmCtrLockPg::BigTimeClicked(int ADoor, bool AChecked)
{
    if (g_nLockCtrlEvents > 0)
        return;
    Guarded([&] {
        // The door's whole set of times is read, the flag changed and the set stored again, so the
        // times and the flag go through StoreDoorLockTimes together.
        TLockTimes r = DoorLockTimes(CtrI(), ADoor);
        r.fBigTime = AChecked;
        StoreDoorLockTimes(CtrI(), ADoor, r);
    });
}

void TfmCtrLockPg::SetDefaults()
{
    Guarded([&] { ResetLockTimes(CtrI()); });
}

void TfmCtrLockPg::CopyDoor(int AFrom, int ATo)
{
    Guarded([&] {
        // Pending input is stored first, so that the copy, which works on the record, includes
        // what was just typed. It also clears the marks, so the target door's edits are free to
        // take the copied values.
        UpdateEdits(true);
        CopyLockTimes(CtrI(), AFrom, ATo);
    });
}

// ---- the device ----------------------------------------------------------------------------------------

void TfmCtrLockPg::DoReadLockTimes()
{
    Guarded([&] {
        // Storing before the read clears the modified marks. An edit still marked would ignore the
        // times that come from the controller.
        UpdateEdits(true);
        m_rOwner.Work().DoSyncLockTimes(false);
    });
}

void TfmCtrLockPg::DoWriteLockTimes()
{
    Guarded([&] {
        // The order matters: the edits are stored, then PrepareLockTimesWrite works on the
        // complete record, and only then is the record sent.
        UpdateEdits(true);
        PrepareLockTimesWrite(CtrI());
        m_rOwner.Work().DoSyncLockTimes(true);
    });
}

void TfmCtrLockPg::UpdateOldEmergOpenStatus()
{
    bool fSupported = false, fOn = false;
    if (m_rOwner.HasCtr()) {
        // Both fields come from one copy of the status, so support and state belong to the same
        // moment. A missing controller and one without this command are shown alike, with no
        // state.
        const TCtrStatus st = m_rOwner.Work().Live().Status();
        fSupported = st.nCtrFlags.Contains(TCtrFlag::ctrfOldEmergOpen);
        fOn = st.fOldEmergOpen;
    }
    if (fSupported)
        SetStaticTextOnOff(stEmergency, fOn);
    else
        SetStaticTextNone(stEmergency);
}

void TfmCtrLockPg::UpdateBlockStatus()
{
    // The door lock state is shown only for an open controller. IsCtrOpen also covers the case of
    // no controller, so Work() is safe to call here.
    if (IsCtrOpen()) {
        SetStaticTextOnOff(stLockDoor, m_rOwner.Work().Live().Status().fLockDoor);
    } else {
        SetStaticTextNone(stLockDoor);
    }
}

void TfmCtrLockPg::UpdateActions()
{
    const bool fOpen = IsCtrOpen();
    // The actions need an open controller, not merely one that has been chosen. The buttons get
    // the same state because they do not follow their actions.
    for (QAction* a : {actLockReadTimes, actLockWriteTimes, actLockEOActivate, actLockEODeactivate, actLockBlock,
                       actLockUnblock})
        a->setEnabled(fOpen);
    for (QPushButton* p : {btnTimeRead, btnTimeWrite, btnLockEOActivate, btnLockEODeactivate, btnLBlock, btnLUnblock})
        p->setEnabled(fOpen);
}

void TfmCtrLockPg::showEvent(QShowEvent* AEvent)
{
    QWidget::showEvent(AEvent);
    // The first show loads the times and the limits, and FTabInit then allows Save to store. Later
    // shows refresh only the actions, as OnCtrInfoChange keeps the values current.
    if (!FTabInit) {
        UpdateEdits(false);
        UpdateBigTimeCtrl();
        FTabInit = true;
    }
    UpdateActions();
}
