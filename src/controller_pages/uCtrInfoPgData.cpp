/*
 * Turns a controller's TCtrInfo into what its info page shows: row captions, groups, values and
 * buttons, the live status rows with their highlights, menu states, copied text and a JSON file
 * name. The functions keep no state and take the row number as the shared key, so the caption
 * tables, the switches and the row enums must stay in the same order. Status rows below
 * kCtrFirstCvdRow describe the controller itself, and those from it on map to AntiCovid slots by
 * subtracting that constant. For the slots, raw bytes pass through Cvd19Counts first, and
 * UpdateCtrStatusView then merges the counts into a view that the caller keeps between updates.
 */
#include "controller_pages/uCtrInfoPgData.h"

#include "controller_pages/uMaxCvd19DlgData.h"
#include "foundation/uDateTimeFormat.h"
#include "foundation/uFileUtils.h"
#include "main_window/connection_page/uConnViewCommon.h"
#include "main_window/converter_page/uConverterPgRows.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesCvt.h"
#include "model/uDbTypesCvtInfo.h"

namespace {

constexpr int kMaxJsonFileName = 64;

QString DateTimeOrEmpty(TDateTime ADateTime)
{
    // A zero date stands for "not set" and shows as an empty cell instead of the date type's zero
    // day.
    return ADateTime == 0 ? QString() : DateTimeToStr(ADateTime);
}

QString OnOffText(bool AOn)
{
    return AOn ? TCtrInfoTexts::tr("ON") : TCtrInfoTexts::tr("OFF");
}

void SetBitOf(uint32_t& VBits, int ABit, bool AOn)
{
    // The bit is cleared as well as set, because the mask lives on between updates and an old
    // highlight would otherwise stay.
    if (AOn)
        VBits |= 1u << ABit;
    else
        VBits &= ~(1u << ABit);
}

} // namespace

TCtrInfoGroup CtrInfoRowGroup(int ARow)
{
    // Only the converter and connection rows are named; a new row falls into General until it gets
    // a case here.
    switch (TCtrInfoRow(ARow)) {
    case TCtrInfoRow::rowConverter:
    case TCtrInfoRow::rowPort: return TCtrInfoGroup::grpConverter;
    case TCtrInfoRow::rowConnectStatus:
    case TCtrInfoRow::rowLastConnect: return TCtrInfoGroup::grpConnection;
    default: return TCtrInfoGroup::grpGeneral;
    }
}

TCtrInfoGroup CtrStatusRowGroup(int ARow)
{
    return IsCvdStatusRow(ARow) ? TCtrInfoGroup::grpAntiCovid : TCtrInfoGroup::grpExtAsk;
}

QString CtrInfoGroupCaption(TCtrInfoGroup AGroup)
{
    switch (AGroup) {
    case TCtrInfoGroup::grpGeneral: return TCtrInfoTexts::tr("General");
    case TCtrInfoGroup::grpConverter: return TCtrInfoTexts::tr("Converter");
    case TCtrInfoGroup::grpConnection: return TCtrInfoTexts::tr("Connection");
    case TCtrInfoGroup::grpExtAsk: return QStringLiteral("ExtAsk");
    case TCtrInfoGroup::grpAntiCovid: return QStringLiteral("AntiCovid");
    }
    return {};
}

QString CtrInfoRowCaption(int ARow)
{
    // The position in the table is the row number, so a new row needs its caption at the same
    // place. The texts are only marked for translation here and are translated at each call, which
    // lets a language change take effect.
    static const char* const kCaptions[kCtrInfoRowCount] = {
        QT_TRANSLATE_NOOP("TfmCtrInfoPg", "Model:"),
        QT_TRANSLATE_NOOP("TfmCtrInfoPg", "Model code:"),
        QT_TRANSLATE_NOOP("TfmCtrInfoPg", "Serial number:"),
        QT_TRANSLATE_NOOP("TfmCtrInfoPg", "Network address:"),
        QT_TRANSLATE_NOOP("TfmCtrInfoPg", "Firmware version:"),
        QT_TRANSLATE_NOOP("TfmCtrInfoPg", "Firmware build date:"),
        QT_TRANSLATE_NOOP("TfmCtrInfoPg", "Firmware type:"),
        QT_TRANSLATE_NOOP("TfmCtrInfoPg", "Passage point type:"),
        QT_TRANSLATE_NOOP("TfmCtrInfoPg", "Key banks:"),
        QT_TRANSLATE_NOOP("TfmCtrInfoPg", "Maximum keys:"),
        QT_TRANSLATE_NOOP("TfmCtrInfoPg", "Maximum events:"),
        QT_TRANSLATE_NOOP("TfmCtrInfoPg", "Reader Mode:"),
        QT_TRANSLATE_NOOP("TfmCtrInfoPg", "Converter:"),
        QT_TRANSLATE_NOOP("TfmCtrInfoPg", "Port:"),
        QT_TRANSLATE_NOOP("TfmCtrInfoPg", "Connection status:"),
        QT_TRANSLATE_NOOP("TfmCtrInfoPg", "Last connection:")};
    return ARow >= 0 && ARow < kCtrInfoRowCount ? TCtrInfoTexts::tr(kCaptions[ARow]) : QString();
}

QString CtrStatusRowCaption(int ARow)
{
    static const char* const kCaptions[kCtrFirstCvdRow] = {
        QT_TRANSLATE_NOOP("TfmCtrInfoPg", "Door:"),
        QT_TRANSLATE_NOOP("TfmCtrInfoPg", "Button:"),
        QT_TRANSLATE_NOOP("TfmCtrInfoPg", "Lock the door:"),
        QT_TRANSLATE_NOOP("TfmCtrInfoPg", "Security:"),
        QT_TRANSLATE_NOOP("TfmCtrInfoPg", "Emergency opening:"),
        QT_TRANSLATE_NOOP("TfmCtrInfoPg", "Controller mode:"),
        QT_TRANSLATE_NOOP("TfmCtrInfoPg", "12V power:"),
        QT_TRANSLATE_NOOP("TfmCtrInfoPg", "CR2032 power:"),
        QT_TRANSLATE_NOOP("TfmCtrInfoPg", "Temperature:")};
    if (ARow >= 0 && ARow < kCtrFirstCvdRow)
        return TCtrInfoTexts::tr(kCaptions[ARow]);
    // The last row shows its slot name without a colon. It is also an AntiCovid row, so this test
    // has to come before the general one below.
    if (ARow == kCtrStatusRowCount - 1)
        return Cvd19SlotName(ARow - kCtrFirstCvdRow);
    return IsCvdStatusRow(ARow) ? Cvd19SlotName(ARow - kCtrFirstCvdRow) + QLatin1Char(':') : QString();
}

bool IsCvdStatusRow(int ARow)
{
    return ARow >= kCtrFirstCvdRow && ARow < kCtrStatusRowCount;
}

QString CtrInfoRowValue(const TCtrInfo& ACtrI, int ARow)
{
    switch (TCtrInfoRow(ARow)) {
    case TCtrInfoRow::rowModel:
        return ACtrI.m_nModel == TCtrModel::ctrModelUndef ? QString()
                                                          : CtrModelToStrEx(ACtrI.m_nModel, ACtrI.m_nModelCode);
    case TCtrInfoRow::rowModelCode:
        // Only the digits are put in upper case, after the prefix is kept apart: code 10 gives
        // "0x0A", not "0X0A".
        return QStringLiteral("0x") + QStringLiteral("%1").arg(ACtrI.m_nModelCode, 2, 16, QLatin1Char('0')).toUpper();
    case TCtrInfoRow::rowSn: return ACtrI.m_nSn == -1 ? QString() : QString::number(ACtrI.m_nSn);
    case TCtrInfoRow::rowAddress: return QString::number(ACtrI.m_nAddress);
    case TCtrInfoRow::rowFwVersion:
        if (ACtrI.m_nFwVersion == 0)
            return {};
        // The second version appears in brackets only when it is known and newer than the
        // installed one; an equal or older one leaves the plain version.
        if (ACtrI.m_nNewFwVersion != 0 && CompareVersions(ACtrI.m_nNewFwVersion, ACtrI.m_nFwVersion) > 0)
            return QStringLiteral("%1 (%2)").arg(VersionToStr(ACtrI.m_nFwVersion), VersionToStr(ACtrI.m_nNewFwVersion));
        return VersionToStr(ACtrI.m_nFwVersion);
    case TCtrInfoRow::rowFwBuild: return DateTimeOrEmpty(ACtrI.m_dtFwBuild);
    case TCtrInfoRow::rowFwType: return CtrFwTypeName(ACtrI.m_nFwType);
    case TCtrInfoRow::rowPassPoint:
        return ACtrI.m_nPassPoint == TPassPointType::pptUndef ? QString() : PassPointTypeToStr(ACtrI.m_nPassPoint);
    case TCtrInfoRow::rowBanks: return ACtrI.HasFlag(TCtrFlag::ctrfTwoBanks) ? QStringLiteral("2") : QStringLiteral("1");
    case TCtrInfoRow::rowMaxKeys: return QString::number(ACtrI.m_nMaxKeys);
    case TCtrInfoRow::rowMaxEvents: return QString::number(ACtrI.m_nMaxEvents);
    case TCtrInfoRow::rowReaderMode: return ACtrI.Wiegand() ? QStringLiteral("Wiegand") : QStringLiteral("iButton");
    case TCtrInfoRow::rowConverter:
        // Both links are tested in order, since a controller may have no port and a port may have
        // no converter; either gap gives an empty value.
        return ACtrI.m_pPort != nullptr && ACtrI.m_pPort->m_pCvtInfo != nullptr ? ACtrI.m_pPort->m_pCvtInfo->GetDisplayName()
                                                                                 : QString();
    case TCtrInfoRow::rowPort: return ACtrI.m_pPort != nullptr ? ACtrI.m_pPort->m_sPortName : QString();
    case TCtrInfoRow::rowConnectStatus: return ConnectionStatusText(ACtrI.m_nConnectStatus);
    case TCtrInfoRow::rowLastConnect: return DateTimeOrEmpty(ACtrI.m_dtConnectDate);
    }
    return {};
}

TCtrInfoButton CtrInfoRowButton(int ARow, bool AHasHandle, bool AAdvancedMode)
{
    switch (TCtrInfoRow(ARow)) {
    case TCtrInfoRow::rowAddress:
        // The address can be changed from this row only with an open handle and outside advanced
        // mode.
        return AHasHandle && !AAdvancedMode ? TCtrInfoButton::btnChange : TCtrInfoButton::btnNone;
    case TCtrInfoRow::rowFwVersion: return AHasHandle ? TCtrInfoButton::btnUpdateFw : TCtrInfoButton::btnNone;
    case TCtrInfoRow::rowFwType: return TCtrInfoButton::btnChange;
    case TCtrInfoRow::rowConverter: return TCtrInfoButton::btnConverter;
    // The same row offers the opposite of the current state: disconnect with a handle, connect
    // without one.
    case TCtrInfoRow::rowConnectStatus: return AHasHandle ? TCtrInfoButton::btnDisconnect : TCtrInfoButton::btnConnect;
    default: return TCtrInfoButton::btnNone;
    }
}

std::array<uint16_t, 8> Cvd19Counts(const std::array<uint8_t, 16>& ARaw)
{
    std::array<uint16_t, 8> a{};
    // Each count is two bytes, low byte first: 0x2C, 0x01 gives 0x012C, which is 300. The sixteen
    // bytes fill the eight counts exactly.
    for (size_t i = 0; i < a.size(); ++i)
        a[i] = uint16_t(ARaw[2 * i] | ARaw[2 * i + 1] << 8);
    return a;
}

// Updates VView in place instead of building a new one, so whatever a path does not write keeps
// its previous value. ACounts may be null when the counts have not been read.
void UpdateCtrStatusView(const TCtrInfo& ACtrI, const std::array<uint16_t, 8>* ACounts, TCtrStatusView& VView)
{
    auto& v = VView.aValues;
    uint32_t& h = VView.nHighlight;
    // Text and highlight are written together so that a row cannot show a new text with an old
    // highlight.
    const auto set = [&](TCtrStatusRow ARow, const QString& AText, bool AHighlight) {
        v[size_t(ARow)] = AText;
        SetBitOf(h, int(ARow), AHighlight);
    };
    // Bit 0 is the door and bit 1 the button: a state of 2 reads as a closed door with the button
    // pressed.
    const bool fOpen = (ACtrI.m_nExtAskState & 1) != 0;
    const bool fPressed = (ACtrI.m_nExtAskState & 2) != 0;
    set(TCtrStatusRow::rowDoor, fOpen ? TCtrInfoTexts::tr("Open") : TCtrInfoTexts::tr("Closed"), fOpen);
    set(TCtrStatusRow::rowButton, fPressed ? TCtrInfoTexts::tr("Pressed") : TCtrInfoTexts::tr("Not pressed"), fPressed);
    // Without its valid flag a state is unknown: the row shows "-" and is not highlighted, even if
    // the state flag itself is set.
    const auto validOnOff = [&](TCtrStatusRow ARow, TCtrIStateFlag AValid, TCtrIStateFlag AOn) {
        const bool fValid = ACtrI.HasState(AValid);
        const bool fOn = ACtrI.HasState(AOn);
        set(ARow, fValid ? OnOffText(fOn) : QStringLiteral("-"), fValid && fOn);
    };
    validOnOff(TCtrStatusRow::rowLockDoor, TCtrIStateFlag::ctrisLockDoorValid, TCtrIStateFlag::ctrisLockDoor);
    validOnOff(TCtrStatusRow::rowSecurity, TCtrIStateFlag::ctrisSecurityValid, TCtrIStateFlag::ctrisSecurityMode);

    const bool fOldValid = ACtrI.HasState(TCtrIStateFlag::ctrisOldEmergOpenValid);
    const bool fFireValid = ACtrI.HasState(TCtrIStateFlag::ctrisFireValid);
    // The row has two independent sources, and one valid source is enough for a definite answer;
    // "-" is left for the case where neither is known.
    if (!fOldValid && !fFireValid) {
        set(TCtrStatusRow::rowEmergency, QStringLiteral("-"), false);
    } else {
        // Each source counts only when it is both valid and on. With both on the text is "ON
        // (fire, old command)" and the row is highlighted; with none it is plain "OFF".
        QStringList aReasons;
        if (fFireValid && ACtrI.HasState(TCtrIStateFlag::ctrisFireMode))
            aReasons << TCtrInfoTexts::tr("fire");
        if (fOldValid && ACtrI.HasState(TCtrIStateFlag::ctrisOldEmergOpen))
            aReasons << TCtrInfoTexts::tr("old command");
        set(TCtrStatusRow::rowEmergency,
            aReasons.isEmpty() ? OnOffText(false)
                               : QStringLiteral("%1 (%2)").arg(OnOffText(true), aReasons.join(QStringLiteral(", "))),
            !aReasons.isEmpty());
    }
    v[size_t(TCtrStatusRow::rowCtrMode)] = CtrModeToStr(ACtrI.m_nCtrMode);
    set(TCtrStatusRow::row12V, QStringLiteral("%1 V").arg(ACtrI.Get12VValue(), 0, 'f', 1), false);
    set(TCtrStatusRow::rowCR2032,
        ACtrI.m_nCR2032 == 0 ? QStringLiteral("-") : QStringLiteral("%1 V").arg(ACtrI.GetCR2032Value(), 0, 'f', 2), false);
    set(TCtrStatusRow::rowTemperature,
        ACtrI.m_nTemperature == 0 ? QStringLiteral("-") : QStringLiteral("%1° C").arg(ACtrI.GetTemperature()), false);
    // The slot rows are written only for controllers with the AntiCovid flag; for others this
    // return leaves their texts and highlight bits untouched.
    if (!ACtrI.HasFlag(TCtrFlag::ctrfAntiCovid))
        return;
    for (int s = 0; s < 8; ++s) {
        const int nRow = kCtrFirstCvdRow + s;
        const uint16_t nMax = ACtrI.m_aMaxCvds[size_t(s)];
        QString sText = QStringLiteral("-");
        // Bit s of the mask enables slot s, so a mask of 5 gives numbers to slots 0 and 2 and "-"
        // to the rest. With a limit of 40 and a count of 12 the text is "12 / 40", or "? / 40"
        // while the counts are unknown.
        if ((ACtrI.m_nMaxCvdEnables >> s & 1) != 0)
            sText = ACounts != nullptr ? QStringLiteral("%1 / %2").arg((*ACounts)[size_t(s)]).arg(nMax)
                                       : QStringLiteral("? / %1").arg(nMax);
        v[size_t(nRow)] = sText;
        SetBitOf(h, nRow, false);
    }
}

bool CvdRowUnsynced(const TCtrInfo& ACtrI, int ARow)
{
    // A clear bit means not synchronised. The row test comes first because an earlier row would
    // make the shift amount negative.
    return IsCvdStatusRow(ARow) && (ACtrI.m_nMaxCvdSync >> (ARow - kCtrFirstCvdRow) & 1) == 0;
}

TCtrStatusMenu CtrStatusMenuState(const TCtrInfo& ACtrI, bool AOnCvdRow, bool AConnected)
{
    TCtrStatusMenu r;
    // The two menu parts exclude each other: the modes show away from the AntiCovid rows, the slot
    // commands only on them. The connection affects just whether they are enabled.
    r.fModesVisible = ACtrI.ModesSupport() && !AOnCvdRow;
    r.fModesEnabled = AConnected;
    r.fCvdVisible = ACtrI.HasFlag(TCtrFlag::ctrfAntiCovid) && AOnCvdRow;
    r.fCvdSyncEnabled = AConnected;
    return r;
}

bool CtrEvacuationTarget(const TCtrInfo& ACtrI)
{
    // The target is the opposite of the present state: true only when neither source is on, so
    // either one being on makes the next command switch off.
    return !ACtrI.HasState(TCtrIStateFlag::ctrisOldEmergOpen) && !ACtrI.HasState(TCtrIStateFlag::ctrisFireMode);
}

QString InfoRowsCopyText(const QStringList& ACaptions, const QStringList& AValues)
{
    QString s;
    // The captions set the number of lines. value() gives an empty string past the end, so a
    // shorter value list still yields a caption and a tab.
    for (int i = 0; i < ACaptions.size(); ++i)
        s += ACaptions[i] + QLatin1Char('\t') + AValues.value(i) + QStringLiteral("\r\n");
    return s;
}

QString CtrJsonFileName(const TCtrInfo& ACtrI)
{
    // The extension is joined before the call, so the name checked against the length limit
    // already includes it.
    return MakeSafeFileName(ACtrI.m_sName + QStringLiteral(".json"), kMaxJsonFileName);
}
