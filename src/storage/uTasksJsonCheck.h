#pragma once

// The check a tasks document passes before any of it is imported: every entry of its task list is a
// task object whose members have their kinds (a member may be missing, it keeps the new task's default),
// whose triggers and actions are of known types, and which has what every task needs (a trigger and an
// action, a notification type for a notification). Members this program does not know are left alone.

#include "foundation/uJson.h"

#include <QString>

// The first fault of the task list ATasks (the array "tasks" of the document's "tasks"), naming the entry
// (from 1, with the task's name when it reads) and the member, as a sentence ('Task 2 ("Doors"), trigger
// 1 "type" 9 is not a known type.'); empty when every entry reads.
QString TasksJsonFault(const TJSONValue& ATasks);
