// The controller object's commands and their titles.

#include "devices/uController.h"

#include "devices/uCtrData.h"
#include "devices/uCvtProto.h"
#include "foundation/uFormat.h"

#include <QCoreApplication>

namespace {

// The context must stay "TController": the table in ParamsTitle marks its texts for the same
// context, and a lookup under another one would return the untranslated source text.
QString TrCtrCmd(const char* s)
{
    return QCoreApplication::translate("TController", s);
}

constexpr uint8_t kAreaBank = 0xA0;
// The most bytes asked for in one read request. DoCmdReadCtrMemory passes the length as uint8_t,
// so this value may not exceed 255.
constexpr uint32_t kMaxReadChunk = 48;
constexpr uint32_t kConfigRestartMs = 3000;

} // namespace

// Runs the converter's current command in stages: the controller data gets the first chance at it,
// cConnect is handled apart because it is itself the connection attempt, unknown kinds are
// refused, and the rest run only once a connection is there. Each path ends the command through
// StopCurrCmd or a helper that does so.
void TController::ExecuteCmd()
{
    TCvtCmd* pCmd = m_pCvt->CurrCmd();
    if (pCmd == nullptr)
        return;
    const auto nKind = TCmdKind(pCmd->m_nCmdKind);
    // Parameter groups, events, the clock and the status query are the controller data's.
    if (TCtrData(*this).ExecuteCmd())
        return;
    if (nKind == TCmdKind::cConnect) {
        bool fMsgs;
        {
            // The lock covers just the look at the mask. ProcessThreadMsgs runs after it is
            // released, so the lock is not held while the messages are handled.
            TCSLock oLock(m_pCvt->m_oCS);
            fMsgs = !m_nTMsgs.IsEmpty();
        }
        if (fMsgs)
            ProcessThreadMsgs();
        // The command ends with whatever LastError holds after the attempt, so an error left from
        // earlier work has to be cleared first or it would be reported for a good connection.
        m_pCvt->SetLastError(S_OK);
        EnsureConnected();
        m_pCvt->StopCurrCmd(m_pCvt->LastError());
        return;
    }
    // Kinds run from 0 (cConnect) to 16 (cReadEvents). A value of 17 or more is refused here,
    // before any attempt to connect on its behalf.
    if (pCmd->m_nCmdKind > uint8_t(TCmdKind::cReadEvents)) {
        m_pCvt->StopCurrCmd(E_NOTIMPL);
        return;
    }
    if (!EnsureConnected()) {
        m_pCvt->StopCurrCmd(m_pCvt->LastError());
        return;
    }
    const uint8_t nAddr = uint8_t(m_nAddress);
    switch (nKind) {
    case TCmdKind::cSetAddress:
        DoCmdSetAddress(pCmd);
        break;
    case TCmdKind::cGetCtrMode:
    case TCmdKind::cSetCtrMode: {
        // A controller without this capability is refused before a request goes out on the bus;
        // the ElectroControl state query below does the same with its own flag.
        if (!m_nCtrFlags.Contains(TCtrFlag::ctrfModes)) {
            m_pCvt->StopCurrCmd(ZR_E_CTRNOTSUPPORTED);
            return;
        }
        // A reference, not a copy: for a read, the mode that comes back is written into the
        // command's own arguments, where its owner finds it.
        TCtrModeArgs& rArgs = pCmd->Args<TCtrModeArgs>();
        TCtrMode nMode = rArgs.nMode;
        if (nKind == TCmdKind::cGetCtrMode) {
            uint8_t nAct = 0;
            m_pCvt->SendGetCtrMode(nAddr, nMode, nAct);
            rArgs.nMode = nMode;
        } else {
            m_pCvt->SendSetCtrMode(nAddr, nMode);
        }
        // Serves both kinds. After a read nMode is what the controller returned; after a write it
        // is the requested mode, cached without reading it back.
        UpdateCtrMode(nMode, true);
        m_pCvt->StopCurrCmd(S_OK);
        break;
    }
    case TCmdKind::cOpenDoor:
        m_pCvt->SendOpenDoor(nAddr, pCmd->Args<TOpenDoorArgs>().fExit);
        m_pCvt->StopCurrCmd(S_OK);
        break;
    case TCmdKind::cSetOldEmergOpen: {
        const bool fOn = pCmd->Args<TOnOffArgs>().fOn;
        m_pCvt->SendSetOldEmergOpen(nAddr, m_nWriteCmd, fOn);
        UpdateOldEmergOpen(fOn, true);
        m_pCvt->StopCurrCmd(S_OK);
        break;
    }
    case TCmdKind::cGetEcState: {
        if (!m_nCtrFlags.Contains(TCtrFlag::ctrfElectro)) {
            m_pCvt->StopCurrCmd(ZR_E_CTRNOTSUPPORTED);
            return;
        }
        uint8_t nState = 0, nConfig = 0, nDelay = 0;
        m_pCvt->SendGetEcState(nAddr, nState, nConfig, nDelay);
        UpdateEcState(nState, nConfig, nDelay, true);
        m_pCvt->StopCurrCmd(S_OK);
        break;
    }
    case TCmdKind::cSetEcPower: {
        m_pCvt->SendSetEcPower(nAddr, pCmd->Args<TOnOffArgs>().fOn);
        m_pCvt->StopCurrCmd(S_OK);
        // The state read afterwards no longer changes the command's result.
        try {
            uint8_t nState = 0, nConfig = 0, nDelay = 0;
            m_pCvt->SendGetEcState(nAddr, nState, nConfig, nDelay);
            UpdateEcState(nState, nConfig, nDelay, true);
        } catch (...) {
            // A failed state read goes to the general error handling instead of leaving ExecuteCmd
            // as an exception.
            HandleError(std::current_exception());
        }
        break;
    }
    case TCmdKind::cGetCtrConfig:
        pCmd->m_aData.clear();
        m_pCvt->SendGetCtrConfig(nAddr, pCmd->m_aData);
        m_pCvt->StopCurrCmd(S_OK);
        break;
    case TCmdKind::cSetCtrConfig:
        m_pCvt->SendSetCtrConfig(nAddr, reinterpret_cast<const uint8_t*>(pCmd->m_aData.constData()),
                                 int32_t(pCmd->m_aData.size()));
        // The result is given before the 3000 ms pause and the reconnection, so neither of them
        // decides it.
        m_pCvt->StopCurrCmd(S_OK);
        // The controller restarts with its new configuration.
        m_pCvt->_Delay(kConfigRestartMs);
        Reconnect();
        break;
    case TCmdKind::cGetInfoLines:
        ReadInfoLines();
        m_pCvt->StopCurrCmd(S_OK);
        break;
    case TCmdKind::cReadCtrMemory:
        DoCmdReadCtrMemory(pCmd);
        break;
    // The status query, clock, parameter and event kinds pass the range check but have no case
    // here. If the controller data declines one, it ends with E_NOTIMPL.
    default:
        m_pCvt->StopCurrCmd(E_NOTIMPL);
        break;
    }
}

// Moves the controller to another network address. A request for the address it already has
// succeeds without any bus traffic.
void TController::DoCmdSetAddress(TCvtCmd* ACmd)
{
    const uint8_t nNew = ACmd->Args<TNewAddressArgs>().nNewAddress;
    if (nNew != m_nAddress) {
        bool fBusy;
        {
            // Both the scan results and the attached controllers are searched under one lock, so
            // the two answers belong to the same moment. The lock is released before the bus
            // request.
            TCSLock oLock(m_pCvt->m_oCS);
            fBusy = m_pCvt->GetScanCtrInfoByAddr(nNew) != nullptr || m_pCvt->GetControllerByAddr(nNew) != nullptr;
        }
        if (fBusy) {
            m_pCvt->StopCurrCmd(ZR_E_CTRADDRBUSY);
            return;
        }
        // An id without a serial number cannot single out the device, so the request goes to its
        // current address with the model code. Otherwise the target is derived from the id and
        // does not depend on the current address.
        if (CtrIdToSn(m_nCtrId) == -1)
            m_pCvt->SendSetCtrAddr(uint8_t(m_nAddress), nNew, m_nModelCode);
        else
            m_pCvt->SendSetCtrAddrByTivrelAddr(TCvtProto::TivrelAddressFromCtrId(m_nCtrId),
                                               TCvtProto::ELockFromModelCode(CtrIdToModelCode(m_nCtrId)), nNew);
        // Reached only when the request above has not thrown, so the recorded address does not
        // change after a failed request.
        m_pCvt->SetCtrAddressInfo(m_nCtrId, nNew, true);
    }
    m_pCvt->StopCurrCmd(S_OK);
}

// Reads the selected banks chunk by chunk and joins them in ascending bank order with no
// separator, so the reader must know the mask and the bank size to split the data.
void TController::DoCmdReadCtrMemory(TCvtCmd* ACmd)
{
    uint32_t nMask = ACmd->Args<TReadMemoryArgs>().nBanks;
    // Bit 1 selects bank 1. On a controller without two banks a mask of 3 becomes 1, and the
    // second bank is left out silently instead of failing the command.
    if (!m_nCtrFlags.Contains(TCtrFlag::ctrfTwoBanks))
        nMask &= ~2u;
    QByteArray aData;
    int nBanks = 0;
    // Counts the same three bits that the read loop visits, so the total and the final progress
    // value agree. With a mask of 3 and banks of 8192 bytes the total is 16384.
    for (int b = 0; b < 3; ++b)
        nBanks += (nMask >> b) & 1;
    aData.reserve(qsizetype(m_nBankSize) * nBanks);
    uint32_t nDone = 0;
    ACmd->m_nTotal = int32_t(m_nBankSize) * nBanks;
    for (int b = 0; b < 3; ++b) {
        if (((nMask >> b) & 1) == 0)
            continue;
        for (uint32_t nOfs = 0; nOfs < m_nBankSize;) {
            // The last chunk is shortened to what is left: a bank of 100 bytes is read as 48, 48
            // and 4.
            const uint32_t n = std::min(m_nBankSize - nOfs, kMaxReadChunk);
            const uint8_t* p = nullptr;
            m_pCvt->SendCtrRead(uint8_t(m_nAddress), m_nReadCmd, uint8_t(b), kAreaBank, uint16_t(nOfs), uint8_t(n), p);
            // The request returns a pointer instead of filling a buffer of ours, so the bytes are
            // copied before the next request is made.
            aData.append(reinterpret_cast<const char*>(p), qsizetype(n));
            nOfs += n;
            nDone += n;
            ACmd->m_nCurrent = int32_t(nDone);
        }
    }
    // Handed over only when all selected banks are complete; an exception midway leaves the
    // command without partial data.
    ACmd->m_aData = aData;
    m_pCvt->StopCurrCmd(S_OK);
}

// Copies the id and the bank size under the lock, then builds the text without holding it.
QString TController::GetCmdTitle(const TCvtCmd* ACmd) const
{
    uint32_t nId, nBankSize;
    {
        TCSLock oLock(m_pCvt->m_oCS);
        nId = m_nCtrId;
        nBankSize = m_nBankSize;
    }
    return CmdTitle(TCmdKind(ACmd->m_nCmdKind), ACmd->m_oArgs, nId, nBankSize);
}

QString TController::CmdTitle(TCmdKind AKind, const TCvtCmdArgs& AArgs, uint32_t ACtrId, uint32_t ABankSize)
{
    // get_if gives null when the command carries another argument type, so a mismatch leads to a
    // default title instead of an exception: "off" here, address 0 or entry in the cases below.
    const auto* pOnOff = std::get_if<TOnOffArgs>(&AArgs);
    const bool fOn = pOnOff != nullptr && pOnOff->fOn;
    switch (AKind) {
    case TCmdKind::cConnect:
        return TrCtrCmd("Connection to the controller");
    case TCmdKind::cSetAddress: {
        const auto* p = std::get_if<TNewAddressArgs>(&AArgs);
        return Format(TrCtrCmd("Setting the network address %d (%s)"),
                      {int32_t(p != nullptr ? p->nNewAddress : 0), CtrIdToDisplayName(ACtrId, ABankSize)});
    }
    case TCmdKind::cGetCtrMode:
        return TrCtrCmd("Reading controller mode");
    case TCmdKind::cSetCtrMode:
        return TrCtrCmd("Writing controller mode");
    case TCmdKind::cOpenDoor: {
        const auto* p = std::get_if<TOpenDoorArgs>(&AArgs);
        return p != nullptr && p->fExit ? TrCtrCmd("Opening the door for exit")
                                        : TrCtrCmd("Opening the door for entry");
    }
    case TCmdKind::cSetOldEmergOpen:
        return fOn ? TrCtrCmd("Activating the \"Emergency door release\" mode (old command)")
                   : TrCtrCmd("Deactivating the \"Emergency door release\" mode (old command)");
    case TCmdKind::cGetEcState:
        return TrCtrCmd("Reading power status");
    case TCmdKind::cSetEcPower:
        return fOn ? TrCtrCmd("Turning on the power") : TrCtrCmd("Turning off the power");
    case TCmdKind::cGetCtrConfig:
        return TrCtrCmd("Reading controller configuration");
    case TCmdKind::cSetCtrConfig:
        return TrCtrCmd("Writing controller configuration");
    case TCmdKind::cGetInfoLines:
        return TrCtrCmd("Reading information lines");
    case TCmdKind::cExtAsk:
        return TrCtrCmd("Controller status query (ExtAsk)");
    case TCmdKind::cSyncClock:
        return TrCtrCmd("Clock synchronization");
    case TCmdKind::cReadCtrMemory:
        return TrCtrCmd("Reading controller memory");
    case TCmdKind::cReadCtrParams:
    case TCmdKind::cWriteCtrParams: {
        // Without parameter arguments the group mask is 0, which matches no table row and so gives
        // the general title.
        const auto* p = std::get_if<TCtrParamsArgs>(&AArgs);
        return ParamsTitle(AKind == TCmdKind::cWriteCtrParams, p != nullptr ? p->nGroups : 0);
    }
    case TCmdKind::cReadEvents:
        return TrCtrCmd("Reading events");
    }
    return QString();
}

// Looks for a row equal to the whole mask, not for a bit inside it. A read of 4 gives "Reading
// lock times", while 12 (4 and 8 together) finds no row and gets the general title; so does a
// write of 2, whose write text is null.
QString TController::ParamsTitle(bool AWrite, uint32_t AGroups)
{
    // The title of a command of one group; a null text: the general title.
    static const struct
    {
        uint32_t nGroups;
        // The texts are only marked for translation here. They are translated at each lookup, so
        // the static table does not fix the language of its first use.
        const char* sRead;
        const char* sWrite;
    } aTitles[] = {
        {2, QT_TRANSLATE_NOOP("TController", "Reading information lines"), nullptr},
        {4, QT_TRANSLATE_NOOP("TController", "Reading lock times"),
         QT_TRANSLATE_NOOP("TController", "Writing lock times")},
        {8, QT_TRANSLATE_NOOP("TController", "Reading time zones"),
         QT_TRANSLATE_NOOP("TController", "Writing time zones")},
        {16, QT_TRANSLATE_NOOP("TController", "Reading keys"), QT_TRANSLATE_NOOP("TController", "Writing keys")},
        {32, QT_TRANSLATE_NOOP("TController", "Reading ElectroControl mode parameters"),
         QT_TRANSLATE_NOOP("TController", "Writing ElectroControl mode parameters")},
        {64, QT_TRANSLATE_NOOP("TController", "Reading security mode parameters"),
         QT_TRANSLATE_NOOP("TController", "Writing security mode parameters")},
        {128, QT_TRANSLATE_NOOP("TController", "Reading fire mode parameters"),
         QT_TRANSLATE_NOOP("TController", "Writing fire mode parameters")},
        {256, QT_TRANSLATE_NOOP("TController", "Reading antipassback time"),
         QT_TRANSLATE_NOOP("TController", "Writing antipassback time")},
        {512, QT_TRANSLATE_NOOP("TController", "Reading AntiCovid parameters"),
         QT_TRANSLATE_NOOP("TController", "Writing AntiCovid parameters")},
    };
    for (const auto& t : aTitles) {
        const char* s = AWrite ? t.sWrite : t.sRead;
        if (t.nGroups == AGroups && s != nullptr)
            return TrCtrCmd(s);
    }
    return AWrite ? TrCtrCmd("Writing controller parameters") : TrCtrCmd("Reading controller parameters");
}
