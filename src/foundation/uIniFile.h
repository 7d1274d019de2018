#pragma once

// INI text read as a whole, keeping its sections in file order: "[name]" lines open a section,
// "key=value" lines add to it (key and value trimmed; the value may hold further "=" signs), lines
// beginning with ";" or "#" and lines before the first section are skipped. Section and key names
// are matched without regard to ASCII case; a repeated section adds to the first one, and of
// repeated keys the first counts. The file is UTF-8 (a byte-order mark is dropped), else text in the
// ANSI code page.
//
// Writing changes the values in memory and writes the whole text back at once (UTF-8, CR LF lines, a
// blank line after each section): whatever else the file held stays, comments and lines that are no
// values included, but repeated sections come back as one and blank lines as the one after a section.

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

class TIniFile
{
public:
    TIniFile() = default;
    // Reads the file; a missing or unreadable file gives no sections.
    explicit TIniFile(const QString& AFileName);
    // Reads the file to change it: a missing file gives no sections, one that exists but cannot be read
    // raises EFOpenError (writing back would lose what it holds).
    static TIniFile ForUpdate(const QString& AFileName);

    void LoadFromText(const QString& AText);

    // Section names as written, in file order.
    QStringList SectionNames() const;
    bool SectionExists(const QString& ASection) const;
    bool ValueExists(const QString& ASection, const QString& AKey) const;
    QString ReadString(const QString& ASection, const QString& AKey, const QString& ADefault = {}) const;

    // Sets the first value of that name (the section and the key are added at the end when missing).
    void WriteString(const QString& ASection, const QString& AKey, const QString& AValue);
    // The whole text as it is written.
    QString ToText() const;
    // Replaces the file with ToText() through WriteFileSafely (raises EFCreateError).
    void UpdateFile(const QString& AFileName) const;

private:
    // A value line, or (with an empty key) a line kept as it stands.
    struct TLine
    {
        QString m_sKey;
        QString m_sValue;
    };
    struct TSection
    {
        QString m_sName;
        std::vector<TLine> m_aValues;
    };
    void Load(const QByteArray& AData);
    const TSection* FindSection(const QString& ASection) const;
    const QString* FindValue(const QString& ASection, const QString& AKey) const;

    // Lines before the first section, kept as they stand.
    QStringList m_aPreamble;
    std::vector<TSection> m_aSections;
};
