#pragma once

// A facility with access rights and employees on a real database document, for the departments page's
// and the department dialog's tests: "Site" has the access rights "Staff" and "Staff\Night shift" and
// three employees (two of them in one department once the test places them), "Branch" has the
// department "Sales" with one employee of its own.

#include "storage/DocTestUtil.h"

#include "model/uDbTypesFacPeople.h"
#include "model/uDbTypesFacTrees.h"
#include "model/uDbTypesFacility.h"

#include <QStringList>

#include <map>

struct TFacDepDoc
{
    TFacility* m_pSite = nullptr;
    TFacility* m_pBranch = nullptr;
    TAccessRight* m_pStaff = nullptr;
    TAccessRight* m_pNight = nullptr;
    TDepartment* m_pSales = nullptr;
    std::vector<TEmployee*> m_aSiteEmps;
    TEmployee* m_pBranchEmp = nullptr;
};

inline TEmployee* NewDepTestEmployee(TFacility& AFac, const QString& AFirst, const QString& ALast)
{
    return AFac.NewEmployee(AFirst, ALast, QString(), 0, nullptr, nullptr, nullptr, false, QString(), QString(),
                            QString(), QString());
}

// Fills ADoc (open) with the two facilities.
inline TFacDepDoc MakeFacDepDoc(TDbDoc& ADoc)
{
    TFacDepDoc d;
    ADoc.ClearFacilities();
    d.m_pSite = ADoc.NewFacility(QStringLiteral("Site"), QString(), -1);
    d.m_pBranch = ADoc.NewFacility(QStringLiteral("Branch"), QString(), -1);
    d.m_pStaff = d.m_pSite->NewAccessRight(QStringLiteral("Staff"), QString(), false, nullptr, -1);
    d.m_pNight = d.m_pSite->NewAccessRight(QStringLiteral("Night shift"), QString(), false, d.m_pStaff, -1);
    for (const char* name : {"Anna", "Boris", "Carl"})
        d.m_aSiteEmps.push_back(NewDepTestEmployee(*d.m_pSite, QLatin1String(name), QStringLiteral("Site")));
    d.m_pSales = d.m_pBranch->NewDepartment(QStringLiteral("Sales"), QString(), false, nullptr, nullptr, -1);
    d.m_pBranchEmp = NewDepTestEmployee(*d.m_pBranch, QStringLiteral("Dora"), QStringLiteral("Branch"));
    d.m_pBranchEmp->SetDepartment(d.m_pSales, true);
    return d;
}

// A tree of departments written as "name" for a top-level department and "parent/name" below a
// department made before; the departments made, by name.
inline std::map<QString, TDepartment*> MakeDepTree(TFacility& AFac, const QStringList& APaths)
{
    std::map<QString, TDepartment*> made;
    for (const QString& path : APaths) {
        const qsizetype n = path.lastIndexOf(QLatin1Char('/'));
        TDepartment* pParent = n < 0 ? nullptr : made.at(path.left(n).section(QLatin1Char('/'), -1));
        const QString name = path.mid(n + 1);
        made[name] = AFac.NewDepartment(name, QString(), false, pParent, nullptr, -1);
    }
    return made;
}
