// The detail texts and data sources of the task dialog's trigger and action tables.

#include "task_pages/uTaskItemViewData.h"

#include "foundation/uDateTimeFormat.h"
#include "foundation/uKeyFormat.h"
#include "model/uDbTypesCtrEvLog.h"
#include "model/uDbTypesCtrGroup.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uTaskActions.h"

#include <QCoreApplication>
#include <QLocale>

namespace task_item_texts {

// Looks AText up in the "TfmTaskDlg" translation context; Qt returns the source text itself when
// no translation is found.
QString TrItem(const char* AText)
{
    return QCoreApplication::translate("TfmTaskDlg", AText);
}

// A group or controller choice whose object is null keeps its prefix with an empty name after it,
// so the cell still tells which sort of choice was made.
QString CtrSelectionText(const TCtrTaskTrigger& ATrigger)
{
    using S = TCtrTaskTrigger::TCtrSelType;
    switch (ATrigger.m_nSelType) {
    case S::cstNone:
        return TrItem("<No controller selected>");
    case S::cstAllCtrs:
        return TrItem("<All controllers>");
    case S::cstGroup:
        return TrItem("Group: %1").arg(ATrigger.SelGroup() ? ATrigger.SelGroup()->m_sName : QString());
    case S::cstCtr:
        return TrItem("Controller: %1").arg(ATrigger.SelCtr() ? ATrigger.SelCtr()->GetDisplayName() : QString());
    }
    // Reached just by a value outside the four enumerators, which then shows as empty text.
    return {};
}

// The one event type of the mask among those the event lists offer, or "Multiple events".
QString EventsText(uint64_t AMask)
{
    // Counts the mask's bits from ceUnknown to ceKeyNumber and remembers the last one found, so
    // nType is the answer when the count ends at 1. Two bits in that range give nFound 2 and the
    // general text; bits outside the range are not counted.
    int nFound = 0;
    TCtrEventType nType = TCtrEventType::ceUndef;
    for (int t = int(TCtrEventType::ceUnknown); t <= int(TCtrEventType::ceKeyNumber); ++t)
        if ((AMask & CtrEventTypeToBit(TCtrEventType(t))) != 0) {
            ++nFound;
            nType = TCtrEventType(t);
        }
    return nFound == 1 ? CtrEventTypeToStr(nType) : TrItem("Multiple events");
}

// The separator goes in front of a part and is left out while VText is empty, so callers can add
// parts conditionally without a stray "; ". "<All controllers>" followed by "Key: 1A" becomes
// "<All controllers>; Key: 1A".
void AddPart(QString& VText, const QString& APart)
{
    if (!VText.isEmpty())
        VText += QStringLiteral("; ");
    VText += APart;
}

// Starts with the controller selection and appends the parts in a fixed order: events, direction,
// key, employee, description.
QString CtrEventText(const TCtrEventTaskTrigger& ATrigger, const TKeyFormat* AKeyFmt)
{
    QString s = CtrSelectionText(ATrigger);
    // A zero mask has to be skipped here, because EventsText would call it "Multiple events".
    if (ATrigger.m_nEvents != 0)
        AddPart(s, EventsText(ATrigger.m_nEvents));
    // 1 stands for in and 2 for out; another value, such as 0 or 3, names no single direction and
    // adds no part.
    if (ATrigger.m_nDirectMask == 1 || ATrigger.m_nDirectMask == 2)
        AddPart(s, PassageDirectionToStr(ATrigger.m_nDirectMask == 1 ? TPassageDirection::pdIn : TPassageDirection::pdOut));
    // The condition bit decides whether a part appears, not the value: a set bit with an empty
    // value still shows its label. The same holds for the two conditions below.
    if ((ATrigger.m_nConditions & TCtrEventTaskTrigger::CondKeyNum) != 0)
        AddPart(s, TrItem("Key: %1").arg(AKeyFmt ? ATrigger.m_rKeyNum.FormatNum(AKeyFmt) : ATrigger.m_rKeyNum.ToHexHL()));
    if ((ATrigger.m_nConditions & TCtrEventTaskTrigger::CondUsername) != 0)
        AddPart(s, TrItem("Employee: %1").arg(ATrigger.m_sUsername));
    if ((ATrigger.m_nConditions & TCtrEventTaskTrigger::CondDescription) != 0)
        AddPart(s, TrItem("Description: %1").arg(ATrigger.m_sDescription));
    return s;
}

} // namespace task_item_texts

// m_nType picks the case and dynamic_cast confirms the class, so an item whose class doesn't fit
// its type yields empty text instead of a bad cast.
QString TaskTriggerDetail(const TTaskTrigger& ATrigger, const TKeyFormat* AKeyFmt)
{
    using namespace task_item_texts;
    switch (ATrigger.m_nType) {
    case TTaskTriggerType::tttCtrEvent:
        if (const auto* p = dynamic_cast<const TCtrEventTaskTrigger*>(&ATrigger))
            return CtrEventText(*p, AKeyFmt);
        break;
    // Both connection kinds carry nothing to show beyond the controller selection.
    case TTaskTriggerType::tttCtrConnectLost:
    case TTaskTriggerType::tttCtrConnectRestore:
        if (const auto* p = dynamic_cast<const TCtrTaskTrigger*>(&ATrigger))
            return CtrSelectionText(*p);
        break;
    case TTaskTriggerType::tttDateTime:
        if (const auto* p = dynamic_cast<const TDateTimeTaskTrigger*>(&ATrigger))
            return DateTimeToStr(p->m_dtDateTime);
        break;
    default:
        break;
    }
    return {};
}

// Works like TaskTriggerDetail: the type picks the case, the cast confirms it, and a mismatch or
// another type gives empty text.
QString TaskActionDetail(const TTaskAction& AAction)
{
    switch (AAction.m_nType) {
    case TTaskActionType::tatRunProg:
        // The space is added just when there are arguments, so a bare program name has no trailing
        // blank.
        if (const auto* p = dynamic_cast<const TProgTaskAction*>(&AAction))
            return p->m_sArguments.isEmpty() ? p->m_sProg : p->m_sProg + QLatin1Char(' ') + p->m_sArguments;
        break;
    case TTaskActionType::tatPlaySound:
        if (const auto* p = dynamic_cast<const TSoundTaskAction*>(&AAction))
            return p->m_sSoundFile;
        break;
    case TTaskActionType::tatSendEMail:
        if (const auto* p = dynamic_cast<const TEMailTaskAction*>(&AAction))
            return p->m_sSubject;
        break;
    case TTaskActionType::tatShowNotification:
        if (const auto* p = dynamic_cast<const TShowNotifTaskAction*>(&AAction))
            return p->m_sTitle;
        break;
    case TTaskActionType::tatSendTelegram:
        if (const auto* p = dynamic_cast<const TSendTgTaskAction*>(&AAction))
            return p->m_sTo + QStringLiteral("<<") + p->m_sMessage;
        break;
    case TTaskActionType::tatDelay:
        // Milliseconds become seconds with two decimals and the default locale's decimal sign:
        // 1500 shows as "1.50 s" where that sign is a point.
        if (const auto* p = dynamic_cast<const TDelayTaskAction*>(&AAction))
            return QLocale().toString(double(p->m_nMilliseconds) / 1000.0, 'f', 2) + QStringLiteral(" s");
        break;
    default:
        break;
    }
    return {};
}

namespace task_item_texts {

// AKindCaption is the untranslated literal and is translated here at run time. Column ids other
// than 1 and 2 get the detail caption.
QString Caption(int AColId, const char* AKindCaption)
{
    switch (AColId) {
    case 1:
        return QStringLiteral("#");
    case 2:
        return TrItem(AKindCaption);
    default:
        return TrItem("Detail");
    }
}

} // namespace task_item_texts

// The base class keeps AList by reference, so the list must outlive this object.
TTaskTrigViewData::TTaskTrigViewData(TTaskTriggerList& AList) : TTaskItemViewData(AList, TMyTableId::mtiTaskTriggers)
{
}

// Reads m_pKeyFmt on each call. After a change of format the rows need UpdateAllView, which
// refills the cached texts.
QString TTaskTrigViewData::Detail(const TTaskTrigger& AItem) const
{
    return TaskTriggerDetail(AItem, m_pKeyFmt);
}

QString TTaskTrigViewData::KindName(const TTaskTrigger& AItem) const
{
    return TaskTriggerTypeName(AItem.m_nType);
}

QString TTaskTrigViewData::ColumnCaption(int AColId) const
{
    // QT_TRANSLATE_NOOP merely marks the literal for the translation tools and passes it on
    // unchanged; without the mark the tools would not find it, since Caption receives it as a
    // variable.
    return task_item_texts::Caption(AColId, QT_TRANSLATE_NOOP("TfmTaskDlg", "Trigger"));
}

// As with the triggers, AList must outlive this object.
TTaskActViewData::TTaskActViewData(TTaskActionList& AList) : TTaskItemViewData(AList, TMyTableId::mtiTaskActions)
{
}

QString TTaskActViewData::Detail(const TTaskAction& AItem) const
{
    return TaskActionDetail(AItem);
}

QString TTaskActViewData::KindName(const TTaskAction& AItem) const
{
    return TaskActionTypeToStr(AItem.m_nType);
}

QString TTaskActViewData::ColumnCaption(int AColId) const
{
    return task_item_texts::Caption(AColId, QT_TRANSLATE_NOOP("TfmTaskDlg", "Action"));
}
