// The controller page: its controls, the tab's calls, the mode, the options, and the fire, security and
// anti-passback blocks with their pictures. The configuration block and the files are in
// CtrControllerPgCfg.cpp.
#include "controller_pages/CtrControllerPg.h"

#include "app/uAppHelp.h"
#include "app/uAppMsgBox.h"
#include "controller_work/uCtrTabWork.h"
#include "controller_pages/ControllerPg.h"
#include "model/uDbTypesCtrInfo.h"
#include "ui_kit/Zyb.WinApp.h"
#include "ui_kit/uErrorGuard.h"
#include "ui_kit/uGuiUtils.h"
#include "ui_kit/uImageList.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Positions in the FireSecure32 strip, which is cut into pictures 32 pixels wide: number 2 covers
// x from 64 to 95. They must change together with the drawing order there.
constexpr int kFireImage = 2;
constexpr int kSecurityOnImage = 0;
constexpr int kAlarmImage = 1;

QPushButton* NewButton(const QString& AName, const QString& ACaption, QWidget* AParent)
{
    auto* p = new QPushButton(ACaption, AParent);
    p->setObjectName(AName);
    return p;
}

QCheckBox* NewCheck(const QString& AName, const QString& ACaption, QWidget* AParent)
{
    auto* p = new QCheckBox(ACaption, AParent);
    p->setObjectName(AName);
    return p;
}

QSpinBox* NewSpin(const QString& AName, int AMax, QWidget* AParent)
{
    auto* p = new QSpinBox(AParent);
    p->setObjectName(AName);
    p->setRange(0, AMax);
    return p;
}

// "FireSecure32": security on (a green shield), alarm (a red bell), fire alarm (an orange flame) on
// magenta, which turns transparent.
QImage FireSecure32()
{
    QImage strip(96, 32, QImage::Format_RGB32);
    strip.fill(QColor(0xFF, 0x00, 0xFF));
    QPainter p(&strip);
    // Smoothed edges would mix the outline with the magenta ground. Those pixels would no longer
    // equal the mask colour and would stay visible as a pink fringe.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(Qt::black, 1));
    QPainterPath shield;
    shield.moveTo(16, 3);
    shield.lineTo(28, 8);
    shield.cubicTo(28, 20, 22, 26, 16, 29);
    shield.cubicTo(10, 26, 4, 20, 4, 8);
    shield.closeSubpath();
    p.setBrush(QColor(0x20, 0xA0, 0x40));
    p.drawPath(shield);
    p.setBrush(QColor(0xE0, 0x20, 0x20));
    // Qt counts angles in sixteenths of a degree, so 180 * 16 is a half circle, drawn
    // anticlockwise from the right: the upper half. The rectangle is 34 high from y = 4, so the
    // dome ends at about y = 21, where the bar below covers its edge.
    p.drawChord(QRect(32 + 6, 4, 20, 34), 0, 180 * 16);
    p.drawRect(32 + 4, 20, 24, 3);
    p.drawEllipse(QRect(32 + 13, 24, 6, 6));
    QPainterPath flame;
    flame.moveTo(64 + 16, 2);
    flame.cubicTo(64 + 26, 12, 64 + 28, 22, 64 + 16, 30);
    flame.cubicTo(64 + 4, 22, 64 + 6, 12, 64 + 16, 2);
    p.setBrush(QColor(0xFF, 0x80, 0x00));
    p.drawPath(flame);
    p.setBrush(QColor(0xFF, 0xE0, 0x40));
    p.drawEllipse(QRect(64 + 12, 16, 8, 11));
    return strip;
}

// The enumerator's number is the position in m_aBlocks, so the values of TCtrParamBlock must stay
// valid indexes of that array.
int BlockIndex(TCtrParamBlock ABlock)
{
    return int(ABlock);
}

} // namespace

// Only builds the controls. The texts and lists that need the controller record come in Init, and
// the mode and block values on the first show, in InitTab.
TfmCtrControllerPg::TfmCtrControllerPg(TfmControllerPg& AOwner) : m_rOwner(AOwner)
{
    CreateControls();
}

TfmCtrControllerPg::~TfmCtrControllerPg() = default;

// Dereferences the owner's record without a test, so the owner's Init must have run before
// anything here uses it.
TCtrInfo& TfmCtrControllerPg::CtrI() const
{
    return *m_rOwner.CtrInfo();
}

// Null unless a controller stands behind the tab and the work is enabled, so callers need one test
// before they offer a device command.
TDispCtr* TfmCtrControllerPg::Live() const
{
    return m_rOwner.HasCtr() && m_rOwner.Work().CtrEnabled() ? m_rOwner.GetCtr() : nullptr;
}

// Tells what the controller now connected can do, while CtrI().HasFlag reads the record, which is
// there without a connection too. The buttons are enabled by the first and the groups are shown by
// the second.
bool TfmCtrControllerPg::LiveHas(TCtrFlag AFlag) const
{
    return Live() != nullptr && m_rOwner.Work().Link().Has(AFlag);
}

// ---- controls ----------------------------------------------------------------------------------------

void TfmCtrControllerPg::CreateControls()
{
    auto* pMain = new QGridLayout(this);
    auto* pLeft = new QVBoxLayout;
    auto* pRight = new QVBoxLayout;
    pMain->addLayout(pLeft, 0, 0);
    pMain->addLayout(pRight, 0, 1);
    // Column 2 and row 1 hold nothing and take the spare space, which keeps the groups together at
    // the top left when the window grows.
    pMain->setColumnStretch(2, 1);
    pMain->setRowStretch(1, 1);

    chkO2nOneReader = NewCheck(QStringLiteral("chkO2nOneReader"), tr("One reader at the entrance"), this);
    chkInversionReaders = NewCheck(QStringLiteral("chkInversionReaders"), tr("Inversion readers"), this);
    chkQuickEventPolling = NewCheck(QStringLiteral("chkQuickEventPolling"), tr("Quick event polling"), this);
    // These handlers flip the value in the record and don't look at the box. UpdateActions later
    // sets the boxes from the record; setChecked does not emit clicked, so that refresh can't flip
    // the value back. Both reader options are stored in one call, so the one that was not clicked
    // is passed on unchanged.
    connect(chkO2nOneReader, &QCheckBox::clicked, this,
            [this] { CtrI().SetReaderOptions(!CtrI().OneReader(), CtrI().InvertReaders()); });
    connect(chkInversionReaders, &QCheckBox::clicked, this,
            [this] { CtrI().SetReaderOptions(CtrI().OneReader(), !CtrI().InvertReaders()); });
    connect(chkQuickEventPolling, &QCheckBox::clicked, this,
            [this] { CtrI().SetQuickEventPolling(!CtrI().QuickEvent()); });
    for (QCheckBox* p : {chkO2nOneReader, chkInversionReaders, chkQuickEventPolling})
        pLeft->addWidget(p);
    btnLockOpen1 = NewButton(QStringLiteral("btnLockOpen1"), tr("Open to enter"), this);
    btnLockOpen2 = NewButton(QStringLiteral("btnLockOpen2"), tr("Open to exit"), this);
    // The argument of DoOpenDoor is the direction: false to enter, true to exit.
    connect(btnLockOpen1, &QPushButton::clicked, this, [this] { m_rOwner.Work().DoOpenDoor(false); });
    connect(btnLockOpen2, &QPushButton::clicked, this, [this] { m_rOwner.Work().DoOpenDoor(true); });
    auto* pDoors = new QHBoxLayout;
    pDoors->addWidget(btnLockOpen1);
    pDoors->addWidget(btnLockOpen2);
    pDoors->addStretch();
    pLeft->addLayout(pDoors);

    grCtrMode = new QGroupBox(tr("Controller mode"), this);
    grCtrMode->setObjectName(QStringLiteral("grCtrMode"));
    auto* pMode = new QHBoxLayout(grCtrMode);
    cbCtrMode = new QComboBox(grCtrMode);
    cbCtrMode->setObjectName(QStringLiteral("cbCtrMode"));
    btnCtrModeRead = NewButton(QStringLiteral("btnCtrModeRead"), tr("Read"), grCtrMode);
    btnCtrModeWrite = NewButton(QStringLiteral("btnCtrModeWrite"), tr("Write"), grCtrMode);
    connect(btnCtrModeRead, &QPushButton::clicked, this, [this] { m_rOwner.Work().GetCtrMode(); });
    connect(btnCtrModeWrite, &QPushButton::clicked, this, [this] { DoWriteCtrMode(); });
    pMode->addWidget(cbCtrMode, 1);
    pMode->addWidget(btnCtrModeRead);
    pMode->addWidget(btnCtrModeWrite);
    pLeft->addWidget(grCtrMode);
    pLeft->addWidget(CreateCfgGroup());
    pLeft->addStretch();

    pRight->addWidget(CreateFireGroup());
    pRight->addWidget(CreateSecurityGroup());
    pRight->addWidget(CreateApbGroup());
    pRight->addStretch();
    // Binding has to wait until the three groups exist, because it uses their entries in m_aBlocks
    // and their read and write buttons.
    for (TCtrParamBlock b : {TCtrParamBlock::pbFire, TCtrParamBlock::pbSecurity, TCtrParamBlock::pbApbTime})
        BindBlock(b);

    menuCtr = new QMenu(this);
    menuCtr->setObjectName(QStringLiteral("menuCtr"));
    const QString aDumps[3] = {tr("Bank #0 (keys) controller -> to file..."),
                               tr("Bank #1 (keys) controller -> to file..."),
                               tr("Bank #2 (events) controller -> to file...")};
    for (int i = 0; i < 3; ++i) {
        actReadBank[i] = menuCtr->addAction(aDumps[i]);
        // The loop number is captured by value and is the bank number that DoReadBankToFile gets,
        // so the texts above must stay in bank order.
        connect(actReadBank[i], &QAction::triggered, this, [this, i] { DoReadBankToFile(i); });
    }
    menuCtr->addSeparator();
    actReadAllCtrParams = menuCtr->addAction(tr("Reread all parameters from the controller"));
    connect(actReadAllCtrParams, &QAction::triggered, this, [this] { m_rOwner.Work().RereadCtrParams(); });
}

QWidget* TfmCtrControllerPg::CreateFireGroup()
{
    grFireConfig = new QGroupBox(tr("Emergency evacuation"), this);
    grFireConfig->setObjectName(QStringLiteral("grFireConfig"));
    auto* pGrid = new QGridLayout(grFireConfig);
    chkFireExtSignal = NewCheck(QStringLiteral("chkFireExtSignal"), tr("External signal"), grFireConfig);
    chkFireTempSensor = NewCheck(QStringLiteral("chkFireTempSensor"), tr("Temperature sensor"), grFireConfig);
    // StoreBlock narrows this value to uint8_t, so 255 is the highest that survives. With a higher
    // limit, 256 would be stored as 0.
    edtFireTemp = NewSpin(QStringLiteral("edtFireTemp"), 255, grFireConfig);
    btnFireRead = NewButton(QStringLiteral("btnFireRead"), tr("Read"), grFireConfig);
    btnFireWrite = NewButton(QStringLiteral("btnFireWrite"), tr("Write"), grFireConfig);
    pGrid->addWidget(chkFireExtSignal, 0, 0, 1, 2);
    pGrid->addWidget(chkFireTempSensor, 1, 0, 1, 2);
    pGrid->addWidget(new QLabel(tr("Threshold temperature:"), grFireConfig), 2, 0);
    pGrid->addWidget(edtFireTemp, 2, 1);
    pGrid->addWidget(btnFireRead, 0, 2);
    pGrid->addWidget(btnFireWrite, 1, 2);
    auto* grFireAlarm = new QGroupBox(tr("Fire Alarm"), grFireConfig);
    auto* pAlarm = new QHBoxLayout(grFireAlarm);
    imgFire = new QLabel(grFireAlarm);
    imgFire->setObjectName(QStringLiteral("imgFire"));
    imgFire->setFixedSize(32, 32);
    btnFireAlarmOn = NewButton(QStringLiteral("btnFireAlarmOn"), tr("On"), grFireAlarm);
    btnFireAlarmOff = NewButton(QStringLiteral("btnFireAlarmOff"), tr("Off"), grFireAlarm);
    connect(btnFireAlarmOn, &QPushButton::clicked, this, [this] { m_rOwner.Work().SetFireMode(true); });
    connect(btnFireAlarmOff, &QPushButton::clicked, this, [this] { m_rOwner.Work().SetFireMode(false); });
    pAlarm->addWidget(imgFire);
    pAlarm->addWidget(btnFireAlarmOn);
    pAlarm->addWidget(btnFireAlarmOff);
    pAlarm->addStretch();
    pGrid->addWidget(grFireAlarm, 3, 0, 1, 3);
    // The order of the boxes is the order of the bits in the source flags: external signal is bit
    // 0 and temperature sensor bit 1, so the sensor alone gives 2. Swapping them here would change
    // what is stored.
    m_aBlocks[BlockIndex(TCtrParamBlock::pbFire)] = {{chkFireExtSignal, chkFireTempSensor}, edtFireTemp, false};
    return grFireConfig;
}

QWidget* TfmCtrControllerPg::CreateSecurityGroup()
{
    grSecurConfig = new QGroupBox(tr("Protection of premises"), this);
    grSecurConfig->setObjectName(QStringLiteral("grSecurConfig"));
    auto* pGrid = new QGridLayout(grSecurConfig);
    chkSecurLoops = NewCheck(QStringLiteral("chkSecurLoops"), tr("Security loops"), grSecurConfig);
    chkRemovingCover = NewCheck(QStringLiteral("chkRemovingCover"), tr("Removing the controller cover"), grSecurConfig);
    chkDoorOpening = NewCheck(QStringLiteral("chkDoorOpening"), tr("Door opening control"), grSecurConfig);
    edtSecTime = NewSpin(QStringLiteral("edtSecTime"), 255, grSecurConfig);
    auto* labSecTime = new QLabel(tr("Siren sounding time:"), grSecurConfig);
    labSecTime->setToolTip(tr("Siren sounding time after the alarm source disappears"));
    btnSecurRead = NewButton(QStringLiteral("btnSecurRead"), tr("Read"), grSecurConfig);
    btnSecurWrite = NewButton(QStringLiteral("btnSecurWrite"), tr("Write"), grSecurConfig);
    pGrid->addWidget(chkSecurLoops, 0, 0, 1, 2);
    pGrid->addWidget(chkRemovingCover, 1, 0, 1, 2);
    pGrid->addWidget(chkDoorOpening, 2, 0, 1, 2);
    pGrid->addWidget(labSecTime, 3, 0);
    pGrid->addWidget(edtSecTime, 3, 1);
    pGrid->addWidget(btnSecurRead, 0, 2);
    pGrid->addWidget(btnSecurWrite, 1, 2);
    auto* grSecureMode = new QGroupBox(tr("Security mode"), grSecurConfig);
    auto* pMode = new QHBoxLayout(grSecureMode);
    imgSecurity = new QLabel(grSecureMode);
    imgSecurity->setObjectName(QStringLiteral("imgSecurity"));
    imgSecurity->setFixedSize(32, 32);
    btnSecureOn = NewButton(QStringLiteral("btnSecureOn"), tr("On"), grSecureMode);
    btnSecureOff = NewButton(QStringLiteral("btnSecureOff"), tr("Off"), grSecureMode);
    btnAlarmOn = NewButton(QStringLiteral("btnAlarmOn"), tr("Turn on the alarm"), grSecureMode);
    btnAlarmOff = NewButton(QStringLiteral("btnAlarmOff"), tr("Off"), grSecureMode);
    connect(btnSecureOn, &QPushButton::clicked, this, [this] { m_rOwner.Work().SetSecurityMode(true); });
    connect(btnSecureOff, &QPushButton::clicked, this, [this] { m_rOwner.Work().SetSecurityMode(false); });
    connect(btnAlarmOn, &QPushButton::clicked, this, [this] { m_rOwner.Work().SetAlarmMode(true); });
    connect(btnAlarmOff, &QPushButton::clicked, this, [this] { m_rOwner.Work().SetAlarmMode(false); });
    auto* pModeGrid = new QGridLayout;
    pModeGrid->addWidget(btnSecureOn, 0, 0);
    pModeGrid->addWidget(btnSecureOff, 0, 1);
    pModeGrid->addWidget(btnAlarmOn, 1, 0);
    pModeGrid->addWidget(btnAlarmOff, 1, 1);
    pMode->addWidget(imgSecurity);
    pMode->addLayout(pModeGrid);
    pMode->addStretch();
    pGrid->addWidget(grSecureMode, 4, 0, 1, 3);
    // Bits 0, 1 and 2 in this order. Security loops and door opening checked without the cover
    // give 1 + 4 = 5.
    m_aBlocks[BlockIndex(TCtrParamBlock::pbSecurity)] = {
        {chkSecurLoops, chkRemovingCover, chkDoorOpening}, edtSecTime, false};
    return grSecurConfig;
}

QWidget* TfmCtrControllerPg::CreateApbGroup()
{
    grApbTime = new QGroupBox(tr("Antipassback Time"), this);
    grApbTime->setObjectName(QStringLiteral("grApbTime"));
    auto* pGrid = new QGridLayout(grApbTime);
    chkApbTime = NewCheck(QStringLiteral("chkApbTime"), tr("Enabled"), grApbTime);
    // This block's value is passed on as uint16_t without narrowing to a byte, hence the wider
    // range.
    edtApbTime = NewSpin(QStringLiteral("edtApbTime"), 65535, grApbTime);
    btnApbTimeRead = NewButton(QStringLiteral("btnApbTimeRead"), tr("Read"), grApbTime);
    btnApbTimeWrite = NewButton(QStringLiteral("btnApbTimeWrite"), tr("Write"), grApbTime);
    pGrid->addWidget(chkApbTime, 0, 0, 1, 2);
    pGrid->addWidget(new QLabel(tr("Time (minutes):"), grApbTime), 1, 0);
    pGrid->addWidget(edtApbTime, 1, 1);
    pGrid->addWidget(btnApbTimeRead, 0, 2);
    pGrid->addWidget(btnApbTimeWrite, 1, 2);
    // The single box is the on/off switch of the block and not a source bit; UpdateBlockCtrlData
    // and StoreBlock treat it apart from the flags.
    m_aBlocks[BlockIndex(TCtrParamBlock::pbApbTime)] = {{chkApbTime}, edtApbTime, false};
    return grApbTime;
}

void TfmCtrControllerPg::BindBlock(TCtrParamBlock ABlock)
{
    TBlockCtrls& r = m_aBlocks[BlockIndex(ABlock)];
    // Each box passes its position as the bit number. The captures are copies, since the slots run
    // long after this method has returned.
    for (size_t i = 0; i < r.aSources.size(); ++i)
        connect(r.aSources[i], &QCheckBox::clicked, this,
                [this, ABlock, i](bool AChecked) { BlockSourceClicked(ABlock, int(i), AChecked); });
    // With the spin box's default keyboard tracking this comes for each step of typing: entering
    // 250 over a selected value reports 2, 25 and 250. So BlockEditChanged only marks the block,
    // and the value itself is stored when editing ends.
    connect(r.pEdit, &QSpinBox::valueChanged, this, [this, ABlock] { BlockEditChanged(ABlock); });
    // Comes on Enter and when the focus leaves. Without the test, merely passing through the edit
    // would store the block again.
    connect(r.pEdit, &QSpinBox::editingFinished, this, [this, ABlock] {
        if (m_aBlocks[BlockIndex(ABlock)].fModified)
            UpdateBlockCtrlData(ABlock, true);
    });
    QPushButton* pRead = ABlock == TCtrParamBlock::pbFire       ? btnFireRead
                         : ABlock == TCtrParamBlock::pbSecurity ? btnSecurRead
                                                                : btnApbTimeRead;
    QPushButton* pWrite = ABlock == TCtrParamBlock::pbFire       ? btnFireWrite
                          : ABlock == TCtrParamBlock::pbSecurity ? btnSecurWrite
                                                                 : btnApbTimeWrite;
    connect(pRead, &QPushButton::clicked, this, [this, ABlock] { DoSyncBlock(ABlock, false); });
    // The controls are stored first, so that the record holds what the operator sees when the
    // write starts.
    connect(pWrite, &QPushButton::clicked, this, [this, ABlock] {
        UpdateBlockCtrlData(ABlock, true);
        DoSyncBlock(ABlock, true);
    });
}

// ---- the tab's calls ---------------------------------------------------------------------------------

void TfmCtrControllerPg::Init()
{
    setProperty("helpContext", HelpContext::hcCtrController);
    const IPageHost& rHost = m_rOwner.PageHost();
    // The host may have no such action, in which case the button stays without a picture.
    if (QAction* p = rHost.MainAction(TMyActionKind::maOpenToEnter))
        btnLockOpen1->setIcon(p->icon());
    if (QAction* p = rHost.MainAction(TMyActionKind::maOpenToExit))
        btnLockOpen2->setIcon(p->icon());
    // Cleared before filling, so that a repeated Init does not double the entries.
    cbCfgPassPt->clear();
    cbCfgPassPt->addItems(TCtrCfgBlock::PassPtItems());
    cbCfgMemSize->clear();
    cbCfgMemSize->addItems(TCtrCfgBlock::MemSizeItems());
    UpdateCtrInfo();
    UpdateCtrCfgGroupState();
}

void TfmCtrControllerPg::showEvent(QShowEvent* AEvent)
{
    // The values are loaded when the page is first shown. Until then OnCtrInfoChange skips the
    // mode and the blocks, and nothing is lost by it, because InitTab reads the record as it is at
    // that moment.
    QWidget::showEvent(AEvent);
    if (!FTabInit)
        InitTab();
    UpdateActions();
}

void TfmCtrControllerPg::InitTab()
{
    FTabInit = true;
    {
        TLockCtrlEvents lock;
        cbCtrMode->clear();
        // UpdateCtrMode and DoWriteCtrMode convert between row and mode by adding or taking 1 and
        // don't read the item data. So the list must begin with the mode numbered 1 and have no
        // gaps.
        for (int m = int(TCtrMode::cmNormal); m <= int(TCtrMode::cmWait); ++m)
            cbCtrMode->addItem(CtrModeToStr(TCtrMode(m)), m);
    }
    UpdateCtrMode();
    if (CtrI().HasFlag(TCtrFlag::ctrfExtAsk)) {
        UpdateBlockCtrlData(TCtrParamBlock::pbSecurity, false);
        UpdateBlockCtrlData(TCtrParamBlock::pbFire, false);
        UpdateFireSecurityState();
    }
    if (CtrI().HasFlag(TCtrFlag::ctrfAPB))
        UpdateBlockCtrlData(TCtrParamBlock::pbApbTime, false);
}

void TfmCtrControllerPg::Save()
{
    // On a page that was not shown yet, the controls still have their starting state, unchecked
    // and 0. Storing that would overwrite the real settings in the record.
    if (!FTabInit)
        return;
    // Blocks the controller does not have are left out, as in InitTab: their controls were not
    // loaded from the record.
    if (CtrI().HasFlag(TCtrFlag::ctrfExtAsk)) {
        UpdateBlockCtrlData(TCtrParamBlock::pbSecurity, true);
        UpdateBlockCtrlData(TCtrParamBlock::pbFire, true);
    }
    if (CtrI().HasFlag(TCtrFlag::ctrfAPB))
        UpdateBlockCtrlData(TCtrParamBlock::pbApbTime, true);
}

void TfmCtrControllerPg::OnCtrInfoChange(TCtrIUFlags AUpdates)
{
    using F = TCtrIUFlag;
    if (AUpdates.Contains(F::ciufCtrFlags) || AUpdates.Contains(F::ciufConnect)) {
        UpdateCtrInfo();
        UpdateCtrCfgGroupState();
    }
    // False means from the record to the controls. A value the operator is typing survives this,
    // because UpdateBlockCtrlData skips an edit marked as modified.
    if (FTabInit) {
        if (AUpdates.Contains(F::ciufFire))
            UpdateBlockCtrlData(TCtrParamBlock::pbFire, false);
        if (AUpdates.Contains(F::ciufSecurity))
            UpdateBlockCtrlData(TCtrParamBlock::pbSecurity, false);
        if (AUpdates.Contains(F::ciufApbTime))
            UpdateBlockCtrlData(TCtrParamBlock::pbApbTime, false);
        if (AUpdates.Contains(F::ciufCtrMode))
            UpdateCtrMode();
    }
    UpdateActions();
}

void TfmCtrControllerPg::OnCtrNotify(TCtrNotifs AMsgs)
{
    using N = TCtrNotification;
    if (AMsgs.Contains(N::ctrnConnectChanged) && m_rOwner.IsCtrConnected()) {
        UpdateCtrInfo();
        UpdateCtrCfgGroupState();
    }
    // The pictures depend on the controller's status alone, so they are looked at again only for
    // the notifications about these modes.
    if (AMsgs.Contains(N::ctrnOldEmergOpenChanged) || AMsgs.Contains(N::ctrnFireModeChanged) ||
        AMsgs.Contains(N::ctrnSecurityModeChanged) || AMsgs.Contains(N::ctrnAlarmModeChanged))
        UpdateFireSecurityState();
    UpdateActions();
}

void TfmCtrControllerPg::contextMenuEvent(QContextMenuEvent* AEvent)
{
    // Over a child control, a group box included, the event is ignored and Qt offers it to the
    // parent widget. The menu opens only on the bare area of the page.
    if (childAt(AEvent->pos()) != nullptr) {
        AEvent->ignore();
        return;
    }
    // The menu's actions are enabled or disabled just before it opens, so they match the present
    // connection.
    UpdateActions();
    menuCtr->popup(AEvent->globalPos());
}

// ---- what the page shows -----------------------------------------------------------------------------

void TfmCtrControllerPg::UpdateCtrInfo()
{
    const TCtrInfo& r = CtrI();
    // Visibility follows the record's flags, so the groups also appear without a connection;
    // whether their buttons work is decided in UpdateActions.
    grCtrMode->setVisible(r.HasFlag(TCtrFlag::ctrfModes));
    const bool fExtAsk = r.HasFlag(TCtrFlag::ctrfExtAsk);
    grSecurConfig->setVisible(fExtAsk);
    grFireConfig->setVisible(fExtAsk);
    if (fExtAsk)
        UpdateFireSecurityState();
    grApbTime->setVisible(r.HasFlag(TCtrFlag::ctrfAPB));
    chkO2nOneReader->setVisible(r.m_nModel == TCtrModel::ctrmOstrel2Net);
}

void TfmCtrControllerPg::UpdateActions()
{
    const TCtrInfo& r = CtrI();
    {
        // The record is the source of these three boxes, so each refresh also brings back a box
        // whose click did not change the record.
        TLockCtrlEvents lock;
        chkO2nOneReader->setChecked(r.OneReader());
        chkInversionReaders->setChecked(r.InvertReaders());
        chkQuickEventPolling->setChecked(r.QuickEvent());
    }
    // The door buttons need only the connected status in the record, while the commands below need
    // a live controller and, for some, a feature of it.
    const bool fConnected = r.m_nConnectStatus == TConnectionStatus::csConnected;
    btnLockOpen1->setEnabled(fConnected);
    btnLockOpen2->setEnabled(fConnected);
    const bool fLive = Live() != nullptr;
    btnCtrModeRead->setEnabled(fLive);
    btnCtrModeWrite->setEnabled(fLive);
    const bool fConfig = fLive && LiveHas(TCtrFlag::ctrfConfig);
    btnCfgCtrToFile->setEnabled(fConfig);
    btnCfgFileToCtr->setEnabled(fConfig);
    const bool fExtAsk = fLive && LiveHas(TCtrFlag::ctrfExtAsk);
    for (QPushButton* p : {btnFireRead, btnFireWrite, btnFireAlarmOn, btnFireAlarmOff, btnSecurRead, btnSecurWrite,
                           btnSecureOn, btnSecureOff, btnAlarmOn, btnAlarmOff})
        p->setEnabled(fExtAsk);
    const bool fApb = fLive && LiveHas(TCtrFlag::ctrfAPB);
    btnApbTimeRead->setEnabled(fApb);
    btnApbTimeWrite->setEnabled(fApb);
    for (QAction* p : actReadBank)
        p->setEnabled(fLive);
    actReadAllCtrParams->setEnabled(fLive);
    UpdateCtrCfgGroupState();
}

void TfmCtrControllerPg::UpdateCtrMode()
{
    TLockCtrlEvents lock;
    // Modes count from 1 and rows from 0. A mode of 0 gives -1, which leaves the list without a
    // selection.
    cbCtrMode->setCurrentIndex(int(CtrI().m_nCtrMode) - 1);
}

void TfmCtrControllerPg::DoWriteCtrMode()
{
    const int nIdx = cbCtrMode->currentIndex();
    // Without a selection the index is -1 and nothing is sent. Row 2 is written as mode 3, the
    // reverse of UpdateCtrMode.
    if (nIdx >= 0)
        m_rOwner.Work().SetCtrMode(TCtrMode(nIdx + 1));
}

// ---- fire, security and anti-passback ----------------------------------------------------------------

bool TfmCtrControllerPg::BlockInSync(TCtrParamBlock ABlock) const
{
    const TCtrInfo& r = CtrI();
    switch (ABlock) {
    case TCtrParamBlock::pbFire:
        return r.m_fFireSync;
    case TCtrParamBlock::pbSecurity:
        return r.m_fSecSync;
    default:
        return r.m_fApbSync;
    }
}

// The one way from this page's blocks to the record. Fire and security use the flags and the low
// byte of the value and ignore AEnabled; the anti-passback time uses AEnabled and the full value
// and ignores the flags. ASync false marks the block as differing from the controller.
void TfmCtrControllerPg::StoreBlock(TCtrParamBlock ABlock, uint8_t ASrcFlags, bool AEnabled, uint16_t AValue,
                                    bool ASync)
{
    TCtrInfo& r = CtrI();
    switch (ABlock) {
    case TCtrParamBlock::pbFire:
        r.SetFireParams(ASrcFlags, uint8_t(AValue), ASync);
        break;
    case TCtrParamBlock::pbSecurity:
        r.SetSecurityParams(ASrcFlags, uint8_t(AValue), ASync);
        break;
    case TCtrParamBlock::pbApbTime:
        r.SetApbTime(AEnabled, AValue, ASync);
        break;
    }
}

// Moves one block between controls and record: ASave true stores the controls, false loads them.
// Loading also sets the font, bold for a block that is out of step with the controller.
void TfmCtrControllerPg::UpdateBlockCtrlData(TCtrParamBlock ABlock, bool ASave)
{
    TBlockCtrls& c = m_aBlocks[BlockIndex(ABlock)];
    const TCtrInfo& r = CtrI();
    // For the anti-passback time this picks the security flags, which has no effect: StoreBlock
    // ignores the flags for that block, and loading takes the box from m_fApbEnable.
    const uint8_t nFlags = ABlock == TCtrParamBlock::pbFire ? r.m_nFireSrcFlags : r.m_nSecSrcFlags;
    const uint16_t nValue = ABlock == TCtrParamBlock::pbFire       ? r.m_nFireTemp
                            : ABlock == TCtrParamBlock::pbSecurity ? r.m_nSecAlarmTime
                                                                   : r.m_nApbTime;
    if (ASave) {
        uint8_t nNewFlags = nFlags;
        // Only the bits that have a box are changed; higher ones stay as they were. With flags 6
        // and two boxes, the first checked and the second not: 6 | 1 = 7, then 7 & ~2 = 5, and bit
        // 2 is kept.
        for (size_t i = 0; i < c.aSources.size(); ++i)
            nNewFlags = uint8_t(c.aSources[i]->isChecked() ? nNewFlags | 1u << i : nNewFlags & ~(1u << i));
        // The mark goes before the record changes, so that a reload set off by that change may
        // fill the edit again.
        c.fModified = false;
        // The sync state is passed back unchanged: storing does not itself mark the block. A click
        // or a change in the edit has already done so.
        StoreBlock(ABlock, nNewFlags, chkApbTime->isChecked(), uint16_t(c.pEdit->value()), BlockInSync(ABlock));
        return;
    }
    // setValue emits valueChanged. Without the lock, BlockEditChanged would take loading for
    // typing and mark the block as modified and out of step.
    TLockCtrlEvents lock;
    if (ABlock == TCtrParamBlock::pbApbTime)
        chkApbTime->setChecked(r.m_fApbEnable);
    else
        for (size_t i = 0; i < c.aSources.size(); ++i)
            c.aSources[i]->setChecked((nFlags >> i & 1) != 0);
    // A value being typed stays until the edit is left (its change already marked the block unsynced).
    if (!c.fModified)
        c.pEdit->setValue(nValue);
    const bool fBold = !BlockInSync(ABlock);
    for (QCheckBox* p : c.aSources)
        SetControlFontBold(p, fBold);
    SetControlFontBold(c.pEdit, fBold);
}

// Stores one changed box at once and marks the block as out of step. The number comes from the
// record and not from the edit, so a half-typed value is not stored by a click. With flags 1,
// checking bit 1 gives 1 | 2 = 3; unchecking bit 0 then gives 3 & ~1 = 2.
void TfmCtrControllerPg::BlockSourceClicked(TCtrParamBlock ABlock, int ABit, bool AChecked)
{
    if (g_nLockCtrlEvents != 0)
        return;
    const TCtrInfo& r = CtrI();
    switch (ABlock) {
    case TCtrParamBlock::pbFire:
    case TCtrParamBlock::pbSecurity: {
        const bool fFire = ABlock == TCtrParamBlock::pbFire;
        uint8_t nFlags = fFire ? r.m_nFireSrcFlags : r.m_nSecSrcFlags;
        nFlags = uint8_t(AChecked ? nFlags | 1u << ABit : nFlags & ~(1u << ABit));
        StoreBlock(ABlock, nFlags, false, fFire ? r.m_nFireTemp : r.m_nSecAlarmTime, false);
        break;
    }
    case TCtrParamBlock::pbApbTime:
        StoreBlock(ABlock, 0, AChecked, r.m_nApbTime, false);
        break;
    }
}

void TfmCtrControllerPg::BlockEditChanged(TCtrParamBlock ABlock)
{
    if (g_nLockCtrlEvents != 0)
        return;
    m_aBlocks[BlockIndex(ABlock)].fModified = true;
    // The first change has already marked the block, so further keystrokes don't touch the record
    // again.
    if (!BlockInSync(ABlock)) {
        return;
    }
    // The record's own values are stored back and only the sync mark drops. The typed value
    // follows from the editingFinished handler or the write button.
    const TCtrInfo& r = CtrI();
    switch (ABlock) {
    case TCtrParamBlock::pbFire:
        StoreBlock(ABlock, r.m_nFireSrcFlags, false, r.m_nFireTemp, false);
        break;
    case TCtrParamBlock::pbSecurity:
        StoreBlock(ABlock, r.m_nSecSrcFlags, false, r.m_nSecAlarmTime, false);
        break;
    case TCtrParamBlock::pbApbTime:
        StoreBlock(ABlock, 0, r.m_fApbEnable, r.m_nApbTime, false);
        break;
    }
}

void TfmCtrControllerPg::DoSyncBlock(TCtrParamBlock ABlock, bool ASave)
{
    Guarded([&] {
        // The inner function copies this and ABlock, since it may run after this method has
        // returned, when a reference to ABlock would be dead. It reloads the block from the
        // record, which also renews the bold marks.
        StartBlockSync(m_rOwner.Work(), ABlock, ASave, [this, ABlock] { UpdateBlockCtrlData(ABlock, false); });
    });
}

void TfmCtrControllerPg::UpdateFireSecurityState()
{
    TDispCtr* pCtr = m_rOwner.GetCtr();
    if (pCtr == nullptr) {
        // The pictures are cleared once when the controller is gone. Resetting the flag makes the
        // next status be drawn even if its numbers equal the remembered ones.
        if (m_fFireSecurityInit) {
            m_fFireSecurityInit = false;
            imgFire->clear();
            imgSecurity->clear();
        }
        return;
    }
    const TCtrStatus st = m_rOwner.Work().Live().Status();
    const uint32_t nFire = st.nFireState, nSecurity = st.nSecurityState;
    // An unchanged status needs no repainting. The whole numbers are compared, so a change in a
    // bit that is not shown passes on and merely sets the same pictures.
    if (m_fFireSecurityInit && nFire == m_nOldFireFlags && nSecurity == m_nOldSecurityFlags)
        return;
    m_fFireSecurityInit = true;
    m_nOldFireFlags = nFire;
    m_nOldSecurityFlags = nSecurity;
    // The pictures are drawn once, at the first status, and kept for the page's life.
    if (!m_oFireSecurityIL) {
        auto oImages = std::make_unique<TImageList>(QSize(32, 32));
        oImages->AddMasked(FireSecure32(), QColor(0xFF, 0x00, 0xFF));
        m_oFireSecurityIL = std::move(oImages);
    }
    // Only the two lowest bits choose the picture: 1 gives the shield, 2 or 3 the bell, and 0
    // none. A state of 5 gives 5 & 3 = 1, the shield.
    const uint32_t nSecBits = nSecurity & 3;
    if (nSecBits == 1)
        imgSecurity->setPixmap(m_oFireSecurityIL->Image(kSecurityOnImage));
    else if (nSecBits != 0)
        imgSecurity->setPixmap(m_oFireSecurityIL->Image(kAlarmImage));
    else
        imgSecurity->clear();
    // Bit 0 alone decides about the flame: a state of 6 shows none, a state of 7 does.
    if ((nFire & 1) != 0)
        imgFire->setPixmap(m_oFireSecurityIL->Image(kFireImage));
    else
        imgFire->clear();
}

// Must run before a controller tab first needs this page, because a page number without a maker
// gets only a frame that says so.
void InstallCtrControllerPg()
{
    TfmControllerPg::SetSubPageMaker(int(TCtrPageN::cpController),
                                     [](TfmControllerPg& AOwner) { return new TfmCtrControllerPg(AOwner); });
}
