#pragma once

// The rules of a facility's information page, without its widgets: which name the facility may take,
// what it counts, the file name proposed for its JSON document, and storing name and description.

#include <QString>

class TDbDoc;
class TFacility;

// Not empty, and unless it is the facility's own name, no facility of the document has exactly it.
bool FacNameAcceptable(const TDbDoc& ADoc, const TFacility& AFac, const QString& AName);

struct TFacCounts
{
    int m_nDeps = 0; // nested ones included
    int m_nEmps = 0;
    int m_nKeys = 0;
    int m_nAreas = 0; // nested ones included
    int m_nRights = 0; // nested ones included
};
TFacCounts CountFacItems(const TFacility& AFac);

// The facility's name with ".json", safe as a file name, at most 64 characters.
QString FacJsonFileName(const TFacility& AFac);

// Name and description written through, with the facility's place in the document's list.
void StoreFacProperties(const TDbDoc& ADoc, TFacility& AFac, const QString& AName, const QString& ADescription);
