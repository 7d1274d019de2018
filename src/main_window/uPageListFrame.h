#pragma once

// What the pages with a page list beside their sub-pages (controller and facility tabs) share: the
// list's measures, the frame of a sub-page not built yet, and redrawing held off while the shown
// sub-page changes. Main thread only.

#include <QString>

class QWidget;

// The page list's measures: its client width, its row height, and whether it shows the page names
// as hints (only while it shows icons alone).
struct TPageListGeometry
{
    int m_nWidth = 0;
    int m_nItemHeight = 0;
    bool m_fHints = false;
};

// ATextWidth: the widest page name as drawn. Collapsed the list is 20 pixels wide, else the text
// and 28; big icons make rows of 32 pixels (else 16) and the list 16 pixels wider.
TPageListGeometry PageListGeometry(bool ACollapsed, bool ABigIcons, int ATextWidth);

// A frame that says "The page "<name>" is not available in this version." (its label is named
// "labNotAvailable"); the caller takes it.
QWidget* MakeNotAvailableFrame(const QString& APageName);

// Redrawing of a widget off while it lives (also when an exception leaves), then the widget redrawn.
class TRedrawOff
{
public:
    explicit TRedrawOff(QWidget* AWidget);
    ~TRedrawOff();
    TRedrawOff(const TRedrawOff&) = delete;
    TRedrawOff& operator=(const TRedrawOff&) = delete;

private:
    QWidget* m_pWidget;
    bool m_fWas;
};
