#pragma once

// The interface language: translation files (Qt .qm files) in the folder "Languages" beside the
// executable, named as the executable followed by "." and the language's abbreviation in any case
// ("Brelvapp.RUS", "Brelvapp.ukr", or two letters: "Brelvapp.ru"). The loaded one is the language
// module: its translator is installed into the application, and the handbooks it carries (files
// named as the handbooks in the folder "Languages/<abbreviation>") are read before the built-in
// ones. Main thread only.

#include <QString>
#include <cstdint>

// The base of the translation files' names: the executable's folder, "Languages/", the executable's
// name and the dot.
QString LanguageFileBase();
// A file in ADir whose name equals AName without regard to case; empty when there is none.
QString FindFileNoCase(const QString& ADir, const QString& AName);

// Loads the translation of the locale (three-letter abbreviation, else its first two letters) and
// makes it the language module; false when the locale has no abbreviation or no file loads.
bool LoadLanguageLibrary(uint32_t ALCID);
// Removes the loaded translation: the built-in texts are used again.
void ClearLanguageModule();
// The abbreviation (file extension as found) of the loaded translation; empty for the built-in texts.
QString LanguageModuleExt();
