/*
 * Fills the settings with defaults, delivers collected changes to observers and answers lookups in
 * the stored fields. Changes gather in m_rUpdateInfo while a bracket is open; the EndUpdate that
 * brings the counter to 0 hands them to DoNotifyAll, which shows them through U() during the
 * calls. The static converters at the end translate between sets and the plain numbers of the
 * settings file.
 */
#include "foundation/uAppSettings.h"

#include "foundation/uUpdateBracket.h"

#include <algorithm>

TAppSettingsFields::TAppSettingsFields(bool APortable)
{
    m_sDocDir = GetDefaultDocDir(APortable);
    GetDefaultWinPos(m_aWinPos);
    GetDefaultWinSize(m_aWinSize);
    GetDefaultWinState(m_aWinState);
    for (int id = 1; id <= MyToolbarCount; ++id)
        GetDefaultToolbarSettings(static_cast<TMyToolbarId>(id), m_aToolBars[static_cast<TMyToolbarId>(id)]);
    for (int id = 1; id <= MyTableCount; ++id)
        GetDefaultTableSettings(static_cast<TMyTableId>(id), m_aTables[static_cast<TMyTableId>(id)]);
    GetDefaultThemeSettings(m_oThemes);
    m_aExtTools = GetDefaultExtTools();
    GetDefaultShortcuts(m_rShortcuts);
    m_aListenItems = GetDefaultListenPorts();
}

TAppSettings* g_pAppSettings = nullptr;

const TAppSettings& AppSettingsOrDefaults()
{
    // Built once, on the first call, and never stored in g_pAppSettings, so code testing that
    // pointer still sees null.
    static const TAppSettings s_oDefaults(false);
    return g_pAppSettings ? *g_pAppSettings : s_oDefaults;
}

bool SaveConnectDates()
{
    return g_pAppSettings && g_pAppSettings->m_fSaveConnectDate;
}

TAppSettings::TAppSettings(bool APortable) : TAppSettingsFields(APortable), m_fPortable(APortable) {}

TAppSettings::~TAppSettings() = default;

void TAppSettings::Reset()
{
    // The bracket closes on return, after the fields hold their defaults, so observers do not read
    // the old values.
    TUpdateGuard<TAppSettings> upd(*this);
    for (int f = 0; f < AppSetUFlagCount; ++f)
        m_rUpdateInfo.m_nFlags.Include(static_cast<TAppSetUFlag>(f));
    for (int id = 1; id <= MyToolbarCount; ++id)
        m_rUpdateInfo.m_nTBs.Include(static_cast<TMyToolbarId>(id));
    for (int id = 1; id <= MyTableCount; ++id)
        m_rUpdateInfo.m_nTables.Include(static_cast<TMyTableId>(id));
    // Assigns the fields' base part only; the file name, the bracket counter and the flags just
    // collected survive.
    static_cast<TAppSettingsFields&>(*this) = TAppSettingsFields(m_fPortable);
}

void TAppSettings::GetParams(TAppSettings& VDest) const
{
    if (&VDest != this)
        static_cast<TAppSettingsFields&>(VDest) = static_cast<const TAppSettingsFields&>(*this);
}

void TAppSettings::EndUpdate()
{
    // An unmatched call is ignored. If the counter fell to -1, the next bracket would go to 0 and
    // back to -1 and never notify.
    if (m_nUpdate <= 0)
        return;
    // Only the flags are tested, which is why AddToolbarUpdate and AddTableUpdate raise asufOther
    // along with their id.
    if (--m_nUpdate == 0 && !m_rUpdateInfo.m_nFlags.IsEmpty())
        DoNotifyAll();
}

void TAppSettings::AddUpdateFlag(int AFlag)
{
    if (AFlag >= 0 && AFlag < 32)
        m_rUpdateInfo.m_nFlags.Include(static_cast<TAppSetUFlag>(AFlag));
}

void TAppSettings::AddToolbarUpdate(TMyToolbarId ATbId)
{
    m_rUpdateInfo.m_nFlags.Include(TAppSetUFlag::asufOther);
    m_rUpdateInfo.m_nTBs.Include(ATbId);
}

void TAppSettings::AddTableUpdate(TMyTableId ATableId)
{
    m_rUpdateInfo.m_nFlags.Include(TAppSetUFlag::asufOther);
    m_rUpdateInfo.m_nTables.Include(ATableId);
}

void TAppSettings::ResetUpdateInfo()
{
    m_rUpdateInfo = TUpdateInfo();
}

const TAppSettings::TUpdateInfo& TAppSettings::U() const
{
    static const TUpdateInfo empty;
    return m_pU != nullptr ? *m_pU : empty;
}

void TAppSettings::DoNotifyAll()
{
    // The record is copied and cleared before the calls, so that changes made by an observer start
    // a new record instead of mixing with this one.
    const TUpdateInfo local = m_rUpdateInfo;
    ResetUpdateInfo();
    // A nested notification (a setter called by an observer) publishes its own record and hands the
    // outer one back when it ends.
    struct TRestore
    {
        const TUpdateInfo*& m_pRef;
        const TUpdateInfo* m_pOld;
        ~TRestore() { m_pRef = m_pOld; }
    } restore{m_pU, m_pU};
    m_pU = &local;
    TSimpleNotifier::DoNotifyAll();
}

TAppTheme* TAppSettings::GetCurrentTheme() const
{
    if (m_nCurrTheme < 0 || static_cast<size_t>(m_nCurrTheme) >= m_oThemes.size())
        return nullptr;
    return m_oThemes[static_cast<size_t>(m_nCurrTheme)].get();
}

void TAppSettings::GetElementFont(TAppFontElementId AId, TAppThemeFont& VFont, bool AAllowDefault) const
{
    VFont.m_sFontName.clear();
    VFont.m_nFontSize = -1;
    if (const TAppTheme* theme = GetCurrentTheme()) {
        // The first entry found going up the parents is taken whole, even if incomplete. An entry
        // with a name but size 0 keeps its name and, with AAllowDefault, gets its size from the
        // default of AId, not from a parent.
        for (TAppFontElementId id = AId; id != TAppFontElementId::afeNone; id = GetParentFontElement(id)) {
            auto it = theme->m_oFonts.find(id);
            if (it != theme->m_oFonts.end()) {
                VFont = it->second;
                break;
            }
        }
    }
    if (AAllowDefault && (VFont.m_sFontName.isEmpty() || VFont.m_nFontSize <= 0)) {
        TAppThemeFont def;
        GetDefaultFont(AId, def);
        if (VFont.m_sFontName.isEmpty())
            VFont.m_sFontName = def.m_sFontName;
        if (VFont.m_nFontSize <= 0)
            VFont.m_nFontSize = def.m_nFontSize;
    }
}

bool TAppSettings::GetToolbarVisible(TMyToolbarId ATbId) const
{
    return TMyToolbarsSettings::InRange(ATbId) && m_aToolBars[ATbId].GetVisible();
}

bool TAppSettings::GetDLogCompoment(TLogComponent AComp) const
{
    return Ord(AComp) <= 7 && m_nDLogComponents.Contains(AComp);
}

bool TAppSettings::CheckExcludeComPort(const QString& APortName) const
{
    // Needs the list in ascending order; in an unsorted one a present name can be missed.
    return std::binary_search(m_aExcludeCom.cbegin(), m_aExcludeCom.cend(), APortName);
}

bool TAppSettings::IsNotCvtPort(const QString& APortName) const
{
    return std::binary_search(m_aNotCvtPorts.cbegin(), m_aNotCvtPorts.cend(), APortName);
}

uint32_t TAppSettings::LogComponentsToUInt(TLogComponents AComps)
{
    // Bits 1 to 5 of the set become bits 0 to 4 of the number: 0x22 gives 0x11. Bit 0 is dropped.
    return static_cast<uint32_t>(AComps.ToBits() >> 1) & 0x1F;
}

TLogComponents TAppSettings::UIntToLogComponents(uint32_t AValue)
{
    // The reverse shift: 0x11 gives 0x22. Higher bits of the input are masked off, so 0xFF gives
    // 0x3E.
    return TLogComponents::FromBits(static_cast<uint64_t>(AValue & 0x1F) << 1);
}

TCtrParamKinds TAppSettings::OldBitsToCtrParams(uint32_t AOldBits)
{
    using enum TCtrParamKind;
    TCtrParamKinds r;
    // Several old bits can share one kind, and one of them is enough to set it: 0x42 (bits 1 and
    // 6) gives ctrpLockTimes and ctrpKeys. Bits above 12 are ignored.
    auto any = [AOldBits](uint32_t mask) { return (AOldBits & mask) != 0; };
    if (any(1u << 0))
        r += ctrpInfoLines;
    if (any((1u << 1) | (1u << 2)))
        r += ctrpLockTimes;
    if (any((1u << 3) | (1u << 4) | (1u << 5)))
        r += ctrpTimeZones;
    if (any((1u << 6) | (1u << 7)))
        r += ctrpKeys;
    if (any(1u << 8))
        r += ctrpEC;
    if (any(1u << 9))
        r += ctrpSecurity;
    if (any(1u << 10))
        r += ctrpFire;
    if (any(1u << 11))
        r += ctrpApbTime;
    if (any(1u << 12))
        r += ctrpCvd19Maxs;
    return r;
}
