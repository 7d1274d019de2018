#pragma once

// Locale ids (LCIDs) as the settings and language lists store them, with the three-letter language
// abbreviations by which translation files are named ("RUS", "ENU", ...). Names come from QLocale.
// The table lists the locales in ascending id order, which is the order of the system's locale list.

#include <QLocale>
#include <QString>
#include <cstdint>
#include <span>

struct TLocaleId
{
    uint32_t m_nLCID;
    const char* m_pAbbrev; // three letters
    QLocale::Language m_nLanguage;
    QLocale::Territory m_nTerritory;
};

std::span<const TLocaleId> SupportedLocales();
// The entry of an id; nullptr when the table has none.
const TLocaleId* FindLocaleId(uint32_t ALCID);
// The abbreviated language name; empty for an unknown id.
QString LocaleAbbrevLangName(uint32_t ALCID);
// The English language name and the native one (empty when unknown).
QString LocaleEnglishLanguage(uint32_t ALCID);
QString LocaleNativeLanguage(uint32_t ALCID);
// The id of a QLocale: its language and territory, else its language's first entry; 0 when the table
// has neither.
uint32_t LocaleToLCID(const QLocale& ALocale);
// The id of the system's locale (QLocale::system()).
uint32_t GetSystemDefaultLCID();
