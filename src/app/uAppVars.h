#pragma once

// Application variables: the kinds of variables and operators that user texts may name between
// percent signs (%CtrSn%, %Employee.Department.Name%, %Now('yyyy-mm-dd')%), the typed value a term
// yields, and the manager that looks values up and expands templates. The manager keeps no state;
// one exists for the run (TApp::MainInit). Main thread only.

#include "foundation/uAppTypes.h"
#include "foundation/uDateTime.h"
#include "foundation/uKeyNum.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

class TAccessRight;
class TArea;
class TCtrInfo;
class TCvtInfo;
class TDepartment;
class TDKey;
class TEmployee;
class TFacility;
class TFacKey;
class TKeyFormat;
class TTask;
struct TCtrEvent;
enum class TKeyType : uint8_t;

// Which part of a value's data holds it (stored order: never reorder).
enum class TAppVarValType : uint8_t
{
    avvEmpty,
    avvInt,
    avvStr,
    avvDateTime,
    avvDate,
    avvTime,
    avvBin,
    avvBool,
    avvVersion,
    avvKeyNum,
    avvKeyType,
    avvCvtModel,
    avvPortType,
    avvCvtMode,
    avvCtrModel,
    avvPassPointType,
    avvCtrMode,
    avvTriggerType,
    avvCtrEventType,
    avvPassDirection,
    avvCvtObj,
    avvCtrObj,
    avvTaskObj,
    avvFacilityObj,
    avvDepartmentObj,
    avvEmployeeObj,
    avvAreaObj,
    avvAccessRightObj,
};

// Variables and operators. From avAccessRight on, each kind's template name is its member name without
// "av" (two spellings differ: EventSubtype and Keynum); the names are in alphabetical order, so that
// kind - 2 indexes the sorted name table.
enum class TAppVarKind : uint8_t
{
    avAppVarUndef, // no value yet
    avServiceVar,  // a literal: quoted text, a number, an environment variable, the percent sign
    avAccessRight,
    avAnd,
    avAppBuild,
    avAppDir,
    avAppPath,
    avAppVersion,
    avArea,
    avARI,
    avBackupDir,
    avBirthDate,
    avCmp,
    avCmpI,
    avComment,
    avContains,
    avCtr,
    avCtrAddress,
    avCtrConnectDate,
    avCtrFwBuild,
    avCtrFwVersion,
    avCtrId,
    avCtrMode,
    avCtrModel,
    avCtrModelCode,
    avCtrSn,
    avCvt,
    avCvtAuthKey,
    avCvtConnectDate,
    avCvtFwBuild,
    avCvtFwVersion,
    avCvtIP,
    avCvtMode,
    avCvtModel,
    avCvtPortName,
    avCvtPortType,
    avCvtSn,
    avDate,
    avDay,
    avDbPath,
    avDefault,
    avDepartment,
    avDir,
    avDocDir,
    avDrive,
    avEMail,
    avEmpAge,
    avEmployee,
    avEqual,
    avEquali,
    avEventDate,
    avEventDirect,
    avEventFlags,
    avEventLogDir,
    avEventMode,
    avEventPos,
    avEventRaw,
    avEventSubType,
    avEventType,
    avExt,
    avFacility,
    avFileName,
    avFileTitle,
    avFirstName,
    avGreater,
    avGreaterEqual,
    avIf,
    avInnerArea,
    avIsEmpty,
    avKeyDual,
    avKeyFunc,
    avKeyNum,
    avKeyShort,
    avKeyType,
    avLastName,
    avLess,
    avLessEqual,
    avLogPath,
    avLower,
    avMonth,
    avName,
    avNot,
    avNotEqual,
    avNow,
    avOr,
    avOuterArea,
    avPassPointType,
    avPhone,
    avPhotoDir,
    avPhotoPath,
    avPost,
    avSecondName,
    avSettingsPath,
    avSubStr,
    avTask,
    avTime,
    avTriggerType,
    avUpper,
    avYear,
};
constexpr int AppVarKindCount = int(TAppVarKind::avYear) + 1;
constexpr int AppVarNameCount = AppVarKindCount - 2;

// The value of one term: the kind that produced it, its type and the data of that type. Objects are
// referred to, not owned.
struct TAppVarValueData
{
    QString m_sStr;
    QByteArray m_aBin;
    int64_t m_nInt = 0; // also the ordinal of the enumeration types
    TDateTime m_dtDateTime = 0;
    bool m_fBool = false;
    uint32_t m_nVersion = 0;
    TKeyNum m_rKeyNum;
    const void* m_pObj = nullptr;
    const TKeyFormat* m_pNumFmt = nullptr; // the format that goes with a key number
};

struct TAppVarValue
{
    TAppVarKind m_nVar = TAppVarKind::avAppVarUndef;
    TAppVarValType m_nType = TAppVarValType::avvEmpty;
    TAppVarValueData m_rData;

    void Init() { *this = TAppVarValue(); }
    void SetEmpty(TAppVarKind AVar);
    void SetInt(TAppVarKind AVar, int64_t AValue);
    void SetStr(TAppVarKind AVar, const QString& AValue);
    void SetDateTime(TAppVarKind AVar, TDateTime AValue);
    void SetDate(TAppVarKind AVar, TDateTime AValue);
    void SetTime(TAppVarKind AVar, TDateTime AValue);
    void SetBin(TAppVarKind AVar, const void* AData, int ACount);
    void SetBool(TAppVarKind AVar, bool AValue);
    void SetVersion(TAppVarKind AVar, uint32_t AValue);
    void SetKeyNum(TAppVarKind AVar, const TKeyNum& AValue, const TKeyFormat* ANumFmt);
    void SetKeyType(TAppVarKind AVar, TKeyType AValue);
    void SetCvtModel(TAppVarKind AVar, TCvtModel AValue);
    void SetPortType(TAppVarKind AVar, TPortType AValue);
    void SetCvtMode(TAppVarKind AVar, TCvtMode AValue);
    void SetCtrModel(TAppVarKind AVar, TCtrModel AValue);
    void SetPassPointType(TAppVarKind AVar, TPassPointType AValue);
    void SetCtrMode(TAppVarKind AVar, TCtrMode AValue);
    void SetTriggerType(TAppVarKind AVar, TTaskTriggerType AValue);
    void SetCtrEventType(TAppVarKind AVar, TCtrEventType AValue);
    void SetPassDirection(TAppVarKind AVar, TPassageDirection AValue);
    void SetCvtInfo(TAppVarKind AVar, const TCvtInfo* AValue);
    void SetCtrInfo(TAppVarKind AVar, const TCtrInfo* AValue);
    void SetTask(TAppVarKind AVar, const TTask* AValue);
    void SetFacility(TAppVarKind AVar, const TFacility* AValue);
    void SetDepartment(TAppVarKind AVar, const TDepartment* AValue);
    void SetEmployee(TAppVarKind AVar, const TEmployee* AValue);
    void SetArea(TAppVarKind AVar, const TArea* AValue);
    void SetAccessRight(TAppVarKind AVar, const TAccessRight* AValue);

    bool IsEmpty() const;
    // Integers and the enumerations read as integers (not the converter mode).
    bool IsIntType() const;
    bool IsDateType() const;
    bool IsTimeType() const;
    bool IsObjType() const { return m_nType >= TAppVarValType::avvCvtObj; }
    // An empty value of any type is empty text.
    QString AsString() const;
    // 0 for the types that have no integer reading.
    int64_t AsInt() const;
    bool AsBool() const;

    // The object of an object value of that type, else null.
    const TCvtInfo* CvtObj() const;
    const TCtrInfo* CtrObj() const;
    const TTask* TaskObj() const;
    const TFacility* FacilityObj() const;
    const TDepartment* DepartmentObj() const;
    const TEmployee* EmployeeObj() const;
    const TArea* AreaObj() const;
    const TAccessRight* AccessRightObj() const;

private:
    void SetEnum(TAppVarKind AVar, TAppVarValType AType, int64_t AOrdinal);
    void SetObj(TAppVarKind AVar, TAppVarValType AType, const void* AObj);
    const void* ObjOf(TAppVarValType AType) const { return m_nType == AType ? m_rData.m_pObj : nullptr; }
};

class TAppVarMngr
{
public:
    // The caller's own source of values during expansion: fills VValue and answers true when it knows
    // the kind. VValue holds the previous value of a chain (or nothing); the callback may ignore it.
    using TAppVarCallback = std::function<bool(TAppVarMngr* Sender, TAppVarKind AVar, TAppVarValue& VValue)>;

    // "%" + the kind's template name + "%"; empty for the two kinds without a name.
    static QString GetAppVarTitle(TAppVarKind AVar);
    // The template name; empty for the two kinds without a name.
    static QString GetAppVarName(TAppVarKind AVar);
    // Halving search of the name table, ASCII letters compared without regard to case.
    static bool TryAppVarNameToKind(const QString& AName, TAppVarKind& AVar);

    // The program-wide value of AVar when VValue holds nothing yet (kind avAppVarUndef), else the member
    // AVar of VValue (in place). Kinds the program does not know go to the main window's current tab.
    bool TryGetAppVarValue(TAppVarKind AVar, TAppVarValue& VValue);

    // The values of one object. Each answers true and sets VValue (kind AVar) when it knows the kind,
    // else answers false and leaves VValue alone; none looks at what VValue holds.
    bool TryGetAppVarValueForCvt(TAppVarKind AVar, const TCvtInfo* ACvtI, TAppVarValue& VValue);
    bool TryGetAppVarValueForCtr(TAppVarKind AVar, const TCtrInfo* ACtrI, TAppVarValue& VValue);
    // ACtrI may be null (the document's key format is then used).
    bool TryGetAppVarValueForCtrEvent(TAppVarKind AVar, const TCtrInfo* ACtrI, const TCtrEvent& AEvent,
                                      int32_t AEventPos, TAppVarValue& VValue);
    bool TryGetAppVarValueForDep(TAppVarKind AVar, const TDepartment* ADep, TAppVarValue& VValue);
    bool TryGetAppVarValueForEmployee(TAppVarKind AVar, const TEmployee* AEmp, TAppVarValue& VValue);
    bool TryGetAppVarValueForFacKey(TAppVarKind AVar, const TFacKey* AKey, TAppVarValue& VValue);
    bool TryGetAppVarValueForCtrKey(TAppVarKind AVar, TCtrInfo* ACtrI, TDKey* AKey, TAppVarValue& VValue);
    bool TryGetAppVarValueForArea(TAppVarKind AVar, const TArea* AArea, TAppVarValue& VValue);
    bool TryGetAppVarValueForAccessRight(TAppVarKind AVar, const TAccessRight* AAr, TAppVarValue& VValue);

    // Replaces each term between percent signs by its value's text; "%%" gives "%". Nothing is reported:
    // what cannot be read gives empty text or is skipped. An error while a value is formatted (a format
    // pattern that does not suit its number) raises EConvertError.
    QString ExpandAppVariables(const QString& AStr, const TAppVarCallback& ACallback = {});
    // Reads the term at AStr[P] (its opening "%" or the term itself), leaves P after it and returns the
    // text of its value.
    QString ExpandTerm(const QString& AStr, int& P, const TAppVarCallback& ACallback);
    // Reads one term with its arguments and chain into VValue; with a value in VValue the term is a
    // member or operator of that value.
    void ParseTerm(const QString& AStr, int& P, TAppVarValue& VValue, const TAppVarCallback& ACallback);
    // Reads comma-separated argument terms into VArgs.
    void ParseArgs(const QString& AStr, int& P, std::vector<TAppVarValue>& VArgs, const TAppVarCallback& ACallback);

private:
    bool TryGetProgramValue(TAppVarKind AVar, TAppVarValue& VValue);
    bool TryGetMemberValue(TAppVarKind AVar, TAppVarValue& VValue);
    void ApplyOperator(TAppVarKind AVar, TAppVarValue& VValue, const std::vector<TAppVarValue>& AArgs);

    int m_nDepth = 0; // nesting of terms being read, bounded so that no template exhausts the stack
};

// The program's one manager (null until TApp::MainInit).
extern TAppVarMngr* g_pAppVarMngr;

// Display names of the trigger types ("Controller event", ...); empty for tttUndef.
QString TaskTriggerTypeToStr(TTaskTriggerType AType);
