// The sub-pages of the controller tab that are built, each registered for its page number, and the
// "Controller properties" dialog that pages open through their host.

#include "controller_pages/ControllerPg.h"
#include "controller_pages/CtrElectroPg.h"
#include "controller_pages/CtrEventLogPg.h"
#include "controller_pages/CtrEventsPg.h"
#include "controller_pages/CtrInfoPg.h"
#include "controller_pages/CtrKeysPg.h"
#include "controller_pages/CtrLockPg.h"
#include "controller_pages/CtrMonitorPg.h"
#include "controller_pages/CtrSchedulePg.h"
#include "controller_pages/uControllerDlg.h"
#include "main_window/uPageMakers.h"

// Only registers makers; no page is created until a maker is called. Each maker receives the tab
// as its argument and captures nothing, so one registration serves every controller tab.
void InstallControllerPages()
{
    // The new page is built with the tab as its owner, and the maker hands back the plain pointer.
    TfmControllerPg::SetSubPageMaker(int(TCtrPageN::cpInfo),
                                     [](TfmControllerPg& AOwner) { return new TfmCtrInfoPg(AOwner); });
    TfmControllerPg::SetSubPageMaker(int(TCtrPageN::cpLock),
                                     [](TfmControllerPg& AOwner) { return new TfmCtrLockPg(AOwner); });
    TfmControllerPg::SetSubPageMaker(int(TCtrPageN::cpSchedule),
                                     [](TfmControllerPg& AOwner) { return new TfmCtrSchedulePg(AOwner); });
    TfmControllerPg::SetSubPageMaker(int(TCtrPageN::cpKeys),
                                     [](TfmControllerPg& AOwner) { return new TfmCtrKeysPg(AOwner); });
    TfmControllerPg::SetSubPageMaker(int(TCtrPageN::cpEvents),
                                     [](TfmControllerPg& AOwner) { return new TfmCtrEventsPg(AOwner); });
    TfmControllerPg::SetSubPageMaker(int(TCtrPageN::cpMonitor),
                                     [](TfmControllerPg& AOwner) { return new TfmCtrMonitorPg(AOwner); });
    TfmControllerPg::SetSubPageMaker(int(TCtrPageN::cpElectro),
                                     [](TfmControllerPg& AOwner) { return new TfmCtrElectroPg(AOwner); });
    // The order of these calls does not matter, since each carries its own page number.
    TfmControllerPg::SetSubPageMaker(int(TCtrPageN::cpEventLog),
                                     [](TfmControllerPg& AOwner) { return new TfmCtrEventLogPg(AOwner); });
    // Pages reach the dialog through this stored function and so need not include its header. It
    // has to be set before a page asks for the dialog; the parent window and the converter handle
    // are passed on unchanged, and the dialog's result is returned to the caller.
    SetControllerDlg([](QWidget* AParent, TCvtHandle* ACvtH) { return ShowControllerDlg(AParent, ACvtH); });
}
