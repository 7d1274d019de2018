/*
 * Turns the zones of one list of a controller record into table rows. UpdateAllView first settles
 * the row count from the record and then refills the cache; FillRowItem makes a row's cells by
 * running the column table over its zone, and GetData hands the cached cells to the list. The
 * zones themselves are not copied, only the cells made from them, so a change of the record shows
 * after the next UpdateAllView. Zone relies on the count being current, as it is the only bound on
 * its indexing.
 */
#include "controller_pages/uCtrTzViewData.h"

#include "foundation/uAppSettings.h"
#include "model/uDbTypesCtrIO.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesTzExchange.h"
#include "foundation/uTextUtils.h"

namespace {

using TzC = TCtrTzColumnId;

// What the cells of one row are made from.
struct TTzRowRef
{
    // Points into the controller record and is needed only while the row's cells are being made.
    const TDbTimeZone* m_pZone = nullptr;
    int m_nRow = 0;
    bool m_fModeList = false;
};

using TTzColumn = TViewColumn<TTzRowRef, TCtrTzViewItem>;

// Table image of a description with more lines than its cell shows, and of the edit mark.
constexpr int8_t kTzCommentImg = 0;
// The number is an index into the table's small images, so it must follow their order.
constexpr int8_t kTzEditImg = 2;

QString TzIdxText(const TTzRowRef& A)
{
    return QString::number(A.m_nRow + 1);
}
QString TzDowsCell(const TTzRowRef& A)
{
    return TCtrTzViewData::DowsText(A.m_pZone->m_nDows);
}
QString TzFromText(const TTzRowRef& A)
{
    return TCtrInfo::TzTimeToStr(A.m_pZone->m_nBeginHour, A.m_pZone->m_nBeginMinute);
}
QString TzToText(const TTzRowRef& A)
{
    return TCtrInfo::TzTimeToStr(A.m_pZone->m_nEndHour, A.m_pZone->m_nEndMinute);
}
QString TzModeCell(const TTzRowRef& A)
{
    // Door zones have no mode to show, so their cell stays empty.
    return A.m_fModeList ? TzModeText(A.m_pZone->m_nCtrMode) : QString();
}
QString TzDescriptionText(const TTzRowRef& A)
{
    // The cell holds one line; the image set in the column table marks a description that has
    // more.
    return FirstLineOf(A.m_pZone->m_sDescription);
}

// Ties each column to its text function, its check function and an extra step that may set an
// image; nullptr leaves out a part the column does not have. The table is built once, on the first
// call, and shared by all lists, which is why the functions take everything from the row
// reference.
const TViewColumnTable<TTzRowRef, TCtrTzViewItem, kCtrTzColumnCount, TzC>& TzColumns()
{
    static const TViewColumnTable<TTzRowRef, TCtrTzViewItem, kCtrTzColumnCount, TzC> s_oTable{
        {TzC::ctzciIdx, TTzColumn{TzIdxText}},
        {TzC::ctzciEnabled, TTzColumn{nullptr, [](const TTzRowRef& A) { return A.m_pZone->m_fEnabled; }}},
        {TzC::ctzciDayOfWeeks, TTzColumn{TzDowsCell}},
        {TzC::ctzciFrom, TTzColumn{TzFromText}},
        {TzC::ctzciTo, TTzColumn{TzToText}},
        {TzC::ctzciMode, TTzColumn{TzModeCell}},
        {TzC::ctzciDescription, TTzColumn{TzDescriptionText, nullptr,
                                          [](const TTzRowRef& A, TCtrTzViewItem& VItem, int AColId) {
                                              // Without loaded settings the mark is shown, as if
                                              // the option were on.
                                              const bool fHint =
                                                  g_pAppSettings == nullptr || g_pAppSettings->m_fShowCommentHint;
                                              if (fHint && IsMultiLineText(A.m_pZone->m_sDescription))
                                                  VItem.m_aImg[size_t(AColId)] = kTzCommentImg;
                                          }}},
        {TzC::ctzciEdit, TTzColumn{nullptr, nullptr,
                                   [](const TTzRowRef&, TCtrTzViewItem& VItem, int AColId) {
                                       VItem.m_aImg[size_t(AColId)] = kTzEditImg;
                                   }}},
    };
    return s_oTable;
}

} // namespace

QString TCtrTzViewData::DowsText(uint8_t ADows)
{
    QString s;
    for (const QChar c : TCtrInfo::TzDowsToStr(ADows))
        s += c + QLatin1Char(' ');
    return s;
}

// The count check also guards the door pointers: UpdateAllView leaves the count at 0 when the
// door's object is missing, so no row gets as far as dereferencing it.
const TDbTimeZone* TCtrTzViewData::Zone(int ARow) const
{
    if (ARow < 0 || ARow >= m_nCount)
        return nullptr;
    if (FListId == TTzListId::TzListIdMode)
        return &FCtrI->m_aModeTzs[size_t(ARow)];
    return &FCtrI->m_aIOs[FListId == TTzListId::TzListIdOut ? 1 : 0]->m_aTimeZones[size_t(ARow)];
}

void TCtrTzViewData::UpdateAllView()
{
    m_nCount = 0;
    if (FCtrI != nullptr) {
        switch (FListId) {
        case TTzListId::TzListIdInOut:
            m_nCount = FCtrI->m_aIOs[0] ? TCtrIO::TzCount : 0;
            break;
        case TTzListId::TzListIdOut:
            // The second door needs both a second schedule and its object; a controller with one
            // schedule gets 0 rows even if the object exists.
            m_nCount = FCtrI->ScheduleIOCount() >= 2 && FCtrI->m_aIOs[1] ? TCtrIO::TzCount : 0;
            break;
        case TTzListId::TzListIdMode:
            m_nCount = int(FCtrI->m_aModeTzs.size());
            break;
        }
    }
    // The count must be set before this, because filling a row goes through Zone, which rejects
    // rows outside the count.
    RefillCache();
    TTableViewData::UpdateAllView();
}

void TCtrTzViewData::FillRowItem(int ARow, TCtrTzViewItem& VItem)
{
    // The item may still hold another row's cells, so images and texts are cleared first; a row
    // without a zone then stays blank instead of showing old data.
    VItem.ClearImages();
    VItem.m_aText.fill(QString());
    const TDbTimeZone* pZone = Zone(ARow);
    if (pZone == nullptr)
        return;
    FillColumns(TzColumns(), TTzRowRef{pZone, ARow, FListId == TTzListId::TzListIdMode}, VItem);
}

void TCtrTzViewData::GetData(TListItem& AItem)
{
    PutCells(AItem, RetrieveItem(AItem.Index), [](int, int) {});
}

TMyColumnOptions TCtrTzViewData::ColumnOptions(int AColId, int) const
{
    // The options depend on the column alone, so one static table serves every row and the index
    // is ignored.
    static const TViewColumnOptions<TzC> s_oOptions{
        {{TzC::ctzciEnabled, CheckBoxColumnOptions()},
         {TzC::ctzciDescription, {TMyColumnOption::mcoDrawSmallImage}},
         {TzC::ctzciEdit,
          {TMyColumnOption::mcoDrawSmallImage, TMyColumnOption::mcoSmallImageAlways, TMyColumnOption::mcoOnlyImages}}},
        {}};
    return s_oOptions.Of(AColId);
}
