/*
 * Shows the electro-control settings and power state of one controller and moves the settings
 * between the controls, the controller's record and the device. The record behind CtrI() is the
 * meeting point: UpdateCtrlData loads the controls from it or stores them into it, and
 * DoSyncElConfig exchanges it with the device and ends in SyncElParamsDone. Three fields steer
 * this: m_fEdited protects unwritten edits from a reload, m_nChgMask decides what is shown bold,
 * and m_nUpdateLock keeps the page's own changes from counting as edits. Loading waits for the
 * first show, and Save does nothing before it.
 */
#include "controller_pages/CtrElectroPg.h"

#include "app/uAppHelp.h"
#include "app/uAppMsgBox.h"
#include "controller_work/uCtrTabWork.h"
#include "controller_pages/ControllerPg.h"
#include "controller_pages/uSubPageActions.h"
#include "controller_pages/uTimezoneDlg.h"
#include "devices/uDevDispatcher.h"
#include "main_window/uMainActions.h"
#include "model/uDbTypesCtrIO.h"
#include "model/uDbTypesCtrInfo.h"
#include "platform/uCriticalSection.h"
#include "ui_kit/uErrorGuard.h"
#include "ui_kit/uGuiUtils.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// The shutdown delay is a byte in the record.
constexpr int kElMaxPwrDelay = 255;

QCheckBox* NewElCheck(const QString& AName, const QString& ACaption, QWidget* AParent)
{
    auto* p = new QCheckBox(ACaption, AParent);
    p->setObjectName(AName);
    return p;
}

// The button copies the action's text once and forwards clicks; it does not follow the action's
// enabled state or icon. That is why UpdateActions enables both of them and CreateControls copies
// the icons. The action is the context of the connection, so the connection ends with the action.
QPushButton* NewElButton(const QString& AName, QAction* AAction, QWidget* AParent)
{
    auto* p = new QPushButton(AAction->text(), AParent);
    p->setObjectName(AName);
    QObject::connect(p, &QPushButton::clicked, AAction, [AAction] { AAction->trigger(); });
    return p;
}

// Raises the page's lock while it sets its own controls.
class TElUpdateLock
{
public:
    // A counter rather than a flag, because locks nest: UpdateConfigPan takes one and calls
    // UpdateCtrlData(false), which takes another. The count goes 0, 1, 2, 1, 0, and edits are
    // noticed again only after the outer lock is gone. Copying is deleted since a copy would lower
    // the count twice.
    explicit TElUpdateLock(int& ALock) : m_rLock(ALock) { ++m_rLock; }
    ~TElUpdateLock() { --m_rLock; }
    TElUpdateLock(const TElUpdateLock&) = delete;
    TElUpdateLock& operator=(const TElUpdateLock&) = delete;

private:
    int& m_rLock;
};

} // namespace

TfmCtrElectroPg::TfmCtrElectroPg(TfmControllerPg& AOwner) : m_rOwner(AOwner)
{
    setObjectName(QStringLiteral("fmCtrElectroPg"));
    // The actions come first because CreateControls reads their texts and icons.
    CreateActions();
    CreateControls();
}

TfmCtrElectroPg::~TfmCtrElectroPg() = default;

// Dereferences the owner's record without a test, so a record must exist. Code that can run
// without one tests m_rOwner.CtrInfo() first, as MyActionUpdate and UpdateElectroCtrlsState do.
TCtrInfo& TfmCtrElectroPg::CtrI() const
{
    return *m_rOwner.CtrInfo();
}

bool TfmCtrElectroPg::IsCtrOpen() const
{
    // The order matters: Work() is reached only after HasCtr() has said yes.
    return m_rOwner.HasCtr() && m_rOwner.Work().CtrEnabled();
}

// ---- controls ----------------------------------------------------------------------------------------

void TfmCtrElectroPg::CreateActions()
{
    const TSubPageActions add(this);
    actElRead = add(QStringLiteral("actElRead"), tr("Read from controller"), [this] { DoSyncElConfig(false); });
    actElWrite = add(QStringLiteral("actElWrite"), tr("Write to controller"), [this] { DoWriteElConfig(); });
    actElReadStatus = add(QStringLiteral("actElReadStatus"), tr("Read"),
                          [this] { Guarded([&] { m_rOwner.Work().ReadElStatus(); }); });
    actElEnable = add(QStringLiteral("actElEnable"), tr("Activate the power management"),
                      [this](bool AChecked) { DoEnableElectro(AChecked); });
    actElEnable->setCheckable(true);
    actElPowerOn = add(QStringLiteral("actElPowerOn"), tr("Power On"),
                       [this] { Guarded([&] { m_rOwner.Work().PowerOn(); }); });
    actElPowerOff = add(QStringLiteral("actElPowerOff"), tr("Power Off"),
                        [this] { Guarded([&] { m_rOwner.Work().PowerOff(); }); });
    actElRead->setIcon(TMainActions::NamedIcon(QStringLiteral("rCtrRead"), 16));
    actElWrite->setIcon(TMainActions::NamedIcon(QStringLiteral("rCtrWrite"), 16));
}

void TfmCtrElectroPg::CreateControls()
{
    auto* pMain = new QVBoxLayout(this);
    grElStatus = new QGroupBox(tr("Current state"), this);
    grElStatus->setObjectName(QStringLiteral("grElStatus"));
    auto* pState = new QGridLayout(grElStatus);
    panElStatus = new QLabel(grElStatus);
    panElStatus->setObjectName(QStringLiteral("panElStatus"));
    panElStatus->setFrameShape(QFrame::StyledPanel);
    panElStatus->setMinimumWidth(220);
    lbElStatus2 = new QListWidget(grElStatus);
    lbElStatus2->setObjectName(QStringLiteral("lbElStatus2"));
    lbElStatus2->setSelectionMode(QAbstractItemView::NoSelection);
    lbElStatus2->setFocusPolicy(Qt::NoFocus);
    // UpdateElectroStatus writes into item(0) to item(2) and does not create them, so the three
    // rows must exist from the start.
    for (int i = 0; i < 3; ++i)
        lbElStatus2->addItem(QString());
    // Room for exactly three rows without scrolling. With a row hint of 17 and a frame of 1 this
    // gives 17 * 3 + 2 * 1 + 4 = 57 pixels. The items must be added before, since an empty list
    // has no row to measure.
    lbElStatus2->setFixedHeight(lbElStatus2->sizeHintForRow(0) * 3 + 2 * lbElStatus2->frameWidth() + 4);
    btnElReadStatus = NewElButton(QStringLiteral("btnElReadStatus"), actElReadStatus, grElStatus);
    btnElPowerOff = NewElButton(QStringLiteral("btnElPowerOff"), actElPowerOff, grElStatus);
    btnElPowerOn = NewElButton(QStringLiteral("btnElPowerOn"), actElPowerOn, grElStatus);
    pState->addWidget(panElStatus, 0, 0);
    pState->addWidget(btnElReadStatus, 0, 1);
    pState->addWidget(lbElStatus2, 1, 0, 2, 1);
    pState->addWidget(btnElPowerOn, 1, 1);
    pState->addWidget(btnElPowerOff, 2, 1);
    pState->setColumnStretch(0, 1);
    pMain->addWidget(grElStatus);

    chkElEnable = NewElCheck(QStringLiteral("chkElEnable"), actElEnable->text(), this);
    // clicked() comes from the user and not from setChecked(), so showing the record's state in
    // UpdateActions or UpdateConfigPan does not store it again.
    connect(chkElEnable, &QCheckBox::clicked, this, [this](bool AChecked) { DoEnableElectro(AChecked); });
    pMain->addWidget(chkElEnable);
    pMain->addWidget(CreateConfigGroup());

    labElSchedule = new QLabel(this);
    labElSchedule->setObjectName(QStringLiteral("labElSchedule"));
    labElSchedule->setTextFormat(Qt::RichText);
    labElSchedule->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // The label emits the link instead of opening it, so the "edit" target set in
    // UpdateScheduleLabel is a mere marker and the handler ignores it.
    connect(labElSchedule, &QLabel::linkActivated, this, [this](const QString&) { EditSchedule(); });
    pMain->addWidget(labElSchedule);

    auto* pButtons = new QHBoxLayout;
    btnElWrite = NewElButton(QStringLiteral("btnElWrite"), actElWrite, this);
    btnElRead = NewElButton(QStringLiteral("btnElRead"), actElRead, this);
    btnElWrite->setIcon(actElWrite->icon());
    btnElRead->setIcon(actElRead->icon());
    pButtons->addWidget(btnElWrite);
    pButtons->addWidget(btnElRead);
    pButtons->addStretch();
    pMain->addLayout(pButtons);
    pMain->addStretch();
}

QWidget* TfmCtrElectroPg::CreateConfigGroup()
{
    panElConfig = new QGroupBox(this);
    panElConfig->setObjectName(QStringLiteral("panElConfig"));
    panElConfig->setFlat(true);
    auto* pGrid = new QGridLayout(panElConfig);
    rgElCardReader = new QGroupBox(tr("Command device"), panElConfig);
    rgElCardReader->setObjectName(QStringLiteral("rgElCardReader"));
    auto* pReader = new QVBoxLayout(rgElCardReader);
    // Has no caption yet: the device name depends on the controller and is filled in by Init.
    m_aCardReader[0] = new QRadioButton(rgElCardReader);
    m_aCardReader[1] = new QRadioButton(tr("External card reader"), rgElCardReader);
    for (QRadioButton* p : m_aCardReader) {
        pReader->addWidget(p);
        connect(p, &QRadioButton::clicked, this, [this] { ConfigEdited(); });
    }
    grElCardNoBlock = new QGroupBox(tr("Management Card"), panElConfig);
    grElCardNoBlock->setObjectName(QStringLiteral("grElCardNoBlock"));
    auto* pCard = new QVBoxLayout(grElCardNoBlock);
    chkElCardNoBlock =
        NewElCheck(QStringLiteral("chkElCardNoBlock"), tr("Do not block the function of opening the door key"), grElCardNoBlock);
    pCard->addWidget(chkElCardNoBlock);
    grElPwrDelay = new QGroupBox(tr("Delay on shutdown"), panElConfig);
    grElPwrDelay->setObjectName(QStringLiteral("grElPwrDelay"));
    auto* pDelay = new QHBoxLayout(grElPwrDelay);
    edtElPwrDelay = new QSpinBox(grElPwrDelay);
    edtElPwrDelay->setObjectName(QStringLiteral("edtElPwrDelay"));
    // The range matches the uint8_t the value is cast to in UpdateCtrlData, so the cast loses
    // nothing.
    edtElPwrDelay->setRange(0, kElMaxPwrDelay);
    pDelay->addWidget(edtElPwrDelay);
    pDelay->addWidget(new QLabel(tr("sec"), grElPwrDelay));
    pDelay->addStretch();
    chkElPwrOffForExit = NewElCheck(QStringLiteral("chkElPwrOffForExit"),
                                  tr("Sensor doors off immediately when you exit the room"), panElConfig);
    chkElInvInput = NewElCheck(QStringLiteral("chkElInvInput"), tr("Powering Zero"), panElConfig);
    chkElSchedule = NewElCheck(QStringLiteral("chkElSchedule"),
                             tr("Use schedule time zone number 7 for Power Management"), panElConfig);
    for (QCheckBox* p : {chkElCardNoBlock, chkElPwrOffForExit, chkElInvInput, chkElSchedule})
        connect(p, &QCheckBox::clicked, this, [this] { ConfigEdited(); });
    // Unlike clicked(), valueChanged() also fires when code calls setValue(). Loading a delay from
    // the record would therefore pass for a user's edit if ConfigEdited did not look at
    // m_nUpdateLock.
    connect(edtElPwrDelay, &QSpinBox::valueChanged, this, [this] { ConfigEdited(); });
    pGrid->addWidget(rgElCardReader, 0, 0);
    pGrid->addWidget(grElCardNoBlock, 0, 1);
    pGrid->addWidget(grElPwrDelay, 1, 0);
    pGrid->addWidget(chkElPwrOffForExit, 2, 0, 1, 2);
    pGrid->addWidget(chkElInvInput, 3, 0, 1, 2);
    pGrid->addWidget(chkElSchedule, 4, 0, 1, 2);
    pGrid->setColumnStretch(2, 1);
    return panElConfig;
}

// ---- ICtrDocTab ----------------------------------------------------------------------------------------

void TfmCtrElectroPg::Init()
{
    setProperty("helpContext", HelpContext::hcCtrElectroControl);
    m_aCardReader[0]->setText(EcCommandDeviceName(CtrI()));
    m_nChgMask = ElChangeMaskOf(CtrI());
    UpdateActions();
}

// Before the first show the controls may still hold their initial values, and storing those would
// overwrite the record's settings.
void TfmCtrElectroPg::Save()
{
    if (FTabInit)
        Guarded([&] { UpdateCtrlData(true); });
}

void TfmCtrElectroPg::OnCtrInfoChange(TCtrIUFlags AUpdates)
{
    if (AUpdates.Contains(TCtrIUFlag::ciufElectro) || AUpdates.Contains(TCtrIUFlag::ciufTimeZone)) {
        // The mask anew from the record; an edit not yet written keeps its mark, so the reload leaves it.
        m_nChgMask = ElChangeMaskOf(CtrI()) | (m_fEdited ? uint32_t(kElChgConfig) : 0u);
        // Both calls add bits to the mask and take the bold face from it, but neither clears a
        // bit. The mask must therefore be rebuilt before them, or an old mark would stay.
        UpdateConfigPan();
        UpdateScheduleLabel();
        UpdateElectroCtrlsState();
    }
    if (AUpdates.Contains(TCtrIUFlag::ciufEcState))
        UpdateElectroStatus();
    UpdateActions();
}

void TfmCtrElectroPg::OnCtrNotify(TCtrNotifs AMsgs)
{
    if (AMsgs.Contains(TCtrNotification::ctrnConnectChanged) &&
        CtrI().m_nConnectStatus == TConnectionStatus::csConnected) {
        // A new connection drops the mask and the edited mark, so the controls load from the
        // record again. UpdateConfigPan and UpdateScheduleLabel set the bits anew where the record
        // is out of step. A hidden page only keeps m_fNeedUpdElCfgCtrs raised, and showEvent does
        // the loading later.
        m_nChgMask = 0;
        m_fEdited = false;
        m_fNeedUpdElCfgCtrs = true;
        if (isVisible())
            UpdateElConfigCtrs();
        UpdateElectroCtrlsState();
    }
    if (AMsgs.Contains(TCtrNotification::ctrnEcStateChanged))
        UpdateElectroStatus();
    UpdateActions();
}

// True means that the page handles this kind of action, not that anything was started: the results
// of DoSyncElConfig and DoWriteElConfig are dropped here.
bool TfmCtrElectroPg::MyActionExecute(TMyActionKind AType)
{
    switch (AType) {
    case TMyActionKind::maPrimaryCheckbox:
        TogglePrimaryCheckbox();
        return true;
    case TMyActionKind::maCtrRead:
        DoSyncElConfig(false);
        return true;
    case TMyActionKind::maCtrWrite:
        DoWriteElConfig();
        return true;
    default:
        return false;
    }
}

bool TfmCtrElectroPg::MyActionUpdate(TMyActionKind AType, QAction* AAction)
{
    switch (AType) {
    case TMyActionKind::maPrimaryCheckbox: {
        if (m_rOwner.CtrInfo() == nullptr)
            return false;
        const bool fOn = (CtrI().m_nEcFlags & kEcEnable) != 0;
        const QString sIcon = fOn ? QStringLiteral("rEnabled") : QStringLiteral("rDisabled");
        // The name of the icon last set is kept as a property of the action, so icon and text are
        // replaced only when the state flips. On the first call the property is unset and differs
        // from either name, so both are set.
        if (AAction->property("iconName").toString() != sIcon) {
            AAction->setProperty("iconName", sIcon);
            AAction->setIcon(TMainActions::NamedIcon(sIcon, 16));
            AAction->setText(fOn ? tr("Enabled") : tr("Disabled"));
        }
        AAction->setEnabled(true);
        return true;
    }
    case TMyActionKind::maCtrRead:
    case TMyActionKind::maCtrWrite:
        AAction->setEnabled(IsCtrOpen());
        return true;
    default:
        return false;
    }
}

// ---- configuration --------------------------------------------------------------------------------------

void TfmCtrElectroPg::UpdateCtrlData(bool ASave)
{
    TCtrInfo& r = CtrI();
    if (!ASave) {
        // Without the lock, setValue() below would reach ConfigEdited and mark a plain load as an
        // edit.
        TElUpdateLock lock(m_nUpdateLock);
        const TEcOptions o = EcOptionsOf(r.m_nEcFlags);
        // The two radio buttons share a parent and exclude each other, so checking one clears the
        // other.
        m_aCardReader[o.fExtReader ? 1 : 0]->setChecked(true);
        chkElCardNoBlock->setChecked(o.fCardNoBlock);
        chkElPwrOffForExit->setChecked(o.fPwrOffForExit);
        chkElInvInput->setChecked(o.fInvInput);
        chkElSchedule->setChecked(o.fSchedule);
        edtElPwrDelay->setValue(r.m_nEcDelay);
        return;
    }
    TEcOptions o;
    o.fExtReader = m_aCardReader[1]->isChecked();
    o.fCardNoBlock = chkElCardNoBlock->isChecked();
    o.fPwrOffForExit = chkElPwrOffForExit->isChecked();
    o.fInvInput = chkElInvInput->isChecked();
    o.fSchedule = chkElSchedule->isChecked();
    // The enable bit is not among the options gathered above, so the old flags are passed along
    // with them.
    StoreEcParams(EcFlagsOf(r.m_nEcFlags, o), uint8_t(edtElPwrDelay->value()));
}

// The sync flag can fall here but not rise. With a synced record and a delay of 5, storing 5 with
// the same flags keeps it true, and storing 6 makes it false; storing 5 again afterwards leaves it
// false. The comparison uses the old values, since the arguments are evaluated before SetEcParams
// runs.
void TfmCtrElectroPg::StoreEcParams(uint8_t AFlags, uint8_t ADelay)
{
    // A changed value is out of step with the controller until it is written.
    TCtrInfo& r = CtrI();
    r.SetEcParams(AFlags, ADelay, r.m_fEcSync && AFlags == r.m_nEcFlags && ADelay == r.m_nEcDelay);
}

// Only the first edit does any work; later ones find the mark already set. The new values stay in
// the controls until Save or DoWriteElConfig stores them into the record.
void TfmCtrElectroPg::ConfigEdited()
{
    if (m_nUpdateLock > 0 || m_fEdited)
        return;
    m_fEdited = true;
    UpdateConfigPan();
}

void TfmCtrElectroPg::UpdateConfigPan()
{
    TElUpdateLock lock(m_nUpdateLock);
    // With an edit pending the controls are left alone, since loading them would throw the user's
    // values away.
    if (!m_fEdited)
        UpdateCtrlData(false);
    if (m_fEdited || !CtrI().m_fEcSync)
        m_nChgMask |= kElChgConfig;
    SetControlFontBold(panElConfig, (m_nChgMask & kElChgConfig) != 0);
    // The enable box follows the record even during an edit, because DoEnableElectro stores its
    // change at once instead of leaving it in the control.
    chkElEnable->setChecked((CtrI().m_nEcFlags & kEcEnable) != 0);
    actElEnable->setChecked(chkElEnable->isChecked());
}

void TfmCtrElectroPg::UpdateScheduleLabel()
{
    const TCtrIO* pIO = CtrI().m_aIOs[0].get();
    // Without the first door's data there is no schedule to show, and the label keeps its old
    // text.
    if (pIO == nullptr)
        return;
    if ((pIO->m_nTzSync & kEcTzMask) == 0)
        m_nChgMask |= kElChgSchedule;
    const QString sLine = EcScheduleLine(pIO->m_aTimeZones[kEcTzIdx], LoadResString("MTWTFSS"));
    // The label shows rich text, so the schedule line is escaped; a "<" or "&" in it would
    // otherwise be read as markup.
    labElSchedule->setText(tr("%1 [<a href=\"edit\">edit...</a>]").arg(sLine.toHtmlEscaped()));
    SetControlFontBold(labElSchedule, (m_nChgMask & kElChgSchedule) != 0);
}

void TfmCtrElectroPg::UpdateElConfigCtrs()
{
    m_fNeedUpdElCfgCtrs = false;
    UpdateConfigPan();
    UpdateScheduleLabel();
}

// The options and the schedule link can be used only while the enable flag is set in the record.
// chkElEnable is left out of the list, or the function could not be switched on again from there.
void TfmCtrElectroPg::UpdateElectroCtrlsState()
{
    const bool fOn = m_rOwner.CtrInfo() != nullptr && (CtrI().m_nEcFlags & kEcEnable) != 0;
    for (QWidget* p : std::initializer_list<QWidget*>{rgElCardReader, chkElCardNoBlock, edtElPwrDelay,
                                                      chkElPwrOffForExit, chkElInvInput, chkElSchedule, labElSchedule})
        p->setEnabled(fOn);
}

void TfmCtrElectroPg::DoEnableElectro(bool AEnable)
{
    Guarded([&] {
        const TCtrInfo& r = CtrI();
        // Changes the record, not the device; a flipped bit leaves the record out of sync until it
        // is written. The delay passed is the stored one, not the spin box's, so an unwritten edit
        // is not stored along with the flag. The casts are needed because | and & yield an int.
        StoreEcParams(AEnable ? uint8_t(r.m_nEcFlags | kEcEnable) : uint8_t(r.m_nEcFlags & ~kEcEnable), r.m_nEcDelay);
    });
    UpdateElectroCtrlsState();
    // Sets the check box and the action from the record again, so they show what was really
    // stored.
    UpdateActions();
}

void TfmCtrElectroPg::TogglePrimaryCheckbox()
{
    DoEnableElectro((CtrI().m_nEcFlags & kEcEnable) == 0);
}

bool TfmCtrElectroPg::EditSchedule()
{
    bool fOk = false;
    Guarded([&] { fOk = ShowTimezoneDlg(m_rOwner, TTzListId::TzListIdInOut, kEcTzMask); });
    if (fOk)
        UpdateScheduleLabel();
    return fOk;
}

// ---- the device ----------------------------------------------------------------------------------------

bool TfmCtrElectroPg::DoSyncElConfig(bool ASave)
{
    bool fStarted = false;
    // The callback can arrive after the page is gone. The QPointer turns null when the page is
    // destroyed, which capturing "this" would not show.
    const QPointer<TfmCtrElectroPg> pSelf(this);
    Guarded([&] {
        fStarted = StartElSync(m_rOwner.Work(), ASave, [pSelf](const TElSyncItems& AItems) {
            if (pSelf)
                pSelf->SyncElParamsDone(AItems);
        });
    });
    return fStarted;
}

// The controls must go into the record first, because the sync is handed the owner's work object
// and not the page's controls. The edited mark stays up until SyncElParamsDone finds the
// configuration bit cleared.
bool TfmCtrElectroPg::DoWriteElConfig()
{
    Guarded([&] { UpdateCtrlData(true); });
    return DoSyncElConfig(true);
}

void TfmCtrElectroPg::SyncElParamsDone(const TElSyncItems& AItems)
{
    Guarded([&] { m_nChgMask = ApplyElSync(CtrI(), AItems, m_nChgMask); });
    // The mark must fall before UpdateElConfigCtrs: while it is up, UpdateConfigPan skips the
    // reload and sets the configuration bit again. If ApplyElSync leaves that bit set, the edit
    // and its bold face stay.
    if ((m_nChgMask & kElChgConfig) == 0)
        m_fEdited = false;
    UpdateElConfigCtrs();
    UpdateElectroCtrlsState();
}

void TfmCtrElectroPg::UpdateElectroStatus()
{
    uint8_t nState = 0;
    TDateTime dtTime = 0;
    const bool fCtr = m_rOwner.HasCtr();
    if (fCtr) {
        // One copy of the status supplies both values, so the state and its time belong together.
        // Without a controller both stay 0 and fCtr tells EcStatusView so.
        const TCtrStatus st = m_rOwner.Work().Live().Status();
        nState = st.nEcState;
        dtTime = st.dtEcStateTime;
    }
    const TEcStatusView v = EcStatusView(fCtr, nState, dtTime);
    panElStatus->setText(v.sState);
    for (int i = 0; i < 3; ++i)
        lbElStatus2->item(i)->setText(v.aCauses[i]);
}

void TfmCtrElectroPg::UpdateActions()
{
    const bool fOpen = IsCtrOpen();
    const bool fOn = (CtrI().m_nEcFlags & kEcEnable) != 0;
    actElRead->setEnabled(fOpen);
    actElWrite->setEnabled(fOpen);
    actElReadStatus->setEnabled(fOpen);
    // Switching the power needs an open controller and the enable flag in its record; reading the
    // state needs only the open controller.
    actElPowerOn->setEnabled(fOpen && fOn);
    actElPowerOff->setEnabled(fOpen && fOn);
    actElEnable->setChecked(fOn);
    btnElRead->setEnabled(fOpen);
    btnElWrite->setEnabled(fOpen);
    btnElReadStatus->setEnabled(fOpen);
    btnElPowerOn->setEnabled(fOpen && fOn);
    btnElPowerOff->setEnabled(fOpen && fOn);
    {
        TElUpdateLock lock(m_nUpdateLock);
        chkElEnable->setChecked(fOn);
    }
}

void TfmCtrElectroPg::showEvent(QShowEvent* AEvent)
{
    QWidget::showEvent(AEvent);
    // The first show loads everything and sets FTabInit, which Save waits for. Later shows reload
    // the configuration only if a connection was made while the page was hidden.
    if (!FTabInit) {
        UpdateElectroStatus();
        FTabInit = true;
        m_fNeedUpdElCfgCtrs = true;
    }
    if (m_fNeedUpdElCfgCtrs) {
        UpdateElConfigCtrs();
        UpdateElectroCtrlsState();
    }
    UpdateActions();
}
