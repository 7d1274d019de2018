// The typed value of an application variable: setters and readers.

#include "app/uAppVars.h"

#include "foundation/uBKey.h"
#include "foundation/uDateTimeFormat.h"
#include "foundation/uFileUtils.h"
#include "model/uDbTypesCtrEvLog.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesCvtInfo.h"
#include "model/uDbTypesFacPeople.h"
#include "model/uDbTypesFacTrees.h"
#include "model/uDbTypesFacility.h"
#include "model/uTaskTypes.h"

namespace {

// Text read as a truth value: "0" and the false words are false, any other text is true.
bool AppVarTextAsBool(const QString& AText)
{
    // Blank text counts as empty and therefore as false.
    const QString s = AText.trimmed();
    if (s.isEmpty())
        return false;
    bool fOk = false;
    const double r = s.toDouble(&fOk);
    if (fOk)
        return r != 0;
    // The whole trimmed text must match, in either case: "OFF" is false, while "off now" is true.
    return s.compare(QLatin1String("false"), Qt::CaseInsensitive) != 0 &&
           s.compare(QLatin1String("no"), Qt::CaseInsensitive) != 0 &&
           s.compare(QLatin1String("off"), Qt::CaseInsensitive) != 0;
}

} // namespace

// Replaces the whole data block, so nothing of the previous value survives a change of type. The
// other setters come through here first and then fill in their own type and field.
void TAppVarValue::SetEmpty(TAppVarKind AVar)
{
    m_rData = TAppVarValueData();
    m_nVar = AVar;
    m_nType = TAppVarValType::avvEmpty;
}

// Shares m_nInt with the enumeration types; the type tag alone tells a plain number from an
// ordinal.
void TAppVarValue::SetInt(TAppVarKind AVar, int64_t AValue)
{
    SetEnum(AVar, TAppVarValType::avvInt, AValue);
}

// AValue must not refer to this object's own m_sStr, because SetEmpty clears that field before
// AValue is read.
void TAppVarValue::SetStr(TAppVarKind AVar, const QString& AValue)
{
    SetEmpty(AVar);
    m_nType = TAppVarValType::avvStr;
    m_rData.m_sStr = AValue;
}

void TAppVarValue::SetDateTime(TAppVarKind AVar, TDateTime AValue)
{
    SetEmpty(AVar);
    m_nType = TAppVarValType::avvDateTime;
    m_rData.m_dtDateTime = AValue;
}

// Stores the moment unchanged and then corrects the type that SetDateTime has set. A time of day
// is not cut off here; a caller that wants a pure date passes it through DateOf first.
void TAppVarValue::SetDate(TAppVarKind AVar, TDateTime AValue)
{
    SetDateTime(AVar, AValue);
    m_nType = TAppVarValType::avvDate;
}

// Like SetDate, this changes just the tag. The date part may stay in the number, as it does when
// the program's current time is stored.
void TAppVarValue::SetTime(TAppVarKind AVar, TDateTime AValue)
{
    SetDateTime(AVar, AValue);
    m_nType = TAppVarValType::avvTime;
}

void TAppVarValue::SetBin(TAppVarKind AVar, const void* AData, int ACount)
{
    SetEmpty(AVar);
    m_nType = TAppVarValType::avvBin;
    // QByteArray copies the bytes, so the buffer may go away after the call. With a count of zero
    // or less AData is not read and the value stays an empty avvBin.
    if (ACount > 0)
        m_rData.m_aBin = QByteArray(static_cast<const char*>(AData), ACount);
}

void TAppVarValue::SetBool(TAppVarKind AVar, bool AValue)
{
    SetEmpty(AVar);
    m_nType = TAppVarValType::avvBool;
    m_rData.m_fBool = AValue;
}

void TAppVarValue::SetVersion(TAppVarKind AVar, uint32_t AValue)
{
    SetEmpty(AVar);
    m_nType = TAppVarValType::avvVersion;
    m_rData.m_nVersion = AValue;
}

void TAppVarValue::SetKeyNum(TAppVarKind AVar, const TKeyNum& AValue, const TKeyFormat* ANumFmt)
{
    SetEmpty(AVar);
    m_nType = TAppVarValType::avvKeyNum;
    m_rData.m_rKeyNum = AValue;
    // The format is kept as a pointer and is needed again in AsString, so it must outlive this
    // value.
    m_rData.m_pNumFmt = ANumFmt;
}

// The enumeration setters store the ordinal in m_nInt; readers cast it back to the type named by
// the tag. Tag and enumeration must therefore stay paired.
void TAppVarValue::SetKeyType(TAppVarKind AVar, TKeyType AValue)
{
    SetEnum(AVar, TAppVarValType::avvKeyType, int64_t(AValue));
}

void TAppVarValue::SetCvtModel(TAppVarKind AVar, TCvtModel AValue)
{
    SetEnum(AVar, TAppVarValType::avvCvtModel, int64_t(AValue));
}

void TAppVarValue::SetPortType(TAppVarKind AVar, TPortType AValue)
{
    SetEnum(AVar, TAppVarValType::avvPortType, int64_t(AValue));
}

void TAppVarValue::SetCvtMode(TAppVarKind AVar, TCvtMode AValue)
{
    SetEnum(AVar, TAppVarValType::avvCvtMode, int64_t(AValue));
}

void TAppVarValue::SetCtrModel(TAppVarKind AVar, TCtrModel AValue)
{
    SetEnum(AVar, TAppVarValType::avvCtrModel, int64_t(AValue));
}

void TAppVarValue::SetPassPointType(TAppVarKind AVar, TPassPointType AValue)
{
    SetEnum(AVar, TAppVarValType::avvPassPointType, int64_t(AValue));
}

void TAppVarValue::SetCtrMode(TAppVarKind AVar, TCtrMode AValue)
{
    SetEnum(AVar, TAppVarValType::avvCtrMode, int64_t(AValue));
}

void TAppVarValue::SetTriggerType(TAppVarKind AVar, TTaskTriggerType AValue)
{
    SetEnum(AVar, TAppVarValType::avvTriggerType, int64_t(AValue));
}

void TAppVarValue::SetCtrEventType(TAppVarKind AVar, TCtrEventType AValue)
{
    SetEnum(AVar, TAppVarValType::avvCtrEventType, int64_t(AValue));
}

void TAppVarValue::SetPassDirection(TAppVarKind AVar, TPassageDirection AValue)
{
    SetEnum(AVar, TAppVarValType::avvPassDirection, int64_t(AValue));
}

// The object setters keep the bare pointer and take no ownership: the object must live as long as
// the value is read. A null pointer is accepted and gives a typed but empty value.
void TAppVarValue::SetCvtInfo(TAppVarKind AVar, const TCvtInfo* AValue)
{
    SetObj(AVar, TAppVarValType::avvCvtObj, AValue);
}

void TAppVarValue::SetCtrInfo(TAppVarKind AVar, const TCtrInfo* AValue)
{
    SetObj(AVar, TAppVarValType::avvCtrObj, AValue);
}

void TAppVarValue::SetTask(TAppVarKind AVar, const TTask* AValue)
{
    SetObj(AVar, TAppVarValType::avvTaskObj, AValue);
}

void TAppVarValue::SetFacility(TAppVarKind AVar, const TFacility* AValue)
{
    SetObj(AVar, TAppVarValType::avvFacilityObj, AValue);
}

void TAppVarValue::SetDepartment(TAppVarKind AVar, const TDepartment* AValue)
{
    SetObj(AVar, TAppVarValType::avvDepartmentObj, AValue);
}

void TAppVarValue::SetEmployee(TAppVarKind AVar, const TEmployee* AValue)
{
    SetObj(AVar, TAppVarValType::avvEmployeeObj, AValue);
}

void TAppVarValue::SetArea(TAppVarKind AVar, const TArea* AValue)
{
    SetObj(AVar, TAppVarValType::avvAreaObj, AValue);
}

void TAppVarValue::SetAccessRight(TAppVarKind AVar, const TAccessRight* AValue)
{
    SetObj(AVar, TAppVarValType::avvAccessRightObj, AValue);
}

// Common path of the number and enumeration setters. SetEmpty must run first, since it resets both
// the type and m_nInt.
void TAppVarValue::SetEnum(TAppVarKind AVar, TAppVarValType AType, int64_t AOrdinal)
{
    SetEmpty(AVar);
    m_nType = AType;
    m_rData.m_nInt = AOrdinal;
}

// The pointer loses its C++ type here, so AType is the one record of what it points to. A wrong
// pairing would make the typed readers cast to a foreign class.
void TAppVarValue::SetObj(TAppVarKind AVar, TAppVarValType AType, const void* AObj)
{
    SetEmpty(AVar);
    m_nType = AType;
    m_rData.m_pObj = AObj;
}

// The cast back from void is valid because SetCvtInfo stores exactly a TCvtInfo pointer under this
// tag. The readers below pair with their setters in the same way.
const TCvtInfo* TAppVarValue::CvtObj() const
{
    return static_cast<const TCvtInfo*>(ObjOf(TAppVarValType::avvCvtObj));
}

const TCtrInfo* TAppVarValue::CtrObj() const
{
    return static_cast<const TCtrInfo*>(ObjOf(TAppVarValType::avvCtrObj));
}

const TTask* TAppVarValue::TaskObj() const
{
    return static_cast<const TTask*>(ObjOf(TAppVarValType::avvTaskObj));
}

const TFacility* TAppVarValue::FacilityObj() const
{
    return static_cast<const TFacility*>(ObjOf(TAppVarValType::avvFacilityObj));
}

const TDepartment* TAppVarValue::DepartmentObj() const
{
    return static_cast<const TDepartment*>(ObjOf(TAppVarValType::avvDepartmentObj));
}

const TEmployee* TAppVarValue::EmployeeObj() const
{
    return static_cast<const TEmployee*>(ObjOf(TAppVarValType::avvEmployeeObj));
}

const TArea* TAppVarValue::AreaObj() const
{
    return static_cast<const TArea*>(ObjOf(TAppVarValType::avvAreaObj));
}

const TAccessRight* TAppVarValue::AccessRightObj() const
{
    return static_cast<const TAccessRight*>(ObjOf(TAppVarValType::avvAccessRightObj));
}

bool TAppVarValue::IsEmpty() const
{
    using T = TAppVarValType;
    switch (m_nType) {
    case T::avvEmpty:
        return true;
    case T::avvInt:
    case T::avvBool:
    case T::avvCtrMode:
        // Zero and false are real values for these types, so they are not taken as missing. The
        // controller mode belongs here and not with the other enumerations, whose ordinal 0 means
        // undefined.
        return false;
    case T::avvStr:
        return m_rData.m_sStr.isEmpty();
    case T::avvDateTime:
    case T::avvDate:
    case T::avvTime:
        // The number 0 stands for "no date".
        return m_rData.m_dtDateTime == 0;
    case T::avvBin:
        return m_rData.m_aBin.isEmpty();
    case T::avvVersion:
        return m_rData.m_nVersion == 0;
    case T::avvKeyNum:
        // A key number is missing when its length is 0, whatever its bytes hold.
        return m_rData.m_rKeyNum.nLen == 0;
    case T::avvKeyType:
    case T::avvCvtModel:
    case T::avvPortType:
    case T::avvCvtMode:
    case T::avvCtrModel:
    case T::avvPassPointType:
    case T::avvTriggerType:
    case T::avvCtrEventType:
    case T::avvPassDirection:
        return m_rData.m_nInt == 0; // each begins with its undefined member
    default:
        // What remains are the object types. A new type that keeps its data elsewhere needs its
        // own case, or it would be judged by m_pObj.
        return m_rData.m_pObj == nullptr;
    }
}

// A truth value is not counted as a number here, although AsInt turns it into 1 or 0.
bool TAppVarValue::IsIntType() const
{
    using T = TAppVarValType;
    switch (m_nType) {
    case T::avvInt:
    case T::avvVersion:
    case T::avvKeyType:
    case T::avvCvtModel:
    case T::avvPortType:
    case T::avvCtrModel:
    case T::avvPassPointType:
    case T::avvCtrMode:
    case T::avvTriggerType:
    case T::avvCtrEventType:
    case T::avvPassDirection:
        return true;
    default:
        return false;
    }
}

bool TAppVarValue::IsDateType() const
{
    // A pure time is left out because no day, month or year can be taken from it.
    return m_nType == TAppVarValType::avvDateTime || m_nType == TAppVarValType::avvDate;
}

bool TAppVarValue::IsTimeType() const
{
    // A pure date is accepted too, so its time part can be asked for.
    return IsDateType() || m_nType == TAppVarValType::avvTime;
}

int64_t TAppVarValue::AsInt() const
{
    using T = TAppVarValType;
    switch (m_nType) {
    case T::avvInt:
    case T::avvKeyType:
    case T::avvCvtModel:
    case T::avvPortType:
    case T::avvCtrModel:
    case T::avvPassPointType:
    case T::avvCtrMode:
    case T::avvTriggerType:
        return m_rData.m_nInt;
    case T::avvBool:
        return m_rData.m_fBool ? 1 : 0;
    case T::avvVersion:
        return m_rData.m_nVersion;
    case T::avvCvtMode:
        // The stored ordinal starts with the undefined member, so the number handed out is one
        // lower: ordinal 1 gives 0, and the undefined mode gives -1.
        return m_rData.m_nInt - 1;
    case T::avvCtrEventType:
        // Events are numbered by their code, not by their place in the enumeration.
        return CtrEventTypeToCode(TCtrEventType(m_rData.m_nInt));
    case T::avvPassDirection: {
        const auto nDir = TPassageDirection(m_rData.m_nInt);
        // Entry is 1, exit is 0, and an unknown direction is 3. AsString gives the same 1 and 0
        // but an empty text for the unknown one.
        return nDir == TPassageDirection::pdIn ? 1 : nDir == TPassageDirection::pdOut ? 0 : 3;
    }
    default:
        // Texts, dates, bytes, key numbers and objects have no number. A text such as "5" is not
        // parsed and also gives 0.
        return 0;
    }
}

// Numbers, texts and truth values can be true. The other types give false even when they are
// filled, so a date or an object has to be tested through IsEmpty instead.
bool TAppVarValue::AsBool() const
{
    switch (m_nType) {
    case TAppVarValType::avvInt:
        return m_rData.m_nInt != 0;
    case TAppVarValType::avvStr:
        return AppVarTextAsBool(m_rData.m_sStr);
    case TAppVarValType::avvBool:
        return m_rData.m_fBool;
    default:
        return false;
    }
}

QString TAppVarValue::AsString() const
{
    // This check must stay ahead of the switch: it lets the object cases below use their pointers
    // without a null test, and it turns undefined enumeration members into an empty text instead
    // of "0".
    if (IsEmpty())
        return QString();
    using T = TAppVarValType;
    switch (m_nType) {
    case T::avvStr:
        return m_rData.m_sStr;
    case T::avvDateTime:
        return DateTimeToStr(m_rData.m_dtDateTime);
    case T::avvDate:
        return DateToStr(m_rData.m_dtDateTime);
    case T::avvTime:
        return TimeToStr(m_rData.m_dtDateTime);
    case T::avvBin:
        // Two upper-case digits per byte without separators: the bytes 0A and FF give "0AFF".
        return QString::fromLatin1(m_rData.m_aBin.toHex().toUpper());
    case T::avvBool:
        return m_rData.m_fBool ? QStringLiteral("True") : QStringLiteral("False");
    case T::avvVersion:
        return VersionToStr(m_rData.m_nVersion);
    case T::avvKeyNum:
        // Uses the format handed to SetKeyNum, with an empty text as the fallback.
        return m_rData.m_rKeyNum.FormatNumDef(m_rData.m_pNumFmt, QString());
    case T::avvPassDirection: {
        const auto nDir = TPassageDirection(m_rData.m_nInt);
        return nDir == TPassageDirection::pdIn ? QStringLiteral("1")
                                               : nDir == TPassageDirection::pdOut ? QStringLiteral("0") : QString();
    }
    case T::avvCvtObj:
        return CvtObj()->GetDisplayName();
    case T::avvCtrObj:
        return CtrObj()->GetDisplayName();
    case T::avvTaskObj:
        return TaskObj()->m_sName;
    case T::avvFacilityObj:
        return FacilityObj()->m_sName;
    case T::avvDepartmentObj:
        // Departments, areas and access rights are written with their path; the plain name is what
        // the Name variable returns.
        return DepartmentObj()->GetPath();
    case T::avvEmployeeObj:
        return EmployeeObj()->GetFullName();
    case T::avvAreaObj:
        return AreaObj()->GetPath();
    case T::avvAccessRightObj:
        return AccessRightObj()->GetPath();
    default:
        // Numbers and the remaining enumerations are written as digits, with the shifts of AsInt
        // applied: converter mode ordinal 2 gives "1". Their display names come from the Name
        // variable.
        return QString::number(AsInt());
    }
}
