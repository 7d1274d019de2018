#pragma once

// A live controller for a controller tab's work with no converter thread behind it: it answers from the
// state a test sets and records, in order, the parameter commands and the requests the tab sends.

#include "controller_work/uCtrLive.h"

#include <optional>
#include <vector>

struct TSentParams
{
    bool fWrite = false;
    uint32_t nGroups = 0;
    // The items the command carried; none when the caller gave none (it then carries the items as the
    // controller object holds them).
    std::optional<TCtrParamItems> oItems;
};

class TFakeCtrLive : public ICtrLive
{
public:
    bool Exists() const override { return fExists; }
    bool Enabled() const override { return fExists && fEnabled; }
    bool Connected() const override { return Enabled() && fConnected; }
    TCtrStatus Status() const override { return rStatus; }
    TCtrParamItems ParamItems(uint32_t) const override { return rItems; }
    TCvtAppCmd* StartParams(bool AWrite, uint32_t AGroups, const TCtrParamItems* AItems, TCmdDone, bool) override
    {
        aSent.push_back({AWrite, AGroups, AItems != nullptr ? std::optional<TCtrParamItems>(*AItems) : std::nullopt});
        return nullptr;
    }
    void Request(const TCtrRequest& ARequest) override { aRequests.push_back(ARequest); }

    bool fExists = true;
    bool fEnabled = true;
    bool fConnected = true;
    TCtrStatus rStatus;
    // What the controller object holds for every group.
    TCtrParamItems rItems;
    std::vector<TSentParams> aSent;
    std::vector<TCtrRequest> aRequests;
};
