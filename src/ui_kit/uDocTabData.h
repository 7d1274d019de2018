#pragma once

// The record of one document tab of the main window (the connection page, a converter or controller
// page, the tasks page, a facility) and the interface every page offers the main window. The main
// window keeps one TDocTabData per tab in the tab's Data and talks to the current page through it.
// Main thread only.

#include "foundation/uGuiTypes.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <variant>

class QAction;
class QMenu;
class TCtrInfo;
class TCvtInfo;
class TFacility;
class TSmartTab;
enum class TAppVarKind : uint8_t;
struct TAppVarValue;

enum class TDocTabType : uint8_t
{
    DocTabUndef,
    DocTabConnect,
    DocTabConverter,
    DocTabController,
    DocTabTasks,
    DocTabFacility
};

// What a page hands to the status bar: a total of 0 or less shows no progress.
struct TDocStatusInfo
{
    QString pStatus;
    int32_t nCurrent = 0;
    int32_t nTotal = 0;
};

// The object a tab shows: a converter, a controller, a facility, or none (connection and tasks).
using TDocTabParam = std::variant<std::monostate, TCvtInfo*, TCtrInfo*, TFacility*>;

// Implemented by every page. The Boolean answers say whether the page answered or handled the call.
class IDocTab
{
public:
    virtual void Init(TDocTabParam AParam) = 0;
    virtual QString GetTabName() = 0;
    virtual bool GetModifiedFlag() = 0;
    virtual bool GetStatusInfo(TDocStatusInfo& VInfo) = 0;
    virtual void Save() = 0;
    // AAuto: opened or closed by an automatic process, not by the user.
    virtual void OnTabOpen(bool AAuto) = 0;
    virtual void OnTabClose(bool ASave, bool AAuto) = 0;
    virtual void OnAppSettingsChange() = 0;
    virtual void OnDbChange() = 0;
    virtual bool MyActionExecute(TMyActionKind AType) = 0;
    virtual bool MyActionUpdate(TMyActionKind AType, QAction* AAction) = 0;
    virtual bool UpdateMyToolMenu(TMyToolType AType, QMenu* AMenu) = 0;
    virtual void UpdateMainToolBar() = 0;
    virtual void UpdateMainStatusBar() = 0;
    virtual bool TryGetMainVarValue(TAppVarKind AVar, TAppVarValue& VValue) = 0;

protected:
    ~IDocTab() = default;
};

class TDocTabData
{
public:
    // APage is owned from here on (deleting it detaches it from its parent); AInterface is the page's
    // own interface or null when the page has none.
    TDocTabData(TDocTabType AType, TSmartTab* ATab, QWidget* APage, IDocTab* AInterface);
    // Releases the interface, then deletes the page once (unless it is already gone).
    ~TDocTabData();
    TDocTabData(const TDocTabData&) = delete;
    TDocTabData& operator=(const TDocTabData&) = delete;

    TDocTabType m_nType = TDocTabType::DocTabUndef;
    TSmartTab* m_pTab = nullptr; // a reference
    QPointer<QWidget> m_pPage;
    IDocTab* m_iTab = nullptr;
    // The control that had the focus when the tab was last left; reads as none once destroyed.
    QPointer<QWidget> m_hActiveCtrl;

    QWidget* GetView() const { return m_pPage; }
    // Forward to the page's interface; without one they answer false and do nothing.
    void OnAppSettingsChange();
    void OnDbChange();
    bool MyActionExecute(TMyActionKind AType);
    bool MyActionUpdate(TMyActionKind AType, QAction* AAction);
    bool UpdateMyToolMenu(TMyToolType AType, QMenu* AMenu);
    void UpdateMainToolBar();
    bool TryGetMainVarValue(TAppVarKind AVar, TAppVarValue& VValue);

    // Remembers the control that has the focus now (none when no control has it).
    void RememberActiveCtrl();
    // Gives the remembered control the focus again when it still exists and can take it; false when
    // the focus was left alone.
    bool RestoreActiveCtrl() const;
};
