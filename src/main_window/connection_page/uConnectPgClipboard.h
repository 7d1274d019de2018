#pragma once

// Cut, copy and paste of controllers and controller groups on the connection page's controller
// table, as the document "Brelvapp.Controllers": the selected top-level controllers by id, then the
// selected groups with their selected members (a selected subgroup of an unselected group moves up to
// the level of that group). Paste recreates groups by name at the chosen place, reusing a group of the
// same name, and leaves exactly what it pasted selected. Controllers are never created or deleted
// here. Main thread only.

#include "foundation/uJson.h"

class TCtrGroup;

// Where a paste goes: the parent group (null: top level), the position of new groups among its
// children (-1: appended) and of pasted controllers among its members (-1: appended).
struct TCtrPasteTarget
{
    TCtrGroup* m_pParent = nullptr;
    int m_nGroupIdx = -1;
    int m_nCtrIdx = -1;
};

// The payload of the current selection (each controller id at most once).
TJSONObject BuildCtrsClipboardPayload();
// Removes what a copy of the current selection took: selected groups with their subtrees and selected
// memberships; controllers stay. One document update and transaction.
void CutCopiedCtrs();
// Pastes a payload at ATarget; a value that is not an object changes nothing. One document update and
// transaction; afterwards only the pasted groups and memberships are selected.
void PasteCtrsClipboardPayload(const TJSONValue& APayload, const TCtrPasteTarget& ATarget);
