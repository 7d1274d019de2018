#pragma once

// The rules of the settings dialog's "Appearance" page as plain code: the interface language list
// ("<Auto> [name]", "Internal English", then the installed languages in the application's order),
// the item that shows the stored language, the language an item stores, and the tray options.
// Main thread only.

#include "foundation/uAppTypes.h"

#include <QString>

#include <cstdint>
#include <vector>

class ISettingsDlg;

class TSInterfacePgData
{
public:
    // All bits set: the built-in English texts; 0: the system's language.
    static constexpr uint32_t kInternalEnglish = 0xFFFFFFFFu;
    static constexpr uint32_t kSystemLanguage = 0;

    struct TLangItem
    {
        QString m_sText;
        uint32_t m_nLCID = 0;
    };
    struct TTray
    {
        bool m_fMinimize = false;
        bool m_fAlways = false;
    };

    explicit TSInterfacePgData(ISettingsDlg& ADlg) : m_rDlg(ADlg) {}

    // The list for the installed languages, item 0 named after the one of ASystemLCID.
    static std::vector<TLangItem> MakeLanguageItems(const std::vector<TLangInfo>& ALanguages, uint32_t ASystemLCID);
    // The item that shows the stored language: 0, 1, or the installed language's (a language no
    // longer installed shows "Internal English").
    int StoredLanguageIndex(const std::vector<TLangItem>& AItems) const;
    // Item AIndex chosen (none: -1 keeps the stored language).
    void SaveLanguage(const std::vector<TLangItem>& AItems, int AIndex);

    TTray LoadTray() const;
    void SaveTray(const TTray& ATray);
    bool ResetToDefault();

private:
    ISettingsDlg& m_rDlg;
};
