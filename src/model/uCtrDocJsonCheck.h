#pragma once

// The check a controller document (a controller's parameters, schedule and keys) and a pasted list of
// time zones pass before any of it is applied: the members the reader takes have their kinds and
// ranges, and every entry of a list is an object. Members that may be missing stay optional; members
// this program does not know are left alone.

#include "foundation/uJson.h"

#include <QString>

// The first fault of the controller document ARoot, naming the member by its path ('"schedule":
// "timeZones": time zone 3: "from" must be a time as hh:mm'); empty when it reads.
QString CtrDocJsonFault(const TJSONValue& ARoot);

// The first fault of the time zones ATzs (the array "timeZones" of a pasted schedule); empty when it reads.
QString TzListJsonFault(const TJSONValue& ATzs);
