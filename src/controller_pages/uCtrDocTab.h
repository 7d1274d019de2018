#pragma once

// What passes between the page of a controller tab and its nine sub-pages: the sub-page interface
// ICtrDocTab, the tab's notifications to its sub-pages, and the record it keeps per sub-page. The
// page numbers are also each sub-page's bit in the tab's synchronisation marks. Main thread only.

#include "devices/uController.h"
#include "foundation/uGuiTypes.h"
#include "model/uDbTypesCtrFlags.h"

#include <QString>

#include <array>

class QAction;
class QMenu;
class QWidget;
class ICardTaker;
enum class TAppVarKind : uint8_t;
struct TAppVarValue;

// The sub-pages by page number.
enum class TCtrPageN : int8_t
{
    cpNone = -1,
    cpInfo,
    cpController,
    cpLock,
    cpSchedule,
    cpKeys,
    cpEvents,
    cpMonitor,
    cpEventLog,
    cpElectro
};
constexpr int kCtrPageCount = 9;

// The page-list text of a sub-page (read anew each time, so a language change shows).
QString CtrPageName(int APage);

// What the tab tells its sub-pages.
enum class TCtrPgNotifMsg : uint8_t
{
    // The tab's controller handle was switched off.
    cpnmCtrHOpenState,
    // The converter reported a change of its connection.
    cpnmCvtConnectStatus
};

// Every controller sub-page: the tab creates it on first selection (the event monitor and the event
// log when the tab opens), calls Init once it is placed, and then drives it through these.
class ICtrDocTab
{
public:
    virtual void Init() = 0;
    // From the tab's Save, before the key memory and the document are saved.
    virtual void Save() = 0;
    // The tab closes: after its running commands were broken, before its handle is released.
    virtual void OnPageClose(bool ASave, bool AAuto) = 0;
    virtual void OnAppSettingsChange() = 0;
    virtual void OnDbChange() = 0;
    // The controller record closed an update with these flags (after the tab's own reactions).
    virtual void OnCtrInfoChange(TCtrIUFlags AUpdates) = 0;
    // A notification of the tab's controller handle (after the tab's own reactions).
    virtual void OnCtrNotify(TCtrNotifs AMsgs) = 0;
    virtual void OnPgNotify(TCtrPgNotifMsg AMsg) = 0;
    // The current sub-page only.
    virtual bool MyActionExecute(TMyActionKind AType) = 0;
    virtual bool MyActionUpdate(TMyActionKind AType, QAction* AAction) = 0;
    virtual bool UpdateMyToolMenu(TMyToolType AType, QMenu* AMenu) = 0;
    virtual void UpdateMainToolBar() = 0;
    virtual void UpdateMainStatusBar() = 0;
    virtual bool TryGetMainVarValue(TAppVarKind AVar, TAppVarValue& VValue) = 0;

protected:
    ~ICtrDocTab() = default;
};

// The base of every controller sub-page: each operation does nothing and answers "not handled" until
// the page overrides the ones it needs, except that closing with ASave saves.
class TCtrDocPage : public ICtrDocTab
{
public:
    void Init() override;
    void Save() override;
    void OnPageClose(bool ASave, bool AAuto) override;
    void OnAppSettingsChange() override;
    void OnDbChange() override;
    void OnCtrInfoChange(TCtrIUFlags AUpdates) override;
    void OnCtrNotify(TCtrNotifs AMsgs) override;
    void OnPgNotify(TCtrPgNotifMsg AMsg) override;
    bool MyActionExecute(TMyActionKind AType) override;
    bool MyActionUpdate(TMyActionKind AType, QAction* AAction) override;
    bool UpdateMyToolMenu(TMyToolType AType, QMenu* AMenu) override;
    void UpdateMainToolBar() override;
    void UpdateMainStatusBar() override;
    bool TryGetMainVarValue(TAppVarKind AVar, TAppVarValue& VValue) override;

protected:
    ~TCtrDocPage() = default;
};

// One sub-page as the tab keeps it: the frame (owned by the tab) and the interfaces it offers (null
// when it does not: a page not built yet offers none).
struct TCtrDocTabData
{
    QWidget* m_pPage = nullptr;
    ICtrDocTab* m_iTab = nullptr;
    ICardTaker* m_iCards = nullptr;
};
using TCtrDocTabs = std::array<TCtrDocTabData, kCtrPageCount>;

// The event monitor page's services the tab calls: the click on a tray balloon it showed, and the
// photo verification window.
class ICtrMonitorPage
{
public:
    virtual void TrayMsgClick() = 0;
    virtual void ShowPhotoVerification() = 0;

protected:
    ~ICtrMonitorPage() = default;
};
