#pragma once

// Records the change flags of each notification the application object sends.

#include "app/uApp.h"

#include <vector>

struct TAppObserver
{
    std::vector<TApp::TAppUFlags> aCalls;
    void OnApp(TSimpleNotifier* ASender) { aCalls.push_back(static_cast<TApp*>(ASender)->m_nU); }
};
