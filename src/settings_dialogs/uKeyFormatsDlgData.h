#pragma once

// The rules of the "Key number formats" dialog without its controls: a working copy of the document's
// key formats, the table over it with its two sample numbers, the list operations, and Apply, which
// writes the differences into the document in one database transaction. Main thread only.

#include "foundation/uKeyFormat.h"
#include "settings_dialogs/uKeyFormatViewData.h"

#include <vector>

class TDbDoc;

class TKeyFormatsDlgData
{
public:
    TKeyFormatsDlgData();

    TKeyFormatList& Formats() { return m_oFormats; }
    TKeyFormatViewData& ViewData() { return m_oVD; }
    bool Modified() const { return m_fModified; }

    // The working copy becomes a copy of each of the document's formats, in the document's order.
    void Show(const TKeyFormatList& ADocFormats);

    // The list operations; each refreshes the table and leaves the dialog modified.
    void Delete(int AIdx);
    void Clear();
    // The built-in formats replace the working list; a format named like a built-in one keeps its id.
    void ResetList();
    // The editor applied its format (the list was changed by it): the samples follow its test number.
    void EditorApplied(const TKeyNum& ATestNum);
    // A sample from the key-number dialog or a desk reader.
    void SetSamples(const TKeyNum& ANum) { m_oVD.SetSamples(ANum, true); }

    // Writes the working copy into ADoc in one transaction: stored formats are updated, new ones added
    // (and given their ids), the rest of the document's deleted. On a failure the transaction is rolled
    // back, the document's formats are read back from the database, the ids given here are taken back
    // (so that a retry adds those formats again), and the error is raised again.
    void Apply(TDbDoc& ADoc);

private:
    void Changed();
    void WriteInto(TDbDoc& ADoc, std::vector<TKeyFormat*>& VGivenIds);

    TKeyFormatList m_oFormats;
    TKeyFormatViewData m_oVD;
    bool m_fModified = false;
};
