#pragma once

// The checks the facility's JSON (the facility file and the list fragments of the clipboard and of
// dropped files) passes before any of it is imported: every entry is an object whose members have
// their kinds, with what the entry needs (a tree node's name, a key's number). Members that may be
// missing stay optional; members this program does not know are left alone.

#include "foundation/uJson.h"

#include <QString>

// The first fault of the items of a facility list AKey ("departments", "employees", "keys", "areas",
// "accessRights"), naming the entry and the member ('area 2 ("Hall"): area 1: "comment" must be a
// text'); empty when every entry reads.
QString FacListJsonFault(const char* AKey, const TJSONValue& AItems);

// The first fault of a facility file's members: "main", each list's "sort" and items, "ctrs".
QString FacilityJsonFault(const TJSONValue& ARoot);

// Raises EConvertError naming AFault unless it is empty: nothing of the fragment or file is imported.
void RefuseFacJson(const QString& AFault);
