/*
 * Builds the texts shown for a converter command: its title, the pending, success and failure
 * sentences made around that title, and its current status text. A title comes from the attached
 * controller object when the command has one, otherwise from the command kind together with the
 * matching alternative of its argument variant. Breaking a command and reading its status text are
 * passed on to the converter thread object. Arguments that don't fit the kind give an empty title,
 * not an exception.
 */
#include "devices/uConverterCmd.h"

#include "devices/uConverter.h"
#include "foundation/uFormat.h"

#include <QCoreApplication>

namespace {

// The context string must stay the same as in the QT_TRANSLATE_NOOP marks below, or the lookup
// misses their translations and returns the source text.
QString TrCvtCmd(const char* s)
{
    return QCoreApplication::translate("TCvtCmd", s);
}

// The text of a switching command: on text, off text, then " (#%d)" with the address.
QString OnOffTitle(bool AOn, const char* AOnText, const char* AOffText, int64_t AAddress)
{
    // Only the chosen text is translated; the address suffix is the same in every language. With
    // AOn true and address 5, EcPower gives "Turning on the power (#5)".
    return (AOn ? TrCvtCmd(AOnText) : TrCvtCmd(AOffText)) + Format(QStringLiteral(" (#%d)"), {AAddress});
}

QString CtrModeTitleName(int64_t AMode)
{
    // The array position is the numeric mode value, so the order must follow the mode enumeration:
    // 2 gives "Block".
    static const char* const aNames[] = {QT_TRANSLATE_NOOP("TCvtCmd", "Inactive"),
                                         QT_TRANSLATE_NOOP("TCvtCmd", "Normal"), QT_TRANSLATE_NOOP("TCvtCmd", "Block"),
                                         QT_TRANSLATE_NOOP("TCvtCmd", "Free"), QT_TRANSLATE_NOOP("TCvtCmd", "Wait")};
    // The bound 5 is the array's length and must grow with it; a mode outside 0 to 4 gives an
    // empty name.
    return AMode >= 0 && AMode < 5 ? TrCvtCmd(aNames[AMode]) : QString();
}

} // namespace

ECvtError::ECvtError(HRESULT AError) : Exception(Format(QStringLiteral("ECvtError 0x%x"), {AError})), m_nError(AError)
{
}

EAbort::EAbort() : Exception(QStringLiteral("Operation aborted")) {}

void TCvtCmd::BreakCmd()
{
    if (m_pCvt != nullptr)
        m_pCvt->BreakCmd(this);
}

QString TCvtCmd::CvtCmdTitle(uint8_t AKind, const TCvtCmdArgs& AArgs, const QString& APortName)
{
    using namespace CvtCmdKind;
    // Null when the variant holds another alternative; fnSwitch tests for that before it reads the
    // arguments.
    const auto* pSwitch = std::get_if<TCtrSwitchArgs>(&AArgs);
    auto fnSwitch = [pSwitch](const char* AOnText, const char* AOffText) {
        return pSwitch != nullptr ? OnOffTitle(pSwitch->fOn, AOnText, AOffText, pSwitch->rCtr.nAddress) : QString();
    };
    switch (AKind) {
    case Connect:
        return Format(TrCvtCmd("Connection to the converter \"%s\""), {APortName});
    case UpdateCvtFw:
        return TrCvtCmd("Update converter firmware");
    case UpdateCtrFw:
        return TrCvtCmd("Update controller firmware");
    case SetCtrAddr:
        if (const auto* p = std::get_if<TSetCtrAddressArgs>(&AArgs))
            return Format(TrCvtCmd("Setting the network address %d (%s)"),
                          {int32_t(p->nNewAddress), CtrIdModelToDisplayName(p->nCtrId, p->nModel)});
        return QString();
    // Here the flag picks a direction, exit or entry, not an on or off state.
    case OpenDoor:
        if (const auto* p = std::get_if<TCvtOpenDoorArgs>(&AArgs))
            return OnOffTitle(p->fExit, "Opening the door for exit", "Opening the door for entry", p->rCtr.nAddress);
        return QString();
    case LockDoor:
        // There is no on/off flag for this kind: a first open time of 0 means the lock is being
        // activated, and any other value means it is being deactivated.
        if (const auto* p = std::get_if<TLockDoorArgs>(&AArgs))
            return OnOffTitle(p->aOpenTimes[0] == 0, "Activating the \"Door lock\" mode",
                              "Deactivating \"Door lock\" mode", p->rCtr.nAddress);
        return QString();
    case OldEmergOpen:
        return fnSwitch("Activating the \"Emergency door release\" mode (old command)",
                        "Deactivating the \"Emergency door release\" mode (old command)");
    case FireMode:
        return fnSwitch("Activating the \"Fire\" mode", "Deactivating the \"Fire\" mode");
    case Evacuation:
        return fnSwitch("Activating evacuation mode", "Deactivating the evacuation mode");
    case SecurityMode:
        return fnSwitch("Activating the \"Security\" mode", "Deactivating the \"Security\" mode");
    case AlarmMode:
        return fnSwitch("Activating the \"Alarm\" mode", "Deactivating the \"Alarm\" mode");
    case EcPower:
        return fnSwitch("Turning on the power", "Turning off the power");
    case CtrMode:
        if (const auto* p = std::get_if<TCvtCtrModeArgs>(&AArgs))
            return Format(TrCvtCmd("Setting the controller's \"%s\" mode"), {CtrModeTitleName(int64_t(p->nMode))}) +
                   Format(QStringLiteral(" (#%d)"), {int32_t(p->rCtr.nAddress)});
        return QString();
    case SyncClock:
        if (const auto* p = std::get_if<TCvtSyncClockArgs>(&AArgs))
            return TrCvtCmd("Clock synchronization") + Format(QStringLiteral(" (#%d)"), {int32_t(p->rCtr.nAddress)});
        return QString();
    default:
        return QString();
    }
}

QString TCvtCmd::GetCmdTitle() const
{
    // The controller goes first, so its command's kind is never looked up among the converter's
    // kinds.
    if (m_pCtr != nullptr)
        return m_pCtr->GetCmdTitle(this);
    return CvtCmdTitle(m_nCmdKind, m_oArgs, m_pCvt != nullptr ? m_pCvt->PortName() : QString());
}

QString TCvtCmd::GetCmdPendingStr() const
{
    return FormatQuotedName(TrCvtCmd("Executing \"%s\"..."), GetCmdTitle());
}

QString TCvtCmd::GetCmdSuccessStr() const
{
    return Format(TrCvtCmd("%s completed successfully."), {GetCmdTitle()});
}

QString TCvtCmd::GetCmdFailedStr(bool AForMsgBox) const
{
    QString s = FormatQuotedName(TrCvtCmd("Failed to execute \"%s\"."), GetCmdTitle());
    // Read once, so that the test and the appended text use the same value.
    const HRESULT nStatus = Status();
    if (nStatus != 0) {
        // The full stop goes so that the reason can follow: "...\"X\"." becomes "...\"X\":
        // reason". A translation may end differently, hence the check.
        if (!s.isEmpty() && s.endsWith(QLatin1Char('.')))
            s.chop(1);
        s += AForMsgBox ? QStringLiteral("\r\n") : QStringLiteral(": ");
        s += ReturnCodeToText(nStatus);
    }
    return s;
}

QString TCvtCmd::GetCmdStatusText() const
{
    return m_pCvt != nullptr ? m_pCvt->GetCmdStatusText(this) : QString();
}
