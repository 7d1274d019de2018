#include "devices/uConverterCmd.h"

#include "devices/uConverter.h"
#include "foundation/uFormat.h"

#include <QCoreApplication>

namespace {

QString TrCvtCmd(const char* s)
{
    return QCoreApplication::translate("TCvtCmd", s);
}

// The text of a switching command: on text, off text, then " (#%d)" with the address.
QString OnOffTitle(bool AOn, const char* AOnText, const char* AOffText, int64_t AAddress)
{
    return (AOn ? TrCvtCmd(AOnText) : TrCvtCmd(AOffText)) + Format(QStringLiteral(" (#%d)"), {AAddress});
}

QString CtrModeTitleName(int64_t AMode)
{
    static const char* const aNames[] = {QT_TRANSLATE_NOOP("TCvtCmd", "Inactive"),
                                         QT_TRANSLATE_NOOP("TCvtCmd", "Normal"), QT_TRANSLATE_NOOP("TCvtCmd", "Block"),
                                         QT_TRANSLATE_NOOP("TCvtCmd", "Free"), QT_TRANSLATE_NOOP("TCvtCmd", "Wait")};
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

QString TCvtCmd::CvtCmdTitle(uint8_t AKind, const std::array<int64_t, 4>& A, const QString& APortName)
{
    using namespace CvtCmdKind;
    switch (AKind) {
    case Connect:
        return Format(TrCvtCmd("Connection to the converter \"%s\""), {APortName});
    case UpdateCvtFw:
        return TrCvtCmd("Update converter firmware");
    case UpdateCtrFw:
        return TrCvtCmd("Update controller firmware");
    case SetCtrAddr:
        return Format(TrCvtCmd("Setting the network address %d (%s)"),
                      {A[1] & 0xFF, CtrIdModelToDisplayName(uint32_t(A[0]), TCtrModel(uint8_t(A[2])))});
    case OpenDoor:
        return OnOffTitle(A[0] != 0, "Opening the door for exit", "Opening the door for entry", A[1]);
    case LockDoor:
        return OnOffTitle(A[2] == 0, "Activating the \"Door lock\" mode", "Deactivating \"Door lock\" mode", A[0]);
    case OldEmergOpen:
        return OnOffTitle(A[2] != 0, "Activating the \"Emergency door release\" mode (old command)",
                          "Deactivating the \"Emergency door release\" mode (old command)", A[0]);
    case FireMode:
        return OnOffTitle(A[2] != 0, "Activating the \"Fire\" mode", "Deactivating the \"Fire\" mode", A[0]);
    case Evacuation:
        return OnOffTitle(A[2] != 0, "Activating evacuation mode", "Deactivating the evacuation mode", A[0]);
    case SecurityMode:
        return OnOffTitle(A[2] != 0, "Activating the \"Security\" mode", "Deactivating the \"Security\" mode", A[0]);
    case AlarmMode:
        return OnOffTitle(A[2] != 0, "Activating the \"Alarm\" mode", "Deactivating the \"Alarm\" mode", A[0]);
    case EcPower:
        return OnOffTitle(A[2] != 0, "Turning on the power", "Turning off the power", A[0]);
    case CtrMode:
        return Format(TrCvtCmd("Setting the controller's \"%s\" mode"), {CtrModeTitleName(A[2])}) +
               Format(QStringLiteral(" (#%d)"), {A[0]});
    case SyncClock:
        return TrCvtCmd("Clock synchronization") + Format(QStringLiteral(" (#%d)"), {A[0]});
    default:
        return QString();
    }
}

QString TCvtCmd::GetCmdTitle() const
{
    if (m_pCtr != nullptr)
        return m_pCtr->GetCmdTitle(this);
    return CvtCmdTitle(m_nCmdKind, m_aArgs, m_pCvt != nullptr ? m_pCvt->PortName() : QString());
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
    const HRESULT nStatus = Status();
    if (nStatus != 0) {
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
