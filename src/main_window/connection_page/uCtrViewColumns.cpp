// The columns of the controller table's rows (groups and controllers): what each cell shows and
// how the quick search tests it.
#include "main_window/connection_page/uCtrViewData.h"

#include "foundation/uFileUtils.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesCvtInfo.h"

// A named namespace: the unity build puts this file together with others that have their own aliases.
namespace ctr_view_columns {

using C = TCtrColumnId;
using S = TCtrIStateFlag;
using TItem = TCtrViewItem;
using TColumn = TViewColumn<TCtrInfo, TItem>;
using TCtrColumns = TViewColumnTable<TCtrInfo, TItem, kCtrViewColumnCount, C>;
using TGroupColumns = TViewColumnTable<TCtrGroup, TItem, kCtrViewColumnCount, C>;

// The evacuation column draws on two separate sources, the old emergency-open bit and the fire
// bit, each with its own valid bit. One valid source is enough for the column to show an image.
bool EvacuationValid(const TCtrInfo& ACtrI)
{
    return ACtrI.HasState(S::ctrisOldEmergOpenValid) || ACtrI.HasState(S::ctrisFireValid);
}

// Each on bit counts only together with its own valid bit, so a stale on bit of one source cannot
// pass under the valid bit of the other. With ctrisFireMode set but only ctrisOldEmergOpenValid
// valid, the result is false unless ctrisOldEmergOpen is set too.
bool EvacuationOn(const TCtrInfo& ACtrI)
{
    return (ACtrI.HasState(S::ctrisOldEmergOpenValid) && ACtrI.HasState(S::ctrisOldEmergOpen)) ||
           (ACtrI.HasState(S::ctrisFireValid) && ACtrI.HasState(S::ctrisFireMode));
}

// The valid and on bits of the five mode columns (the evacuation is handled apart).
bool ModeState(const TCtrInfo& ACtrI, C ACol, bool& VOn)
{
    // The starting pair belongs to the lock door column, which is why its case below only breaks.
    // A new mode column needs its own case, or it ends in the default and shows nothing.
    S nValid = S::ctrisLockDoorValid, nOn = S::ctrisLockDoor;
    switch (ACol) {
    case C::cciLockDoor:
        break;
    case C::cciSecurity:
        nValid = S::ctrisSecurityValid, nOn = S::ctrisSecurityMode;
        break;
    case C::cciAlarm:
        nValid = S::ctrisAlarmModeValid, nOn = S::ctrisAlarmMode;
        break;
    case C::cciEcPower:
        nValid = S::ctrisEcPowerValid, nOn = S::ctrisEcPower;
        break;
    // Two sources have to be combined here, which one pair of bits cannot express, so this case
    // returns directly.
    case C::cciEvacuation:
        VOn = EvacuationOn(ACtrI);
        return EvacuationValid(ACtrI);
    // VOn is left untouched on this path, so a caller must set it beforehand or look at the result
    // first. Both lambdas of ModeColumn do both.
    default:
        return false;
    }
    // VOn is written even when the valid bit is missing, so it means something only when the
    // function returns true.
    VOn = ACtrI.HasState(nOn);
    return ACtrI.HasState(nValid);
}

// A mode column: its image, drawn in colour while the mode is on; the search tests the on bit.
template <C ACol, int AImage> TColumn ModeColumn()
{
    // The column and the image are template parameters, so the lambdas can use them without a
    // capture. The column id also arrives as c and serves as the index into the cell arrays.
    return {.m_fnCell =
                [](const TCtrInfo& o, TItem& v, int c) {
                    bool fOn = false;
                    // There are three outcomes. An invalid state leaves the image at -1 and the
                    // cell empty, valid and on gives the image in colour, and valid but off gives
                    // the same image with m_aEnabled false, which GetData later turns into a
                    // disabled cell.
                    if (ModeState(o, ACol, fOn)) {
                        v.m_aImg[size_t(c)] = int8_t(AImage);
                        v.m_aEnabled[size_t(c)] = fOn;
                    }
                },
            .m_fnMatch = [](const TCtrInfo& o, const TQuickSearch& s) {
                bool fOn = false;
                // A controller whose state is not valid fails the search whether the user looks
                // for on or off, because its cell is empty.
                return ModeState(o, ACol, fOn) && s.CheckFlag(fOn);
            }};
}

// The document's text of a column, and the search in it.
template <C ACol> QString DocText(const TCtrInfo& ACtrI)
{
    return TDbDoc::CtrColumnText(ACtrI, ACol);
}
// Same source as DocText, but the column id comes at run time. That lets one function serve as the
// fallback of the whole table, while DocText is bound to one column and fits where only the object
// is passed.
QString AnyDocText(const TCtrInfo& ACtrI, int AColId)
{
    return TDbDoc::CtrColumnText(ACtrI, C(AColId));
}

// A sensor value shows only while the sensors are valid; the search looks in the document's text.
template <C ACol> TColumn SensorColumn()
{
    return {.m_fnText = [](const TCtrInfo& o) { return o.HasState(S::ctrisSensorsValid) ? DocText<ACol>(o) : QString(); },
            .m_fnMatch = [](const TCtrInfo& o, const TQuickSearch& s) { return s.CheckStr(DocText<ACol>(o)); }};
}

// The flag must be a plain function pointer, so callers may pass only lambdas without captures.
TColumn FlagColumn(bool (*AFlag)(const TCtrInfo&))
{
    return {.m_fnFlag = AFlag};
}

void PutConverterImage(const TCtrInfo& ACtrI, TItem& VItem, int AColId)
{
    // Null when the controller has no port or its port has no converter. In that case m_nCvtImg
    // keeps the -1 that FillRowItem put there.
    const TCvtInfo* pCvt = ACtrI.m_pPort ? ACtrI.m_pPort->m_pCvtInfo : nullptr;
    if (pCvt) {
        const TCvtModel m = pCvt->m_nModel;
        // The undefined model must be tested first, since the next test is a range comparison that
        // could otherwise take it in. The offsets from kDevType are 3 for an undefined model, 0
        // for models up to and including CvtModelQ814Vosk and 1 for the later ones, so the order
        // of the TCvtModel enumerators matters here.
        VItem.m_nCvtImg = int8_t(ConnImg::kDevType + (m == TCvtModel::CvtModelUndef        ? 3
                                                      : m <= TCvtModel::CvtModelQ814Vosk ? 0
                                                                                          : 1));
    }
    // This runs with or without a converter; without one it copies -1, which means no image.
    VItem.m_aImg[size_t(AColId)] = VItem.m_nCvtImg;
}

// A template because group rows and controller rows both use it; the object only needs an
// m_sDescription.
template <class TObj> void PutDescription(const TObj& AObj, TItem& VItem, int AColId)
{
    // Starts as no image, so the cell has one only if DescriptionCell sets it.
    int nImg = -1;
    DescriptionCell(AObj.m_sDescription, VItem.m_aText[size_t(AColId)], nImg);
    VItem.m_aImg[size_t(AColId)] = int8_t(nImg);
}

TStatusCell StatusOf(const TCtrInfo& ACtrI)
{
    return DeviceStatusCell(ACtrI.Activated(), ACtrI.m_nConnectStatus, ACtrI.RestoreConnect());
}

const TCtrColumns& CtrColumns()
{
    using T = TCtrInfo;
    using TText = QString (*)(const T&);
    // Built on the first call and kept for the rest of the run, so the entries must depend on
    // nothing but the object passed to them. An entry here overrides how its column is shown or
    // searched; the last argument, AnyDocText, covers the columns left out. The TText cast gives a
    // lambda the plain function pointer type.
    static const TCtrColumns s_oColumns{
        {
            {C::cciModel,
             {.m_fnText = &DocText<C::cciModel>,
              .m_fnMatch = [](const T& o, const TQuickSearch& s) {
                  // An undefined model is skipped, so its name cannot produce a hit.
                  return o.m_nModel != TCtrModel::ctrModelUndef && s.CheckStr(o.GetModelName());
              }}},
            {C::cciModelCode,
             {.m_fnText = &DocText<C::cciModelCode>,
              .m_fnMatch = [](const T& o, const TQuickSearch& s) {
                  // The search compares two upper-case hex digits padded with a zero: code 10 is
                  // searched as 0A and code 255 as FF.
                  return s.CheckStr(QStringLiteral("%1").arg(uint(o.m_nModelCode), 2, 16, QLatin1Char('0')).toUpper());
              }}},
            {C::cciSn,
             {.m_fnText = &DocText<C::cciSn>,
              .m_fnMatch = [](const T& o, const TQuickSearch& s) { return s.CheckStr(QString::number(o.m_nSn)); }}},
            {C::cciAddress,
             {.m_fnText = &DocText<C::cciAddress>,
              .m_fnMatch = [](const T& o, const TQuickSearch& s) { return s.CheckStr(QString::number(o.m_nAddress)); }}},
            {C::cciConverter, {.m_fnText = &DocText<C::cciConverter>, .m_fnCell = &PutConverterImage}},
            {C::cciFwBuild,
             {.m_fnText = &DocText<C::cciFwBuild>,
              .m_fnMatch = [](const T& o, const TQuickSearch& s) { return s.CheckDateTime(o.m_dtFwBuild); }}},
            {C::cciNewFwVersion,
             {.m_fnText = &DocText<C::cciNewFwVersion>,
              .m_fnCell =
                  [](const T& o, TItem& v, int) {
                      // This cell function adds no text; it only sets the highlight, when
                      // CompareVersions returns a negative value for the current version against
                      // the new one.
                      v.m_fNewVersionHighlight = CompareVersions(o.m_nFwVersion, o.m_nNewFwVersion) < 0;
                  },
              .m_fnMatch = [](const T& o, const TQuickSearch& s) {
                  // Version 0 stands for no new version and must not be found as a version text.
                  return o.m_nNewFwVersion != 0 && s.CheckStr(VersionToStr(o.m_nNewFwVersion));
              }}},
            {C::cciQuickEvent, FlagColumn([](const T& o) { return o.QuickEvent(); })},
            {C::cciEventLog, FlagColumn([](const T& o) { return o.EventLog(); })},
            {C::cciEventCount,
             {.m_fnText = &DocText<C::cciEventCount>,
              .m_fnMatch = [](const T& o, const TQuickSearch& s) {
                  // A count of -1 means there is none, so searching for 1 does not hit such a row.
                  return o.GetEventCount() != -1 && s.CheckStr(QString::number(o.GetEventCount()));
              }}},
            {C::cciAutoSyncClock, FlagColumn([](const T& o) { return o.AutoSyncClock(); })},
            {C::cciClockSync,
             {.m_fnText = &DocText<C::cciClockSync>,
              .m_fnCell =
                  [](const T& o, TItem& v, int) {
                      // Out of sync needs a valid state as well. While the clock state is unknown,
                      // the row is not marked.
                      v.m_fClockOutOfSync = o.HasState(S::ctrisClockSyncValid) && !o.HasState(S::ctrisClockSync);
                  },
              .m_fnMatch = [](const T& o, const TQuickSearch& s) {
                  // As with the mode columns, an unknown state matches neither on nor off.
                  return o.HasState(S::ctrisClockSyncValid) && s.CheckFlag(o.HasState(S::ctrisClockSync));
              }}},
            {C::cciLockDoor, ModeColumn<C::cciLockDoor, ConnImg::kLockDoor>()},
            {C::cciEvacuation, ModeColumn<C::cciEvacuation, ConnImg::kEvacuation>()},
            {C::cciSecurity, ModeColumn<C::cciSecurity, ConnImg::kSecurity>()},
            {C::cciAlarm, ModeColumn<C::cciAlarm, ConnImg::kAlarm>()},
            {C::cciEcPower, ModeColumn<C::cciEcPower, ConnImg::kPower>()},
            {C::cci12V, SensorColumn<C::cci12V>()},
            {C::cciCR2032, SensorColumn<C::cciCR2032>()},
            {C::cciTemperature, SensorColumn<C::cciTemperature>()},
            {C::cciAutoConnect, FlagColumn([](const T& o) { return o.AutoConnect(); })},
            {C::cciStatus,
             {.m_fnCell =
                  [](const T& o, TItem& v, int c) {
                      // Text and image come from one TStatusCell, so the two cannot disagree
                      // within a row.
                      const TStatusCell cell = StatusOf(o);
                      v.m_aText[size_t(c)] = cell.m_sText;
                      v.m_aImg[size_t(c)] = int8_t(cell.m_nImg);
                  },
              .m_fnMatch = [](const T& o, const TQuickSearch& s) {
                  const QString sText = DocText<C::cciStatus>(o);
                  // A controller without a status text is not offered to the search at all.
                  return !sText.isEmpty() && s.CheckStr(sText);
              }}},
            {C::cciConnectDate,
             {.m_fnText = TText([](const T& o) { return ConnDateTimeText(o.m_dtConnectDate); }),
              .m_fnMatch = [](const T& o, const TQuickSearch& s) { return s.CheckDateTime(o.m_dtConnectDate); }}},
            // The search looks in the whole description.
            {C::cciDescription,
             {.m_fnCell = &PutDescription<T>,
              .m_fnMatch = [](const T& o, const TQuickSearch& s) { return s.CheckStr(DocText<C::cciDescription>(o)); }}},
        },
        // Name, port, version, firmware type, mode, passage point, reader mode, options, counts and
        // areas: the document's text.
        &AnyDocText};
    return s_oColumns;
}

// A group row shows its name and description only.
const TGroupColumns& GroupColumns()
{
    // No fallback function is given here, unlike in CtrColumns. There are no matchers either,
    // since AddGroupRecs adds group rows without testing them against the search.
    static const TGroupColumns s_oColumns{
        {C::cciName, {.m_fnText = [](const TCtrGroup& g) { return g.m_sName; }}},
        {C::cciDescription, {.m_fnCell = &PutDescription<TCtrGroup>}},
    };
    return s_oColumns;
}

} // namespace ctr_view_columns

// FillRowItem calls this for group rows, after it has reset the item.
void TCtrViewData::FillGroupCells(const TCtrGroup& AGroup, TViewItem& VItem)
{
    FillColumns(ctr_view_columns::GroupColumns(), AGroup, VItem);
}

// The cell functions rely on the reset done by FillRowItem: several of them write only when they
// have something to show, so an item that was not reset could keep another row's image.
void TCtrViewData::FillCtrCells(const TCtrInfo& ACtrI, TViewItem& VItem)
{
    FillColumns(ctr_view_columns::CtrColumns(), ACtrI, VItem);
}

// Called while the rows are being built, before any cell is filled. The matchers therefore work
// from the controller itself and never from a cached TCtrViewItem.
bool TCtrViewData::CtrRowMatchesSearch(const TCtrInfo& ACtrI, const TQuickSearch& ASearch, TCtrColumnId ACol) const
{
    return ColumnsMatch(ctr_view_columns::CtrColumns(), ACtrI, ASearch, ACol);
}
