/*
 * Helpers of the information page that read a facility and its document; StoreFacProperties alone
 * changes the facility.
 */
#include "facility_pages/uFacInfoRules.h"

#include "foundation/uFileUtils.h"
#include "model/uDbTypesFacility.h"
#include "storage/uDbDoc.h"

bool FacNameAcceptable(const TDbDoc& ADoc, const TFacility& AFac, const QString& AName)
{
    if (AName.isEmpty())
        return false;
    // The facility's own name is let through before the search, which would otherwise find the
    // facility itself and refuse it.
    return AName == AFac.m_sName || ADoc.FindFacilityByName(AName) < 0;
}

TFacCounts CountFacItems(const TFacility& AFac)
{
    TFacCounts c;
    c.m_nDeps = int(AFac.m_oDepMap.size());
    c.m_nEmps = AFac.m_oEmps.Count();
    c.m_nKeys = AFac.m_oKeys.Count();
    c.m_nAreas = AFac.CalcAreaTotalCount();
    c.m_nRights = int(AFac.m_oARMap.size());
    return c;
}

QString FacJsonFileName(const TFacility& AFac)
{
    return MakeSafeFileName(AFac.m_sName + QStringLiteral(".json"), 64);
}

void StoreFacProperties(const TDbDoc& ADoc, TFacility& AFac, const QString& AName, const QString& ADescription)
{
    // SetProperties also takes the place in the list, so the present one is looked up by address
    // and passed back: 2 for the third facility, 0 if it is not listed.
    int nOrder = 0;
    for (size_t i = 0; i < ADoc.m_oFacs.size(); ++i)
        if (ADoc.m_oFacs[i].get() == &AFac)
            nOrder = int(i);
    AFac.SetProperties(AName, ADescription, nOrder, false);
}
