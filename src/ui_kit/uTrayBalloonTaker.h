#pragma once

// A page that showed a tray balloon and reacts when the operator clicks it: the main window remembers
// the tab a balloon was shown for and, on the click, tells that tab's page. Main thread only.

class ITrayBalloonTaker
{
public:
    virtual void PmTrayBalloonClick() = 0;

protected:
    ~ITrayBalloonTaker() = default;
};
