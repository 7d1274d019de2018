/*
 * Keeps the registered page makers in a map by tab type, and the three dialog runners in one
 * static slot each. A setter replaces what was stored, so the last registration wins, and lookups
 * read the same objects at the moment of the call.
 */
#include "main_window/uPageMakers.h"

#include <map>

namespace {

std::map<TDocTabType, TPageMaker>& PageMakers()
{
    // Built on first use, so a registration made during another source file's static
    // initialisation still finds a ready map.
    static std::map<TDocTabType, TPageMaker> s_oMakers;
    return s_oMakers;
}

THostDlgRunner& FacilitiesDlgRunner()
{
    static THostDlgRunner s_fnRunner;
    return s_fnRunner;
}

THostDlgRunner& AddTaskDlgRunner()
{
    static THostDlgRunner s_fnRunner;
    return s_fnRunner;
}

TControllerDlgRunner& ControllerDlgRunner()
{
    static TControllerDlgRunner s_fnRunner;
    return s_fnRunner;
}

} // namespace

void SetPageMaker(TDocTabType AType, TPageMaker AMaker)
{
    // An empty maker is erased rather than stored, so presence in the map is enough for
    // HasPageMaker and a found maker can be called.
    if (AMaker)
        PageMakers()[AType] = std::move(AMaker);
    else
        PageMakers().erase(AType);
}

bool HasPageMaker(TDocTabType AType)
{
    return PageMakers().count(AType) != 0;
}

QWidget* MakeRegisteredPage(TDocTabType AType, IPageHost& AHost)
{
    const auto it = PageMakers().find(AType);
    return it != PageMakers().end() ? it->second(AHost) : nullptr;
}

void SetFacilitiesDlg(THostDlgRunner ARunner)
{
    FacilitiesDlgRunner() = std::move(ARunner);
}

const THostDlgRunner& FacilitiesDlg()
{
    return FacilitiesDlgRunner();
}

void SetAddTaskDlg(THostDlgRunner ARunner)
{
    AddTaskDlgRunner() = std::move(ARunner);
}

const THostDlgRunner& AddTaskDlg()
{
    return AddTaskDlgRunner();
}

void SetControllerDlg(TControllerDlgRunner ARunner)
{
    ControllerDlgRunner() = std::move(ARunner);
}

bool RunControllerDlg(QWidget* AParent, TCvtHandle* ACvtH)
{
    // The slot is tested first because calling an empty std::function throws.
    return ControllerDlgRunner() && ControllerDlgRunner()(AParent, ACvtH);
}
