#pragma once

// A controller's key memory written as a BaseQ7T key base (the program's own layout of
// uKeyBaseWriter.h): the first record names the controller, then one record per key in list order.

#include "model/uDbTypesCtrInfo.h"

#include <QString>

// The first record's comment: "<model> s/n: <serial> addr: <address>" for a known model, else empty.
QString CtrKeyBaseTitle(const TCtrInfo& ACtrI);
// A key record's comment: the holder's full name (AUserName), then (AComment) the key's trimmed
// description, after "." when a name precedes it.
QString CtrKeyBaseComment(const QString& AFullName, const QString& ADescription, bool AUserName, bool AComment);

// Writes every key of the key memory, keys with empty numbers included, with ID 1, 2, 3 ... and one
// CREATE time taken at the start. The callback is asked before each key (index from 0, key count); a
// false answer stops the export and leaves no file. Raises when the file cannot be written (an older
// file of that name then stays as it was).
void ExportKeysToQX58(TCtrInfo& ACtrI, const QString& AFilename, bool AUserName, bool AComment,
                      const TKeyProgressProc& ACallback = {});
