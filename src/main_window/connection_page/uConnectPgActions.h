#pragma once

// The connection page's own actions (those of its form, as opposed to the main window's actions that
// reach the page through MyActionExecute): device changes, filters of both tables, import and export,
// the tab options, the controller-scan parameters and the door commands. Each action's update handler
// runs before a menu opens. Main thread only.

#include "foundation/uAppTypes.h"
#include "foundation/uGuiTypes.h"

#include <QObject>

#include <functional>
#include <vector>

class QAction;
class TfmConnectPg;

class TConnPgActions : public QObject
{
    Q_OBJECT
public:
    explicit TConnPgActions(TfmConnectPg& APage);

    QAction* actChangeDevice = nullptr;
    QAction* actRescanCtrs = nullptr;
    QAction* actAddGroup = nullptr;
    QAction* actAutoOpenCvtPage = nullptr;
    QAction* actAutoCloseCvtPage = nullptr;
    QAction* actCvtAutoCloseCtrs = nullptr;
    QAction* actCtrOpenToEnter = nullptr;
    QAction* actCtrOpenToExit = nullptr;
    QAction* actExpandAll = nullptr;
    QAction* actCollapseAll = nullptr;
    QAction* actImportFromJson = nullptr;
    QAction* actExportToJSon = nullptr;
    QAction* actCtrExportToCsv = nullptr;
    QAction* actCtrExportToExcel = nullptr;
    QAction* actCtrExportToOoCalc = nullptr;
    // Device filter: unknown converters, ports in advanced and normal mode, converters, ports and
    // controllers that are not present, hidden converters and controllers.
    QAction* actShowUnknownCvts = nullptr;
    QAction* actShowPortsAdvanced = nullptr;
    QAction* actShowPortsNormal = nullptr;
    QAction* actShowNotPresentCvts = nullptr;
    QAction* actShowNotPresentPorts = nullptr;
    QAction* acShowNotPresentCtrs = nullptr;
    QAction* actShowHiddenCvts = nullptr;
    QAction* actShowHiddenCtrs = nullptr;
    // Controller filter.
    QAction* actCtrFilterNotPresent = nullptr;
    QAction* actCtrFilterUnknownCvt = nullptr;
    QAction* actCtrFilterHidden = nullptr;
    QAction* actCtrFilterGroups = nullptr;
    // Controller scan: device types and method of the selected converters.
    QAction* actCtrSearchNetCtrTypes = nullptr;
    QAction* actCtrSearchELockTypes = nullptr;
    QAction* actCtrSearchAllTypes = nullptr;
    QAction* actCtrSearchAuto = nullptr;
    QAction* actCtrSearchScanQuick = nullptr;
    QAction* actCtrSearchScanPoolAddrs = nullptr;

    // Runs every update handler (before a menu opens).
    void UpdateAll();

private:
    QAction* Add(const QString& AName, const QString& ACaption, std::function<void()> AExecute,
                 std::function<void(QAction*)> AUpdate = {});
    QAction* AddCheck(const QString& AName, const QString& ACaption, std::function<bool()> AChecked,
                      std::function<void()> AToggle);

    std::vector<std::pair<QAction*, std::function<void(QAction*)>>> m_aUpdates;
};

// Whether a flag of the device tree's or the controller table's filter is set in the settings.
bool ConnPgDevFilter(TDevFilterFlag AFlag);
bool ConnPgCtrFilter(TCtrFilterFlag AFlag);
