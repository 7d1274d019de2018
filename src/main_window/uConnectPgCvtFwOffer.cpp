// The offer of a newer converter firmware after the operator connected a converter. The offer and
// the update belong to the converter firmware unit, which replaces this body; until it lands the page
// connects without offering anything.
#include "main_window/uConnectPgHandles.h"

void TfmConnectPg::CvtFirmwareOffer(TCvtAppCmd*, TCvtH*, TCvtInfo*) {}
