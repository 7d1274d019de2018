#pragma once

// The main window's facility menus (the main menu's "F&acility" and the drop-down of the "Facility"
// tool): one item per facility of the document, in list order, above the separator that precedes
// "Facilities...". A menu is filled when it opens and kept until the document reports a changed
// facility list. Main thread only.

#include <QPointer>
#include <QStringList>

#include <functional>
#include <vector>

class QAction;
class QMenu;

class TFacilityMenus
{
public:
    // AFacilities ("Facilities...") ends every menu; it is not owned.
    explicit TFacilityMenus(QAction* AFacilities);
    TFacilityMenus(const TFacilityMenus&) = delete;
    TFacilityMenus& operator=(const TFacilityMenus&) = delete;

    // Clicking an item opens the facility at that position of the list.
    std::function<void(int AFacIdx)> OnOpenFacility;
    // Whether the items can open anything (a facility page exists); default true.
    std::function<bool()> OnCanOpen;
    // The facilities' names in list order (default: the open document's).
    std::function<QStringList()> OnFacilityNames;

    // Ends AMenu with a separator and "Facilities..." and fills it whenever it opens.
    void AddMenu(QMenu* AMenu);
    // Each menu is rebuilt the next time it opens.
    void FacListChanged();
    // Replaces the items above the separator by the facilities, unless the menu is filled already.
    void InitFacilityMenu(QMenu* AMenu);
    bool IsFilled(const QMenu* AMenu) const;

private:
    struct TEntry
    {
        QPointer<QMenu> m_pMenu;
        QAction* m_pSeparator = nullptr;
        bool m_fFilled = false;
    };
    TEntry* Find(const QMenu* AMenu);
    void UpdateEnabled(const TEntry& AEntry) const;

    QAction* m_pFacilities;
    std::vector<TEntry> m_aMenus;
};
