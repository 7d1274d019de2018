#pragma once

// The checks a key element of a JSON document passes before it is imported: a facility key's (the
// facility's key fragment, the facility file) or a controller key's (the controller's key fragment and
// key file, its keys pasted into a facility). Each needs its key number; its other members, when
// present, have their kinds.

#include "foundation/uJson.h"

#include <QString>

// What is wrong with a facility key element ('"type" must be a whole number from 0 to 3'); empty when it reads.
QString FacKeyJsonFault(const TJSONValue& AKey);
// What is wrong with a controller key element; empty when it reads.
QString CtrKeyJsonFault(const TJSONValue& AKey);

// The first fault of the key elements AItems by AKeyFault, naming the key ('key 2 ("00A1B2C3"): ...').
QString KeysJsonFault(const TJSONValue& AItems, QString (*AKeyFault)(const TJSONValue&));
