// The registry of the trigger and action pages.

#include "task_pages/uTaskPropertyPage.h"

#include "model/uTaskActions.h"
#include "model/uTaskTriggers.h"

#include <map>

namespace task_page_makers {

// A local static is built on the first call, so makers can be registered at any point of the start
// without depending on the order in which globals are initialised.
std::map<TTaskTriggerType, TTaskPageMaker>& TriggerMakers()
{
    static std::map<TTaskTriggerType, TTaskPageMaker> oMakers;
    return oMakers;
}

std::map<TTaskActionType, TTaskPageMaker>& ActionMakers()
{
    static std::map<TTaskActionType, TTaskPageMaker> oMakers;
    return oMakers;
}

// An empty maker erases the entry instead of being stored, so Make doesn't meet an empty
// std::function, whose call would throw.
template <class TMap, class TKey> void SetMaker(TMap& AMap, TKey AType, TTaskPageMaker AMaker)
{
    if (AMaker)
        AMap[AType] = std::move(AMaker);
    else
        AMap.erase(AType);
}

// A kind without an entry gives null, and the lookup adds nothing to the map.
template <class TMap, class TKey> QWidget* Make(const TMap& AMap, TKey AType, QWidget* AOwner)
{
    const auto it = AMap.find(AType);
    return it != AMap.end() ? it->second(AOwner) : nullptr;
}

} // namespace task_page_makers

void SetTaskTriggerPageMaker(TTaskTriggerType AType, TTaskPageMaker AMaker)
{
    task_page_makers::SetMaker(task_page_makers::TriggerMakers(), AType, std::move(AMaker));
}

void SetTaskActionPageMaker(TTaskActionType AType, TTaskPageMaker AMaker)
{
    task_page_makers::SetMaker(task_page_makers::ActionMakers(), AType, std::move(AMaker));
}

// Tells trigger from action by the variant's active member. A null pointer in either gives null
// before m_nType is read.
QWidget* MakeTaskPropertyPage(TTaskPropertyObj AObj, QWidget* AOwner)
{
    if (auto* const* ppTrigger = std::get_if<TTaskTrigger*>(&AObj))
        return *ppTrigger ? task_page_makers::Make(task_page_makers::TriggerMakers(), (*ppTrigger)->m_nType, AOwner)
                          : nullptr;
    // std::get would throw for a trigger, but that case has returned above.
    TTaskAction* pAction = std::get<TTaskAction*>(AObj);
    return pAction ? task_page_makers::Make(task_page_makers::ActionMakers(), pAction->m_nType, AOwner) : nullptr;
}
