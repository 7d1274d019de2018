#pragma once

// What the page folders register at start-up for the window: the page of each tab type and the dialogs
// that the window's own actions open. Each maker and runner is handed the host of the window that asks
// (the detached host without a window), so that no page folder needs the window itself. Main thread
// only.

#include "ui_kit/uDocTabData.h"

#include <functional>

class IPageHost;
class QWidget;
class TCvtHandle;

// Every page is made by the maker of its tab type, with the host it talks to (tests install doubles);
// an empty maker removes the registration.
using TPageMaker = std::function<QWidget*(IPageHost& AHost)>;
void SetPageMaker(TDocTabType AType, TPageMaker AMaker);
bool HasPageMaker(TDocTabType AType);
// The page of a tab type, or null while no maker is registered for it.
QWidget* MakeRegisteredPage(TDocTabType AType, IPageHost& AHost);

// A dialog the window opens modally over itself, with nothing preset.
using THostDlgRunner = std::function<void(IPageHost& AHost)>;
// "Facilities..." and "Add a task..."; an action stays disabled while its dialog is not registered.
void SetFacilitiesDlg(THostDlgRunner ARunner);
const THostDlgRunner& FacilitiesDlg();
void SetAddTaskDlg(THostDlgRunner ARunner);
const THostDlgRunner& AddTaskDlg();

// "Controller properties" for the controllers marked ctrisEditing, modal over AParent (none: without a
// parent), with the converter handle the caller holds for them; true when it closed with OK. Shows
// nothing and answers false while the controller pages have not registered it.
using TControllerDlgRunner = std::function<bool(QWidget* AParent, TCvtHandle* ACvtH)>;
void SetControllerDlg(TControllerDlgRunner ARunner);
bool RunControllerDlg(QWidget* AParent, TCvtHandle* ACvtH);
