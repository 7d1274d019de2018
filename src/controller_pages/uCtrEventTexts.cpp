// The words of the controller event tables.

#include "controller_pages/uCtrEventTexts.h"

#include "app/uApp.h"
#include "foundation/uAppSettings.h"
#include "model/uDbTypesCtrEvLog.h"

#include <QCoreApplication>

namespace {

// The context must be the one named in the QT_TRANSLATE_NOOP marks of this file, or the lookup
// falls back to the English source text.
QString EvTr(const char* AText)
{
    return QCoreApplication::translate("TCtrEventViewData", AText);
}

// Both texts must already be marked for translation by the caller, since only a pointer arrives
// here.
QString EvOnOff(bool AOn, const char* AOnText, const char* AOffText)
{
    return EvTr(AOn ? AOnText : AOffText);
}

// Sub-types 0 to 7 are alarm texts; from 8 on bit 0 alone gives the security mode. So 3 reads
// "Alarm is ON on alarm input", 8 "Security mode OFF" and 9 "Security mode ON".
QString SecurityEventText(uint8_t ASubType)
{
    return ASubType < 8 ? AlarmText(ASubType) : SecurityModeText(ASubType & 1);
}

QString ElectroEventText(uint8_t ASubType, uint8_t AEvFlags)
{
    // Bit 0 of the flags is the power state; it matters only for sub-types that have no text of
    // their own.
    return ElectroStateText(ASubType, AEvFlags & 1);
}

} // namespace

QString AlarmText(int32_t ASubType)
{
    static const char* const c_aTexts[8] = {QT_TRANSLATE_NOOP("TCtrEventViewData", "Alarm is OFF on the network"),
                                            QT_TRANSLATE_NOOP("TCtrEventViewData", "Alarm is ON on the network"),
                                            QT_TRANSLATE_NOOP("TCtrEventViewData", "Alarm is OFF on alarm input"),
                                            QT_TRANSLATE_NOOP("TCtrEventViewData", "Alarm is ON on alarm input"),
                                            QT_TRANSLATE_NOOP("TCtrEventViewData", "Alarm is OFF by tamper"),
                                            QT_TRANSLATE_NOOP("TCtrEventViewData", "Alarm is ON by tamper"),
                                            QT_TRANSLATE_NOOP("TCtrEventViewData", "Alarm is OFF by door sensor"),
                                            QT_TRANSLATE_NOOP("TCtrEventViewData", "Alarm is ON by door sensor")};
    // The range check guards the array. The parameter is signed, so negative numbers are refused
    // too.
    return ASubType >= 0 && ASubType < 8 ? EvTr(c_aTexts[ASubType]) : QString();
}

QString SecurityModeText(bool AOn)
{
    return EvOnOff(AOn, QT_TRANSLATE_NOOP("TCtrEventViewData", "Security mode ON"),
                   QT_TRANSLATE_NOOP("TCtrEventViewData", "Security mode OFF"));
}

QString FireModeText(bool AOn)
{
    return EvOnOff(AOn, QT_TRANSLATE_NOOP("TCtrEventViewData", "Fire-fighting mode is ON"),
                   QT_TRANSLATE_NOOP("TCtrEventViewData", "Fire-fighting mode is OFF"));
}

// The listed sub-types name their cause and ignore APowerOn; the others, such as 0, 2 or 8, are
// told apart only by the power state.
QString ElectroStateText(int32_t ASubType, bool APowerOn)
{
    switch (ASubType) {
    case 1:
        return EvTr(QT_TRANSLATE_NOOP("TCtrEventViewData", "Valid card submitted from the entrance, delay started"));
    case 3:
        return EvTr(QT_TRANSLATE_NOOP("TCtrEventViewData", "Network command power on"));
    case 4:
        return EvTr(QT_TRANSLATE_NOOP("TCtrEventViewData", "Network command power off"));
    case 5:
        return EvTr(QT_TRANSLATE_NOOP("TCtrEventViewData", "Time zone power on"));
    case 6:
        return EvTr(QT_TRANSLATE_NOOP("TCtrEventViewData", "Time zone power off"));
    case 7:
        return EvTr(QT_TRANSLATE_NOOP("TCtrEventViewData", "Valid card is brought to the control device"));
    case 9:
        return EvTr(QT_TRANSLATE_NOOP("TCtrEventViewData", "Power off by timeout"));
    case 16:
        return EvTr(QT_TRANSLATE_NOOP("TCtrEventViewData", "Output sensor response power off"));
    default:
        return EvOnOff(APowerOn, QT_TRANSLATE_NOOP("TCtrEventViewData", "Electro Power on"),
                       QT_TRANSLATE_NOOP("TCtrEventViewData", "Electro Power off"));
    }
}

QString UnknownEventCodeText(uint32_t ACode)
{
    // Padding fills up to two digits but cuts nothing: 0xA becomes " 0x0A" and 0x1F3 becomes "
    // 0x1F3".
    return CtrEventTypeText(TCtrEventType::ceUnknown) + QStringLiteral(" 0x") +
           QString::number(ACode, 16).toUpper().rightJustified(2, QLatin1Char('0'));
}

QString CtrEventTypeText(TCtrEventType AType)
{
    // An undefined type is answered before the table lookup, so it stays empty whatever the loaded
    // texts hold.
    if (AType == TCtrEventType::ceUndef)
        return {};
    const size_t i = size_t(AType);
    // The loaded texts are used only when the application object exists and its table reaches this
    // type; otherwise the built-in name stands in.
    if (g_pApp != nullptr && i < g_pApp->m_aEventStrs.size())
        return g_pApp->m_aEventStrs[i];
    return CtrEventTypeToStr(AType);
}

QString UnknownEventText(const TCtrEvent& AEvent)
{
    return UnknownEventCodeText(AEvent.TypeCode());
}

// An empty result means "no finer text" and is what makes GetEventText fall back to the type's
// text, so a new case here must not return an empty string for an event it handles.
QString DetailedEventText(const TCtrEvent& AEvent)
{
    switch (AEvent.m_nEvType) {
    case TCtrEventType::ceUnknown:
        return UnknownEventText(AEvent);
    case TCtrEventType::ceFireState:
        // Only bit 0 of the sub-type counts; the other bits do not change the text.
        return FireModeText(AEvent.SubType() & 1);
    case TCtrEventType::ceSecurityState:
        return SecurityEventText(AEvent.SubType());
    case TCtrEventType::ceElectroState:
        return ElectroEventText(AEvent.SubType(), AEvent.EvFlags());
    default:
        return {};
    }
}

QString GetEventText(const TCtrEvent& AEvent)
{
    QString s = DetailedEventText(AEvent);
    return s.isEmpty() ? CtrEventTypeText(AEvent.m_nEvType) : s;
}

QString DirectionText(TPassageDirection ADirect)
{
    const size_t i = size_t(ADirect);
    // Only 1 and 2 are directions with a text. The check also keeps the value 3 from being used as
    // an index into the application's texts.
    if (i == 0 || i > 2)
        return {};
    if (g_pApp != nullptr)
        return g_pApp->m_aDirectStrs[i];
    return PassageDirectionToStr(ADirect);
}

QString AppEventText(TAppEventType AType)
{
    return AppEventTypeToStr(AType);
}

// The quick search compares this text, so its form decides what a user can type: 5 March, 09:07:02
// gives "5-Mar 09:07:02", with the day unpadded, no year and the month in the interface language.
QString GetSearchDateText(TDateTime ADate)
{
    if (ADate == 0)
        return {};
    static const char* const c_aMonths[12] = {
        QT_TRANSLATE_NOOP("TCtrEventViewData", "Jan"), QT_TRANSLATE_NOOP("TCtrEventViewData", "Feb"),
        QT_TRANSLATE_NOOP("TCtrEventViewData", "Mar"), QT_TRANSLATE_NOOP("TCtrEventViewData", "Apr"),
        QT_TRANSLATE_NOOP("TCtrEventViewData", "May"), QT_TRANSLATE_NOOP("TCtrEventViewData", "Jun"),
        QT_TRANSLATE_NOOP("TCtrEventViewData", "Jul"), QT_TRANSLATE_NOOP("TCtrEventViewData", "Aug"),
        QT_TRANSLATE_NOOP("TCtrEventViewData", "Sep"), QT_TRANSLATE_NOOP("TCtrEventViewData", "Oct"),
        QT_TRANSLATE_NOOP("TCtrEventViewData", "Nov"), QT_TRANSLATE_NOOP("TCtrEventViewData", "Dec")};
    int y, mo, d, h, mi, s, ms;
    DecodeDateTime(ADate, y, mo, d, h, mi, s, ms);
    // Months count from 1 and the array from 0, hence the - 1; the range check covers the index.
    const QString sMonth = mo >= 1 && mo <= 12 ? EvTr(c_aMonths[mo - 1]) : QString();
    return QStringLiteral("%1-%2 %3:%4:%5")
        .arg(d)
        .arg(sMonth)
        .arg(h, 2, 10, QLatin1Char('0'))
        .arg(mi, 2, 10, QLatin1Char('0'))
        .arg(s, 2, 10, QLatin1Char('0'));
}

bool CtrEventFilterPasses(TCtrEventType AType)
{
    // Everything passes while there are no settings or the filter is off; only then is the mask
    // read, where a set bit lets its type through.
    return g_pAppSettings == nullptr || !g_pAppSettings->m_fCtrEventFilter ||
           (g_pAppSettings->m_nCtrEventMask & CtrEventTypeToBit(AType)) != 0;
}

QString EventsColumnCaption(int AColId)
{
    static const char* const c_aCaptions[7] = {nullptr,
                                               QT_TRANSLATE_NOOP("TCtrEventViewData", "#"),
                                               QT_TRANSLATE_NOOP("TCtrEventViewData", "Date"),
                                               QT_TRANSLATE_NOOP("TCtrEventViewData", "Direct"),
                                               QT_TRANSLATE_NOOP("TCtrEventViewData", "Event"),
                                               QT_TRANSLATE_NOOP("TCtrEventViewData", "Key"),
                                               QT_TRANSLATE_NOOP("TCtrEventViewData", "Employee")};
    // Entry 0 is a null placeholder, so that column ids, which start at 1, index the array
    // directly; the lower bound of 1 keeps it from being translated.
    return AColId >= 1 && AColId <= 6 ? EvTr(c_aCaptions[AColId]) : QString();
}
