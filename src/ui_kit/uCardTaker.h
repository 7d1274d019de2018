#pragma once

// A window or page that takes cards presented at a desktop or smart-card reader. The main window offers
// each card to the active window other than itself first, then to the current tab's page; a page with
// sub-pages offers it to each of them. Main thread only.

struct TCardNum;

class ICardTaker
{
public:
    // ACard: the main window's last card. True when the card was taken (used).
    virtual bool PmInsertCard(const TCardNum& ACard) = 0;

protected:
    ~ICardTaker() = default;
};
