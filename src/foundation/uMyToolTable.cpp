/*
 * Maps a tool type to its action and capability bits. The rows are written out by type and copied
 * once, on first use, into an array indexed by the type's ordinal, so that a lookup is a single
 * index. An ordinal without a row keeps zero capability bits, and both public functions treat that
 * as an unknown type. MyToolInfo tests the type with IsValidMyToolType before it indexes the
 * array, so a bad ordinal does not reach it.
 */
#include "foundation/uMyToolTable.h"

#include <array>

namespace {

using T = TMyToolType;
using A = TMyActionKind;

// A source row names its own type, so the order of the rows has no effect on the lookup.
struct TMyToolTableRow
{
    TMyToolType m_nType;
    std::optional<TMyActionKind> m_nAction;
    uint8_t m_nCaps;
};

// Give every row at least one capability bit, since zero marks a type as invalid. The bits are
// sums of the mtc flags: 0x46 is 0x40 + 0x04 + 0x02, a tool that may drop down a menu, does so
// when first added and occurs once per bar. If two rows named the same type, the later one would
// win.
constexpr TMyToolTableRow c_aMyToolRows[] = {
    {T::mtSeparator, std::nullopt, 0x10},
    {T::mtSpace, std::nullopt, 0x10},
    {T::mtBreak, std::nullopt, 0x10},
    {T::mtOpenItems, A::maOpenItems, 0x04},
    {T::mtCloseItems, A::maCloseItems, 0x04},
    {T::mtFacility, A::maFacility, 0x46},
    {T::mtTasks, A::maTasks, 0x06},
    {T::mtClose, A::maFileClose, 0x04},
    {T::mtCloseAll, A::maFileCloseAll, 0x04},
    {T::mtSave, A::maFileSave, 0x04},
    {T::mtSaveAll, A::maFileSaveAll, 0x04},
    {T::mtImport, A::maFileImport, 0x46},
    {T::mtExport, A::maFileExport, 0x46},
    {T::mtEditCut, A::maEditCut, 0x04},
    {T::mtEditCopy, A::maEditCopy, 0x04},
    {T::mtEditPaste, A::maEditPaste, 0x04},
    {T::mtEditAdd, A::maEditAdd, 0x04},
    {T::mtEditChange, A::maEditChange, 0x04},
    {T::mtEditDelete, A::maEditDelete, 0x04},
    {T::mtEditClear, A::maEditClear, 0x04},
    {T::mtReaderMode, A::maReaderMode, 0x47},
    {T::mtRdModeSearch, A::maRdModeSearch, 0x07},
    {T::mtRdModeAdd, A::maRdModeAdd, 0x07},
    {T::mtRdModeRemove, A::maRdModeRemove, 0x07},
    {T::mtRdModeUpdate, A::maRdModeUpdate, 0x07},
    {T::mtPrimaryCheckbox, A::maPrimaryCheckbox, 0x04},
    {T::mtAddTask, A::maAddTask, 0x04},
    {T::mtRefresh, A::maViewRefresh, 0x04},
    {T::mtKeyFormat, A::maKeyFormat, 0x66},
    {T::mtFilter, A::maFilter, 0x47},
    {T::mtQuickSearch, A::maQuickSearch, 0x0C},
    {T::mtKeyCells, A::maKeyCells, 0x25},
    {T::mtConnect, A::maConnect, 0x04},
    {T::mtDisconnect, A::maDisconnect, 0x04},
    {T::mtCvtSearch, A::maCvtSearch, 0x47},
    {T::mtCvtAdd, A::maCvtAdd, 0x04},
    {T::mtCvtUpdateFW, A::maCvtSetFirmware, 0x04},
    {T::mtCtrSearch, A::maCtrSearch, 0x46},
    {T::mtCtrUpdateFW, A::maCtrSetFirmware, 0x04},
    {T::mtOpenToEnter, A::maOpenToEnter, 0x04},
    {T::mtOpenToExit, A::maOpenToExit, 0x04},
    {T::mtLockDoorMode, A::maLockDoorMode, 0x05},
    {T::mtCtrEvacuationMode, A::maEvacuationMode, 0x05},
    {T::mtCtrSecurityMode, A::maCtrSecurityMode, 0x05},
    {T::mtCtrAlarmMode, A::maCtrAlarmMode, 0x05},
    {T::mtCtrPowerOff, A::maCtrPowerOff, 0x04},
    {T::mtCtrPowerOn, A::maCtrPowerOn, 0x04},
    {T::mtCtrPowerMode, A::maCtrPowerMode, 0x05},
    {T::mtCtrSyncClock, A::maCtrSyncClock, 0x04},
    {T::mtCtrRead, A::maCtrRead, 0x26},
    {T::mtCtrReadChanges, A::maCtrReadChanges, 0x26},
    {T::mtCtrWrite, A::maCtrWrite, 0x66},
    {T::mtCtrWriteChanges, A::maCtrWriteChanges, 0x66},
    {T::mtCtrPosRead, A::maCtrPosRead, 0x24},
    {T::mtCtrPosWrite, A::maCtrPosWrite, 0x24},
    {T::mtCtrReadNewEvents, A::maCtrReadNewEvents, 0x24},
    {T::mtRefreshHandbook, A::maRefreshHandbook, 0x24},
    {T::mtPhotoVerif, A::maPhotoVerif, 0x26},
    {T::mtCtrLastKey, A::maCtrLastKey, 0x0C},
    {T::mtExtTool1, A::maExtTool1, 0x04},
    {T::mtExtTool2, A::maExtTool2, 0x04},
    {T::mtExtTool3, A::maExtTool3, 0x04},
    {T::mtExtTool4, A::maExtTool4, 0x04},
    {T::mtExtTool5, A::maExtTool5, 0x04},
    {T::mtExtTool6, A::maExtTool6, 0x04},
    {T::mtExtTool7, A::maExtTool7, 0x04},
    {T::mtExtTool8, A::maExtTool8, 0x04},
    {T::mtExtTools, A::maExtTools, 0x06},
    {T::mtWebCam, A::maWebCam, 0x04},
    {T::mtDebugLog, A::maDebugLog, 0x07},
    {T::mtSettings, A::maSettings, 0x06},
    {T::mtHelp, A::maHelpContents, 0x04},
    {T::mtAbout, A::maHelpAbout, 0x04},
    {T::mtAddGroup, A::maAddGroup, 0x04},
    {T::mtMainMenu, A::maMainMenu, 0x04},
};

const std::array<TMyToolInfo, MyToolTypeCount>& MyToolTable()
{
    // Filled during the first call; C++ runs this initialisation once even when threads race for
    // it.
    static const std::array<TMyToolInfo, MyToolTypeCount> table = [] {
        // The empty braces zero all entries, which is what makes an ordinal without a row invalid.
        std::array<TMyToolInfo, MyToolTypeCount> t{};
        // The index is not checked here, so the ordinal of each row's type must be below
        // MyToolTypeCount.
        for (const TMyToolTableRow& r : c_aMyToolRows)
            t[size_t(r.m_nType)] = {r.m_nAction, r.m_nCaps};
        return t;
    }();
    return table;
}

} // namespace

bool IsValidMyToolType(TMyToolType AType)
{
    // As an unsigned number, a negative ordinal becomes a huge one, so the single upper bound
    // rejects it too. The bound has to be tested before the array is indexed.
    const auto n = static_cast<size_t>(AType);
    return n < MyToolTypeCount && MyToolTable()[n].m_nCaps != 0;
}

const TMyToolInfo& MyToolInfo(TMyToolType AType)
{
    // Static, because the function returns a reference that must stay valid after the call.
    static const TMyToolInfo none{};
    return IsValidMyToolType(AType) ? MyToolTable()[size_t(AType)] : none;
}
