#pragma once

// The merge of a converter thread's controller scan into the document, as the connection page does
// it whenever a thread reports changed scan results. Main thread only.

class TCvtThread;

// Creates the records of controllers the scan found that the document does not know, moves known
// ones found on this port here, copies what the scan read into every record, and reports the
// controllers of the port that the scan no longer has as missing once the thread's first scan is
// over (before that their presence stays open). The thread's records are read under its lock,
// inside a document update that closes after the lock is released, so observers run without it.
// False, changing nothing, when the document has no record of the thread's port; otherwise whether
// a record was created, moved or changed in presence or device information.
bool MergeCtrScan(TCvtThread& ACvt);
