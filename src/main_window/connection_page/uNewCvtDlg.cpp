/*
 * Lets the operator enter a converter's port and parameters, stores them in the document and, if
 * asked, opens the converter before closing. Most widget handlers write straight into m_oData,
 * while the port name is read from its combo box by CollectControls before OK, Ping and closing.
 * Text handlers that change one field from another work under TLockCtrlEvents, so they do not
 * answer each other. The connect and the serial number query run as separate commands; the dialog
 * holds a reference to each and clears its callback before letting go, because the callbacks
 * capture this.
 */
#include "main_window/connection_page/uNewCvtDlg.h"

#include "app/uApp.h"
#include "app/uAppMsgBox.h"
#include "devices/uCvtAppCmd.h"
#include "devices/uDevSAppCmd.h"
#include "devices/uDevSearch.h"
#include "foundation/uAppSettings.h"
#include "main_window/uMainMenus.h"
#include "main_window/uPageHost.h"
#include "model/uDbDocDevices.h"
#include "model/uDbTypesCvt.h"
#include "platform/uDesktopShell.h"
#include "storage/uDbDoc.h"
#include "ui_kit/Zyb.WinApp.h"
#include "ui_kit/uDropDownComboBox.h"
#include "ui_kit/uKitForms.h"
#include "ui_kit/uPopupMenuEx.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <cerrno>

namespace {

constexpr int kNewCvtDlgHelp = 111;
const QString kBadPortName = QStringLiteral("Port name is not correct.");

// The picture the window's action shows, so that the buttons look as the tool bar does; the style's
// own picture while there is no window.
QIcon MainActionIcon(const IPageHost& AHost, TMyActionKind AKind, QStyle::StandardPixmap AFallback)
{
    const QAction* pAction = AHost.MainAction(AKind);
    // An action may exist without a picture, so an empty icon also falls through to the style's
    // own.
    if (pAction != nullptr && !pAction->icon().isNull())
        return pAction->icon();
    return QApplication::style()->standardIcon(AFallback);
}

} // namespace

// The settings go into m_oData before there are controls to show them; the controls take their
// values later, in showEvent. The host is kept by reference and is still used when the converter
// handle is released, so it must outlive the dialog.
TfmNewCvtDlg::TfmNewCvtDlg(QWidget* AParent, IPageHost* AHost)
    : QDialog(AParent), m_rHost(AHost != nullptr ? *AHost : DetachedPageHost())
{
    setObjectName(QStringLiteral("fmNewCvtDlg"));
    setWindowTitle(QStringLiteral("Adding a converter"));
    if (g_pAppSettings != nullptr)
        m_oData.LoadSettings(*g_pAppSettings);
    CreateControls();
    InstallHelpKey(this, kNewCvtDlgHelp);
    ApplyDialogFont(this);
    // Comes after the controls and the font are in place, so the saved state is applied to the
    // finished dialog. The destructor saves under the same key.
    RestoreFormState(this, TSavePosWin::spwNewCvtDlg);
}

// After a normal close done() has already dropped the query and the converter, and both calls then
// find nothing to do. They are repeated for a dialog that is destroyed without being closed. The
// document must also forget this object, which showEvent registered with it.
TfmNewCvtDlg::~TfmNewCvtDlg()
{
    CancelProxySnQuery();
    ReleaseCvtHandle();
    if (g_pDbDoc != nullptr)
        g_pDbDoc->RemoveNotifyHandler(this);
    SaveFormState(this, TSavePosWin::spwNewCvtDlg);
}

// Creates the widgets and then connects them; no value from m_oData is shown yet. The port type
// and model boxes carry the enum value as item data, but the speed and firmware boxes are read by
// row number, so the order of their rows is part of the logic.
void TfmNewCvtDlg::CreateControls()
{
    auto* pMain = new QVBoxLayout(this);
    grPort = new QGroupBox(QStringLiteral("Port"), this);
    auto* pPort = new QGridLayout(grPort);
    cbPortType = new QComboBox(grPort);
    for (TPortType n : TNewCvtDlgData::kPortTypes)
        cbPortType->addItem(TNewCvtDlgData::PortTypeCaption(n), int(n));
    cbPortName = new QComboBox(grPort);
    cbPortName->setEditable(true);
    cbPortName->setMinimumContentsLength(24);
    btnRefresh = new QToolButton(grPort);
    btnRefresh->setToolTip(QStringLiteral("Refresh port list"));
    btnRefresh->setIcon(MainActionIcon(m_rHost, TMyActionKind::maViewRefresh, QStyle::SP_BrowserReload));
    btnCvtSearch = new QToolButton(grPort);
    btnCvtSearch->setToolTip(QStringLiteral("Show the converter search menu"));
    btnCvtSearch->setIcon(MainActionIcon(m_rHost, TMyActionKind::maCvtSearch, QStyle::SP_FileDialogContentsView));
    lbProxySn = new QLabel(QStringLiteral("S/n:"), grPort);
    auto* pProxySn = new TDropDownComboBox(grPort);
    pProxySn->OnDropDown = [this] { cbProxySnDropDown(); };
    // The member is a plain QComboBox, so the drop-down hook is set through the local pointer.
    cbProxySn = pProxySn;
    cbProxySn->setEditable(true);
    btnRefreshSn = new QToolButton(grPort);
    btnRefreshSn->setToolTip(QStringLiteral("Refresh list s/n converter"));
    btnRefreshSn->setIcon(btnRefresh->icon());
    lbProxyPassword = new QLabel(QStringLiteral("Authentication key:"), grPort);
    edtProxyPassword = new QLineEdit(grPort);
    // Eight characters hold a 32-bit key in hexadecimal, the form KeyText writes.
    edtProxyPassword->setMaxLength(8);
    edtProxyPassword->setPlaceholderText(QStringLiteral("________"));
    edtProxyPassword->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9A-Za-z]{0,8}")), edtProxyPassword));
    pPort->addWidget(cbPortType, 0, 0);
    pPort->addWidget(cbPortName, 0, 1);
    pPort->addWidget(btnRefresh, 0, 2);
    pPort->addWidget(btnCvtSearch, 0, 3);
    pPort->addWidget(lbProxySn, 1, 0);
    pPort->addWidget(cbProxySn, 1, 1);
    pPort->addWidget(btnRefreshSn, 1, 2);
    pPort->addWidget(lbProxyPassword, 2, 0);
    pPort->addWidget(edtProxyPassword, 2, 1);
    pMain->addWidget(grPort);

    auto* grParams = new QGroupBox(QStringLiteral("Additional parameters"), this);
    auto* pParams = new QGridLayout(grParams);
    cbCvtModel = new QComboBox(grParams);
    for (TCvtModel n : TNewCvtDlgData::ModelList())
        cbCvtModel->addItem(n == TCvtModel::CvtModelUndef ? QStringLiteral("Auto") : CvtModelToStr(n), int(n));
    cbPortSpeed = new QComboBox(grParams);
    // Row 0 must stay 19200 and row 1 57600: the activated handler and LoadControls both translate
    // between row and speed by position.
    cbPortSpeed->addItems({QStringLiteral("19200"), QStringLiteral("57600")});
    cbPortSpeed->setToolTip(QStringLiteral("Converter speed in Normal mode"));
    chkAlwaysPresent = new QCheckBox(QStringLiteral("Always present"), grParams);
    chkNormalMode = new QCheckBox(QStringLiteral("Use Normal mode"), grParams);
    cbFwType = new QComboBox(grParams);
    // The row picked is cast directly to TCvtFwType, so the names must come in the order of that
    // enum.
    if (g_pApp != nullptr)
        for (const QString& s : g_pApp->m_aCvtFwTypes)
            cbFwType->addItem(s);
    pParams->addWidget(new QLabel(QStringLiteral("Model:"), grParams), 0, 0);
    pParams->addWidget(cbCvtModel, 0, 1);
    pParams->addWidget(new QLabel(QStringLiteral("Speed:"), grParams), 1, 0);
    pParams->addWidget(cbPortSpeed, 1, 1);
    pParams->addWidget(chkAlwaysPresent, 2, 0, 1, 2);
    pParams->addWidget(chkNormalMode, 3, 0, 1, 2);
    pParams->addWidget(new QLabel(QStringLiteral("Firmware type:"), grParams), 4, 0);
    pParams->addWidget(cbFwType, 4, 1);
    pMain->addWidget(grParams);
    chkConnectNow = new QCheckBox(QStringLiteral("Connect now"), this);
    pMain->addWidget(chkConnectNow);
    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    pButtons->button(QDialogButtonBox::Ok)->setDefault(true);
    pMain->addWidget(pButtons);
    // OK leads to btnOkClick and not straight to accept(), because a wrong port name or a connect
    // still under way has to keep the dialog open.
    connect(pButtons, &QDialogButtonBox::accepted, this, &TfmNewCvtDlg::btnOkClick);
    connect(pButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    menuCvtSearch = new QMenu(this);
    miPing = menuCvtSearch->addAction(QStringLiteral("Ping"), this, &TfmNewCvtDlg::miPingClick);
    connect(menuCvtSearch, &QMenu::aboutToShow, this, [this] {
        // Ping needs a host, which Server and Proxy names carry; for other types NewCvtPingCommand
        // would refuse anyway.
        miPing->setEnabled(m_oData.FPortType == TPortType::ptServer || m_oData.FPortType == TPortType::ptProxy);
        m_rHost.UpdateCvtSearchMenu();
    });
    // The host's own QAction objects are put in this menu, so their state and handlers are shared
    // with the host's menu. The set is taken once, here: actions added to the host's menu later do
    // not appear in this one.
    if (QMenu* pSearch = m_rHost.CvtSearchMenu()) {
        menuCvtSearch->addSeparator();
        menuCvtSearch->addActions(pSearch->actions());
    }
    connect(btnCvtSearch, &QToolButton::clicked, this, [this] {
        // The corner is mapped to screen coordinates, and the size is the same in both systems.
        const QRect r(btnCvtSearch->mapToGlobal(QPoint(0, 0)), btnCvtSearch->size());
        PopupMenuEx(menuCvtSearch, r.left(), r.top(), r, true);
    });
    connect(btnRefresh, &QToolButton::clicked, this, [this] {
        // The search is asked to look again before the list is refilled from it. Text already
        // typed survives, since FillPortNames puts it back.
        if (g_pApp != nullptr && g_pApp->m_oDevSearch)
            g_pApp->m_oDevSearch->Rescan(true, false);
        FillPortNames();
    });
    connect(btnRefreshSn, &QToolButton::clicked, this, &TfmNewCvtDlg::btnRefreshSnClick);

    // QComboBox sends activated for the user's choice and not for setCurrentIndex, so LoadControls
    // can set the rows without coming back through these handlers.
    connect(cbPortType, &QComboBox::activated, this, [this](int AIdx) {
        m_oData.FPortType = TPortType(cbPortType->itemData(AIdx).toInt());
        UpdateProxyRow();
    });
    // A proxy name typed with its serial number and key in front fills the two fields below it.
    // The lock is taken before those fields are set; otherwise their handlers would go on to
    // rewrite the name while the user is still typing it.
    connect(cbPortName, &QComboBox::editTextChanged, this, [this](const QString& AText) {
        if (g_nLockCtrlEvents != 0)
            return;
        bool fKey = false, fSn = false;
        m_oData.PortNameChanged(AText, fKey, fSn);
        TLockCtrlEvents oLock;
        if (fKey)
            edtProxyPassword->setText(m_oData.KeyText());
        if (fSn)
            cbProxySn->setEditText(QString::number(m_oData.m_nProxySn));
    });
    // The rows are COM port names whatever type was chosen before, so picking one switches the
    // type to COM port and hides the proxy fields.
    connect(cbPortName, &QComboBox::activated, this, [this](int) {
        TLockCtrlEvents oLock;
        m_oData.FPortType = TPortType::ptComPort;
        cbPortType->setCurrentIndex(cbPortType->findData(int(TPortType::ptComPort)));
        cbCvtModel->setCurrentIndex(0);
        cbPortSpeed->setCurrentIndex(1);
        UpdateProxyRow();
    });
    // Shared by the key and serial number fields: AChange takes the new text and may rewrite the
    // port name passed to it. The name goes back to the box only if it differs, and under the
    // lock, since PortNameChanged would otherwise parse it again and mark the serial number list
    // as out of date.
    const auto RewriteName = [this](bool (TNewCvtDlgData::*AChange)(const QString&, QString&), const QString& AText) {
        if (g_nLockCtrlEvents != 0)
            return;
        QString sName = cbPortName->currentText();
        if ((m_oData.*AChange)(AText, sName) && sName != cbPortName->currentText()) {
            TLockCtrlEvents oLock;
            cbPortName->setEditText(sName);
        }
    };
    connect(edtProxyPassword, &QLineEdit::textChanged, this, [this, RewriteName](const QString& AText) {
        // setText moves the cursor to the end, so its place is kept for typing in the middle of
        // the key. setText also sends textChanged again with the upper-case text; that nested call
        // updates the data, which is why this one returns. Typing "ab" thus reaches KeyChanged as
        // "AB".
        const int nPos = edtProxyPassword->cursorPosition();
        if (AText != AText.toUpper()) {
            edtProxyPassword->setText(AText.toUpper());
            edtProxyPassword->setCursorPosition(nPos);
            return;
        }
        RewriteName(&TNewCvtDlgData::KeyChanged, AText);
    });
    connect(cbProxySn, &QComboBox::editTextChanged, this,
            [RewriteName](const QString& AText) { RewriteName(&TNewCvtDlgData::SnChanged, AText); });
    connect(cbCvtModel, &QComboBox::activated, this,
            [this](int AIdx) { m_oData.FModel = TCvtModel(cbCvtModel->itemData(AIdx).toInt()); });
    connect(cbPortSpeed, &QComboBox::activated, this, [this](int AIdx) { m_oData.FSpeed = AIdx == 0 ? 19200 : 57600; });
    connect(cbFwType, &QComboBox::activated, this, [this](int AIdx) { m_oData.FFwType = TCvtFwType(AIdx); });
    connect(chkAlwaysPresent, &QCheckBox::clicked, this, [this](bool AOn) { m_oData.FAlwaysPresent = AOn; });
    connect(chkNormalMode, &QCheckBox::clicked, this, [this](bool AOn) { m_oData.FUseNormalMode = AOn; });
    connect(chkConnectNow, &QCheckBox::clicked, this, [this](bool AOn) { m_oData.FConnectNow = AOn; });
}

void TfmNewCvtDlg::showEvent(QShowEvent* AEvent)
{
    QDialog::showEvent(AEvent);
    if (g_pDbDoc != nullptr) {
        // Removing first keeps a single registration when the dialog is shown more than once.
        g_pDbDoc->RemoveNotifyHandler(this);
        g_pDbDoc->AddNotifyHandler<&TfmNewCvtDlg::OnDbDocChange>(this);
    }
    TLockCtrlEvents oLock;
    // The order matters: FillPortNames keeps the text now in the box, and LoadControls then
    // replaces it with the stored name.
    FillPortNames();
    LoadControls();
}

// A change of the port map changes which COM ports are still free, so the list is rebuilt. An
// update without details counts as no change of the map.
void TfmNewCvtDlg::OnDbDocChange(TSimpleNotifier*)
{
    const TDbDoc::TUpdateInfo* pU = g_pDbDoc->U();
    if (pU != nullptr && pU->m_nFlags.Contains(TDbDoc::TDbDocUFlag::ddufPortMap))
        FillPortNames();
}

// Offers the COM ports the device search has found, without desk readers and ports already in the
// document. With no search the list is empty; with no device document no port counts as taken.
void TfmNewCvtDlg::FillPortNames()
{
    TLockCtrlEvents oLock;
    const QString sText = cbPortName->currentText();
    QStringList aNames;
    if (g_pApp != nullptr && g_pApp->m_oDevSearch) {
        TDevSearch& rSearch = *g_pApp->m_oDevSearch;
        // The port list is read between Lock and Unlock, and the names are copied out so that the
        // widgets are filled after the lock is released.
        rSearch.Lock();
        for (const TDevComPortInfo& r : rSearch.m_oComPorts)
            if (!r.m_fDeskReader &&
                (g_pDocDevices == nullptr || !g_pDocDevices->m_oPortMap.ContainsPort(TPortType::ptComPort, r.m_sPortName)))
                aNames << r.m_sPortName;
        rSearch.Unlock();
    }
    cbPortName->clear();
    cbPortName->addItems(aNames);
    // Adding rows to an empty combo box selects the first of them, which would replace the user's
    // text. The selection is cleared before the saved text is put back.
    cbPortName->setCurrentIndex(-1);
    cbPortName->setEditText(sText);
}

void TfmNewCvtDlg::LoadControls()
{
    TLockCtrlEvents oLock;
    cbPortType->setCurrentIndex(cbPortType->findData(int(m_oData.FPortType)));
    // Must come before the serial number is shown: DisplayPortName moves that number from the
    // stored proxy name into m_nProxySn.
    cbPortName->setEditText(m_oData.DisplayPortName());
    if (m_oData.FPortType == TPortType::ptProxy) {
        edtProxyPassword->setText(m_oData.KeyText());
        cbProxySn->setEditText(QString::number(m_oData.m_nProxySn));
    }
    // findData gives -1 for a model that is not in the list; row 0, "Auto", is shown then.
    cbCvtModel->setCurrentIndex(std::max(0, cbCvtModel->findData(int(m_oData.FModel))));
    // A stored speed other than 57600 is shown as 19200.
    cbPortSpeed->setCurrentIndex(m_oData.FSpeed == 57600 ? 1 : 0);
    cbFwType->setCurrentIndex(int(m_oData.FFwType));
    chkAlwaysPresent->setChecked(m_oData.FAlwaysPresent);
    chkNormalMode->setChecked(m_oData.FUseNormalMode);
    chkConnectNow->setChecked(m_oData.FConnectNow);
    UpdateProxyRow();
}

// Reads the type from m_oData and not from cbPortType, so callers set FPortType first.
void TfmNewCvtDlg::UpdateProxyRow()
{
    const bool fProxy = m_oData.FPortType == TPortType::ptProxy;
    for (QWidget* p : std::initializer_list<QWidget*>{lbProxySn, cbProxySn, btnRefreshSn, lbProxyPassword,
                                                       edtProxyPassword})
        p->setVisible(fProxy);
}

// Reads the box afresh, so it may be called repeatedly: after OK it runs once in btnOkClick and
// again in done().
void TfmNewCvtDlg::CollectControls()
{
    m_oData.CollectPortName(cbPortName->currentText());
}

// Without "Connect now" the dialog closes at once. With it, this method only starts the connect
// and returns; the dialog stays open until ConnectDone accepts it or reports the failure. A
// converter that is already connected takes the short way out.
void TfmNewCvtDlg::btnOkClick()
{
    CollectControls();
    if (!TNewCvtDlgData::IsValidPortName(m_oData.FPortType, m_oData.FPortName)) {
        AppMsgBox(kBadPortName, TMsgBoxIcon::Error, TMsgBoxButtons::Ok);
        return;
    }
    // Storing comes before connecting, because StoreConnectReport looks the port up in the
    // document and gives up when it is not there.
    m_oData.Store();
    if (!m_oData.FConnectNow) {
        accept();
        return;
    }
    // OK may be pressed again while an earlier attempt is pending; its command and handle are
    // dropped before new ones take their place.
    ReleaseCvtHandle();
    TDevDispatcher& rDisp = *m_rHost.Dispatcher();
    m_oCvtH = rDisp.CreateCvtHandle(m_oData.FPortType, m_oData.FPortName, nullptr, m_oData.FModel);
    // Another holder already has this converter connected, so there is nothing to open. The dialog
    // gives its handle back and closes without calling FOnConnect.
    if (m_oCvtH->Connected()) {
        ReleaseCvtHandle();
        accept();
        return;
    }
    auto* pCmd = new TCvtAppCmd;
    TZAppCmdRef oRef(pCmd);
    pCmd->m_sInitiator = windowTitle();
    pCmd->m_fSkipSuccMsg = true;
    pCmd->FOnCmdDone = [this](TCvtAppCmd* ACmd) { ConnectDone(ACmd); };
    const TAppSettings& s = *g_pAppSettings;
    // Stop bits, request timeout and check period come from the application settings, the rest
    // from the dialog. They are set before SwitchOn and the open command.
    m_oCvtH->SetParams(uint32_t(m_oData.FSpeed), s.m_nCvtStopBits, m_oData.m_nProxyPassword, m_oData.FUseNormalMode,
                       uint32_t(s.m_nCvtRequestTO), s.m_nCvtCheckPeriod);
    m_oCvtH->SwitchOn();
    pCmd->StartCvtOpen(m_oCvtH);
    // The field and its reference are in place before AddCmd, so that ConnectDone finds them even
    // if the command should end during that call.
    m_pConnectCmd = pCmd;
    pCmd->AddRef(); // the dialog's, until the connect ends or the dialog lets go of the converter
    g_pApp->AddCmd(pCmd);
}

void TfmNewCvtDlg::ConnectDone(TCvtAppCmd* ACmd)
{
    // DropConnectCmd gives up the dialog's reference, while ACmd is still read below; this one
    // keeps it alive until the return.
    const TZAppCmdRef oKeep(ACmd);
    DropConnectCmd();
    ACmd->FOnCmdDone = nullptr;
    if (ACmd->m_hrStatus < 0 || m_oCvtH == nullptr) {
        // Dropping the handle lets the next OK start from a clean state. A connect that was
        // aborted (E_ABORT) ends without a message.
        ReleaseCvtHandle();
        // The dialog stays open for another try: the operator is told why.
        if (ACmd->m_hrStatus < 0 && ACmd->m_hrStatus != E_ABORT)
            AppMsgBox(tr("Could not connect to \"%1\".\n%2").arg(m_oData.FPortName, ACmd->GetErrorText()),
                      TMsgBoxIcon::Error, TMsgBoxButtons::Ok);
        return;
    }
    if (TNewCvtDlgData::StoreConnectReport(*m_oCvtH->m_pCvt, m_oData.FUseNormalMode) == nullptr) {
        // Without its port the report has nowhere to go: the converter is let go and the operator told.
        ReleaseCvtHandle();
        AppMsgBox(tr("The converter on \"%1\" answered, but its port is no longer in the document; the converter is "
                     "not added.").arg(m_oData.FPortName),
                  TMsgBoxIcon::Error, TMsgBoxButtons::Ok);
        return;
    }
    // Runs while the converter handle is still held; accept() then leads to done(), which releases
    // it.
    if (FOnConnect)
        FOnConnect(this);
    accept();
}

// The field is cleared before the release, so a second call finds nothing to do. Unlike
// CancelProxySnQuery, this does not break the command; it just cuts the command's tie to the
// dialog.
void TfmNewCvtDlg::DropConnectCmd()
{
    if (m_pConnectCmd == nullptr)
        return;
    TCvtAppCmd* pCmd = m_pConnectCmd;
    m_pConnectCmd = nullptr;
    pCmd->FOnCmdDone = nullptr;
    pCmd->ReleaseRef();
}

void TfmNewCvtDlg::ReleaseCvtHandle()
{
    // Another holder may keep the converter open and the connect pending after the dialog has gone.
    DropConnectCmd();
    // The dispatcher is asked for only when there is a handle to give back, so the method can be
    // called at any time, also twice in a row.
    if (TDevDispatcher* pDisp = m_oCvtH != nullptr ? m_rHost.Dispatcher() : nullptr)
        pDisp->DestroyCvtHandle(m_oCvtH);
    m_oCvtH = nullptr;
}

void TfmNewCvtDlg::btnRefreshSnClick()
{
    StartProxySnQuery(false);
}

// A successful query sets the flag, and a change of the port name or key clears it. Opening the
// list again in between sends no query.
void TfmNewCvtDlg::cbProxySnDropDown()
{
    if (!m_oData.m_fProxySnListInit)
        StartProxySnQuery(true);
}

void TfmNewCvtDlg::StartProxySnQuery(bool ABackground)
{
    // One query at a time: a refresh pressed while the drop-down's query is running is ignored.
    if (m_pProxySnCmd != nullptr)
        return;
    // Taken from the box and not from FPortName, which is brought up to date only by
    // CollectControls.
    const QString sAddr = TNewCvtDlgData::NameUpToBlank(cbPortName->currentText());
    if (sAddr.isEmpty()) {
        // Opening the list is no explicit request, so an empty name is reported only for the
        // refresh button.
        if (!ABackground)
            AppMsgBox(kBadPortName, TMsgBoxIcon::Error, TMsgBoxButtons::Ok);
        return;
    }
    auto* pCmd = new TDevSAppCmd;
    TZAppCmdRef oRef(pCmd);
    pCmd->m_sInitiator = windowTitle();
    pCmd->m_sCmdName = QStringLiteral("Getting the s/n list from a Proxy");
    pCmd->m_fSkipSuccMsg = true;
    pCmd->m_fBgMode = ABackground;
    pCmd->FOnCmdDone = [this](TDevSAppCmd* ACmd) { ProxySnDone(ACmd); };
    pCmd->StartGetProxySn(sAddr, m_oData.m_nProxyPassword);
    m_pProxySnCmd = pCmd;
    pCmd->AddRef(); // the dialog's, until the query ends
    g_pApp->AddCmd(pCmd);
}

// After a failure the old list and the flag stay as they were, so a list that was out of date is
// asked for again at the next drop-down.
void TfmNewCvtDlg::ProxySnDone(TDevSAppCmd* ACmd)
{
    ACmd->FOnCmdDone = nullptr;
    m_pProxySnCmd = nullptr;
    if (ACmd->m_hrStatus >= 0 && ACmd->m_oCvtCmd != nullptr) {
        m_oData.m_oProxySn.assign(ACmd->m_oCvtCmd->m_oProxySn.begin(), ACmd->m_oCvtCmd->m_oProxySn.end());
        m_oData.m_fProxySnListInit = true;
        TLockCtrlEvents oLock;
        // clear() also empties the edit text, so it is saved for the case where the current number
        // is not in the new list.
        const QString sText = cbProxySn->currentText();
        cbProxySn->clear();
        for (int32_t n : m_oData.m_oProxySn)
            cbProxySn->addItem(QString::number(n));
        // Selects the row of the current number: with m_nProxySn 12 and the numbers 5 and 12, that
        // is row 1.
        const int nIdx = cbProxySn->findText(QString::number(m_oData.m_nProxySn));
        if (nIdx >= 0)
            cbProxySn->setCurrentIndex(nIdx);
        else
            cbProxySn->setEditText(sText.isEmpty() && cbProxySn->count() > 0 ? cbProxySn->itemText(0) : sText);
    }
    // Gives back the reference taken in StartProxySnQuery; it comes last because the results are
    // read through ACmd.
    ACmd->ReleaseRef();
}

void TfmNewCvtDlg::CancelProxySnQuery()
{
    if (m_pProxySnCmd == nullptr)
        return;
    TDevSAppCmd* pCmd = m_pProxySnCmd;
    m_pProxySnCmd = nullptr;
    // The callback goes before BreakCmd: if breaking ended the command at once, ProxySnDone would
    // release the same reference a second time.
    pCmd->FOnCmdDone = nullptr;
    pCmd->BreakCmd();
    pCmd->ReleaseRef();
}

void TfmNewCvtDlg::miPingClick()
{
    // Ping works on the name as it now stands in the box, without storing anything in the
    // document.
    CollectControls();
    QString sProgram, sError;
    QStringList aArgs;
    if (!NewCvtPingCommand(m_oData.FPortType, m_oData.FPortName, sProgram, aArgs, sError)) {
        AppMsgBox(sError, TMsgBoxIcon::Error, TMsgBoxButtons::Ok);
        return;
    }
    int nErrno = 0;
    // ENOENT separates a missing terminal program from other reasons why the start failed.
    if (!DesktopStartProcess(sProgram, aArgs, QString(), nullptr, &nErrno))
        AppMsgBox(nErrno == ENOENT ? QStringLiteral("No terminal program to run ping in (\"%1\" was not found).")
                                         .arg(sProgram)
                                   : QStringLiteral("Cannot start \"%1\".").arg(sProgram),
                  TMsgBoxIcon::Error, TMsgBoxButtons::Ok);
}

// accept() and reject() both end here, so the name is saved as typed even after Cancel and even if
// it is not valid. QDialog::done comes last: code that reacts to the dialog's end then finds no
// command or handle of the dialog still pending.
void TfmNewCvtDlg::done(int AResult)
{
    CollectControls();
    if (g_pAppSettings != nullptr)
        m_oData.SaveSettings(*g_pAppSettings);
    CancelProxySnQuery();
    ReleaseCvtHandle();
    QDialog::done(AResult);
}
