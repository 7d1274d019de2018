#pragma once

// INI text read as a whole, keeping its sections in file order: "[name]" lines open a section,
// "key=value" lines add to it (key and value trimmed; the value may hold further "=" signs), lines
// beginning with ";" or "#" and lines before the first section are skipped. Section and key names
// are matched without regard to ASCII case; a repeated section adds to the first one, and of
// repeated keys the first counts. The file is UTF-8 (a byte-order mark is dropped), else text in the
// ANSI code page.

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

    void LoadFromText(const QString& AText);

    // Section names as written, in file order.
    QStringList SectionNames() const;
    bool SectionExists(const QString& ASection) const;
    bool ValueExists(const QString& ASection, const QString& AKey) const;
    QString ReadString(const QString& ASection, const QString& AKey, const QString& ADefault = {}) const;

private:
    struct TSection
    {
        QString m_sName;
        std::vector<std::pair<QString, QString>> m_aValues;
    };
    const TSection* FindSection(const QString& ASection) const;
    const QString* FindValue(const QString& ASection, const QString& AKey) const;

    std::vector<TSection> m_aSections;
};
