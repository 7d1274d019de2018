// The columns of the device tree's rows by row type: what each cell shows and how the quick search
// tests it.
#include "main_window/connection_page/uDevViewData.h"

#include "foundation/uFileUtils.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesCvtInfo.h"

// A named namespace: the unity build puts this file together with others that have their own aliases.
namespace dev_view_columns {

using D = TDevColumnId;
using TItem = TDevViewItem;
using TCvtColumns = TViewColumnTable<TCvtInfo, TItem, kDevViewColumnCount, D>;
using TPortColumns = TViewColumnTable<TCvtPortInfo, TItem, kDevViewColumnCount, D>;
using TCtrColumns = TViewColumnTable<TCtrInfo, TItem, kDevViewColumnCount, D>;

// A negative number means no value and gives an empty cell, while 0 is a real value: -1 gives
// nothing, 0 gives "0".
QString DevNumberText(int64_t AValue)
{
    return AValue < 0 ? QString() : QString::number(AValue);
}

// Here 0 is the value for none, unlike in DevNumberText.
QString NewVersionText(uint32_t ANewVersion)
{
    return ANewVersion == 0 ? QString() : VersionToStr(ANewVersion);
}

// A case-sensitive search of the search text in a number's text.
bool DevPlainSubstring(const QString& AText, const TQuickSearch& ASearch)
{
    // The text may be found anywhere, so 2 finds 12 and 25. An empty search text is contained in
    // any string and matches.
    return AText.contains(ASearch.Text(), Qt::CaseSensitive);
}

// Text and image go to the same column index, so one TStatusCell fills the whole cell.
void PutStatus(TItem& VItem, const TStatusCell& ACell)
{
    VItem.m_aText[size_t(D::dciStatus)] = ACell.m_sText;
    VItem.m_aImg[size_t(D::dciStatus)] = int8_t(ACell.m_nImg);
}

void PutDescription(TItem& VItem, const QString& ADescription)
{
    // Stays -1, no image, unless DescriptionCell sets it.
    int nImg = -1;
    DescriptionCell(ADescription, VItem.m_aText[size_t(D::dciDescription)], nImg);
    VItem.m_aImg[size_t(D::dciDescription)] = int8_t(nImg);
}

// The status cell and the description cell of any device; the search looks in the status text and
// in the whole description.
template <class TObj> TStatusCell StatusOf(const TObj& AObj)
{
    // Serves ports and controllers, which carry the restore flag themselves.
    return DeviceStatusCell(AObj.Activated(), AObj.m_nConnectStatus, AObj.RestoreConnect());
}
// A converter takes the restore flag from its current port, and without one the flag counts as
// false. This specialisation has to stand before StatusColumn is first instantiated for TCvtInfo;
// further down, the program would be ill-formed.
template <> TStatusCell StatusOf(const TCvtInfo& ACvtI)
{
    const TCvtPortInfo* pPort = ACvtI.CurrentPort();
    return DeviceStatusCell(ACvtI.Activated(), ACvtI.m_nConnectStatus, pPort && pPort->RestoreConnect());
}
template <class TObj> TViewColumn<TObj, TItem> StatusColumn()
{
    // Cell and search go through the same StatusOf, so the search looks in the text the user sees,
    // for converters too.
    return {.m_fnCell = [](const TObj& o, TItem& v, int) { PutStatus(v, StatusOf(o)); },
            .m_fnMatch = [](const TObj& o, const TQuickSearch& s) { return s.CheckStr(StatusOf(o).m_sText); }};
}
template <class TObj> TViewColumn<TObj, TItem> DescriptionColumn()
{
    // The search reads m_sDescription directly and does not depend on the text that
    // DescriptionCell chose for the cell.
    return {.m_fnCell = [](const TObj& o, TItem& v, int) { PutDescription(v, o.m_sDescription); },
            .m_fnMatch = [](const TObj& o, const TQuickSearch& s) { return s.CheckStr(o.m_sDescription); }};
}
template <class TObj> TViewColumn<TObj, TItem> ConnectDateColumn()
{
    // The search receives the date value and not the formatted text, so changing the display
    // format does not change the hits.
    return {.m_fnText = [](const TObj& o) { return ConnDateTimeText(o.m_dtConnectDate); },
            .m_fnMatch = [](const TObj& o, const TQuickSearch& s) { return s.CheckDateTime(o.m_dtConnectDate); }};
}
template <class TObj> TViewColumn<TObj, TItem> FwBuildColumn()
{
    // Handled like the connect date, with the value itself going to the search.
    return {.m_fnText = [](const TObj& o) { return ConnDateTimeText(o.m_dtFwBuild); },
            .m_fnMatch = [](const TObj& o, const TQuickSearch& s) { return s.CheckDateTime(o.m_dtFwBuild); }};
}
template <class TObj> TViewColumn<TObj, TItem> NewFwVersionColumn()
{
    return {.m_fnText = [](const TObj& o) { return NewVersionText(o.m_nNewFwVersion); },
            .m_fnMatch = [](const TObj& o, const TQuickSearch& s) {
                // A zero version has an empty cell, so it must not match either. The test also
                // keeps zero from reaching VersionToStr.
                return o.m_nNewFwVersion != 0 && s.CheckStr(VersionToStr(o.m_nNewFwVersion));
            }};
}
template <class TObj> TViewColumn<TObj, TItem> FlagColumn(bool (*AFlag)(const TObj&))
{
    // Takes a plain function pointer, which is why the small functions such as AutoConnectOf
    // exist: a pointer to a member function would not convert to this type.
    return {.m_fnFlag = AFlag};
}
template <class TObj> TViewColumn<TObj, TItem> NameColumn()
{
    return {.m_fnText = [](const TObj& o) { return o.GetDisplayName(); }};
}
// The model's name; the search skips an unknown model.
template <class TObj, auto AUndefModel> TViewColumn<TObj, TItem> ModelColumn()
{
    // The undefined value is a template parameter of type auto, because converters and controllers
    // have different model enums. The cell shows the name even for an undefined model; only the
    // search leaves it out.
    return {.m_fnText = [](const TObj& o) { return o.GetModelName(); },
            .m_fnMatch = [](const TObj& o, const TQuickSearch& s) {
                return o.m_nModel != AUndefModel && s.CheckStr(o.GetModelName());
            }};
}
// Wraps the member call in a free function that FlagColumn can accept. The same goes for the two
// functions below.
template <class TObj> bool AutoConnectOf(const TObj& AObj)
{
    return AObj.AutoConnect();
}
template <class TObj> bool AlwaysPresentOf(const TObj& AObj)
{
    return AObj.AlwaysPresent();
}
template <class TObj> bool HiddenOf(const TObj& AObj)
{
    return AObj.Hidden();
}

// A list of column ids with their columns, the form in which the shared groups of columns are
// handed to With().
template <class TObj> using TColumnEntries = std::vector<std::pair<D, TViewColumn<TObj, TItem>>>;

// The connection columns of every row type.
template <class TObj> TColumnEntries<TObj> ConnectionColumns()
{
    // The object type needs AutoConnect, AlwaysPresent, Activated, m_nConnectStatus and
    // m_dtConnectDate. The restore flag is read through StatusOf, so a type that keeps it
    // elsewhere needs its own specialisation.
    return {{D::dciAutoConnect, FlagColumn<TObj>(&AutoConnectOf<TObj>)},
            {D::dciStatus, StatusColumn<TObj>()},
            {D::dciConnectDate, ConnectDateColumn<TObj>()},
            {D::dciAlwaysPresent, FlagColumn<TObj>(&AlwaysPresentOf<TObj>)}};
}

// The hidden flag and the description of converters and controllers.
template <class TObj> TColumnEntries<TObj> HiddenAndDescriptionColumns()
{
    // Kept apart from ConnectionColumns because the port table does not use these two columns.
    return {{D::dciHidden, FlagColumn<TObj>(&HiddenOf<TObj>)}, {D::dciDescription, DescriptionColumn<TObj>()}};
}

const TCvtColumns& CvtColumns()
{
    using T = TCvtInfo;
    // The current port's cells; none without a current port.
    using TPortText = QString (*)(const T&);
    // Built once, on the first call, from the converter's own entries and then the shared ones.
    // Address, IP and busy text belong to the current port, which may be null, so each of these
    // lambdas tests it before reading. The TPortText cast turns the lambda into a plain function
    // pointer.
    static const TCvtColumns s_oColumns = TCvtColumns{
        {D::dciName, NameColumn<T>()},
        {D::dciModel, ModelColumn<T, TCvtModel::CvtModelUndef>()},
        {D::dciSn,
         {.m_fnText = [](const T& o) { return DevNumberText(o.m_nSn); },
          .m_fnMatch = [](const T& o, const TQuickSearch& s) { return s.CheckStr(QString::number(o.m_nSn)); }}},
        {D::dciAddress,
         {.m_fnText = TPortText([](const T& o) { return o.CurrentPort() ? o.CurrentPort()->m_sPortName : QString(); }),
          .m_fnMatch = [](const T& o, const TQuickSearch& s) {
              // Without a current port the cell is empty and the row cannot match in this column.
              return o.CurrentPort() && s.CheckStr(o.CurrentPort()->m_sPortName);
          }}},
        {D::dciIP,
         {.m_fnText = TPortText([](const T& o) { return o.CurrentPort() ? o.CurrentPort()->m_sRemoteIP : QString(); }),
          .m_fnMatch = [](const T& o, const TQuickSearch& s) {
              return o.CurrentPort() && s.CheckStr(o.CurrentPort()->m_sRemoteIP);
          }}},
        {D::dciBusy,
         {.m_fnText = TPortText([](const T& o) { return o.CurrentPort() ? o.CurrentPort()->m_sBusy : QString(); }),
          .m_fnMatch = [](const T& o, const TQuickSearch& s) {
              return o.CurrentPort() && s.CheckStr(o.CurrentPort()->m_sBusy);
          }}},
        {D::dciFwVersion, {.m_fnText = [](const T& o) { return VersionToStr(o.m_nFwVersion); }}},
        {D::dciFwBuild, FwBuildColumn<T>()},
        {D::dciFwType, {.m_fnText = [](const T& o) { return CvtFwTypeName(o.m_nFwType); }}},
        {D::dciNewFwVersion, NewFwVersionColumn<T>()},
        {D::dciMode, {.m_fnText = [](const T& o) { return o.GetCvtModeName(); }}},
        {D::dciMissingCtrs, {.m_fnText = [](const T& o) { return QString::number(o.GetMissingCtrs()); }}},
        {D::dciPresentCtrs, {.m_fnText = [](const T& o) { return QString::number(o.m_nPresentCtrs); }}},
        {D::dciConnectCtrs, {.m_fnText = [](const T& o) { return QString::number(o.m_nConnectCtrs); }}},
    }.With(ConnectionColumns<T>()).With(HiddenAndDescriptionColumns<T>());
    return s_oColumns;
}

const TPortColumns& PortColumns()
{
    using T = TCvtPortInfo;
    using TCount = QString (*)(const T&);
    // A port reads its name, address, IP and busy text from itself, where a converter goes through
    // its current port. Only the connection columns are added, so a port has no hidden or
    // description column.
    static const TPortColumns s_oColumns = TPortColumns{
        {D::dciName, NameColumn<T>()},
        {D::dciAddress, {.m_fnText = [](const T& o) { return o.m_sPortName; }}},
        {D::dciIP, {.m_fnText = [](const T& o) { return o.m_sRemoteIP; }}},
        {D::dciBusy, {.m_fnText = [](const T& o) { return o.m_sBusy; }}},
        {D::dciMissingCtrs,
         {.m_fnText = TCount([](const T& o) { return QString::number(o.GetMissingCtrs()); }),
          .m_fnMatch = [](const T& o, const TQuickSearch& s) {
              // The count is searched as plain text through DevPlainSubstring: a port with 12
              // missing controllers is found by 1, by 2 and by 12.
              return DevPlainSubstring(QString::number(o.GetMissingCtrs()), s);
          }}},
        {D::dciPresentCtrs,
         {.m_fnText = TCount([](const T& o) { return QString::number(o.m_nPresentCtrs); }),
          .m_fnMatch = [](const T& o, const TQuickSearch& s) {
              return DevPlainSubstring(QString::number(o.m_nPresentCtrs), s);
          }}},
        {D::dciConnectCtrs,
         {.m_fnText = TCount([](const T& o) { return QString::number(o.m_nConnectCtrs); }),
          .m_fnMatch = [](const T& o, const TQuickSearch& s) {
              return DevPlainSubstring(QString::number(o.m_nConnectCtrs), s);
          }}},
    }.With(ConnectionColumns<T>());
    return s_oColumns;
}

const TCtrColumns& CtrColumns()
{
    using T = TCtrInfo;
    using TNumber = QString (*)(const T&);
    // The number columns search with DevPlainSubstring, while model and new version use CheckStr
    // and the build date CheckDateTime. The TNumber cast again only fixes the pointer type.
    static const TCtrColumns s_oColumns = TCtrColumns{
        {D::dciName, NameColumn<T>()},
        {D::dciModel, ModelColumn<T, TCtrModel::ctrModelUndef>()},
        {D::dciSn,
         {.m_fnText = TNumber([](const T& o) { return DevNumberText(CtrIdToSn(o.m_nId)); }),
          .m_fnMatch = [](const T& o, const TQuickSearch& s) { return DevPlainSubstring(QString::number(o.m_nSn), s); }}},
        {D::dciAddress,
         {.m_fnText = TNumber([](const T& o) { return DevNumberText(o.m_nAddress); }),
          .m_fnMatch = [](const T& o, const TQuickSearch& s) {
              // The number is turned into text first, so address 25 is found by 5 as well.
              return DevPlainSubstring(QString::number(o.m_nAddress), s);
          }}},
        {D::dciFwVersion,
         {.m_fnText = TNumber([](const T& o) { return VersionToStr(o.m_nFwVersion); }),
          .m_fnMatch = [](const T& o, const TQuickSearch& s) { return DevPlainSubstring(VersionToStr(o.m_nFwVersion), s); }}},
        {D::dciFwBuild, FwBuildColumn<T>()},
        {D::dciFwType, {.m_fnText = [](const T& o) { return CtrFwTypeName(o.m_nFwType); }}},
        {D::dciNewFwVersion, NewFwVersionColumn<T>()},
        {D::dciMode, {.m_fnText = [](const T& o) { return o.GetCtrModeName(); }}},
        {D::dciMaxKeys,
         {.m_fnText = TNumber([](const T& o) { return QString::number(o.m_nMaxKeys); }),
          .m_fnMatch = [](const T& o, const TQuickSearch& s) { return DevPlainSubstring(QString::number(o.m_nMaxKeys), s); }}},
    }.With(ConnectionColumns<T>()).With(HiddenAndDescriptionColumns<T>());
    return s_oColumns;
}

} // namespace dev_view_columns

void TDevViewData::FillCvtItem(const TCvtInfo& ACvtI, TViewItem& VItem, TDvdRec& ARec)
{
    // The icon tells a known converter (kDevType + 1) from one of undefined model (kDevType + 3).
    const bool fDefined = ACvtI.m_nModel != TCvtModel::CvtModelUndef;
    VItem.m_nIconImg = int8_t(ConnImg::kDevType + (fDefined ? 1 : 3));
    FillColumns(dev_view_columns::CvtColumns(), ACvtI, VItem);
    // The versions are compared only while the column is visible. The result goes into the row
    // record and not into the item, and with the column hidden the record keeps its earlier value.
    if (Visible(TDevColumnId::dciNewFwVersion))
        ARec.m_fNewVersionHighlight = CompareVersions(ACvtI.m_nFwVersion, ACvtI.m_nNewFwVersion) < 0;
}

void TDevViewData::FillPortItem(const TCvtPortInfo& APortI, TViewItem& VItem)
{
    switch (APortI.m_nPortType) {
    case TPortType::ptComPort:
    case TPortType::ptServer:
    case TPortType::ptClient:
    case TPortType::ptProxy:
        // The image is found by the distance from ptComPort, so the COM port gets kPortType
        // itself. The images from kPortType on must stand in the same order as the enumerators;
        // inserting a port type among these four shifts the icons.
        VItem.m_nIconImg = int8_t(ConnImg::kPortType + int(APortI.m_nPortType) - int(TPortType::ptComPort));
        break;
    case TPortType::ptPortUndef:
        // An undefined port shares the icon of an undefined converter.
        VItem.m_nIconImg = int8_t(ConnImg::kDevType + 3);
        break;
    // Any other type leaves the icon as the caller had it; the cells are still filled below.
    default:
        break;
    }
    FillColumns(dev_view_columns::PortColumns(), APortI, VItem);
}

void TDevViewData::FillCtrItem(const TCtrInfo& ACtrI, TViewItem& VItem, TDvdRec& ARec)
{
    // The same icon offset that the controller table uses for its controller rows.
    VItem.m_nIconImg = int8_t(ConnImg::kDevType + 2);
    FillColumns(dev_view_columns::CtrColumns(), ACtrI, VItem);
    // Follows the same rule as for converters: no comparison while the column is hidden, and the
    // flag is kept in the record.
    if (Visible(TDevColumnId::dciNewFwVersion))
        ARec.m_fNewVersionHighlight = CompareVersions(ACtrI.m_nFwVersion, ACtrI.m_nNewFwVersion) < 0;
}

// Uses the same table as FillCvtItem, so a column added to CvtColumns is at once available to both
// display and search.
bool TDevViewData::CvtMatchesSearch(const TCvtInfo& ACvtI, const TQuickSearch& ASearch, TDevColumnId ACol) const
{
    return ColumnsMatch(dev_view_columns::CvtColumns(), ACvtI, ASearch, ACol);
}

// The port table decides here, so the same column may be tested differently than for a converter:
// counts are matched as plain substrings.
bool TDevViewData::PortMatchesSearch(const TCvtPortInfo& APortI, const TQuickSearch& ASearch, TDevColumnId ACol) const
{
    return ColumnsMatch(dev_view_columns::PortColumns(), APortI, ASearch, ACol);
}

// Reads the controller itself and needs no filled item, so it does not matter whether the row is
// in the cache.
bool TDevViewData::CtrMatchesSearch(const TCtrInfo& ACtrI, const TQuickSearch& ASearch, TDevColumnId ACol) const
{
    return ColumnsMatch(dev_view_columns::CtrColumns(), ACtrI, ASearch, ACol);
}
