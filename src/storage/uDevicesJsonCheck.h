#pragma once

// The check a devices document passes before any of it is imported: every converter, port and
// controller entry is an object whose members have their kinds, of a known model or port type, with
// the id a controller needs. Members that may be missing stay optional; members this program does
// not know are left alone.

#include "foundation/uJson.h"

#include <QString>

// The first fault of the converter list ACvts (the array "converters" of the document's "converters"),
// naming the entry and the member ('converter 1 ("net"): port 2: "speed" must be a whole number from
// -2147483648 to 2147483647'); empty when every entry reads.
QString DevicesJsonFault(const TJSONValue& ACvts);
