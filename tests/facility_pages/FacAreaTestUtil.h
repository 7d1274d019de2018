#pragma once

// Two facilities on a real database document whose controllers lead from an area of one into an area
// of the other, for the areas page's and the area dialog's tests: "Site" has the area "Lobby",
// "Branch" the area "Street"; "Front door" leads from Lobby out to Street, "Inner door" has Lobby as
// its inner and its outer area (it counts twice there), "Yard gate" leads from Street to nowhere.

#include "FacArTestUtil.h"

struct TFacAreaDoc
{
    TFacility* m_pSite = nullptr;
    TFacility* m_pBranch = nullptr;
    TArea* m_pLobby = nullptr;
    TArea* m_pStreet = nullptr;
    TCtrInfo* m_pFront = nullptr;
    TCtrInfo* m_pInner = nullptr;
    TCtrInfo* m_pYard = nullptr;
};

// Fills ADoc (open) with the two facilities, their areas and the three controllers.
inline TFacAreaDoc MakeFacAreaDoc(TDbDoc& ADoc)
{
    TFacAreaDoc d;
    ADoc.ClearFacilities();
    d.m_pSite = ADoc.NewFacility(QStringLiteral("Site"), QString(), -1);
    d.m_pBranch = ADoc.NewFacility(QStringLiteral("Branch"), QString(), -1);
    d.m_pLobby = d.m_pSite->NewArea(QStringLiteral("Lobby"), QString(), false, nullptr, -1);
    d.m_pStreet = d.m_pBranch->NewArea(QStringLiteral("Street"), QString(), false, nullptr, -1);
    d.m_pFront = NewFacArCtr(ADoc, 301, QStringLiteral("Front door"), {});
    d.m_pFront->SetAreas(d.m_pLobby, d.m_pStreet, true);
    d.m_pInner = NewFacArCtr(ADoc, 302, QStringLiteral("Inner door"), {});
    d.m_pInner->SetAreas(d.m_pLobby, d.m_pLobby, true);
    d.m_pYard = NewFacArCtr(ADoc, 303, QStringLiteral("Yard gate"), {});
    d.m_pYard->SetAreas(d.m_pStreet, nullptr, true);
    return d;
}

// A tree of areas written as "name" for a top-level area and "parent/name" below an area made before;
// the areas made, by name.
inline std::map<QString, TArea*> MakeAreaTree(TFacility& AFac, const QStringList& APaths)
{
    std::map<QString, TArea*> made;
    for (const QString& path : APaths) {
        const qsizetype n = path.lastIndexOf(QLatin1Char('/'));
        TArea* pParent = n < 0 ? nullptr : made.at(path.left(n).section(QLatin1Char('/'), -1));
        const QString name = path.mid(n + 1);
        made[name] = AFac.NewArea(name, QString(), false, pParent, -1);
    }
    return made;
}
