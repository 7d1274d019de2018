// The template names of the application variables and their lookup.

#include "app/uAppVars.h"


#include <QCoreApplication>
#include <array>

namespace {

// Sorted without regard to ASCII case; entry i names the kind i + 2.
constexpr std::array<const char*, AppVarNameCount> kAppVarNames = {
    "AccessRight", "And", "AppBuild", "AppDir", "AppPath", "AppVersion", "Area", "ARI", "BackupDir", "BirthDate",
    "Cmp", "CmpI", "Comment", "Contains", "Ctr", "CtrAddress", "CtrConnectDate", "CtrFwBuild", "CtrFwVersion",
    "CtrId", "CtrMode", "CtrModel", "CtrModelCode", "CtrSn", "Cvt", "CvtAuthKey", "CvtConnectDate", "CvtFwBuild",
    "CvtFwVersion", "CvtIP", "CvtMode", "CvtModel", "CvtPortName", "CvtPortType", "CvtSn", "Date", "Day", "DbPath",
    "Default", "Department", "Dir", "DocDir", "Drive", "EMail", "EmpAge", "Employee", "Equal", "Equali",
    "EventDate", "EventDirect", "EventFlags", "EventLogDir", "EventMode", "EventPos", "EventRaw", "EventSubtype",
    "EventType", "Ext", "Facility", "FileName", "FileTitle", "FirstName", "Greater", "GreaterEqual", "If",
    "InnerArea", "IsEmpty", "KeyDual", "KeyFunc", "Keynum", "KeyShort", "KeyType", "LastName", "Less",
    "LessEqual", "LogPath", "Lower", "Month", "Name", "Not", "NotEqual", "Now", "Or", "OuterArea",
    "PassPointType", "Phone", "PhotoDir", "PhotoPath", "Post", "SecondName", "SettingsPath", "SubStr", "Task",
    "Time", "TriggerType", "Upper", "Year"};

// ASCII letters folded, other characters compared as they are.
int CompareAppVarName(const QString& AName, const char* AEntry)
{
    // The length is taken once so that the loop can stop at the shorter text and the lengths can
    // settle a tie afterwards.
    const int nLen = int(qstrlen(AEntry));
    for (int i = 0; i < AName.size() && i < nLen; ++i) {
        char16_t a = AName[i].unicode();
        // The step through uchar keeps a char that is signed on the platform from being
        // sign-extended when widened to 16 bits.
        char16_t b = char16_t(uchar(AEntry[i]));
        if (a >= 'a' && a <= 'z')
            a = char16_t(a - 'a' + 'A');
        if (b >= 'a' && b <= 'z')
            b = char16_t(b - 'a' + 'A');
        if (a != b)
            return a < b ? -1 : 1;
    }
    // With the common part equal, the shorter text sorts first: "Cmp" against the entry "CmpI"
    // gives -1. The table must follow this same order, or the binary search in TryAppVarNameToKind
    // misses names.
    return AName.size() == nLen ? 0 : AName.size() < nLen ? -1 : 1;
}

} // namespace

QString TAppVarMngr::GetAppVarName(TAppVarKind AVar)
{
    // The reverse of the + 2 in TryAppVarNameToKind: kind 2 reads entry 0, "AccessRight". Both
    // offsets must change together.
    const int i = int(AVar) - 2;
    // Kinds 0 and 1 and kinds past the table have no name and give an empty text.
    if (i < 0 || i >= AppVarNameCount)
        return QString();
    return QString::fromLatin1(kAppVarNames[size_t(i)]);
}

QString TAppVarMngr::GetAppVarTitle(TAppVarKind AVar)
{
    const QString sName = GetAppVarName(AVar);
    // A kind without a name yields an empty text rather than a bare "%%".
    return sName.isEmpty() ? QString() : QLatin1Char('%') + sName + QLatin1Char('%');
}

bool TAppVarMngr::TryAppVarNameToKind(const QString& AName, TAppVarKind& AVar)
{
    // Binary search over the sorted table. With its 97 names, "name" is compared with entry 48
    // (EventDate), 72 (LastName), 84 (PassPointType) and 78 (Name), where it matches and gives
    // kind 80.
    int nLo = 0;
    int nHi = AppVarNameCount - 1;
    while (nLo <= nHi) {
        const int nMid = (nLo + nHi) / 2;
        const int c = CompareAppVarName(AName, kAppVarNames[size_t(nMid)]);
        if (c == 0) {
            AVar = TAppVarKind(nMid + 2);
            return true;
        }
        if (c < 0)
            nHi = nMid - 1;
        else
            nLo = nMid + 1;
    }
    // AVar keeps its former content when the name is unknown, so the caller must test the result.
    return false;
}

// The switch only picks the source text, which QT_TRANSLATE_NOOP marks for extraction; the lookup
// happens at the end, on each call, so the result follows the translator installed at that time.
// The context must be the same in both places.
QString TaskTriggerTypeToStr(TTaskTriggerType AType)
{
    const char* s = nullptr;
    switch (AType) {
    case TTaskTriggerType::tttCtrEvent:
        s = QT_TRANSLATE_NOOP("TAppVarMngr", "Controller event");
        break;
    case TTaskTriggerType::tttCtrConnectLost:
        s = QT_TRANSLATE_NOOP("TAppVarMngr", "Controller connection lost");
        break;
    case TTaskTriggerType::tttCtrConnectRestore:
        s = QT_TRANSLATE_NOOP("TAppVarMngr", "Controller connection restored");
        break;
    case TTaskTriggerType::tttDateTime:
        s = QT_TRANSLATE_NOOP("TAppVarMngr", "Date and time");
        break;
    case TTaskTriggerType::tttAppStartedAndReady:
        s = QT_TRANSLATE_NOOP("TAppVarMngr", "Program started");
        break;
    default:
        return QString();
    }
    return QCoreApplication::translate("TAppVarMngr", s);
}
