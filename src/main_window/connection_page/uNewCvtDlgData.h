#pragma once

// What the new-converter dialog ("Adding a converter") decides, as a plain class: the last entries
// from and back to the settings, the port-name forms, the proxy name's serial number and key kept in
// step with the "S/n:" list and the key edit, the name stored by OK, and what a successful connection
// records in the document. Main thread only.
//
// Port-name forms by type (only the text before the first blank counts):
//   COM port  "COM" and a number (after leading characters that are not letters), or a device path
//             such as "/dev/ttyUSB0"
//   Server    host, optionally ":" and a TCP port (1000 when absent)
//   Client    the converter's serial number, optionally "@" and the program's listening port
//   Proxy     optionally a serial number (and ":" and the key) and "@", then host, optionally ":" and a
//             TCP port (25001 when absent)

#include "foundation/uAppTypes.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class TAppSettings;
class TCvtInfo;
class TCvtPortInfo;
class TCvtThread;

class TNewCvtDlgData
{
public:
    static constexpr TPortType kPortTypes[] = {TPortType::ptComPort, TPortType::ptServer, TPortType::ptClient,
                                               TPortType::ptProxy};
    static QString PortTypeCaption(TPortType AType);
    // "Auto" and the models in the order of the model list.
    static const std::vector<TCvtModel>& ModelList();

    // The text up to its first blank.
    static QString NameUpToBlank(const QString& AText);
    static bool IsValidPortName(TPortType AType, const QString& AName);

    void LoadSettings(const TAppSettings& ASettings);
    // Writes the entries back when one differs; true when it did.
    bool SaveSettings(TAppSettings& VSettings) const;

    // What the name list shows for the stored name: for a proxy name that parses, host and port without
    // the serial number (which goes to m_nProxySn), else the name itself.
    QString DisplayPortName();
    // The name to store from the name list's text (see the header).
    void CollectPortName(const QString& AText);

    // The name text was typed. True when the key or the serial number changed (the controls follow).
    bool PortNameChanged(const QString& AText, bool& VKeyChanged, bool& VSnChanged);
    // The key edit or the "S/n:" text changed; true when it was taken. When the name carries the serial
    // number, VNameText gets its rewritten prefix ("%d:%.8X").
    bool KeyChanged(const QString& AKeyText, QString& VNameText);
    bool SnChanged(const QString& ASnText, QString& VNameText);
    QString KeyText() const;

    // Adds the converter and its port to the document (the port, or null).
    TCvtPortInfo* Store() const;
    // What a successful connection records: the report of ACvt stored in the port's converter (found or
    // created, using the normal mode as AUseNormalMode says), the port moved to it, the connection status on the port. Null when the document has no
    // record of the thread's port.
    static TCvtInfo* StoreConnectReport(TCvtThread& ACvt, bool AUseNormalMode);

    bool m_fProxyInPortName = false;
    int32_t m_nProxySn = 0;
    std::vector<int32_t> m_oProxySn;
    bool m_fProxySnListInit = false;
    TPortType FPortType = TPortType::ptComPort;
    QString FPortName;
    uint32_t m_nProxyPassword = 0;
    TCvtModel FModel = TCvtModel::CvtModelUndef;
    int32_t FSpeed = 57600;
    TCvtFwType FFwType = TCvtFwType::cvtfwStandard;
    bool FAlwaysPresent = false;
    bool FUseNormalMode = false;
    bool FConnectNow = false;

private:
    QString RewriteNamePrefix(const QString& AText) const;
};

// "Ping" for a server or proxy name: the terminal program and its arguments ("-e", "ping", host),
// started without a shell. False with VError ("Port name is not correct.") for a name that does not
// parse or a host beginning with "-" (ping would take it for an option).
bool NewCvtPingCommand(TPortType AType, const QString& AName, QString& VProgram, QStringList& VArgs, QString& VError);
