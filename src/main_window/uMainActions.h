#pragma once

// The main window's actions: one QAction per action kind, each carrying its kind, and the routing of
// the document actions to the current tab's page. A document action runs on the current page and is
// enabled only when that page says so; a page-first action is offered to the page and falls back to
// the window's own handler; the window's own actions run the handlers it installs. Qt has no update
// cycle for actions, so UpdateAll runs every update handler in one pass (from the idle hook and
// before a menu opens). Main thread only.

#include "foundation/uGuiTypes.h"

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class TDocTabData;
class TImageList;

class TMainActions
{
public:
    using TExecute = std::function<void(QAction* AAction)>;
    using TUpdate = std::function<void(QAction* AAction)>;

    // The actions are children of AOwner.
    explicit TMainActions(QObject* AOwner);
    ~TMainActions();
    TMainActions(const TMainActions&) = delete;
    TMainActions& operator=(const TMainActions&) = delete;

    // The current tab's record, or null without one.
    std::function<TDocTabData*()> OnCurrentTab;
    // The fallbacks of the page-first actions, used when no page handles them.
    std::function<void()> OnSelectAllInActiveControl;
    // Default: the focused control is a list (list view or list box).
    std::function<bool()> OnActiveControlIsList;
    std::function<void()> OnGotoQuickSearch;
    std::function<void()> OnGotoLastKeyEdit;
    std::function<void()> OnAddTaskDlg;
    // Loads an icon resource by name at a size in pixels (default: the program's image resources).
    std::function<QIcon(const QString& AName, int ASize)> OnLoadIcon;

    QAction* Action(TMyActionKind AKind) const { return m_aMyActMap[size_t(AKind)]; }
    static TMyActionKind KindOf(const QAction* AAction);
    // The object name of a kind's action ("actFileSave"); empty for the unused ordinal.
    static QString ActionName(TMyActionKind AKind);
    static bool IsDocumentAction(TMyActionKind AKind);
    // The icon resource name of a kind, empty when it has none.
    static QString IconName(TMyActionKind AKind);
    // The kind's icon at a size in pixels (16 or 32) from the compiled-in pictures; empty without one.
    static QIcon KindIcon(TMyActionKind AKind, int ASize);
    // A picture of the icon table by its resource name ("rPlayerPlay", "rExplorer", ...); empty without one.
    static QIcon NamedIcon(const QString& AName, int ASize);

    // Installs the window's own handlers of an action; an action without either stays disabled.
    void SetOwnAction(TMyActionKind AKind, TExecute AExecute, TUpdate AUpdate = {});

    void MyActionExecute(QAction* AAction);
    void MyActionUpdate(QAction* AAction);
    // Runs every action's update handler once (copies included).
    void UpdateAll();
    // A copy of a kind's action (data = its kind) that runs and updates like the kind's action.
    void AddCopy(QAction* AAction);

    // The index of a kind's icon in both image lists, loaded on first use; -1 for none.
    int GetActIconIndex(TMyActionKind AKind);
    TImageList& SmallImages() { return *m_pSmall; }
    TImageList& BigImages() { return *m_pBig; }
    int IconLoads() const { return m_nIconLoads; }
    // Gives every action that is not checked the icon of its kind (both sizes).
    void AssignIcons();

private:
    void Execute(TMyActionKind AKind, QAction* AAction);
    void Update(TMyActionKind AKind, QAction* AAction);
    bool PageExecute(TMyActionKind AKind);
    bool PageUpdate(TMyActionKind AKind, QAction* AAction);

    struct TOwnHandlers
    {
        TExecute m_fnExecute;
        TUpdate m_fnUpdate;
    };
    std::array<QAction*, MyActionKindCount> m_aMyActMap{};
    std::vector<QPointer<QAction>> m_aCopies;
    std::array<TOwnHandlers, MyActionKindCount> m_aOwn{};
    std::array<int, MyActionKindCount> m_aActImagesMap{}; // list index + 1; 0 = not loaded yet
    std::unique_ptr<TImageList> m_pSmall;
    std::unique_ptr<TImageList> m_pBig;
    int m_nIconLoads = 0;
};
