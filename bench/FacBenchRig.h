#pragma once

// The settings, the application core and a document installed as the program's while the rig lives,
// with one facility in memory (no database): the record of the facility table benchmarks.

#include "app/uApp.h"
#include "foundation/uAppSettings.h"
#include "model/uDbTypesFacility.h"
#include "storage/uDbDoc.h"

#include <memory>

struct TFacBenchRig
{
    TAppSettings oSettings{true};
    std::unique_ptr<TApp> pApp;
    TDbDoc oDoc;
    TFacility oFac;

    TFacBenchRig()
    {
        g_pAppSettings = &oSettings;
        pApp = std::make_unique<TApp>(true);
        g_pApp = pApp.get();
        g_pDbDoc = &oDoc;
    }
    ~TFacBenchRig()
    {
        g_pDbDoc = nullptr;
        g_pApp = nullptr;
        g_pAppSettings = nullptr;
    }
    TFacBenchRig(const TFacBenchRig&) = delete;
    TFacBenchRig& operator=(const TFacBenchRig&) = delete;
};
