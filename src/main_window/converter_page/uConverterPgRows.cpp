/*
 * Turns a converter record into the text, visibility and buttons of an information list. Each
 * function takes a row id and works without stored state, so the caller asks again after the
 * record changes. Groups and captions rest on the order of TCvtPgRow, while values come from the
 * record itself or from its current port, which may be absent.
 */
#include "main_window/converter_page/uConverterPgRows.h"

#include "app/uApp.h"
#include "foundation/uDateTimeFormat.h"
#include "foundation/uFileUtils.h"
#include "model/uDbTypesCvt.h"
#include "model/uDbTypesCvtInfo.h"

TCvtPgGroup CvtPgRowGroup(TCvtPgRow ARow)
{
    // Compares positions in the enum: rows up to rowMode are general, those up to rowLastConnect
    // belong to the connection, and the rest to controllers. Where a new row is inserted therefore
    // decides its group.
    if (ARow <= TCvtPgRow::rowMode)
        return TCvtPgGroup::grpGeneral;
    return ARow <= TCvtPgRow::rowLastConnect ? TCvtPgGroup::grpConnection : TCvtPgGroup::grpControllers;
}

QString CvtPgGroupCaption(TCvtPgGroup AGroup)
{
    switch (AGroup) {
    case TCvtPgGroup::grpGeneral: return QStringLiteral("General");
    case TCvtPgGroup::grpConnection: return QStringLiteral("Connection");
    case TCvtPgGroup::grpControllers: return QStringLiteral("Controllers");
    }
    return {};
}

QString CvtPgRowCaption(TCvtPgRow ARow)
{
    // Indexed by the enum value, so the texts must keep the enum's order. A missing entry would
    // still compile and leave a null pointer at the end.
    static const char* const aCaptions[kCvtPgRowCount] = {
        "Model:", "Serial number:",     "Firmware version:", "Firmware build date:", "Firmware type:",
        "Mode:",  "Port:",              "Speed:",            "IP:",                  "Busy:",
        "Connection status:", "Last connection:", "Total:",  "Present:",             "Connected:"};
    return QString::fromLatin1(aCaptions[int(ARow)]);
}

QString ConnectionStatusText(TConnectionStatus AStatus)
{
    switch (AStatus) {
    case TConnectionStatus::csConnected: return QStringLiteral("Connected");
    case TConnectionStatus::csConnecting: return QStringLiteral("Connecting...");
    // Any status other than the two above reads as disconnected.
    default: return QStringLiteral("Disconnected");
    }
}

// Works in two passes: rows filled from the record return from the first switch, and port rows
// fall through to the second.
QString CvtPgRowValue(const TCvtInfo& ACvtI, TCvtPgRow ARow)
{
    const TCvtPortInfo* pPort = ACvtI.CurrentPort();
    switch (ARow) {
    case TCvtPgRow::rowModel: return ACvtI.GetModelName();
    // -1 stands for no serial number and leaves the cell empty, while 0 is printed.
    case TCvtPgRow::rowSn: return ACvtI.m_nSn == -1 ? QString() : QString::number(ACvtI.m_nSn);
    case TCvtPgRow::rowFwVersion:
        if (ACvtI.m_nFwVersion == 0)
            return {};
        // The second version appears in brackets only when it is known and higher than the
        // installed one; an equal or lower one is left out.
        if (ACvtI.m_nNewFwVersion != 0 && CompareVersions(ACvtI.m_nFwVersion, ACvtI.m_nNewFwVersion) < 0)
            return QStringLiteral("%1 (%2)").arg(VersionToStr(ACvtI.m_nFwVersion), VersionToStr(ACvtI.m_nNewFwVersion));
        return VersionToStr(ACvtI.m_nFwVersion);
    case TCvtPgRow::rowFwBuild: return ACvtI.m_dtFwBuild == 0 ? QString() : DateTimeToStr(ACvtI.m_dtFwBuild);
    case TCvtPgRow::rowFwType: {
        const auto n = std::size_t(ACvtI.m_nFwType);
        // The type indexes the application's name table, so a missing application or a type beyond
        // the table gives an empty cell.
        return g_pApp != nullptr && n < g_pApp->m_aCvtFwTypes.size() ? g_pApp->m_aCvtFwTypes[n] : QString();
    }
    case TCvtPgRow::rowMode: return ACvtI.GetCvtModeName();
    case TCvtPgRow::rowConnectStatus: return ConnectionStatusText(ACvtI.m_nConnectStatus);
    case TCvtPgRow::rowLastConnect:
        return ACvtI.m_dtConnectDate == 0 ? QString() : DateTimeToStr(ACvtI.m_dtConnectDate);
    default: break;
    }
    // Without a current port the remaining rows are empty, not zero.
    if (pPort == nullptr)
        return {};
    switch (ARow) {
    case TCvtPgRow::rowPort: return pPort->m_sPortName;
    case TCvtPgRow::rowSpeed: return QString::number(pPort->m_nSpeed);
    case TCvtPgRow::rowIP: return pPort->m_sRemoteIP;
    case TCvtPgRow::rowBusy: return pPort->m_sBusy;
    case TCvtPgRow::rowTotal: return QString::number(pPort->CtrCount());
    case TCvtPgRow::rowPresent: return QString::number(pPort->m_nPresentCtrs);
    case TCvtPgRow::rowConnected: return QString::number(pPort->m_nConnectCtrs);
    default: return {};
    }
}

bool CvtPgRowVisible(const TCvtInfo& ACvtI, TCvtPgRow ARow)
{
    if (ARow != TCvtPgRow::rowIP)
        return true;
    const TCvtPortInfo* pPort = ACvtI.CurrentPort();
    // Without a port the address row is hidden too.
    return pPort != nullptr && (pPort->m_nPortType == TPortType::ptServer || pPort->m_nPortType == TPortType::ptProxy);
}

TCvtPgButton CvtPgRowButton(TCvtPgRow ARow, bool AHasHandle, bool AConnected)
{
    switch (ARow) {
    case TCvtPgRow::rowFwVersion: return AHasHandle ? TCvtPgButton::btnUpdateFw : TCvtPgButton::btnNone;
    case TCvtPgRow::rowFwType:
    case TCvtPgRow::rowSpeed: return TCvtPgButton::btnChange;
    // Follows the handle, not the connection: a held handle offers disconnect even while
    // AConnected is false.
    case TCvtPgRow::rowConnectStatus: return AHasHandle ? TCvtPgButton::btnDisconnect : TCvtPgButton::btnConnect;
    case TCvtPgRow::rowPresent:
        // Rescanning needs both the handle and a live connection.
        return AHasHandle && AConnected ? TCvtPgButton::btnRescan : TCvtPgButton::btnNone;
    default: return TCvtPgButton::btnNone;
    }
}

