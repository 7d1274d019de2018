#pragma once

// The program's help: a compiled HTML help file (".chm") per language in the folder "Help" beside the
// executable, shown by the desktop's CHM viewer (xchm) at a topic's context number. Main thread only.

#include <QString>
#include <cstdint>

// Help context numbers of the dialogs (1xx) and pages (2xx).
namespace HelpContext {
constexpr int hcContents = 0;
// dialogs
constexpr int hcAbout = 101, hcSettings = 102, hcCheckUpdates = 103, hcExternalTools = 104, hcNotifications = 105,
              hcToolbar = 106, hcColumns = 107, hcChooseController = 108, hcDbParams = 109, hcNewConverter = 111,
              hcConverter = 112, hcController = 113, hcOccupancyLimit = 114, hcTimeZone = 115, hcCtrKey = 116,
              hcPhotoVerification = 117, hcLivePhoto = 118, hcEventLogParams = 119, hcFacilities = 121,
              hcDepartment = 122, hcEmployee = 123, hcPosts = 124, hcFacKey = 125, hcArea = 126, hcAccessRight = 127,
              hcTask = 131, hcCtrGroup = 132, hcKeyNumber = 134, hcVariableEdit = 135, hcVariableMemo = 136,
              hcKeyFormats = 137, hcKeyFormat = 138, hcDbOpenError = 139;
// document pages
constexpr int hcConnectionPage = 201, hcConverterPage = 202, hcControllerPage = 203, hcFacilityPage = 204,
              hcTasksPage = 205;
// settings pages
constexpr int hcSetGeneral = 221, hcSetData = 222, hcSetInterface = 223, hcSetFonts = 224, hcSetConverter = 225,
              hcSetCvtSearch = 226, hcSetController = 227, hcSetCtrSearch = 228, hcSetEvents = 229, hcSetEventLog = 230,
              hcSetPhotoVerification = 231, hcSetNotifications = 232, hcSetHotKeys = 233, hcSetHistory = 234,
              hcSetConfirmations = 235, hcSetAdvanced = 236;
// controller sub-pages
constexpr int hcCtrInfo = 241, hcCtrController = 242, hcCtrLock = 243, hcCtrSchedule = 244, hcCtrKeys = 245,
              hcCtrEvents = 246, hcCtrEventMonitor = 247, hcCtrEventLog = 248, hcCtrElectroControl = 249;
// facility sub-pages
constexpr int hcFacInfo = 251, hcFacDepartments = 252, hcFacEmployees = 253, hcFacKeys = 254, hcFacAreas = 255,
              hcFacAccessRights = 256;
// task dialog pages
constexpr int hcTrigCtrEvent = 261, hcTrigController = 262, hcTrigDateTime = 263, hcActProgram = 271, hcActSound = 272,
              hcActEMail = 273, hcActNotification = 274, hcActTelegram = 275, hcActDelay = 276;
} // namespace HelpContext

// Chooses the help file of the language (an LCID; 0 = the system's; -1 = built-in texts): the file
// named after the executable and the language's three letters, else two letters, else any help
// file whose name ends after its last "_" in those two letters, else the English one. Empty when
// there is none.
QString ChooseHelpFile(uint32_t ALanguage);

// The application's help file (empty: no help).
void SetAppHelpFile(const QString& AFileName);
QString AppHelpFile();

// Shows the topic of AContext (the table of contents for 0). False at once without a help file;
// when the viewer cannot be started, "Unable to run the help file." is shown and the result is false.
bool ShowHelp(int AContext);
