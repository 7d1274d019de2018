#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

// A user-defined key format: how a key number (TKeyNum) is written as text and read back.
//
// Writing: the parameter list (expressions of TZParser over the number's bytes) is evaluated and
// its values fill the pattern's placeholders through the program's own Format ("%.2X", "%u" ...).
// Reading: the reading pattern (a PCRE2 regular expression, first match anywhere in the text) captures
// groups, and the parameter expression over the group texts (d[0], x[1] ...) yields the number.
// The 3-byte pair is used for short numbers when it is set; otherwise the 6-byte pair.
// TKeyNum::FormatNum, TryFormatNum1, FormatNumDef, ParseStr1, TryParseStr1 and TryParseStr2 are
// defined with this unit (uKeyFormat.cpp).
class TKeyFormat
{
public:
    int64_t m_nDbRecId = 0; // 0 for a format that is not stored
    QString m_sName;        // the title; the list's sort key
    QString m_sFPattern6;   // writing pattern and parameters for every number but a 3-byte one with a 3-byte pattern
    QString m_sFParams6;
    QString m_sFPattern3; // writing pattern and parameters for 3-byte numbers, when the pattern is set
    QString m_sFParams3;
    QString m_sPPattern6; // reading pattern (regular expression) and parameter expression, 6-byte numbers
    QString m_sPParams6;
    QString m_sPPattern3; // the same for 3-byte numbers
    QString m_sPParams3;
    QString m_sValidChars; // when set, the only characters a written number keeps; others become "_"
    bool m_fMark = false;  // used by the document while it merges stored and built-in formats

    // Copies the id, all ten texts and the mark.
    void Assign(const TKeyFormat& ASource);
    bool IsValidFormater() const { return !m_sFPattern6.isEmpty(); }
    bool IsValidParser() const { return !m_sPPattern6.isEmpty() && !m_sPParams6.isEmpty(); }
};

// The title of a format; empty text for none.
QString GetFormatName(const TKeyFormat* AFmt);

// An owning list of key formats kept sorted by title in ordinal (code-unit, case-sensitive) order.
class TKeyFormatList
{
public:
    TKeyFormatList();
    ~TKeyFormatList();
    TKeyFormatList(const TKeyFormatList&) = delete;
    TKeyFormatList& operator=(const TKeyFormatList&) = delete;

    int Count() const { return int(m_oItems.size()); }
    TKeyFormat* Items(int AIndex) const { return m_oItems.at(size_t(AIndex)).get(); }
    TKeyFormat* operator[](int AIndex) const { return Items(AIndex); }
    void Clear() { m_oItems.clear(); }
    void Delete(int AIndex);
    int IndexOf(const TKeyFormat* AFmt) const;

    // Index of the first format with that database id, -1 when none.
    int FindById(int64_t AId) const;
    // Binary search by title: true when found; VIndex receives the position found (the first of
    // equal titles) or the insertion position.
    bool SearchName(const QString& ATitle, int& VIndex) const;
    // Creates a format with that title at its sorted position and returns the position.
    int AddFormat(const QString& ATitle);
    // Takes a format (as the document loads it) into its sorted position and returns the position.
    int Insert(std::unique_ptr<TKeyFormat> AFmt);
    // Renames the format and moves it so the list stays sorted; returns its new position (the index
    // unchanged when the title is the same).
    int RenameFormat(int AIndex, const QString& ATitle);
    // The first "Format %d" (1, 2, 3 ...) that no format of the list has as title.
    QString GenerateKeyFormatName() const;

    // Merges the built-in formats from the resource "RKEYFORMATS" (the interface language's copy
    // when it has one, see LoadKeyFormatsResource).
    void LoadDefaultFormats();
    // Merges the formats of a JSON text of the resource's form: {"formats": [{"title": ...}, ...]}.
    // An existing title keeps its place and id and has its mark cleared; otherwise a format is added.
    // Each of the nine texts is taken when its key is present. Text that is not such JSON merges nothing.
    void LoadDefaultFormatsFromJson(const QByteArray& AJson);

private:
    std::vector<std::unique_ptr<TKeyFormat>> m_oItems;
};

// The JSON text of the built-in key formats: the language's resource ":/lang/handbooks/RKEYFORMATS"
// when the loaded interface language registered one (its resource bundle is mapped under "/lang"),
// else the program's own ":/handbooks/RKEYFORMATS".
QByteArray LoadKeyFormatsResource();
