/*
 * Builds the rows of a controller's key table and the text, check boxes and images of their cells.
 * UpdateAllView maps rows to keys in m_aItems, as a key list or as one row per memory cell, and
 * refills the cache. FillRowItem gathers a row's facts in a TCtrKeyRowRef and runs it through the
 * column table, which the quick search uses too. m_aItems holds positions in the key list, so
 * UpdateAllView must run again after keys are added, removed or reordered. Selection lives in mark
 * bits on the keys, not on the rows.
 */
#include "controller_pages/uCtrKeyViewData.h"

#include "app/uApp.h"
#include "foundation/uAppSettings.h"
#include "foundation/uDateTimeFormat.h"
#include "model/uDbTypesCardsDump.h"
#include "model/uDbTypesCtrFlags.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesCtrKeyTexts.h"
#include "model/uDbTypesFacPeople.h"
#include "foundation/uTextUtils.h"

#include <QFileInfo>

namespace {

using C = TCtrKeyColumnId;

// What the cells of one row are made from.
struct TCtrKeyRowRef
{
    TDKey* m_pKey = nullptr; // null for an empty cell
    // Carries the description and the employee; while it is null the name, photo and description
    // columns are empty.
    TFacKey* m_pFacKey = nullptr;
    int m_nRow = 0;
    // Used directly as an index into m_aBanks, so it must be 0 or 1 whenever m_pKey is set.
    int8_t m_nBank = 0;
    int32_t m_nCell = -1; // cell view: the row's cell; key list: -1 (the key's own)
    bool m_fCellView = false;
    bool m_fBothBanksCellView = false;
    bool m_fTwoBanks = false;
    bool m_fX2 = false;
    int m_nKeyLen = 6; // the controller's key length in bytes
    const TKeyFormat* m_pViewFmt = nullptr;

    const TDKeyBankParams* BankRec() const { return m_pKey ? &m_pKey->m_aBanks[size_t(m_nBank)] : nullptr; }
    // Null on a controller without two banks, which leaves the blocked and access columns of the
    // second bank empty there.
    const TDKeyBankParams* OutRec() const { return m_pKey && m_fTwoBanks ? &m_pKey->m_aBanks[1] : nullptr; }
    const TEmployee* Holder() const { return m_pFacKey ? m_pFacKey->m_pEmployee : nullptr; }
    // Check boxes of the key's own flags: none for an empty cell nor in the cell view of an X2 controller.
    bool ShowsKeyFlags() const { return m_pKey && !(m_fCellView && m_fX2); }
};

using TKeyColumn = TViewColumn<TCtrKeyRowRef, TCtrKeyViewItem>;
using TRowRef = TCtrKeyRowRef;

QString CellText(int32_t ACell)
{
    // Both -1 and the -2 of a freed cell come out as empty text, while cell 0 is a real cell.
    return ACell >= 0 ? QString::number(ACell) : QString();
}

void SetState(TCtrKeyViewItem& VItem, int AColId, bool AFlag)
{
    VItem.m_aState[size_t(AColId)] = int8_t(CheckboxFlagToImage(AFlag));
}

QString IdxText(const TRowRef& A)
{
    // Cells are numbered from 0 and key-list rows from 1. With both banks in the cell view, rows 6
    // and 7 both show 3.
    return QString::number(A.m_fCellView ? A.m_nCell : A.m_nRow + 1);
}

// The number as the controller stores it: cut or extended to its key length.
QString NumberText(const TRowRef& A)
{
    if (!A.m_pKey)
        return {};
    if (!A.m_fCellView || A.m_pKey->m_rKeyNum.GetLength() == A.m_nKeyLen)
        return A.m_pKey->m_rKeyNum.FormatNumDef(A.m_pViewFmt, QString());
    // Works on a copy, so the key keeps its full number: a 6-byte number on a controller with
    // 3-byte keys is shown cut to 3 bytes in the cell view and whole in the key list.
    TKeyNum num = A.m_pKey->m_rKeyNum;
    num.SetLength(A.m_nKeyLen);
    return num.FormatNumDef(A.m_pViewFmt, QString());
}

QString SizeText(const TRowRef& A)
{
    if (!A.m_pKey)
        return {};
    return QString::number(A.m_fCellView ? A.m_nKeyLen : A.m_pKey->m_rKeyNum.GetLength());
}

TKeyType RowKeyType(const TRowRef& A)
{
    if (!A.m_pKey)
        return TKeyType::ktUndef;
    // The cell view of an X2 controller shows each key as simple, whatever type the key has, and
    // ShowsKeyFlags hides the flag boxes there as well.
    return A.m_fCellView && A.m_fX2 ? TKeyType::ktSimple : A.m_pKey->m_nKeyType;
}

QString TypeText(const TRowRef& A)
{
    const TKeyType t = RowKeyType(A);
    return t == TKeyType::ktUndef ? QString() : KeyTypeAbbr(t);
}

QString BankText(const TRowRef& A)
{
    return QString::number(A.m_nBank);
}

int32_t RowCell(const TRowRef& A)
{
    // The row's cell is given even when no key is in it, so empty rows of the cell view still show
    // their cell number.
    if (A.m_fCellView)
        return A.m_nCell;
    return A.m_pKey ? A.m_pKey->m_aBanks[size_t(A.m_nBank)].m_nCell : -1;
}

QString CellColText(const TRowRef& A)
{
    return CellText(RowCell(A));
}

// The cell view of one bank shows the row's own cell; the others the key's bank-1 cell.
int32_t OutCell(const TRowRef& A)
{
    if (A.m_fCellView && !A.m_fBothBanksCellView)
        return A.m_nCell;
    return A.OutRec() ? A.OutRec()->m_nCell : -1;
}

QString CellOutText(const TRowRef& A)
{
    return CellText(OutCell(A));
}

QString AccessText(const TRowRef& A)
{
    return TCtrKeyViewData::GetAccessText(A.BankRec());
}

QString AccessOutText(const TRowRef& A)
{
    return TCtrKeyViewData::GetAccessText(A.OutRec());
}

QString EmployeeText(const TRowRef& A)
{
    return A.Holder() ? A.Holder()->GetFullName() : QString();
}
QString LastNameText(const TRowRef& A)
{
    return A.Holder() ? A.Holder()->LastName() : QString();
}
QString FirstNameText(const TRowRef& A)
{
    return A.Holder() ? A.Holder()->FirstName() : QString();
}
QString SecondNameText(const TRowRef& A)
{
    return A.Holder() ? A.Holder()->SecondName() : QString();
}
QString PhotoText(const TRowRef& A)
{
    return A.Holder() ? A.Holder()->Photo() : QString();
}
QString DescriptionText(const TRowRef& A)
{
    // The cell has room for one line only; the search in the column table looks through the whole
    // description, so a row may match on text it does not show.
    return A.m_pFacKey ? FirstLineOf(A.m_pFacKey->Description()) : QString();
}
QString CreatedText(const TRowRef& A)
{
    // A creation date of 0 stands for none and is left blank rather than formatted as a date.
    return A.m_pKey && A.m_pKey->m_dtCreateDate != 0 ? DateTimeToStr(A.m_pKey->m_dtCreateDate) : QString();
}

bool PhotoFileExists(const QString& AName)
{
    // An empty name is ruled out first, so no path is built for it. The test goes to the file
    // system, once for each row filled.
    return !AName.isEmpty() && g_pApp != nullptr && QFileInfo::exists(g_pApp->GetFullPhotoPath(AName, false));
}

// A check box of the key's own flags.
template <bool (*FFlag)(const TDKey&)> TKeyColumn KeyFlagColumn()
{
    // The flag test is a template argument, so the lambdas capture nothing and one template serves
    // three columns.
    return TKeyColumn{nullptr, nullptr,
                      [](const TRowRef& A, TCtrKeyViewItem& VItem, int AColId) {
                          if (A.ShowsKeyFlags())
                              SetState(VItem, AColId, FFlag(*A.m_pKey));
                      },
                      [](const TRowRef& A, const TQuickSearch& ASearch) {
                          // ShowsKeyFlags is not asked here: the quick search is applied to the
                          // key list alone, where the flags of a key are shown.
                          return A.m_pKey && ASearch.CheckFlag(FFlag(*A.m_pKey));
                      }};
}

bool IsShort(const TDKey& AKey)
{
    // Read from the number itself, whereas the dual test below reads the flag byte.
    return AKey.m_rKeyNum.IsShort();
}
bool IsFunctional(const TDKey& AKey)
{
    return AKey.Functional();
}
bool IsDual(const TDKey& AKey)
{
    return (AKey.KeyFlags() & 0x04) != 0;
}

// A text that a row may lack: a row without it never matches.
template <QString (*FText)(const TRowRef&)> bool MatchText(const TRowRef& A, const TQuickSearch& ASearch)
{
    const QString s = FText(A);
    // Without the test for empty text, a row lacking the value would be left to whatever CheckStr
    // makes of an empty string.
    return !s.isEmpty() && ASearch.CheckStr(s);
}

const TViewColumnTable<TRowRef, TCtrKeyViewItem, kCtrKeyColumnCount, C>& KeyColumns()
{
    // Built once, on the first call, and shared by drawing and searching, so a column's text and
    // its match rule stay side by side.
    static const TViewColumnTable<TRowRef, TCtrKeyViewItem, kCtrKeyColumnCount, C> s_oTable{
        {C::ckciIdx, TKeyColumn{IdxText}},
        {C::ckciNumber, TKeyColumn{NumberText}},
        {C::ckciNumSize, TKeyColumn{SizeText}},
        {C::ckciShort, KeyFlagColumn<IsShort>()},
        {C::ckciFunctional, KeyFlagColumn<IsFunctional>()},
        {C::ckciDual, KeyFlagColumn<IsDual>()},
        {C::ckciType, TKeyColumn{TypeText, nullptr, nullptr, MatchText<TypeText>}},
        {C::ckciBank, TKeyColumn{BankText}},
        {C::ckciCell, TKeyColumn{CellColText, nullptr, nullptr, MatchText<CellColText>}},
        {C::ckciBlocked, TKeyColumn{nullptr, nullptr,
                                    [](const TRowRef& A, TCtrKeyViewItem& VItem, int AColId) {
                                        // An empty cell gets no state at all, which differs from
                                        // an unchecked box: there is no key that could be blocked.
                                        if (A.BankRec())
                                            SetState(VItem, AColId, A.BankRec()->m_fBlocked);
                                    },
                                    [](const TRowRef& A, const TQuickSearch& ASearch) {
                                        return A.BankRec() && ASearch.CheckFlag(A.BankRec()->m_fBlocked);
                                    }}},
        {C::ckciAccess, TKeyColumn{AccessText, nullptr, nullptr, MatchText<AccessText>}},
        {C::ckciCellOut, TKeyColumn{CellOutText, nullptr, nullptr, MatchText<CellOutText>}},
        {C::ckciBlockedOut, TKeyColumn{nullptr, nullptr,
                                       [](const TRowRef& A, TCtrKeyViewItem& VItem, int AColId) {
                                           if (A.OutRec())
                                               SetState(VItem, AColId, A.OutRec()->m_fBlocked);
                                       },
                                       [](const TRowRef& A, const TQuickSearch& ASearch) {
                                           return A.OutRec() && ASearch.CheckFlag(A.OutRec()->m_fBlocked);
                                       }}},
        {C::ckciAccessOut, TKeyColumn{AccessOutText, nullptr, nullptr, MatchText<AccessOutText>}},
        {C::ckciEmployee, TKeyColumn{EmployeeText, nullptr, nullptr, MatchText<EmployeeText>}},
        {C::ckciLastName, TKeyColumn{LastNameText, nullptr, nullptr, MatchText<LastNameText>}},
        {C::ckciFirstName, TKeyColumn{FirstNameText, nullptr, nullptr, MatchText<FirstNameText>}},
        {C::ckciSecondName, TKeyColumn{SecondNameText, nullptr, nullptr, MatchText<SecondNameText>}},
        {C::ckciDescription,
         TKeyColumn{DescriptionText, nullptr,
                    [](const TRowRef& A, TCtrKeyViewItem& VItem, int AColId) {
                        // Without settings the hint counts as switched on; the photo column below
                        // does the same.
                        const bool fHint = g_pAppSettings == nullptr || g_pAppSettings->m_fShowCommentHint;
                        if (fHint && A.m_pFacKey && IsMultiLineText(A.m_pFacKey->Description()))
                            VItem.m_aImg[size_t(AColId)] = 0;
                    },
                    [](const TRowRef& A, const TQuickSearch& ASearch) {
                        return A.m_pFacKey && ASearch.CheckStr(A.m_pFacKey->Description());
                    }}},
        {C::ckciPhoto, TKeyColumn{PhotoText, nullptr,
                                  [](const TRowRef& A, TCtrKeyViewItem& VItem, int AColId) {
                                      const bool fHint = g_pAppSettings == nullptr || g_pAppSettings->m_fShowPhotoHint;
                                      // The setting is tested first, so with photo hints off the
                                      // file system is not touched. A name without its file gets
                                      // no image, though the name is still shown as text.
                                      if (fHint && PhotoFileExists(PhotoText(A)))
                                          VItem.m_aImg[size_t(AColId)] = 1;
                                  },
                                  MatchText<PhotoText>}},
        {C::ckciCreated, TKeyColumn{CreatedText, nullptr, nullptr,
                                    [](const TRowRef& A, const TQuickSearch& ASearch) {
                                        // Compares the stored date value, not the text shown in
                                        // the cell.
                                        return A.m_pKey && ASearch.CheckDateTime(A.m_pKey->m_dtCreateDate);
                                    }}},
    };
    return s_oTable;
}

int ControllerKeyLen(const TCtrInfo& ACtrI)
{
    // Either flag is enough for 3-byte keys; a controller with neither uses 6 bytes.
    return ACtrI.HasFlag(TCtrFlag::ctrfWiegand) || ACtrI.HasFlag(TCtrFlag::ctrfX2) ? 3 : 6;
}

uint32_t BankSelectMark(int ABank)
{
    return ABank == 1 ? dkmSelectedOut : dkmSelected;
}

} // namespace

QString TCtrKeyViewData::GetAccessText(const TDKeyBankParams* ABank)
{
    if (!ABank)
        return {};
    // A blocked key, or one without a cell in the bank, is shown with the text for access 0
    // whatever access is stored, since the stored value has no effect there. A missing bank record
    // gives empty text instead.
    if (ABank->m_fBlocked || ABank->m_nCell < 0)
        return KeyAccessText(0);
    return KeyAccessText(ABank->m_nAccess);
}

bool TCtrKeyViewData::JoinMode() const
{
    return m_pCtrI && m_pCtrI->JoinMode();
}

bool TCtrKeyViewData::CellView() const
{
    return m_pCtrI && m_pCtrI->ShowCells();
}

bool TCtrKeyViewData::BothBanksCellView() const
{
    return CellView() && m_fTwoBanks && m_nBank < 0;
}

int TCtrKeyViewData::GetSort()
{
    return m_pCtrI && m_pCtrI->m_oCardsDump ? m_pCtrI->m_oCardsDump->m_nKeySort : 0;
}

int TCtrKeyViewData::GetKeyIdx(int ARow) const
{
    // The result -1 has two sources: a row outside the table and a cell with no key. Callers treat
    // both as no key.
    return ARow >= 0 && ARow < int(m_aItems.size()) ? m_aItems[size_t(ARow)] : -1;
}

TDKey* TCtrKeyViewData::GetKey(int ARow) const
{
    const int nIdx = GetKeyIdx(ARow);
    // m_aItems is filled only when there is a key memory, so an index of 0 or more implies that
    // the record and its dump existed at the last UpdateAllView.
    return nIdx >= 0 ? m_pCtrI->m_oCardsDump->m_oKeys[nIdx] : nullptr;
}

int TCtrKeyViewData::FindItemByKey(const TDKey* AKey) const
{
    // Returns the lowest row. In the cell view of both banks a key with cell 5 in bank 0 and cell
    // 2 in bank 1 is found at row 5 (2 * 2 + 1), not at row 10.
    for (int i = 0; AKey != nullptr && i < int(m_aItems.size()); ++i)
        if (m_aItems[size_t(i)] >= 0 && m_pCtrI->m_oCardsDump->m_oKeys[m_aItems[size_t(i)]] == AKey)
            return i;
    return -1;
}

int8_t TCtrKeyViewData::GetKeyBank(int ARow) const
{
    // With both banks shown the rows alternate between them, even rows for bank 0 and odd ones for
    // bank 1. The bank is known even for an empty cell, whereas in the key list a row without a
    // key gives -1.
    if (CellView())
        return BothBanksCellView() ? int8_t(ARow % 2) : ViewBank();
    const TDKey* pKey = GetKey(ARow);
    if (!pKey)
        return -1;
    return JoinMode() ? int8_t(pKey->GetJoinBankN()) : ViewBank();
}

int32_t TCtrKeyViewData::GetKeyCell(int ARow) const
{
    // Reverses the layout of BuildCellView: row 7 of both banks is cell 3, and 2 * 3 + 1 gives 7
    // again. The two must change together.
    if (CellView())
        return BothBanksCellView() ? ARow / 2 : ARow;
    const TDKey* pKey = GetKey(ARow);
    if (!pKey)
        return -1;
    if (JoinMode())
        return pKey->m_aBanks[pKey->GetJoinBankN()].m_nCell;
    if (m_fTwoBanks && m_nBank >= 0)
        return pKey->m_aBanks[size_t(m_nBank)].m_nCell;
    return pKey->m_aBanks[0].m_nCell;
}

uint32_t TCtrKeyViewData::RowSelectMask(int ARow) const
{
    // A key-list row of both banks in entry/exit mode stands for the key's entries in both.
    if (!CellView() && m_nBank < 0 && m_fTwoBanks && !JoinMode())
        return dkmSelected | dkmSelectedOut;
    const int8_t nBank = GetKeyBank(ARow);
    // A mask of 0 tells GetRowSelected and SetRowSelected that the row stands for no bank.
    return nBank < 0 ? 0 : BankSelectMark(nBank);
}

bool TCtrKeyViewData::GetRowSelected(int ARow)
{
    const TDKey* pKey = GetKey(ARow);
    const uint32_t nMask = RowSelectMask(ARow);
    // Every bit of the mask is required, so a row for both banks is not selected while its key
    // carries one mark only. A mask of 0 needs its own test, as the comparison would hold for it.
    return pKey && nMask != 0 && (pKey->m_nFlags & nMask) == nMask;
}

void TCtrKeyViewData::SetRowSelected(int ARow, bool ASelected)
{
    TDKey* pKey = GetKey(ARow);
    if (!pKey)
        return;
    const uint32_t nMask = RowSelectMask(ARow);
    pKey->m_nFlags = ASelected ? pKey->m_nFlags | nMask : pKey->m_nFlags & ~nMask;
}

void TCtrKeyViewData::MarkOnlyRows(const std::vector<int>& ARows)
{
    // Clears the marks of the whole key memory, so keys hidden by the search or the bank filter do
    // not stay selected unseen.
    ClearAllSelected();
    for (int nRow : ARows)
        SetRowSelected(nRow, true);
}

void TCtrKeyViewData::ClearAllSelected()
{
    if (m_pCtrI && m_pCtrI->m_oCardsDump)
        m_pCtrI->m_oCardsDump->m_oKeys.ModifyAllKeyFlags(0, dkmSelected | dkmSelectedOut);
}

bool TCtrKeyViewData::KeyMatchesSearch(TDKey* AKey, int ARow, const TQuickSearch& ASearch, TCtrKeyColumnId ACol)
{
    // Describes a key-list row: the cell-view fields keep their defaults. ARow is the row the key
    // would get, which the index column shows as ARow + 1.
    TCtrKeyRowRef ref;
    ref.m_pKey = AKey;
    ref.m_pFacKey = m_pCtrI->GetFacKey(AKey);
    ref.m_nRow = ARow;
    ref.m_nBank = JoinMode() ? int8_t(AKey->GetJoinBankN()) : ViewBank();
    ref.m_fTwoBanks = m_fTwoBanks;
    ref.m_pViewFmt = m_pCtrI->m_pKeyViewFmt;
    return ColumnsMatch(KeyColumns(), ref, ASearch, ACol);
}

void TCtrKeyViewData::BuildKeyList()
{
    const TCardsDump& rDump = *m_pCtrI->m_oCardsDump;
    const TQuickSearch search(SearchText());
    m_aItems.reserve(size_t(rDump.m_oKeys.Count()));
    int nIdx = 0;
    for (const auto& pKey : rDump.m_oKeys) {
        // A view of one bank leaves out keys without a cell there. The same test keeps m_nBank
        // from being used as an index when it is -1.
        const bool fInBank = m_nBank < 0 || pKey->m_aBanks[size_t(m_nBank)].m_nCell >= 0;
        if (fInBank && (search.IsEmpty() || KeyMatchesSearch(pKey.get(), int(m_aItems.size()), search, SearchColId())))
            m_aItems.push_back(nIdx);
        // Advances for keys left out too, since it counts positions in the key list: if the second
        // of three keys is filtered out, m_aItems becomes 0, 2.
        ++nIdx;
    }
}

void TCtrKeyViewData::BuildCellView()
{
    const TCardsDump& rDump = *m_pCtrI->m_oCardsDump;
    const int nCells = m_pCtrI->MaxBankKeys();
    const bool fBoth = BothBanksCellView();
    // Starts with -1 throughout, so cells no key claims remain as empty rows. The search text is
    // not applied in this view, because each row has to stay at its cell's place.
    m_aItems.assign(size_t(fBoth ? 2 * nCells : nCells), -1);
    const int nBank = ViewBank();
    int nIdx = 0;
    for (const auto& pKey : rDump.m_oKeys) {
        for (int b = 0; b < 2; ++b) {
            const int32_t c = pKey->m_aBanks[size_t(b)].m_nCell;
            // Keeps the writes below inside m_aItems: freed cells are negative, and a stored cell
            // may lie beyond what the controller holds.
            if (c < 0 || c >= nCells)
                continue;
            // Cell 3 of bank 1 goes to row 7 when both banks are shown, and to row 3 in the view
            // of bank 1 alone. If two keys claim one cell, the later in the list is shown.
            if (fBoth)
                m_aItems[size_t(2 * c + b)] = nIdx;
            else if (!fBoth && b == nBank)
                m_aItems[size_t(c)] = nIdx;
        }
        ++nIdx;
    }
}

void TCtrKeyViewData::UpdateAllView()
{
    m_aItems.clear();
    if (m_pCtrI && m_pCtrI->m_oCardsDump) {
        // Must be set before the rows are built: BothBanksCellView depends on it, and with it the
        // number of rows.
        m_fTwoBanks = m_pCtrI->HasFlag(TCtrFlag::ctrfTwoBanks);
        if (CellView())
            BuildCellView();
        else
            BuildKeyList();
    }
    // The rows are complete at this point; refilling the cache earlier would store items of the
    // old mapping.
    RefillCache();
    TTableViewData::UpdateAllView();
}

void TCtrKeyViewData::FillRowItem(int ARow, TCtrKeyViewItem& VItem)
{
    // The item may still hold another row's content, so it is reset before the range check; a row
    // out of range then ends up blank.
    VItem.ClearImages();
    VItem.m_aText.fill(QString());
    VItem.m_pKey = nullptr;
    VItem.m_pKey2 = nullptr;
    VItem.m_nBank = 0;
    VItem.m_fChanged = false;
    if (ARow < 0 || ARow >= GetCount())
        return;
    TCtrKeyRowRef ref;
    ref.m_pKey = GetKey(ARow);
    ref.m_nRow = ARow;
    ref.m_fCellView = CellView();
    ref.m_fBothBanksCellView = BothBanksCellView();
    ref.m_fTwoBanks = m_fTwoBanks;
    ref.m_fX2 = m_pCtrI->HasFlag(TCtrFlag::ctrfX2);
    ref.m_nKeyLen = ControllerKeyLen(*m_pCtrI);
    ref.m_pViewFmt = m_pCtrI->m_pKeyViewFmt;
    if (ref.m_fCellView) {
        ref.m_nBank = GetKeyBank(ARow);
        ref.m_nCell = GetKeyCell(ARow);
        // A cell counts as changed when its sync flag is off, and that applies to an empty cell
        // too, for example one freed since the last write.
        VItem.m_fChanged = !m_pCtrI->GetKeyCellSyncFlag(uint8_t(ref.m_nBank), ref.m_nCell);
    } else {
        // Rows of the key list are made from existing keys, so m_pKey is not null in this branch,
        // unlike in the cell view above.
        ref.m_nBank = JoinMode() ? int8_t(ref.m_pKey->GetJoinBankN()) : ViewBank();
        VItem.m_fChanged = KeyListRowChanged(*ref.m_pKey, ref.m_nBank);
    }
    if (ref.m_pKey)
        ref.m_pFacKey = m_pCtrI->GetFacKey(ref.m_pKey);
    VItem.m_pKey = ref.m_pKey;
    VItem.m_pKey2 = ref.m_pFacKey;
    VItem.m_nBank = ref.m_nBank;
    FillColumns(KeyColumns(), ref, VItem);
}

bool TCtrKeyViewData::KeyListRowChanged(const TDKey& AKey, int8_t ABank) const
{
    const auto cellOutOfStep = [&](int b) {
        const int32_t c = AKey.m_aBanks[size_t(b)].m_nCell;
        // A key without a cell in the bank has nothing to be out of step there, and the test keeps
        // a negative cell from reaching the sync lookup.
        return c >= 0 && !m_pCtrI->GetKeyCellSyncFlag(uint8_t(b), c);
    };
    // A row that covers both banks is changed as soon as one of its cells is.
    if (m_nBank < 0 && m_fTwoBanks)
        return cellOutOfStep(0) || cellOutOfStep(1);
    return cellOutOfStep(ABank);
}

void TCtrKeyViewData::GetData(TListItem& AItem)
{
    PutCells(AItem, RetrieveItem(AItem.Index), [](int, int) {});
}

TMyColumnOptions TCtrKeyViewData::ColumnOptions(int AColId, int) const
{
    static const TViewColumnOptions<C> s_oOptions{{{C::ckciShort, CheckBoxColumnOptions()},
                                                   {C::ckciFunctional, CheckBoxColumnOptions()},
                                                   {C::ckciDual, CheckBoxColumnOptions()},
                                                   {C::ckciBlocked, CheckBoxColumnOptions()},
                                                   {C::ckciBlockedOut, CheckBoxColumnOptions()},
                                                   {C::ckciDescription, {TMyColumnOption::mcoDrawSmallImage}},
                                                   {C::ckciPhoto, {TMyColumnOption::mcoDrawSmallImage}}},
                                                  {}};
    return s_oOptions.Of(AColId);
}

void TCtrKeyViewData::SetColumnAvailability()
{
    // The settings are used without a test here, so they must exist before the columns are set up.
    TMyTableSettings& rTable = g_pAppSettings->m_aTables[TMyTableId::mtiCtrKeys];
    const bool fTwoBanks = m_pCtrI && m_pCtrI->HasFlag(TCtrFlag::ctrfTwoBanks);
    const bool fJoin = JoinMode();
    const auto setAvailable = [&](C ACol, bool AValue) {
        // Column ids are one ahead of the positions in the settings. An id of 0 would wrap to a
        // huge value and be dropped by the range check.
        const size_t i = size_t(ACol) - 1;
        if (i < rTable.m_aColumns.size())
            rTable.m_aColumns[i].SetAvailable(AValue);
    };
    // The bank column helps only where rows of one list can differ in bank, which is join mode
    // with both banks shown.
    setAvailable(C::ckciBank, fJoin && m_nBank < 0);
    for (C c : {C::ckciCell, C::ckciBlocked, C::ckciAccess})
        setAvailable(c, m_nBank != 1);
    // For two banks in entry/exit mode a view of both (-1) offers both groups of columns, bank 0
    // the first group and bank 1 this one. In join mode, or with a single bank, this group is
    // unavailable.
    for (C c : {C::ckciCellOut, C::ckciBlockedOut, C::ckciAccessOut})
        setAvailable(c, fTwoBanks && !fJoin && m_nBank != 0);
}

void TCtrKeyViewData::UpdateColumnState(TCustomListView* ALV, bool ASave)
{
    // When the state is loaded, availability is settled first so that the base class works with
    // the current set of columns; when it is saved, availability is left as it is.
    if (!ASave)
        SetColumnAvailability();
    TCachedViewData::UpdateColumnState(ALV, ASave);
}
