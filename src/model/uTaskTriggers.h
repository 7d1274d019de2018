#pragma once

#include "foundation/uAppTypes.h"
#include "foundation/uDateTime.h"
#include "foundation/uKeyNum.h"
#include "foundation/uSet.h"

#include <QString>
#include <cstdint>
#include <memory>

class TCtrGroup;
class TCtrInfo;

// Work flags of triggers and actions in the task editor.
enum class TTaskFlag : uint8_t
{
    tfSelected,
    tfDeleted
};
using TTaskFlags = TSet<TTaskFlag, 8>;

// When a task runs. The kind is set by whoever creates the trigger; the base class alone serves the
// start-and-ready trigger.
class TTaskTrigger
{
public:
    TTaskTrigger() = default;
    virtual ~TTaskTrigger() = default;
    TTaskTrigger(const TTaskTrigger&) = delete;
    TTaskTrigger& operator=(const TTaskTrigger&) = delete;

    // Copies the kind, the flags and, when ASource is of this class or a descendant, the class's fields.
    virtual void Assign(const TTaskTrigger& ASource);
    // A new trigger of the same class with the same settings.
    std::unique_ptr<TTaskTrigger> CloneTaskTrigger() const;
    virtual bool SameTaskTrigger(const TTaskTrigger& ARight) const;

    bool Selected() const { return m_nFlags.Contains(TTaskFlag::tfSelected); }
    void SetSelected(bool AValue)
    {
        AValue ? m_nFlags.Include(TTaskFlag::tfSelected) : m_nFlags.Exclude(TTaskFlag::tfSelected);
    }

    int64_t m_nDbRecId = 0;
    TTaskTriggerType m_nType = TTaskTriggerType::tttUndef;
    TTaskFlags m_nFlags;

protected:
    virtual std::unique_ptr<TTaskTrigger> NewOfSameClass() const { return std::make_unique<TTaskTrigger>(); }
};

// Connection lost or restored: which controllers the trigger watches.
class TCtrTaskTrigger : public TTaskTrigger
{
public:
    enum class TCtrSelType : uint8_t
    {
        cstNone,
        cstAllCtrs,
        cstGroup,
        cstCtr
    };

    void Assign(const TTaskTrigger& ASource) override;
    bool SameTaskTrigger(const TTaskTrigger& ARight) const override;

    // The group for cstGroup, the controller for cstCtr, null otherwise.
    TCtrGroup* SelGroup() const { return m_nSelType == TCtrSelType::cstGroup ? m_pSelGroup : nullptr; }
    TCtrInfo* SelCtr() const { return m_nSelType == TCtrSelType::cstCtr ? m_pSelCtr : nullptr; }
    // Sets the selection without storing it (the document's operations store it).
    void SetSelection(TCtrSelType AType, TCtrGroup* AGroup, TCtrInfo* ACtr);
    // When the selection differs: inside a document update stores the new one in the open database (a
    // stored trigger only), raises the document's task flag and asks for the task list to be sorted again.
    // On a database error the selection stays as it was and the error passes on. AGroup counts for
    // cstGroup only, ACtr for cstCtr only.
    bool SetCtr(TCtrSelType AType, TCtrGroup* AGroup, TCtrInfo* ACtr);

    TCtrSelType m_nSelType = TCtrSelType::cstAllCtrs;
    TCtrGroup* m_pSelGroup = nullptr;
    TCtrInfo* m_pSelCtr = nullptr;

protected:
    std::unique_ptr<TTaskTrigger> NewOfSameClass() const override { return std::make_unique<TCtrTaskTrigger>(); }
};

// A controller event matching a filter.
class TCtrEventTaskTrigger : public TCtrTaskTrigger
{
public:
    // Condition bits of m_nConditions.
    static constexpr uint8_t CondKeyNum = 0x01;
    static constexpr uint8_t CondUsername = 0x02;
    static constexpr uint8_t CondDescription = 0x04;

    void Assign(const TTaskTrigger& ASource) override;
    bool SameTaskTrigger(const TTaskTrigger& ARight) const override;

    uint64_t m_nEvents = 0;    // bit n: events whose event-log code is n
    uint8_t m_nDirectMask = 3; // bit 0 entry, bit 1 exit
    uint8_t m_nConditions = 0;
    TKeyNum m_rKeyNum;
    QString m_sUsername;
    QString m_sDescription;

protected:
    std::unique_ptr<TTaskTrigger> NewOfSameClass() const override { return std::make_unique<TCtrEventTaskTrigger>(); }
};

enum class TDtRepeatMode : uint8_t
{
    dtrmNoRepeat,
    dtrmByDays,
    dtrmByWeeks,
    dtrmByMonths,
    dtrmByYears
};
enum class TByDaysMode : uint8_t
{
    bdmInterval,
    bdmDaysOfWeek,
    bdmDaysOfMonth
};
enum class TByWeeksMode : uint8_t
{
    bwmInterval,
    bwmWeeksOfMonth,
    bwmWeeksOfYear
};
enum class TByMonthsMode : uint8_t
{
    bmmInterval,
    bmmMonthsOfYear
};
enum class TDtDayMode : uint8_t
{
    dtdmUndef,
    dtdmDayInMonth,
    dtdmDayInMonthR,
    dtdmDowInMonth,
    dtdmDowInMonthR,
    dtdmDayInYear,
    dtdmDayInYearR,
    dtdmDowInYear,
    dtdmDowInYearR,
};

// A date and time, optionally repeated. All arithmetic is on local date-times; 0 means "none".
class TDateTimeTaskTrigger : public TTaskTrigger
{
public:
    void Assign(const TTaskTrigger& ASource) override;
    bool SameTaskTrigger(const TTaskTrigger& ARight) const override;

    // Computes m_dtNextTime from the last run; runs before ACurrent are skipped (ACurrent 0: none).
    void UpdateNextTime(TDateTime ACurrent);

    // One step of each repetition from AReference (0: the trigger never ran); 0 when there is none.
    TDateTime CalcNextTimeByDays(TDateTime AReference) const;
    TDateTime CalcNextTimeByWeeks(TDateTime AReference) const;
    TDateTime CalcNextTimeByMonths(TDateTime AReference) const;
    TDateTime CalcNextTimeByYears(TDateTime AReference) const;

    TDateTime m_dtDateTime = 0;
    TDtRepeatMode m_nRepeatMode = TDtRepeatMode::dtrmNoRepeat;
    uint8_t m_nRepeatSubMode = 0;
    uint32_t m_nInterval = 1;
    uint64_t m_nItems = 0;
    bool m_fFromEnd = false;
    TDtDayMode m_nDayMode = TDtDayMode::dtdmDayInMonth;
    TDateTime m_dtNextTime = 0;
    TDateTime m_dtLastTime = 0;

protected:
    std::unique_ptr<TTaskTrigger> NewOfSameClass() const override { return std::make_unique<TDateTimeTaskTrigger>(); }
};

// The trigger class that holds a kind's settings.
std::unique_ptr<TTaskTrigger> NewTaskTrigger(TTaskTriggerType AType);
// The kind's display name in the task lists and the task dialog ("New controller event", ...); empty for
// tttUndef and unknown kinds.
QString TaskTriggerTypeName(TTaskTriggerType AType);
