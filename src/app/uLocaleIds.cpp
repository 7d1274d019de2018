/*
 * Translates between numeric locale ids, three-letter abbreviations and Qt's language and
 * territory pairs by one constant table. Lookups by id share a single search, whose entry the name
 * functions turn into text; the opposite direction scans the same table for a QLocale. Nothing
 * here changes after start-up, so pointers and views into the table stay valid for the whole run.
 */
#include "app/uLocaleIds.h"

namespace {

using L = QLocale;

// Ascending by id.
const TLocaleId kLocales[] = {
    {0x0401, "ARA", L::Arabic, L::SaudiArabia},     {0x0402, "BGR", L::Bulgarian, L::Bulgaria},
    {0x0403, "CAT", L::Catalan, L::Spain},          {0x0404, "CHT", L::Chinese, L::Taiwan},
    {0x0405, "CSY", L::Czech, L::CzechRepublic},    {0x0406, "DAN", L::Danish, L::Denmark},
    {0x0407, "DEU", L::German, L::Germany},         {0x0408, "ELL", L::Greek, L::Greece},
    {0x0409, "ENU", L::English, L::UnitedStates},   {0x040B, "FIN", L::Finnish, L::Finland},
    {0x040C, "FRA", L::French, L::France},          {0x040D, "HEB", L::Hebrew, L::Israel},
    {0x040E, "HUN", L::Hungarian, L::Hungary},      {0x040F, "ISL", L::Icelandic, L::Iceland},
    {0x0410, "ITA", L::Italian, L::Italy},          {0x0411, "JPN", L::Japanese, L::Japan},
    {0x0412, "KOR", L::Korean, L::SouthKorea},      {0x0413, "NLD", L::Dutch, L::Netherlands},
    {0x0414, "NOR", L::NorwegianBokmal, L::Norway}, {0x0415, "PLK", L::Polish, L::Poland},
    {0x0416, "PTB", L::Portuguese, L::Brazil},      {0x0418, "ROM", L::Romanian, L::Romania},
    {0x0419, "RUS", L::Russian, L::Russia},         {0x041A, "HRV", L::Croatian, L::Croatia},
    {0x041B, "SKY", L::Slovak, L::Slovakia},        {0x041C, "SQI", L::Albanian, L::Albania},
    {0x041D, "SVE", L::Swedish, L::Sweden},         {0x041E, "THA", L::Thai, L::Thailand},
    {0x041F, "TRK", L::Turkish, L::Turkey},         {0x0420, "URD", L::Urdu, L::Pakistan},
    {0x0421, "IND", L::Indonesian, L::Indonesia},   {0x0422, "UKR", L::Ukrainian, L::Ukraine},
    {0x0423, "BEL", L::Belarusian, L::Belarus},     {0x0424, "SLV", L::Slovenian, L::Slovenia},
    {0x0425, "ETI", L::Estonian, L::Estonia},       {0x0426, "LVI", L::Latvian, L::Latvia},
    {0x0427, "LTH", L::Lithuanian, L::Lithuania},   {0x0429, "FAR", L::Persian, L::Iran},
    {0x042A, "VIT", L::Vietnamese, L::Vietnam},     {0x042B, "HYE", L::Armenian, L::Armenia},
    {0x042C, "AZE", L::Azerbaijani, L::Azerbaijan}, {0x042F, "MKI", L::Macedonian, L::Macedonia},
    {0x0437, "KAT", L::Georgian, L::Georgia},       {0x043F, "KKZ", L::Kazakh, L::Kazakhstan},
    {0x0440, "KYR", L::Kyrgyz, L::Kyrgyzstan},      {0x0443, "UZB", L::Uzbek, L::Uzbekistan},
    {0x0444, "TTT", L::Tatar, L::Russia},           {0x0804, "CHS", L::Chinese, L::China},
    {0x0807, "DES", L::German, L::Switzerland},     {0x0809, "ENG", L::English, L::UnitedKingdom},
    {0x080A, "ESM", L::Spanish, L::Mexico},         {0x080C, "FRB", L::French, L::Belgium},
    {0x0813, "NLB", L::Dutch, L::Belgium},          {0x0816, "PTG", L::Portuguese, L::Portugal},
    {0x0818, "ROD", L::Romanian, L::Moldova},       {0x0819, "RUM", L::Russian, L::Moldova},
    {0x0C07, "DEA", L::German, L::Austria},         {0x0C09, "ENA", L::English, L::Australia},
    {0x0C0A, "ESN", L::Spanish, L::Spain},          {0x0C0C, "FRC", L::French, L::Canada},
    {0x1009, "ENC", L::English, L::Canada},
};

} // namespace

// The span views the static array without copying it, so callers own nothing and see the entries
// in table order.
std::span<const TLocaleId> SupportedLocales()
{
    return kLocales;
}

const TLocaleId* FindLocaleId(uint32_t ALCID)
{
    // The loop must take references: the address returned has to be that of the table's entry, not
    // of a loop copy. The scan does not depend on the ids being sorted.
    for (const TLocaleId& r : kLocales)
        if (r.m_nLCID == ALCID)
            return &r;
    return nullptr;
}

QString LocaleAbbrevLangName(uint32_t ALCID)
{
    const TLocaleId* p = FindLocaleId(ALCID);
    return p != nullptr ? QString::fromLatin1(p->m_pAbbrev) : QString();
}

QString LocaleEnglishLanguage(uint32_t ALCID)
{
    const TLocaleId* p = FindLocaleId(ALCID);
    // Only the language counts here, so 0x0409 and 0x0809 both give "English".
    return p != nullptr ? QLocale::languageToString(p->m_nLanguage) : QString();
}

QString LocaleNativeLanguage(uint32_t ALCID)
{
    const TLocaleId* p = FindLocaleId(ALCID);
    // The territory goes in as well, because Qt may name a language differently by region.
    return p != nullptr ? QLocale(p->m_nLanguage, p->m_nTerritory).nativeLanguageName() : QString();
}

uint32_t LocaleToLCID(const QLocale& ALocale)
{
    const TLocaleId* pLanguage = nullptr;
    // One pass serves both matches: an exact pair returns at once, while the language's first
    // entry is kept in case none follows. German with Austria passes 0x0407 and returns 0x0C07;
    // German with Liechtenstein ends with 0x0407. Table order therefore decides the fallback:
    // Spanish with Argentina gives 0x080A, which stands before 0x0C0A.
    for (const TLocaleId& r : kLocales) {
        if (r.m_nLanguage != ALocale.language())
            continue;
        if (r.m_nTerritory == ALocale.territory())
            return r.m_nLCID;
        if (pLanguage == nullptr)
            pLanguage = &r;
    }
    // No entry has the id 0, so passing this result on to the lookups gives nullptr or empty
    // names.
    return pLanguage != nullptr ? pLanguage->m_nLCID : 0;
}

uint32_t GetSystemDefaultLCID()
{
    // Worked out anew at each call; it is 0 when the system's language is not in the table.
    return LocaleToLCID(QLocale::system());
}
