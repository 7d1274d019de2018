/*
 * Turns the installed languages into a list of choices and maps between a list position and the
 * language stored in the dialog's working copy; it also reads, writes and resets the tray options
 * there. Positions 0 and 1 are fixed entries, which the lookup of the stored language relies on.
 */
#include "settings_dialogs/uSInterfacePgData.h"

#include "foundation/uAppSettings.h"
#include "main_window/uMainMenus.h"
#include "settings_dialogs/uSettingsTab.h"

#include <QObject>

std::vector<TSInterfacePgData::TLangItem> TSInterfacePgData::MakeLanguageItems(const std::vector<TLangInfo>& ALanguages,
                                                                              uint32_t ASystemLCID)
{
    // The order of these two matters: StoredLanguageIndex returns 0 and 1 for them without looking
    // at the list.
    std::vector<TLangItem> items{{TMainMenus::AutoLanguageCaption(ASystemLCID, ALanguages), kSystemLanguage},
                                 {QObject::tr("Internal English"), kInternalEnglish}};
    for (const TLangInfo& lang : ALanguages)
        items.push_back({lang.m_sDisplay, lang.m_nLocale});
    return items;
}

int TSInterfacePgData::StoredLanguageIndex(const std::vector<TLangItem>& AItems) const
{
    const uint32_t nLanguage = m_rDlg.WorkSet().m_nLanguage;
    if (nLanguage == kSystemLanguage)
        return 0;
    // Installed languages start at 2. With 1033 and 1036 installed, a stored 1036 gives 3; a
    // stored 1031 matches nothing and gives 1, as does kInternalEnglish.
    for (size_t i = 2; i < AItems.size(); ++i)
        if (AItems[i].m_nLCID == nLanguage)
            return static_cast<int>(i);
    return 1;
}

void TSInterfacePgData::SaveLanguage(const std::vector<TLangItem>& AItems, int AIndex)
{
    // The sign is tested before the cast, which would turn -1 into a huge position.
    if (AIndex < 0 || static_cast<size_t>(AIndex) >= AItems.size())
        return;
    m_rDlg.WorkSet().m_nLanguage = AItems[static_cast<size_t>(AIndex)].m_nLCID;
}

TSInterfacePgData::TTray TSInterfacePgData::LoadTray() const
{
    return {m_rDlg.WorkSet().m_fTrayMinimize, m_rDlg.WorkSet().m_fTrayIconAlways};
}

void TSInterfacePgData::SaveTray(const TTray& ATray)
{
    m_rDlg.WorkSet().m_fTrayMinimize = ATray.m_fMinimize;
    m_rDlg.WorkSet().m_fTrayIconAlways = ATray.m_fAlways;
}

bool TSInterfacePgData::ResetToDefault()
{
    TAppSettings& s = m_rDlg.WorkSet();
    // Values already at their defaults leave the dialog unmarked, and false tells the page that it
    // has nothing to reload.
    if (s.m_nLanguage == kSystemLanguage && !s.m_fTrayMinimize && !s.m_fTrayIconAlways)
        return false;
    s.m_nLanguage = kSystemLanguage;
    s.m_fTrayMinimize = false;
    s.m_fTrayIconAlways = false;
    m_rDlg.SetModifiedFlag(true);
    return true;
}
