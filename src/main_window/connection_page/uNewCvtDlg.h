#pragma once

// "Adding a converter": the thin dialog over TNewCvtDlgData. OK checks the port name, stores the
// converter and its port and, with "Connect now", connects and records what the converter reports
// before closing; the entries go back to the settings however the dialog ends. Main thread only.

#include "main_window/connection_page/uNewCvtDlgData.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QToolButton;
class TCvtAppCmd;
class TCvtHandle;
class TDevSAppCmd;
class TSimpleNotifier;
class IPageHost;

class TfmNewCvtDlg : public QDialog
{
    Q_OBJECT
public:
    // AHost gives the converter-search menu and the dispatcher (null: the detached host, which has no
    // menu and the application's dispatcher).
    explicit TfmNewCvtDlg(QWidget* AParent = nullptr, IPageHost* AHost = nullptr);
    ~TfmNewCvtDlg() override;

    TNewCvtDlgData& Data() { return m_oData; }
    // After OK: the port chosen.
    TPortType PortType() const { return m_oData.FPortType; }
    const QString& PortName() const { return m_oData.FPortName; }

    // Called with the dialog after its own connection succeeded, before it closes with OK.
    std::function<void(TfmNewCvtDlg* ASender)> FOnConnect;

    QComboBox* cbPortType = nullptr;
    QComboBox* cbPortName = nullptr;
    QToolButton* btnRefresh = nullptr;
    QToolButton* btnCvtSearch = nullptr;
    QLabel* lbProxySn = nullptr;
    QComboBox* cbProxySn = nullptr;
    QToolButton* btnRefreshSn = nullptr;
    QLabel* lbProxyPassword = nullptr;
    QLineEdit* edtProxyPassword = nullptr;
    QComboBox* cbCvtModel = nullptr;
    QComboBox* cbPortSpeed = nullptr;
    QCheckBox* chkAlwaysPresent = nullptr;
    QCheckBox* chkNormalMode = nullptr;
    QComboBox* cbFwType = nullptr;
    QCheckBox* chkConnectNow = nullptr;
    QMenu* menuCvtSearch = nullptr;
    QAction* miPing = nullptr;

    void btnOkClick();
    void btnRefreshSnClick();
    // Opening the "S/n:" list queries the proxy in the background while the list is out of date.
    void cbProxySnDropDown();
    void miPingClick();
    // The serial numbers behind the proxy (ABackground: the drop-down's query).
    void StartProxySnQuery(bool ABackground);

protected:
    void showEvent(QShowEvent* AEvent) override;
    void done(int AResult) override;

private:
    void CreateControls();
    void LoadControls();
    void FillPortNames();
    void UpdateProxyRow();
    void CollectControls();
    void ConnectDone(TCvtAppCmd* ACmd);
    void ProxySnDone(TDevSAppCmd* ACmd);
    void ReleaseCvtHandle();
    void DropConnectCmd();
    void CancelProxySnQuery();
    void OnDbDocChange(TSimpleNotifier* ASender);

    IPageHost& m_rHost;
    TNewCvtDlgData m_oData;
    TCvtHandle* m_oCvtH = nullptr;
    TDevSAppCmd* m_pProxySnCmd = nullptr;
    // The pending "Connect now" command, held (one reference) until it ends or the dialog lets go
    // of the converter: its completion must never reach a dialog that is gone.
    TCvtAppCmd* m_pConnectCmd = nullptr;
    QGroupBox* grPort = nullptr;
};
