// The offer of a newer converter firmware after the operator connected a converter (its conditions and
// the update itself are the firmware unit's, uDevFirmware).
#include "devices/uCvtAppCmd.h"
#include "main_window/connection_page/ConnectPg.h"
#include "main_window/uDevFirmware.h"

void TfmConnectPg::CvtFirmwareOffer(TCvtAppCmd* ACmd, TCvtH* ACvtH, TCvtInfo* ACvtI)
{
    if (ACvtH != nullptr && ACvtI != nullptr)
        OfferCvtFirmwareUpdate(ACvtH->m_oCvtH, *ACvtI, ACmd->m_fAutoCmd, PageFwOfferHost(Host()));
}
