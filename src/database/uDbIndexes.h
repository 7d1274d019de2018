#pragma once

// The indexes of the schema beyond the tables' keys: a task's triggers and actions are found by its id,
// when the tasks are loaded and when a task's rows go with it. Called only while the schema is created,
// upgraded or prepared.

class TDb;

// Creates them (inside the caller's transaction); raises the engine's error.
void AddTaskIndexes(TDb& ADb);
// Adds those a file of the current version lacks (written before they existed), in a transaction of
// its own; a file that cannot take them is opened without them, the failure logged.
void AddMissingTaskIndexes(TDb& ADb);
