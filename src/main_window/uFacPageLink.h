#pragma once

// What the main window asks of the page of a facility tab: the facility it shows, and selecting one
// of that facility's areas, employees or keys (its sub-page and row). A facility page offers these by
// deriving from the interface; the window finds it with a dynamic cast. Main thread only.

class TArea;
class TEmployee;
class TFacKey;
class TFacility;

class IFacPageLink
{
public:
    virtual TFacility* LinkFacility() const = 0;
    // Each selects the item's sub-page and row; false when the page does not find the item.
    virtual bool GotoArea(TArea* AArea) = 0;
    virtual bool GotoEmployee(TEmployee* AEmployee) = 0;
    virtual bool GotoKey(TFacKey* AKey) = 0;

protected:
    ~IFacPageLink() = default;
};
