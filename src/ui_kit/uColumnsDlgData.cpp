/*
 * Holds an editable copy of a table's column states and shows it as a list with one row per
 * column. Edits of the selected columns go through ChangeSelected, while toggles and resets write
 * the states themselves; both end in Changed, which refreshes the view and sets the modified mark.
 * The selection is a flag inside the column states, so the code strips it when states are loaded
 * or handed out and keeps it apart from real changes. The view data reads its owner's vector
 * through a small cache of formatted rows. Apply passes the object to OnApply and then clears the
 * mark.
 */
#include "ui_kit/uColumnsDlgData.h"

#include <QCoreApplication>

namespace {

QString ColumnsDlgText(const char* AText)
{
    // The context must match the one in the QT_TRANSLATE_NOOP marks below, or the captions are not
    // found in the translation.
    return QCoreApplication::translate("TfmColumnsDlg", AText);
}

// The flags an entry takes from its defaults: all but the selection, which stays the list's.
TLvColFlags ResettableFlags(TLvColFlags AFlags)
{
    AFlags.Exclude(TLvColFlag::lvcfSelected);
    return AFlags;
}

} // namespace

QString AlignmentText(TAlignment AAlign)
{
    switch (AAlign) {
    case TAlignment::taRightJustify:
        return ColumnsDlgText("Right");
    case TAlignment::taCenter:
        return ColumnsDlgText("Center");
    default:
        return ColumnsDlgText("Left");
    }
}

TListColumns ColumnsDlgListColumns()
{
    struct TDef
    {
        const char* m_pCaption;
        TAlignment m_nAlign;
        int m_nWidth;
        bool m_fAutoSize;
    };
    // The table is static and so keeps the source texts; they are translated on each call, in the
    // language then in use.
    static const TDef c_aDefs[ColumnsDlgColumnCount] = {
        {QT_TRANSLATE_NOOP("TfmColumnsDlg", "Visible"), TAlignment::taLeftJustify, 50, false},
        {QT_TRANSLATE_NOOP("TfmColumnsDlg", "#"), TAlignment::taLeftJustify, 32, false},
        {QT_TRANSLATE_NOOP("TfmColumnsDlg", "Name"), TAlignment::taLeftJustify, 150, true},
        {QT_TRANSLATE_NOOP("TfmColumnsDlg", "Alignment"), TAlignment::taLeftJustify, 70, false},
        {QT_TRANSLATE_NOOP("TfmColumnsDlg", "Width"), TAlignment::taCenter, 55, false},
        {QT_TRANSLATE_NOOP("TfmColumnsDlg", "Minimum"), TAlignment::taCenter, 68, false},
        {QT_TRANSLATE_NOOP("TfmColumnsDlg", "Maximum"), TAlignment::taCenter, 70, false},
        {QT_TRANSLATE_NOOP("TfmColumnsDlg", "Auto size"), TAlignment::taLeftJustify, 70, false},
    };
    TListColumns a;
    for (int i = 0; i < ColumnsDlgColumnCount; ++i) {
        TListColumn c;
        c.m_sCaption = ColumnsDlgText(c_aDefs[i].m_pCaption);
        // Tags count from 1, so a column's native index is its tag less one: "Width" has tag 5 and
        // index 4.
        c.m_nTag = i + 1;
        c.m_nAlign = c_aDefs[i].m_nAlign;
        c.m_nWidth = c_aDefs[i].m_nWidth;
        c.m_nMinWidth = c_aDefs[i].m_fAutoSize ? 100 : 0;
        c.m_fAutoSize = c_aDefs[i].m_fAutoSize;
        a.push_back(c);
    }
    return a;
}

// ---------------------------------------------------------------------------------------------
// TColumnsViewData

int TColumnsViewData::GetCount()
{
    return int(FOwner->Columns().size());
}

void TColumnsViewData::GetData(TListItem& AItem)
{
    const TColumnsViewItem& v = RetrieveItem(AItem.Index);
    // The first column is not a subitem, so eight columns need seven entries, and SubItems[n]
    // belongs to native index n + 1: the width in SubItems[3] is column 4. The last entry gets no
    // text here, as the auto size column shows only a state image.
    if (AItem.SubItems.size() < ColumnsDlgColumnCount - 1)
        AItem.SubItems.resize(ColumnsDlgColumnCount - 1);
    AItem.SubItems[0] = v.m_sIdx;
    AItem.SubItems[1] = ColumnDisplayName(v.m_pRec->m_pCaption);
    AItem.SubItems[2] = AlignmentText(v.m_pRec->m_nAlign);
    AItem.SubItems[3] = v.m_sWidth;
    AItem.SubItems[4] = v.m_sMinWidth;
    AItem.SubItems[5] = v.m_sMaxWidth;
    AItem.SetStateImage(cdcVisible - 1, v.m_nVisibleImg);
    AItem.SetStateImage(cdcAutoSize - 1, v.m_nAutoSizeImg);
}

void TColumnsViewData::DataHint(int AStartIndex, int AEndIndex)
{
    // A range inside the cache needs no work. With rows 10 to 29 cached, a hint of 12 to 29
    // returns here, while 12 to 30 moves the start to 12 and refills 19 rows.
    if (AStartIndex >= m_nCacheStart && AEndIndex < m_nCacheStart + CacheCount())
        return;
    m_nCacheStart = AStartIndex;
    // Without the max, a reversed range would turn a negative count into a huge size_t.
    m_aCache.resize(size_t(std::max(AEndIndex - AStartIndex + 1, 0)));
    UpdateCache();
}

void TColumnsViewData::UpdateAllView()
{
    // The cache goes first, so that rows read during the base call already show the new values.
    UpdateCache();
    TTableViewData::UpdateAllView();
}

void TColumnsViewData::UpdateColumnState(TCustomListView* ALV, bool ASave)
{
    // The layout of this list itself is not stored.
    if (ASave)
        return;
    ALV->SetItemCount(0);
    // Columns are set only when their number is wrong, so a later call keeps the widths the list
    // has now.
    if (ALV->GetColumns().size() != ColumnsDlgColumnCount)
        ALV->SetColumns(ColumnsDlgListColumns());
    ALV->UpdateColMap();
    const TMyColumnOptions nCheckCell = CheckBoxColumnOptions();
    for (const TListColumn& c : ALV->GetColumns()) {
        const bool fCheck = c.m_nTag == cdcVisible || c.m_nTag == cdcAutoSize;
        ALV->SetupColumnData(c.m_nTag - 1, fCheck ? nCheckCell : TMyColumnOptions(),
                             TEllipsisPosition::epEndEllipsis, nullptr);
    }
    UpdateAllView();
}

bool TColumnsViewData::GetRowSelected(int ARow)
{
    // There is no range check here or in SetRowSelected: ARow must be an existing row.
    return FOwner->Columns()[size_t(ARow)].GetSelected();
}

void TColumnsViewData::SetRowSelected(int ARow, bool ASelected)
{
    // Written straight to the state, without Changed, because selecting a row is not a
    // modification.
    FOwner->m_aCols[size_t(ARow)].SetSelected(ASelected);
}

void TColumnsViewData::ClearAllSelected()
{
    for (TLvColState& c : FOwner->m_aCols)
        c.SetSelected(false);
}

void TColumnsViewData::UpdateCache()
{
    const int nCount = GetCount();
    // Drops cached rows past the end before GetInfo indexes the owner's vector: with 20 rows
    // cached from row 10 and 15 columns left, 5 stay. The rest are filled again.
    if (m_nCacheStart >= nCount)
        m_aCache.clear();
    else if (m_nCacheStart + CacheCount() > nCount)
        m_aCache.resize(size_t(nCount - m_nCacheStart));
    for (int i = 0; i < CacheCount(); ++i)
        GetInfo(m_nCacheStart + i, m_aCache[size_t(i)]);
}

void TColumnsViewData::GetInfo(int AIdx, TColumnsViewItem& VInfo) const
{
    const TLvColState& c = FOwner->Columns()[size_t(AIdx)];
    // Points into the owner's vector, so an item holds good only until that vector is replaced or
    // reallocated.
    VInfo.m_pRec = &c;
    VInfo.m_sIdx = QString::number(AIdx + 1);
    VInfo.m_sWidth = QString::number(c.m_nWidth);
    VInfo.m_sMinWidth = QString::number(c.m_nMinWidth);
    VInfo.m_sMaxWidth = QString::number(c.m_nMaxWidth);
    VInfo.m_nVisibleImg = int8_t(CheckboxFlagToImage(c.GetVisible()));
    VInfo.m_nAutoSizeImg = int8_t(CheckboxFlagToImage(c.GetAutoSize()));
}

const TColumnsViewItem& TColumnsViewData::RetrieveItem(int AIdx)
{
    if (AIdx >= m_nCacheStart && AIdx < m_nCacheStart + CacheCount())
        return m_aCache[size_t(AIdx - m_nCacheStart)];
    // A row outside the cache goes into the one shared temporary item, so the returned reference
    // is overwritten by the next such call.
    GetInfo(AIdx, m_rTempViewItem);
    return m_rTempViewItem;
}

// ---------------------------------------------------------------------------------------------
// TColumnsDlgData

TColumnsDlgData::TColumnsDlgData() : m_oViewData(this) {}

void TColumnsDlgData::SetColumns(const std::vector<TLvColState>& ACols)
{
    m_aCols = ACols;
    for (TLvColState& c : m_aCols)
        c.SetSelected(false);
}

TMyTableSettings TColumnsDlgData::Settings() const
{
    TMyTableSettings r;
    r.m_aColumns = m_aCols;
    // Works on the copy, so the list keeps its selection. Only the columns of the result are
    // filled in.
    for (TLvColState& c : r.m_aColumns)
        c.SetSelected(false);
    return r;
}

void TColumnsDlgData::SetModified(bool Value)
{
    // The handler runs only when the mark really changes, not on each edit.
    if (m_fModified == Value)
        return;
    m_fModified = Value;
    if (OnModifiedChange)
        OnModifiedChange(Value);
}

TColumnsPropView TColumnsDlgData::PropView() const
{
    TColumnsPropView v;
    // The first selected column is the reference the others are compared with. Widths of 50, 50
    // and 80 give fWidthSame false and nWidth 50, so a value is common to the selection only if
    // its flag says so.
    const TLvColState* pRef = nullptr;
    int nSelected = 0;
    bool fAlignDiff = false, fVisibleDiff = false, fWidthDiff = false, fAutoDiff = false, fMinDiff = false,
         fMaxDiff = false;
    for (const TLvColState& c : m_aCols) {
        if (!c.GetSelected())
            continue;
        ++nSelected;
        if (!pRef) {
            pRef = &c;
            continue;
        }
        fAlignDiff |= c.m_nAlign != pRef->m_nAlign;
        fVisibleDiff |= c.GetVisible() != pRef->GetVisible();
        fWidthDiff |= c.m_nWidth != pRef->m_nWidth;
        fAutoDiff |= c.GetAutoSize() != pRef->GetAutoSize();
        fMinDiff |= c.m_nMinWidth != pRef->m_nMinWidth;
        fMaxDiff |= c.m_nMaxWidth != pRef->m_nMaxWidth;
    }
    // With nothing selected the view keeps its default values.
    if (!pRef)
        return v;
    const auto check = [](bool ADiff, bool AValue) {
        return ADiff ? TColumnsPropView::chGrey : AValue ? TColumnsPropView::chSet : TColumnsPropView::chClear;
    };
    v.fSelected = true;
    v.sName = nSelected == 1 ? ColumnDisplayName(pRef->m_pCaption) : QStringLiteral("*");
    v.fAlignSame = !fAlignDiff;
    v.nAlign = int(pRef->m_nAlign);
    v.nVisible = check(fVisibleDiff, pRef->GetVisible());
    v.nAutoSize = check(fAutoDiff, pRef->GetAutoSize());
    v.fWidthSame = !fWidthDiff;
    v.fMinSame = !fMinDiff;
    v.fMaxSame = !fMaxDiff;
    v.nWidth = pRef->m_nWidth;
    v.nMinWidth = pRef->m_nMinWidth;
    v.nMaxWidth = pRef->m_nMaxWidth;
    v.nSpinMin = 10;
    return v;
}

template <class F> bool TColumnsDlgData::ChangeSelected(F AChange)
{
    bool fChanged = false;
    for (TLvColState& c : m_aCols)
        if (c.GetSelected())
            fChanged |= AChange(c);
    if (fChanged)
        Changed();
    return fChanged;
}

void TColumnsDlgData::Changed()
{
    m_oViewData.UpdateAllView();
    SetModified(true);
}

namespace {

template <class T, class V> bool StoreIfDiffers(T& VField, V AValue)
{
    // Compares after conversion to the field's type, so the test sees the very value that would be
    // stored.
    if (VField == T(AValue))
        return false;
    VField = T(AValue);
    return true;
}

} // namespace

bool TColumnsDlgData::SetSelectedAlign(TAlignment AAlign)
{
    return ChangeSelected([AAlign](TLvColState& c) { return StoreIfDiffers(c.m_nAlign, AAlign); });
}

bool TColumnsDlgData::SetSelectedFlag(TLvColFlag AFlag, bool AValue)
{
    return ChangeSelected([AFlag, AValue](TLvColState& c) {
        if (c.m_nFlags.Contains(AFlag) == AValue)
            return false;
        AValue ? c.m_nFlags.Include(AFlag) : c.m_nFlags.Exclude(AFlag);
        return true;
    });
}

bool TColumnsDlgData::SetSelectedVisible(bool AVisible)
{
    return SetSelectedFlag(TLvColFlag::lvcfVisible, AVisible);
}

bool TColumnsDlgData::SetSelectedAutoSize(bool AAutoSize)
{
    return SetSelectedFlag(TLvColFlag::lvcfAutoSize, AAutoSize);
}

bool TColumnsDlgData::SetSelectedWidth(int AWidth)
{
    return ChangeSelected([AWidth](TLvColState& c) { return StoreIfDiffers(c.m_nWidth, AWidth); });
}

bool TColumnsDlgData::SetSelectedMinWidth(int AMinWidth)
{
    return ChangeSelected([AMinWidth](TLvColState& c) { return StoreIfDiffers(c.m_nMinWidth, AMinWidth); });
}

bool TColumnsDlgData::SetSelectedMaxWidth(int AMaxWidth)
{
    return ChangeSelected([AMaxWidth](TLvColState& c) { return StoreIfDiffers(c.m_nMaxWidth, AMaxWidth); });
}

void TColumnsDlgData::ToggleFlag(int ARow, TLvColFlag AFlag)
{
    // Acts on the given row whether or not it is selected; a row out of range is ignored.
    if (ARow < 0 || size_t(ARow) >= m_aCols.size())
        return;
    TLvColFlags& flags = m_aCols[size_t(ARow)].m_nFlags;
    flags.Contains(AFlag) ? flags.Exclude(AFlag) : flags.Include(AFlag);
    Changed();
    // The toggled column may be among the selected ones, so the property view is asked to read the
    // values again.
    if (OnPropViewRequest)
        OnPropViewRequest();
}

void TColumnsDlgData::ToggleVisible(int ARow)
{
    ToggleFlag(ARow, TLvColFlag::lvcfVisible);
}

void TColumnsDlgData::ToggleAutoSize(int ARow)
{
    ToggleFlag(ARow, TLvColFlag::lvcfAutoSize);
}

bool TColumnsDlgData::Reset(bool AOnlySelected)
{
    bool fChanged = false;
    // Columns pair with defaults by position. With 12 columns and 10 defaults the last two stay
    // untouched, and with no defaults nothing is reset.
    const size_t nCount = std::min(m_aCols.size(), m_rDefault.m_aColumns.size());
    for (size_t i = 0; i < nCount; ++i) {
        TLvColState& c = m_aCols[i];
        const TLvColState& d = m_rDefault.m_aColumns[i];
        if (AOnlySelected && !c.GetSelected())
            continue;
        // The selection is left out of the comparison, so a selected column already at its
        // defaults does not count as changed.
        if (c.m_nAlign == d.m_nAlign && c.m_nWidth == d.m_nWidth && c.m_nMinWidth == d.m_nMinWidth &&
            c.m_nMaxWidth == d.m_nMaxWidth && ResettableFlags(c.m_nFlags) == ResettableFlags(d.m_nFlags))
            continue;
        // Read before the flags are overwritten, since the defaults come without the selection and
        // it has to be put back.
        const bool fSelected = c.GetSelected();
        c.m_nAlign = d.m_nAlign;
        c.m_nWidth = d.m_nWidth;
        c.m_nMinWidth = d.m_nMinWidth;
        c.m_nMaxWidth = d.m_nMaxWidth;
        c.m_nFlags = ResettableFlags(d.m_nFlags);
        c.SetSelected(fSelected);
        fChanged = true;
    }
    if (fChanged) {
        Changed();
        if (OnPropViewRequest)
            OnPropViewRequest();
    }
    return fChanged;
}

bool TColumnsDlgData::ResetSelected()
{
    return Reset(true);
}

bool TColumnsDlgData::ResetAll()
{
    return Reset(false);
}

void TColumnsDlgData::Apply()
{
    if (OnApply)
        OnApply(*this);
    // Cleared only after the handler returns, so an exception from it leaves the data marked as
    // modified.
    SetModified(false);
}
