// Where the application variables take their values: the program, the members of a value, and the
// objects at hand (converter, controller, event, employee, keys, facility trees).

#include "app/uAppVars.h"

#include "app/uApp.h"
#include "foundation/Zyb.Application.h"
#include "foundation/uAppSettings.h"
#include "foundation/uBKey.h"
#include "foundation/uCtrTypes.h"
#include "foundation/uFileUtils.h"
#include "model/uDbTypesCardsDump.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesCvt.h"
#include "model/uDbTypesCvtInfo.h"
#include "model/uDbTypesFacPeople.h"
#include "model/uDbTypesFacTrees.h"
#include "model/uDbTypesFacility.h"
#include "model/uTaskTypes.h"
#include "storage/uDbDoc.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>
#include <cmath>

// Turns a variable kind into a typed value. TryGetAppVarValue works on VValue in place: with no
// variable in it yet, the value comes from the program, and otherwise the present value is
// replaced by one of its members, so a chain is resolved by repeated calls on the same object. The
// TryGetAppVarValueFor functions read from a given object instead, and some pass kinds they do not
// know to a related object, such as a key to its employee. True means that the kind is known, even
// if the value is empty. Object values are bare pointers into the model, which must outlive them.
TAppVarMngr* g_pAppVarMngr = nullptr;

namespace {

const TKeyFormat* DocKeyViewFmt()
{
    // Without an open document there is no format, and callers pass the null on.
    return g_pDbDoc != nullptr ? g_pDbDoc->m_pKeyViewFmt : nullptr;
}

const TKeyFormat* CtrKeyViewFmt(const TCtrInfo* ACtrI)
{
    // A format set on the controller wins over that of the document. The result can still be null,
    // and ACtrI may be null as well.
    return ACtrI != nullptr && ACtrI->m_pKeyViewFmt != nullptr ? ACtrI->m_pKeyViewFmt : DocKeyViewFmt();
}

// Same scheme as TaskTriggerTypeToStr: the case picks a marked source text, and the translation is
// looked up on each call. An unlisted port type has no name.
QString PortTypeName(TPortType AType)
{
    const char* s = nullptr;
    switch (AType) {
    case TPortType::ptComPort:
        s = QT_TRANSLATE_NOOP("TAppVarMngr", "COM port");
        break;
    case TPortType::ptServer:
        s = QT_TRANSLATE_NOOP("TAppVarMngr", "Server");
        break;
    case TPortType::ptClient:
        s = QT_TRANSLATE_NOOP("TAppVarMngr", "Client");
        break;
    case TPortType::ptProxy:
        s = QT_TRANSLATE_NOOP("TAppVarMngr", "Proxy");
        break;
    case TPortType::ptCCID:
        s = QT_TRANSLATE_NOOP("TAppVarMngr", "Smart-card reader");
        break;
    default:
        return QString();
    }
    return QCoreApplication::translate("TAppVarMngr", s);
}

// The display name of an enumeration value; empty for the undefined member and other types.
QString AppVarEnumName(const TAppVarValue& AValue)
{
    // Undefined members stop here, so the name functions below do not see them. Controller mode 0
    // does pass, because IsEmpty treats it as a real mode.
    if (AValue.IsEmpty())
        return QString();
    const auto n = AValue.m_rData.m_nInt;
    switch (AValue.m_nType) {
    case TAppVarValType::avvKeyType:
        return KeyTypeToStr(TKeyType(n));
    case TAppVarValType::avvCvtModel:
        return CvtModelToStr(TCvtModel(n));
    case TAppVarValType::avvPortType:
        return PortTypeName(TPortType(n));
    case TAppVarValType::avvCvtMode:
        return CvtModeToStr(TCvtMode(n));
    case TAppVarValType::avvCtrModel:
        return CtrModelToStr(TCtrModel(n));
    case TAppVarValType::avvPassPointType:
        return PassPointTypeToStr(TPassPointType(n));
    case TAppVarValType::avvCtrMode:
        return CtrModeToStr(TCtrMode(n));
    case TAppVarValType::avvTriggerType:
        return TaskTriggerTypeToStr(TTaskTriggerType(n));
    case TAppVarValType::avvCtrEventType:
        return CtrEventTypeToStr(TCtrEventType(n));
    case TAppVarValType::avvPassDirection:
        return PassageDirectionToStr(TPassageDirection(n));
    default:
        return QString();
    }
}

// The name of an object value (an employee's full name); null when the value holds no object.
bool AppVarObjName(const TAppVarValue& AValue, QString& VName)
{
    // The type tag decides which reader returns a pointer. An object type holding null fails every
    // test as well, so the result is false and VName is left alone; the caller then falls back to
    // AppVarEnumName.
    if (const TCvtInfo* p = AValue.CvtObj())
        VName = p->m_sName;
    else if (const TCtrInfo* p = AValue.CtrObj())
        VName = p->m_sName;
    else if (const TTask* p = AValue.TaskObj())
        VName = p->m_sName;
    else if (const TFacility* p = AValue.FacilityObj())
        VName = p->m_sName;
    else if (const TDepartment* p = AValue.DepartmentObj())
        VName = p->m_sName;
    else if (const TEmployee* p = AValue.EmployeeObj())
        VName = p->GetFullName();
    else if (const TArea* p = AValue.AreaObj())
        VName = p->m_sName;
    else if (const TAccessRight* p = AValue.AccessRightObj())
        VName = p->m_sName;
    else
        return false;
    return true;
}

// Goes through the object types as AppVarObjName does. A value without an object gives an empty
// text, which the caller cannot tell from an empty description.
QString AppVarObjComment(const TAppVarValue& AValue)
{
    if (const TCvtInfo* p = AValue.CvtObj())
        return p->m_sDescription;
    if (const TCtrInfo* p = AValue.CtrObj())
        return p->m_sDescription;
    if (const TTask* p = AValue.TaskObj())
        return p->m_sDescription;
    if (const TFacility* p = AValue.FacilityObj())
        return p->m_sDescription;
    if (const TDepartment* p = AValue.DepartmentObj())
        return p->m_sDescription;
    if (const TEmployee* p = AValue.EmployeeObj())
        return p->Description();
    if (const TArea* p = AValue.AreaObj())
        return p->m_sDescription;
    if (const TAccessRight* p = AValue.AccessRightObj())
        return p->m_sDescription;
    return QString();
}

// Covers the four types that carry a facility pointer here; other values give null, which ends up
// as an empty facility value.
const TFacility* AppVarObjFacility(const TAppVarValue& AValue)
{
    if (const TDepartment* p = AValue.DepartmentObj())
        return p->m_pFacility;
    if (const TEmployee* p = AValue.EmployeeObj())
        return p->m_pFacility;
    if (const TArea* p = AValue.AreaObj())
        return p->m_pFacility;
    if (const TAccessRight* p = AValue.AccessRightObj())
        return p->m_pFacility;
    return nullptr;
}

// A file name's parts; a drive exists only in names that carry one ("C:\...").
QString AppVarPathPart(TAppVarKind AVar, const QString& APath)
{
    QString s = APath;
    // The replacement is one character for one, so positions found in s also hold in APath. That
    // lets the directory and file name be cut from APath with its own separators intact.
    s.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const int nSlash = s.lastIndexOf(QLatin1Char('/'));
    // Without a slash nSlash is -1, and the whole text is taken as the name.
    const QString sName = s.mid(nSlash + 1);
    // The dot is sought in the name alone, so a dot in a folder, as in "/data.old/log", does not
    // count as an extension.
    const int nDot = sName.lastIndexOf(QLatin1Char('.'));
    switch (AVar) {
    case TAppVarKind::avDir:
        // For "C:\Data\log.txt" the last slash is at 7, which gives "C:\Data". For "/log.txt" it
        // is at 0, and the root "/" is kept instead of an empty text.
        return nSlash < 0 ? QString() : APath.left(nSlash == 0 ? 1 : nSlash);
    case TAppVarKind::avDrive:
        return APath.size() >= 2 && APath[1] == QLatin1Char(':') && APath[0].isLetter() ? APath.left(2) : QString();
    case TAppVarKind::avExt:
        // The extension keeps its dot and starts at the last one: "a.tar.gz" gives ".gz", and the
        // title is then "a.tar".
        return nDot < 0 ? QString() : sName.mid(nDot);
    case TAppVarKind::avFileName:
        return APath.mid(nSlash + 1);
    default: // avFileTitle
        return nDot < 0 ? sName : sName.left(nDot);
    }
}

// Expects one of the five folder and log kinds that TryGetProgramValue sends here; a different
// kind would end in the default case and receive the log path. Without the application object
// VValue stays untouched.
bool FolderValue(TAppVarKind AVar, TAppVarValue& VValue)
{
    if (g_pApp == nullptr)
        return false;
    QString s;
    switch (AVar) {
    case TAppVarKind::avBackupDir:
        s = g_pApp->GetFullBackupDirPath(false);
        break;
    case TAppVarKind::avDocDir:
        s = g_pApp->GetFullDocDirPath(false);
        break;
    case TAppVarKind::avEventLogDir:
        s = g_pApp->GetFullEvLogDir(QString(), false);
        break;
    case TAppVarKind::avPhotoDir:
        s = g_pApp->GetFullPhotoDirPath(false);
        break;
    default: // avLogPath
        s = g_pApp->GetFullDebugLogPath(false);
        break;
    }
    VValue.SetStr(AVar, s);
    return true;
}

} // namespace

bool TAppVarMngr::TryGetAppVarValue(TAppVarKind AVar, TAppVarValue& VValue)
{
    // The setters record the kind in m_nVar, and that is what moves a chain forward. Starting with
    // an empty value, AppPath is read from the program, FileName then cuts the name from that
    // text, and Upper converts the result. A value reused for a new chain must first have m_nVar
    // set back to avAppVarUndef.
    if (VValue.m_nVar == TAppVarKind::avAppVarUndef)
        return TryGetProgramValue(AVar, VValue);
    return TryGetMemberValue(AVar, VValue);
}

bool TAppVarMngr::TryGetProgramValue(TAppVarKind AVar, TAppVarValue& VValue)
{
    using K = TAppVarKind;
    switch (AVar) {
    case K::avAppBuild:
        VValue.SetDateTime(AVar, GetModuleBuildTime());
        return true;
    case K::avAppDir:
        VValue.SetStr(AVar, TApp::ExeDir());
        return true;
    case K::avAppPath:
        VValue.SetStr(AVar, TApp::ExeFileName());
        return true;
    case K::avAppVersion:
        VValue.SetVersion(AVar, GetAppVersion());
        return true;
    case K::avBackupDir:
    case K::avDocDir:
    case K::avEventLogDir:
    case K::avPhotoDir:
    case K::avLogPath:
        return FolderValue(AVar, VValue);
    case K::avDbPath:
        // Here false means that the source does not exist now, although the kind is known.
        if (g_pDbDoc == nullptr)
            return false;
        VValue.SetStr(AVar, g_pDbDoc->FileName());
        return true;
    case K::avSettingsPath:
        if (g_pAppSettings == nullptr)
            return false;
        VValue.SetStr(AVar, g_pAppSettings->FileName());
        return true;
    case K::avDate:
        // DateOf drops the time of day, since SetDate would store it along with the date.
        VValue.SetDate(AVar, DateOf(Now()));
        return true;
    case K::avNow:
        VValue.SetDateTime(AVar, Now());
        return true;
    case K::avTime:
        // The full moment is stored; the avvTime tag makes AsString write the time alone.
        VValue.SetTime(AVar, Now());
        return true;
    case K::avDay:
    case K::avMonth:
    case K::avYear: {
        int y = 0, m = 0, d = 0;
        // One reading of the clock is split into three parts, and AVar picks the part that is
        // stored.
        DecodeDate(Now(), y, m, d);
        VValue.SetInt(AVar, AVar == K::avDay ? d : AVar == K::avMonth ? m : y);
        return true;
    }
    case K::avIf:
        // The kind is accepted but VValue is not changed, so m_nVar remains undefined after this
        // call.
        return true;
    default:
        // Kinds not listed above are left to the main window, if there is one.
        return g_pAppMainWnd != nullptr && g_pAppMainWnd->TryGetMainVarValue(AVar, VValue);
    }
}

// VValue is both input and output. What is needed from the old value must be read before a setter
// runs, because the setter clears it; the calls below do this in their arguments, which are
// evaluated first. A member that does not fit the value's type becomes empty and still returns
// true.
bool TAppVarMngr::TryGetMemberValue(TAppVarKind AVar, TAppVarValue& VValue)
{
    using K = TAppVarKind;
    switch (AVar) {
    case K::avAnd:
    case K::avCmp:
    case K::avCmpI:
    case K::avContains:
    case K::avDefault:
    case K::avEqual:
    case K::avEquali:
    case K::avGreater:
    case K::avGreaterEqual:
    case K::avLess:
    case K::avLessEqual:
    case K::avNotEqual:
    case K::avOr:
    case K::avSubStr:
        // Operators and functions with operands: the kind is accepted, and VValue keeps the value
        // and the kind it had.
        return true;
    case K::avAccessRight: {
        // Stays null for values other than a department or an employee, and the result is then an
        // empty access right.
        const TAccessRight* p = nullptr;
        if (const TDepartment* pDep = VValue.DepartmentObj())
            p = pDep->m_pAccessRight;
        else if (const TEmployee* pEmp = VValue.EmployeeObj())
            p = pEmp->m_pAccessRight;
        VValue.SetAccessRight(AVar, p);
        return true;
    }
    case K::avComment:
        VValue.SetStr(AVar, AppVarObjComment(VValue));
        return true;
    case K::avCvt: {
        const TCtrInfo* pCtr = VValue.CtrObj();
        // The path runs from the controller over its port to the converter, and a gap at any step
        // gives an empty converter value.
        VValue.SetCvtInfo(AVar, pCtr != nullptr && pCtr->m_pPort != nullptr ? pCtr->m_pPort->m_pCvtInfo : nullptr);
        return true;
    }
    case K::avDepartment: {
        const TEmployee* pEmp = VValue.EmployeeObj();
        VValue.SetDepartment(AVar, pEmp != nullptr ? pEmp->m_pDepartment : nullptr);
        return true;
    }
    case K::avFacility:
        VValue.SetFacility(AVar, AppVarObjFacility(VValue));
        return true;
    case K::avDate:
        // A pure time has no date and becomes empty; an avvDate value passes through unchanged in
        // kind of data.
        if (VValue.IsDateType())
            VValue.SetDate(AVar, DateOf(VValue.m_rData.m_dtDateTime));
        else
            VValue.SetEmpty(AVar);
        return true;
    case K::avTime:
        if (VValue.IsTimeType())
            VValue.SetTime(AVar, TimeOf(VValue.m_rData.m_dtDateTime));
        else
            VValue.SetEmpty(AVar);
        return true;
    case K::avDay:
    case K::avMonth:
    case K::avYear:
        // The empty check matters because 0 is the mark for "no date"; decoding it would produce a
        // day, month and year that nobody entered.
        if (VValue.IsDateType() && !VValue.IsEmpty()) {
            int y = 0, m = 0, d = 0;
            DecodeDate(VValue.m_rData.m_dtDateTime, y, m, d);
            VValue.SetInt(AVar, AVar == K::avDay ? d : AVar == K::avMonth ? m : y);
        } else {
            VValue.SetEmpty(AVar);
        }
        return true;
    case K::avDir:
    case K::avDrive:
    case K::avExt:
    case K::avFileName:
    case K::avFileTitle:
        // The value is taken in its text form, so the path parts work on a text variable such as
        // AppPath or DbPath.
        VValue.SetStr(AVar, AppVarPathPart(AVar, VValue.AsString()));
        return true;
    case K::avLower:
        // Uses the rules of the default locale, unlike the lookup of variable names, which folds
        // ASCII letters alone.
        VValue.SetStr(AVar, QLocale().toLower(VValue.AsString()));
        return true;
    case K::avUpper:
        VValue.SetStr(AVar, QLocale().toUpper(VValue.AsString()));
        return true;
    case K::avIsEmpty:
        // IsEmpty looks at the old value, as it runs before SetBool clears it. The result is a
        // truth value and is itself never empty.
        VValue.SetBool(AVar, VValue.IsEmpty());
        return true;
    case K::avNot:
        // The negation follows AsBool, so a value of a type it does not judge, a date for
        // instance, gives true here.
        VValue.SetBool(AVar, !VValue.AsBool());
        return true;
    case K::avName: {
        QString sName;
        // Objects come first, then enumerations. A value that is neither, such as a plain text,
        // gets an empty name.
        if (!AppVarObjName(VValue, sName))
            sName = AppVarEnumName(VValue);
        VValue.SetStr(AVar, sName);
        return true;
    }
    case K::avPhotoPath: {
        const TEmployee* pEmp = VValue.EmployeeObj();
        // Needs an employee, a photo name and the application object that knows the folder; if one
        // is missing the path is empty. The file itself is not looked for here.
        VValue.SetStr(AVar, pEmp != nullptr && !pEmp->Photo().isEmpty() && g_pApp != nullptr
                                ? g_pApp->GetFullPhotoPath(pEmp->Photo(), false)
                                : QString());
        return true;
    }
    default:
        return false;
    }
}

bool TAppVarMngr::TryGetAppVarValueForCvt(TAppVarKind AVar, const TCvtInfo* ACvtI, TAppVarValue& VValue)
{
    using K = TAppVarKind;
    // Read before the switch, so ACvtI must not be null. The port itself may be missing, which the
    // three port variables below check.
    const TCvtPortInfo* pPort = ACvtI->CurrentPort();
    switch (AVar) {
    case K::avCvt:
        VValue.SetCvtInfo(AVar, ACvtI);
        break;
    case K::avCvtAuthKey:
        // The key value -1 stands for "none" and is shown as empty, while 0 is stored as a number.
        if (ACvtI->m_nAuthKey == -1)
            VValue.SetEmpty(AVar);
        else
            VValue.SetInt(AVar, ACvtI->m_nAuthKey);
        break;
    case K::avCvtConnectDate:
        VValue.SetDateTime(AVar, ACvtI->m_dtConnectDate);
        break;
    case K::avCvtFwBuild:
        VValue.SetDateTime(AVar, ACvtI->m_dtFwBuild);
        break;
    case K::avCvtFwVersion:
        VValue.SetVersion(AVar, ACvtI->m_nFwVersion);
        break;
    case K::avCvtMode:
        VValue.SetCvtMode(AVar, ACvtI->m_nCvtMode);
        break;
    case K::avCvtModel:
        VValue.SetCvtModel(AVar, ACvtI->m_nModel);
        break;
    case K::avCvtSn:
        VValue.SetInt(AVar, ACvtI->m_nSn);
        break;
    case K::avCvtIP:
    case K::avCvtPortName:
    case K::avCvtPortType:
        // One test serves the three port kinds: without a current port they are known but empty.
        if (pPort == nullptr)
            VValue.SetEmpty(AVar);
        else if (AVar == K::avCvtIP)
            VValue.SetStr(AVar, pPort->m_sRemoteIP);
        else if (AVar == K::avCvtPortName)
            VValue.SetStr(AVar, pPort->m_sPortName);
        else
            VValue.SetPortType(AVar, pPort->m_nPortType);
        break;
    default:
        return false;
    }
    return true;
}

// ACtrI must not be null. A kind that is not the controller's own is tried on the converter it is
// connected through, so CvtSn can be asked of a controller.
bool TAppVarMngr::TryGetAppVarValueForCtr(TAppVarKind AVar, const TCtrInfo* ACtrI, TAppVarValue& VValue)
{
    using K = TAppVarKind;
    switch (AVar) {
    case K::avCtr:
        VValue.SetCtrInfo(AVar, ACtrI);
        break;
    case K::avArea:
    case K::avInnerArea:
        // Area and InnerArea are two names for the same inner area.
        VValue.SetArea(AVar, ACtrI->m_pInArea);
        break;
    case K::avOuterArea:
        VValue.SetArea(AVar, ACtrI->m_pOutArea);
        break;
    case K::avCtrAddress:
        VValue.SetInt(AVar, ACtrI->m_nAddress);
        break;
    case K::avCtrId:
        VValue.SetInt(AVar, ACtrI->m_nId);
        break;
    case K::avCtrModelCode:
        VValue.SetInt(AVar, ACtrI->m_nModelCode);
        break;
    case K::avCtrSn:
        VValue.SetInt(AVar, ACtrI->m_nSn);
        break;
    case K::avCtrConnectDate:
        VValue.SetDateTime(AVar, ACtrI->m_dtConnectDate);
        break;
    case K::avCtrFwBuild:
        VValue.SetDateTime(AVar, ACtrI->m_dtFwBuild);
        break;
    case K::avCtrFwVersion:
        VValue.SetVersion(AVar, ACtrI->m_nFwVersion);
        break;
    case K::avCtrMode:
        VValue.SetCtrMode(AVar, ACtrI->m_nCtrMode);
        break;
    case K::avCtrModel:
        VValue.SetCtrModel(AVar, ACtrI->m_nModel);
        break;
    case K::avPassPointType:
        VValue.SetPassPointType(AVar, ACtrI->m_nPassPoint);
        break;
    case K::avFacility:
        VValue.SetFacility(AVar, ACtrI->GetFacility());
        break;
    default: {
        const TCvtInfo* pCvt = ACtrI->m_pPort != nullptr ? ACtrI->m_pPort->m_pCvtInfo : nullptr;
        // A converter whose model is undefined is treated as absent: the result is false, not an
        // empty value.
        return pCvt != nullptr && pCvt->m_nModel != TCvtModel::CvtModelUndef &&
               TryGetAppVarValueForCvt(AVar, pCvt, VValue);
    }
    }
    return true;
}

bool TAppVarMngr::TryGetAppVarValueForCtrEvent(TAppVarKind AVar, const TCtrInfo* ACtrI, const TCtrEvent& AEvent,
                                               int32_t AEventPos, TAppVarValue& VValue)
{
    using K = TAppVarKind;
    // A reference into the event, so the number is not copied; AEvent has to live through the
    // call.
    const TKeyNum& rNum = AEvent.m_rKey.m_rKeyNum;
    // Finds the facility key for the number in the event. The search is a lambda so that it runs
    // just for the kinds that need it. A missing controller or an empty number gives null, which
    // the users below handle.
    auto facKey = [&]() -> TFacKey* {
        return ACtrI != nullptr && !rNum.IsEmpty() ? ACtrI->GetFacKey(rNum, false) : nullptr;
    };
    switch (AVar) {
    case K::avEventDate:
        VValue.SetDateTime(AVar, AEvent.m_dtDateTime);
        break;
    case K::avEventDirect:
        VValue.SetPassDirection(AVar, AEvent.GetDirect());
        break;
    case K::avEventFlags:
        VValue.SetInt(AVar, AEvent.EvFlags());
        break;
    case K::avEventSubType:
        VValue.SetInt(AVar, AEvent.SubType());
        break;
    case K::avEventPos:
        // The position is not part of the event and comes from the caller.
        VValue.SetInt(AVar, AEventPos);
        break;
    case K::avEventMode:
        VValue.SetInt(AVar, AEvent.GetMode());
        break;
    case K::avEventRaw:
        // SetBin copies the raw bytes, so the value does not depend on AEvent afterwards.
        VValue.SetBin(AVar, AEvent.m_aRaw.data(), int(AEvent.m_aRaw.size()));
        break;
    case K::avEventType:
        VValue.SetCtrEventType(AVar, AEvent.m_nEvType);
        break;
    case K::avName:
        VValue.SetStr(AVar, CtrEventTypeToStr(AEvent.m_nEvType));
        break;
    case K::avKeyNum:
        // The number is taken from the event, so it is available even when no facility key matches
        // it. CtrKeyViewFmt also copes with a missing controller.
        VValue.SetKeyNum(AVar, rNum, CtrKeyViewFmt(ACtrI));
        break;
    case K::avKeyShort:
        VValue.SetBool(AVar, rNum.IsShort());
        break;
    case K::avKeyType:
        VValue.SetKeyType(AVar, AEvent.m_rKey.m_nKeyType);
        break;
    case K::avComment: {
        const TFacKey* pKey = facKey();
        // The description belongs to the key, not to its owner; an unknown key gives an empty
        // text.
        VValue.SetStr(AVar, pKey != nullptr ? pKey->Description() : QString());
        break;
    }
    case K::avPhotoPath: {
        const TFacKey* pKey = facKey();
        const TEmployee* pEmp = pKey != nullptr ? pKey->m_pEmployee : nullptr;
        // The employee branch is reused for the path. When there is no owner the text is set to
        // empty, so this kind returns true in either case.
        if (pEmp == nullptr || !TryGetAppVarValueForEmployee(AVar, pEmp, VValue))
            VValue.SetStr(AVar, QString());
        break;
    }
    default: {
        // Other kinds go to the key's owner directly, not through TryGetAppVarValueForFacKey.
        // AccessRight and ARI are therefore those of the employee. False is returned when no owner
        // is found.
        const TFacKey* pKey = facKey();
        return pKey != nullptr && pKey->m_pEmployee != nullptr &&
               TryGetAppVarValueForEmployee(AVar, pKey->m_pEmployee, VValue);
    }
    }
    return true;
}

// ADep must not be null. A department hands nothing on to related objects; kinds outside the list
// give false and leave VValue as it was.
bool TAppVarMngr::TryGetAppVarValueForDep(TAppVarKind AVar, const TDepartment* ADep, TAppVarValue& VValue)
{
    using K = TAppVarKind;
    switch (AVar) {
    case K::avDepartment:
        VValue.SetDepartment(AVar, ADep);
        break;
    case K::avAccessRight:
        VValue.SetAccessRight(AVar, ADep->m_pAccessRight);
        break;
    case K::avComment:
        VValue.SetStr(AVar, ADep->m_sDescription);
        break;
    case K::avFacility:
        VValue.SetFacility(AVar, ADep->m_pFacility);
        break;
    case K::avName:
        VValue.SetStr(AVar, ADep->m_sName);
        break;
    default:
        return false;
    }
    return true;
}

// AEmp must not be null. This is the last stop for kinds that events and facility keys do not
// answer themselves, so a kind added here becomes available to them too.
bool TAppVarMngr::TryGetAppVarValueForEmployee(TAppVarKind AVar, const TEmployee* AEmp, TAppVarValue& VValue)
{
    using K = TAppVarKind;
    switch (AVar) {
    case K::avEmployee:
        VValue.SetEmployee(AVar, AEmp);
        break;
    case K::avAccessRight:
        VValue.SetAccessRight(AVar, AEmp->m_pAccessRight);
        break;
    case K::avARI:
        VValue.SetBool(AVar, AEmp->m_fArIndividual);
        break;
    case K::avBirthDate:
        VValue.SetDateTime(AVar, AEmp->m_dtBirthDate);
        break;
    case K::avComment:
        VValue.SetStr(AVar, AEmp->Description());
        break;
    case K::avEMail:
        VValue.SetStr(AVar, AEmp->EMail());
        break;
    case K::avFirstName:
        VValue.SetStr(AVar, AEmp->FirstName());
        break;
    case K::avLastName:
        VValue.SetStr(AVar, AEmp->LastName());
        break;
    case K::avSecondName:
        VValue.SetStr(AVar, AEmp->SecondName());
        break;
    case K::avPhone:
        VValue.SetStr(AVar, AEmp->PhoneNumber());
        break;
    case K::avName:
        VValue.SetStr(AVar, AEmp->GetFullName());
        break;
    case K::avDepartment:
        VValue.SetDepartment(AVar, AEmp->m_pDepartment);
        break;
    case K::avFacility:
        VValue.SetFacility(AVar, AEmp->m_pFacility);
        break;
    case K::avPost:
        // The post is optional, and an employee without one gets an empty text.
        VValue.SetStr(AVar, AEmp->m_pPost != nullptr ? AEmp->m_pPost->m_sTitle : QString());
        break;
    case K::avPhotoPath:
        VValue.SetStr(AVar, !AEmp->Photo().isEmpty() && g_pApp != nullptr
                                ? g_pApp->GetFullPhotoPath(AEmp->Photo(), false)
                                : QString());
        break;
    case K::avEmpAge:
        // Without a birth date the age is empty; counting from 0 would give a made-up age.
        if (AEmp->m_dtBirthDate == 0)
            VValue.SetEmpty(AVar);
        else
            VValue.SetInt(AVar, int64_t(std::floor((Now() - AEmp->m_dtBirthDate) / 365.25)));
        break;
    case K::avKeyNum:
    case K::avKeyType:
        // An employee can have several keys, and the first in the list stands for them. With no
        // controller at hand, its number is shown in the document's format.
        if (AEmp->m_aKeys.empty())
            VValue.SetEmpty(AVar);
        else if (AVar == K::avKeyNum)
            VValue.SetKeyNum(AVar, AEmp->m_aKeys.front()->m_rKeyNum, DocKeyViewFmt());
        else
            VValue.SetKeyType(AVar, AEmp->m_aKeys.front()->m_nKeyType);
        break;
    default:
        return false;
    }
    return true;
}

// AKey must not be null. The key's own access right, ARI flag and comment hide those of the
// employee, because the switch answers them before the fallback is reached.
bool TAppVarMngr::TryGetAppVarValueForFacKey(TAppVarKind AVar, const TFacKey* AKey, TAppVarValue& VValue)
{
    using K = TAppVarKind;
    switch (AVar) {
    case K::avAccessRight:
        VValue.SetAccessRight(AVar, AKey->m_pAccessRight);
        break;
    case K::avARI:
        VValue.SetBool(AVar, AKey->m_fArIndividual);
        break;
    case K::avComment:
        VValue.SetStr(AVar, AKey->Description());
        break;
    case K::avKeyDual:
        VValue.SetBool(AVar, AKey->m_rKeyNum.IsDual());
        break;
    case K::avKeyFunc:
        VValue.SetBool(AVar, AKey->m_fFunctional);
        break;
    case K::avKeyNum:
        VValue.SetKeyNum(AVar, AKey->m_rKeyNum, DocKeyViewFmt());
        break;
    case K::avKeyShort:
        VValue.SetBool(AVar, AKey->m_rKeyNum.IsShort());
        break;
    case K::avKeyType:
        VValue.SetKeyType(AVar, AKey->m_nKeyType);
        break;
    case K::avName:
        // A key has no name of its own, so its formatted number is used, as text rather than as
        // the avvKeyNum value that KeyNum gives.
        VValue.SetStr(AVar, AKey->m_rKeyNum.FormatNumDef(DocKeyViewFmt(), QString()));
        break;
    default:
        // A key without an owner knows just the kinds above; LastName, for instance, then gives
        // false.
        return AKey->m_pEmployee != nullptr && TryGetAppVarValueForEmployee(AVar, AKey->m_pEmployee, VValue);
    }
    return true;
}

// AKey must not be null, but ACtrI may be: the number then takes the document's format, and the
// fallback in the default case gives false.
bool TAppVarMngr::TryGetAppVarValueForCtrKey(TAppVarKind AVar, TCtrInfo* ACtrI, TDKey* AKey, TAppVarValue& VValue)
{
    using K = TAppVarKind;
    switch (AVar) {
    case K::avKeyDual:
        VValue.SetBool(AVar, AKey->m_rKeyNum.IsDual());
        break;
    case K::avKeyFunc:
        VValue.SetBool(AVar, AKey->Functional());
        // The listed kinds are read from the controller's key itself, so they hold even when no
        // facility key belongs to it.
        break;
    case K::avKeyNum:
        VValue.SetKeyNum(AVar, AKey->m_rKeyNum, CtrKeyViewFmt(ACtrI));
        break;
    case K::avName:
        VValue.SetStr(AVar, AKey->m_rKeyNum.FormatNumDef(CtrKeyViewFmt(ACtrI), QString()));
        break;
    case K::avKeyShort:
        VValue.SetBool(AVar, AKey->m_rKeyNum.IsShort());
        break;
    case K::avKeyType:
        VValue.SetKeyType(AVar, AKey->m_nKeyType);
        break;
    default: {
        // Second step of a chain: the controller's key leads to the facility key, and that leads
        // on to its employee. Comment is answered by the facility key and Phone by the employee.
        const TFacKey* pKey = ACtrI != nullptr ? ACtrI->GetFacKey(AKey) : nullptr;
        return pKey != nullptr && TryGetAppVarValueForFacKey(AVar, pKey, VValue);
    }
    }
    return true;
}

// AArea must not be null. Name gives the plain name here, whereas the Area value written as text
// shows the path.
bool TAppVarMngr::TryGetAppVarValueForArea(TAppVarKind AVar, const TArea* AArea, TAppVarValue& VValue)
{
    using K = TAppVarKind;
    switch (AVar) {
    case K::avArea:
        VValue.SetArea(AVar, AArea);
        break;
    case K::avComment:
        VValue.SetStr(AVar, AArea->m_sDescription);
        break;
    case K::avFacility:
        VValue.SetFacility(AVar, AArea->m_pFacility);
        break;
    case K::avName:
        VValue.SetStr(AVar, AArea->m_sName);
        break;
    default:
        return false;
    }
    return true;
}

// AAr must not be null. The same four kinds of data as for an area: the object itself, its
// comment, its facility and its plain name; other kinds give false with VValue unchanged.
bool TAppVarMngr::TryGetAppVarValueForAccessRight(TAppVarKind AVar, const TAccessRight* AAr, TAppVarValue& VValue)
{
    using K = TAppVarKind;
    switch (AVar) {
    case K::avAccessRight:
        VValue.SetAccessRight(AVar, AAr);
        break;
    case K::avComment:
        VValue.SetStr(AVar, AAr->m_sDescription);
        break;
    case K::avFacility:
        VValue.SetFacility(AVar, AAr->m_pFacility);
        break;
    case K::avName:
        VValue.SetStr(AVar, AAr->m_sName);
        break;
    default:
        return false;
    }
    return true;
}
