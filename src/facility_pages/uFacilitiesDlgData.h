#pragma once

// What the facilities dialog ("Facilities") edits, as a plain class: a working copy of the document's
// facility list (id, title, description per entry, in menu order), the entry shown in the edit
// fields, and Apply, which writes the copy into the document in one transaction. A failed Apply rolls
// the transaction back and puts the document's list back as it was; entries that got an id in it get
// 0 again, so that the next Apply creates them. Main thread only.

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class TDbDoc;
class TFacility;

struct TFacItem
{
    int64_t m_nDbRecId = 0; // 0: added here, not applied yet
    QString m_sTitle;
    QString m_sDescription;
};

class TFacilitiesDlgData
{
public:
    // The copy of the document's list; the first entry current (none for an empty list).
    void Load(const TDbDoc& ADoc);

    const std::vector<TFacItem>& Items() const { return m_oFacs; }
    int CurSel() const { return m_nCurSel; }
    const TFacItem* Current() const { return m_nCurSel >= 0 ? &m_oFacs[size_t(m_nCurSel)] : nullptr; }
    bool Modified() const { return m_fModified; }
    void SetModified(bool AValue) { m_fModified = AValue; }

    // The edit fields' texts into the current entry: false (nothing stored) for an empty title; with
    // no current entry, true.
    bool StoreCurrent(const QString& ATitle, const QString& ADescription);
    void SetCurSel(int AIdx) { m_nCurSel = AIdx >= 0 && AIdx < int(m_oFacs.size()) ? AIdx : -1; }

    // "Facility", else the base with the first number from 1 that no entry has (exact comparison).
    QString GenerateNewTitle() const;
    int FindItemByTitle(const QString& ATitle) const;
    int FindItemById(int64_t AId) const;

    // Each changes the copy, sets the modified flag and leaves the entry to show current.
    void Add();
    void Delete();
    void MoveUp();
    void MoveDown();
    // By title, ordinal and case-sensitive; the current entry found again by id, else by title.
    void Sort();
    bool CanMoveUp() const { return m_nCurSel > 0; }
    bool CanMoveDown() const { return m_nCurSel >= 0 && m_nCurSel < int(m_oFacs.size()) - 1; }

    // Writes the copy into the document (see the header). ACloseTabs closes every tab of a facility
    // about to be deleted, without asking. Errors raise after everything was put back.
    void Apply(TDbDoc& ADoc, const std::function<void(TFacility*)>& ACloseTabs);

private:
    void ApplyEntries(TDbDoc& ADoc, std::vector<size_t>& VCreated);

    std::vector<TFacItem> m_oFacs;
    int m_nCurSel = -1;
    bool m_fModified = false;
};
