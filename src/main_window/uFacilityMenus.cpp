/*
 * Keeps the facility items of several menus in step with the document, building them only when a
 * menu opens. The aboutToShow signal runs InitFacilityMenu, which rebuilds the items of a menu not
 * marked as filled, and then UpdateEnabled, which sets their enabled state at every opening.
 * FacListChanged only clears the marks, so several changes in a row cost one rebuild per menu.
 */
#include "main_window/uFacilityMenus.h"

#include "model/uDbTypesFacility.h"
#include "storage/uDbDoc.h"

#include <QAction>
#include <QMenu>

namespace {

QStringList DocFacilityNames()
{
    QStringList aNames;
    // Without a document the list is empty, yet the menu then counts as filled until
    // FacListChanged is called.
    if (g_pDbDoc != nullptr)
        for (const auto& pFac : g_pDbDoc->m_oFacs)
            aNames << pFac->m_sName;
    return aNames;
}

} // namespace

TFacilityMenus::TFacilityMenus(QAction* AFacilities) : m_pFacilities(AFacilities)
{
    OnFacilityNames = DocFacilityNames;
}

void TFacilityMenus::AddMenu(QMenu* AMenu)
{
    TEntry entry;
    entry.m_pMenu = AMenu;
    entry.m_pSeparator = AMenu->addSeparator();
    AMenu->addAction(m_pFacilities);
    m_aMenus.push_back(entry);
    // The menu is the context object, so the connection ends with it; the lambda holds this, which
    // must be alive whenever the menu opens.
    QObject::connect(AMenu, &QMenu::aboutToShow, AMenu, [this, AMenu] {
        InitFacilityMenu(AMenu);
        if (const TEntry* pEntry = Find(AMenu))
            UpdateEnabled(*pEntry);
    });
}

void TFacilityMenus::FacListChanged()
{
    for (TEntry& entry : m_aMenus)
        entry.m_fFilled = false;
}

TFacilityMenus::TEntry* TFacilityMenus::Find(const QMenu* AMenu)
{
    for (TEntry& entry : m_aMenus)
        if (entry.m_pMenu == AMenu)
            return &entry;
    return nullptr;
}

bool TFacilityMenus::IsFilled(const QMenu* AMenu) const
{
    for (const TEntry& entry : m_aMenus)
        if (entry.m_pMenu == AMenu)
            return entry.m_fFilled;
    return false;
}

void TFacilityMenus::InitFacilityMenu(QMenu* AMenu)
{
    TEntry* pEntry = Find(AMenu);
    if (pEntry == nullptr || pEntry->m_fFilled)
        return;
    // actions() returns a list by value, so removing items does not disturb the loop; stopping at
    // the separator spares it and "Facilities...".
    for (QAction* pItem : AMenu->actions()) {
        if (pItem == pEntry->m_pSeparator)
            break;
        AMenu->removeAction(pItem);
        delete pItem;
    }
    const QStringList aNames = OnFacilityNames ? OnFacilityNames() : QStringList();
    for (int i = 0; i < aNames.size(); ++i) {
        // A single & would mark a mnemonic: "A&B" is stored as "A&&B" and shows as "A&B".
        auto* pItem = new QAction(QString(aNames[i]).replace(QLatin1Char('&'), QStringLiteral("&&")), AMenu);
        pItem->setData(i);
        QObject::connect(pItem, &QAction::triggered, AMenu, [this, i] {
            if (OnOpenFacility)
                OnOpenFacility(i);
        });
        AMenu->insertAction(pEntry->m_pSeparator, pItem);
    }
    pEntry->m_fFilled = true;
}

void TFacilityMenus::UpdateEnabled(const TEntry& AEntry) const
{
    const bool fCanOpen = !OnCanOpen || OnCanOpen();
    for (QAction* pItem : AEntry.m_pMenu->actions()) {
        if (pItem == AEntry.m_pSeparator)
            break;
        pItem->setEnabled(fCanOpen);
    }
}
