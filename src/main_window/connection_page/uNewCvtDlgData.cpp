/*
 * Keeps the entries of the converter dialog and their rules apart from the widgets: it checks and
 * splits port names, exchanges the entries with the settings and writes the converter to the
 * document. A proxy name may carry a serial number and key before the host, as in 12:AB@host:1000.
 * m_fProxyInPortName tells whether the edited name has such a prefix: if so, KeyChanged and
 * SnChanged rewrite it, and if not, CollectPortName adds the number from its own field. Store has
 * to run before StoreConnectReport, which looks for the stored port.
 */
#include "main_window/connection_page/uNewCvtDlgData.h"

#include "devices/uConverter.h"
#include "foundation/uAppSettings.h"
#include "model/uDbDocDevices.h"
#include "model/uDbTypesCvt.h"
#include "model/uDbTypesCvtInfo.h"
#include "model/uDbTypesPortNames.h"
#include "storage/uDbDoc.h"

namespace {

// Text that is empty, malformed or too large for 32 bits gives false and leaves VValue as it was.
bool ParseNewCvtDecimal(QStringView AText, int32_t& VValue)
{
    bool fOk = false;
    const int32_t n = AText.toInt(&fOk, 10);
    if (fOk)
        VValue = n;
    return fOk;
}

// The same contract in base 16: "AB" gives 171, and a number over 32 bits is refused.
bool ParseNewCvtKey(QStringView AText, uint32_t& VKey)
{
    bool fOk = false;
    const uint32_t n = AText.toUInt(&fOk, 16);
    if (fOk)
        VKey = n;
    return fOk && !AText.isEmpty();
}

} // namespace

QString TNewCvtDlgData::PortTypeCaption(TPortType AType)
{
    switch (AType) {
    case TPortType::ptComPort: return QStringLiteral("COM port");
    case TPortType::ptServer: return QStringLiteral("Server");
    case TPortType::ptClient: return QStringLiteral("Client");
    case TPortType::ptProxy: return QStringLiteral("Proxy");
    default: return {};
    }
}

const std::vector<TCvtModel>& TNewCvtDlgData::ModelList()
{
    using M = TCvtModel;
    // CvtModelUndef must stay first: the dialog shows it as "Auto" and falls back to row 0 for a
    // model it cannot find.
    static const std::vector<TCvtModel> aModels{
        M::CvtModelUndef,      M::CvtModelQ814,         M::CvtModelQ814Vosk,     M::CvtModelKorvo,
        M::CvtModelKorvo115,   M::CvtModelQ814IP,       M::CvtModelQ814Web,      M::CvtModelQ7tWeb,
        M::CvtModelQ7tWebBT,   M::CvtModelQ7tWiFi,      M::CvtModelQ7tWebMini,   M::CvtModelOstrel2WiFi,
        M::CvtModelOstrel6WiFi, M::CvtModelOstrel2EhWeb, M::CvtModelOstrel6EhWeb, M::CvtModelOstrel6NfcWiFi};
    return aModels;
}

// Cuts off a description after the name: "COM3 (USB)" gives "COM3". Text that begins with a blank
// gives an empty name.
QString TNewCvtDlgData::NameUpToBlank(const QString& AText)
{
    const qsizetype n = AText.indexOf(QLatin1Char(' '));
    return n < 0 ? AText : AText.left(n);
}

// Checks the form of the name for its type and discards the parsed parts; it does not test whether
// the port exists.
bool TNewCvtDlgData::IsValidPortName(TPortType AType, const QString& AName)
{
    int32_t nNumber = 0, nSn = -1;
    uint16_t nPort = 0;
    QString sHost;
    switch (AType) {
    case TPortType::ptComPort:
        return TryGetComPortNumber(AName, nNumber) || AName.startsWith(QStringLiteral("/dev/"));
    case TPortType::ptServer: return TryParseServerPortName(AName, sHost, nPort);
    case TPortType::ptClient: return TryParseClientPortName(AName, nSn, nPort);
    case TPortType::ptProxy: return TryParseProxyPortName(AName, nSn, sHost, nPort);
    default: return false;
    }
}

void TNewCvtDlgData::LoadSettings(const TAppSettings& ASettings)
{
    FPortType = ASettings.m_nPortType;
    FPortName = ASettings.m_sPortName;
    m_nProxyPassword = uint32_t(ASettings.m_nCvtAuthKey);
    FModel = ASettings.m_nCvtModel;
    FSpeed = ASettings.m_nPortSpeed;
    FAlwaysPresent = ASettings.m_fCvtAlwaysPresent;
    FUseNormalMode = ASettings.m_fCvtNormal;
    FConnectNow = ASettings.m_fAddCvtConnectNow;
    // The settings hold no firmware type, so each load starts from the standard one.
    FFwType = TCvtFwType::cvtfwStandard;
    // With no stored type, the name decides; if that gives none either, COM port is used, so the
    // type is never left undefined.
    if (FPortType == TPortType::ptPortUndef)
        FPortType = PortNameToPortType(FPortName);
    if (FPortType == TPortType::ptPortUndef)
        FPortType = TPortType::ptComPort;
}

// Returns false and leaves the modified flag alone when nothing differs. The firmware type takes
// no part in the comparison or the saving.
bool TNewCvtDlgData::SaveSettings(TAppSettings& VSettings) const
{
    if (VSettings.m_nPortType == FPortType && VSettings.m_sPortName == FPortName &&
        VSettings.m_nCvtAuthKey == int64_t(m_nProxyPassword) && VSettings.m_nCvtModel == FModel &&
        VSettings.m_nPortSpeed == FSpeed && VSettings.m_fCvtAlwaysPresent == FAlwaysPresent &&
        VSettings.m_fCvtNormal == FUseNormalMode && VSettings.m_fAddCvtConnectNow == FConnectNow)
        return false;
    VSettings.m_nPortType = FPortType;
    VSettings.m_sPortName = FPortName;
    VSettings.m_nCvtAuthKey = int64_t(m_nProxyPassword);
    VSettings.m_nCvtModel = FModel;
    VSettings.m_nPortSpeed = FSpeed;
    VSettings.m_fCvtAlwaysPresent = FAlwaysPresent;
    VSettings.m_fCvtNormal = FUseNormalMode;
    VSettings.m_fAddCvtConnectNow = FConnectNow;
    VSettings.SetModifiedFlag(true);
    return true;
}

// Shows a proxy name as host and port and moves its serial number to m_nProxySn, to be shown in
// its own field. A name without a number leaves m_nProxySn as it is; a name of another type, or
// one that does not parse, is returned whole.
QString TNewCvtDlgData::DisplayPortName()
{
    int32_t nSn = -1;
    QString sHost;
    uint16_t nPort = 0;
    m_fProxyInPortName = false;
    if (FPortType != TPortType::ptProxy || !TryParseProxyPortName(FPortName, nSn, sHost, nPort))
        return FPortName;
    if (nSn >= 0)
        m_nProxySn = nSn;
    return FormatServerPortName(sHost, nPort);
}

// The reverse of DisplayPortName: the number from its own field goes back into a proxy name. A
// name typed with the prefix is kept as typed, and one that does not parse is kept for
// IsValidPortName to refuse.
void TNewCvtDlgData::CollectPortName(const QString& AText)
{
    FPortName = NameUpToBlank(AText);
    int32_t nSn = -1;
    QString sHost;
    uint16_t nPort = 0;
    if (FPortType == TPortType::ptProxy && !m_fProxyInPortName && TryParseProxyPortName(FPortName, nSn, sHost, nPort))
        FPortName = FormatProxyPortName(m_nProxySn, sHost, nPort);
}

// Splits the prefix of a proxy name. In "12:AB@host:1000" the "@" is at 5 and the colon at 2, so
// "AB" becomes the key 171 and "12" the serial number. A part that does not parse, or equals the
// present value, changes nothing and leaves its flag false.
bool TNewCvtDlgData::PortNameChanged(const QString& AText, bool& VKeyChanged, bool& VSnChanged)
{
    VKeyChanged = VSnChanged = false;
    // The list came from the address typed before, so any edit of the name makes it out of date.
    m_fProxySnListInit = false;
    m_fProxyInPortName = false;
    const QString sName = NameUpToBlank(AText);
    const qsizetype nAt = sName.indexOf(QLatin1Char('@'), 1);
    if (FPortType != TPortType::ptProxy || nAt < 1)
        return false;
    m_fProxyInPortName = true;
    const QStringView v(sName);
    const qsizetype nColon = sName.indexOf(QLatin1Char(':'));
    qsizetype nSnEnd = nAt;
    // Only a colon before the "@" starts a key. In "12@host:1000" the colon belongs to the port,
    // and the key stays as it is.
    if (nColon >= 0 && nColon < nAt) {
        nSnEnd = nColon;
        uint32_t nKey = 0;
        if (ParseNewCvtKey(v.mid(nColon + 1, nAt - nColon - 1), nKey) && nKey != m_nProxyPassword) {
            m_nProxyPassword = nKey;
            VKeyChanged = true;
        }
    }
    int32_t nSn = 0;
    if (ParseNewCvtDecimal(v.left(nSnEnd), nSn) && nSn != m_nProxySn) {
        m_nProxySn = nSn;
        VSnChanged = true;
    }
    return VKeyChanged || VSnChanged;
}

// Replaces what stands before the "@" and keeps the rest: with number 12 and key AB, "5@host:1000"
// becomes "12:000000AB@host:1000". An "@" after the first blank is part of the description, and
// the text is then returned unchanged.
QString TNewCvtDlgData::RewriteNamePrefix(const QString& AText) const
{
    const qsizetype nAt = AText.indexOf(QLatin1Char('@'));
    const qsizetype nBlank = AText.indexOf(QLatin1Char(' '));
    if (nAt < 0 || (nBlank >= 0 && nAt > nBlank))
        return AText;
    return QStringLiteral("%1:%2").arg(m_nProxySn).arg(KeyText()) + AText.mid(nAt);
}

bool TNewCvtDlgData::KeyChanged(const QString& AKeyText, QString& VNameText)
{
    uint32_t nKey = 0;
    if (!ParseNewCvtKey(AKeyText, nKey) || nKey == m_nProxyPassword)
        return false;
    m_nProxyPassword = nKey;
    // The list is queried with the key, so a new key makes it out of date.
    m_fProxySnListInit = false;
    if (m_fProxyInPortName)
        VNameText = RewriteNamePrefix(VNameText);
    return true;
}

// Unlike a new key, a new number leaves m_fProxySnListInit as it is, so a list already fetched
// stays in use.
bool TNewCvtDlgData::SnChanged(const QString& ASnText, QString& VNameText)
{
    int32_t nSn = 0;
    if (!ParseNewCvtDecimal(ASnText, nSn) || nSn == m_nProxySn)
        return false;
    m_nProxySn = nSn;
    if (m_fProxyInPortName)
        VNameText = RewriteNamePrefix(VNameText);
    return true;
}

// Pads to eight digits: 171 gives "000000AB".
QString TNewCvtDlgData::KeyText() const
{
    return QStringLiteral("%1").arg(m_nProxyPassword, 8, 16, QLatin1Char('0')).toUpper();
}

TCvtPortInfo* TNewCvtDlgData::Store() const
{
    return g_pDbDoc->AddOrUpdateCvt(FPortType, FPortName, FModel, FSpeed, FAlwaysPresent, FFwType,
                                    int64_t(m_nProxyPassword), FUseNormalMode);
}

TCvtInfo* TNewCvtDlgData::StoreConnectReport(TCvtThread& ACvt, bool AUseNormalMode)
{
    TDocUpdateGuard oUpdate;
    TCvtThread::TCvtInfoRec r = ACvt.GetCvtInfo();
    // When the converter reports no model, the model forced on it is used, and failing that
    // CvtModelQ814, so the record gets a definite model.
    if (r.nModel == TCvtModel::CvtModelUndef)
        r.nModel = ACvt.ForceModel() != TCvtModel::CvtModelUndef ? ACvt.ForceModel() : TCvtModel::CvtModelQ814;
    TCvtPortInfo* pPort = nullptr;
    if (!g_pDocDevices->m_oPortMap.TryGetPort(ACvt.PortType(), ACvt.PortName(), pPort))
        return nullptr;
    TCvtInfo* pCvt = pPort->m_pCvtInfo;
    // A key of -1 is replaced by the port's own key, but only while the port has no converter of a
    // known model.
    if (r.nAuthKey == -1 && (pCvt == nullptr || pCvt->m_nModel == TCvtModel::CvtModelUndef))
        r.nAuthKey = pPort->m_nAuthKey;
    // The port's record is kept if model and serial number match. Otherwise a matching record is
    // looked up in the document, and a new one is made only if there is none, so a converter moved
    // to another port keeps its record.
    if (pCvt == nullptr || pCvt->m_nModel != r.nModel || pCvt->m_nSn != r.nSn) {
        pCvt = g_pDocDevices->GetCvtInfo(r.nModel, r.nSn);
        if (pCvt == nullptr)
            pCvt = g_pDocDevices->NewCvtInfo(r.nModel, r.nSn, QString(), QString(), AUseNormalMode, false, false,
                                             TCvtFwType::cvtfwUnknown, r.nAuthKey, -1, r.nFwVersion, r.dtFwBuild,
                                             r.nMode, TCvtScanDevices{TCvtScanDevice::csdNetController,
                                                                      TCvtScanDevice::csdELock},
                                             TCtrScanMethod::ctrsmFast);
        pPort->SetCvt(pCvt);
    }
    // A missing build date is filled from the record only for the same firmware version; for
    // another version the old date would not apply.
    if (r.dtFwBuild == 0 && r.nFwVersion == pCvt->m_nFwVersion)
        r.dtFwBuild = pCvt->m_dtFwBuild;
    pCvt->SetDeviceInfo(r.nFwVersion, r.dtFwBuild, r.nAuthKey, r.nMode, r.sLines);
    pPort->SetConnectionStatus(ACvt.GetConnectionStatus());
    return pCvt;
}

// Only Server and Proxy names yield a host; other types fail. On failure VProgram and VArgs are
// left untouched.
bool NewCvtPingCommand(TPortType AType, const QString& AName, QString& VProgram, QStringList& VArgs, QString& VError)
{
    QString sHost;
    uint16_t nPort = 0;
    int32_t nSn = -1;
    const bool fOk = AType == TPortType::ptServer   ? TryParseServerPortName(AName, sHost, nPort)
                     : AType == TPortType::ptProxy ? TryParseProxyPortName(AName, nSn, sHost, nPort)
                                                   : false;
    // ping would read a host that begins with "-" as an option, so such a name is refused.
    if (!fOk || sHost.startsWith(QLatin1Char('-'))) {
        VError = QStringLiteral("Port name is not correct.");
        return false;
    }
    VProgram = QStringLiteral("x-terminal-emulator");
    VArgs = QStringList{QStringLiteral("-e"), QStringLiteral("ping"), sHost};
    return true;
}
