#pragma once

// The pairs of a key format compiled once, for writing and reading many numbers with one format.
// Each gives what the pair's texts give when they are compiled afresh for every number (see
// uKeyFormat.h): the same texts, the same values, the same errors. Each is used by one thread at a
// time.

#include "uIntFormat.h"
#include "uRegEx.h"
#include "uZParser.h"

#include <QString>

#include <bitset>
#include <string>
#include <string_view>
#include <vector>

class TKeyFormat;

// A writing pair: the parameter list over the number's bytes and the pattern its values fill.
class TKeyFormatWriter
{
public:
    // Raises what compiling the parameter list raises.
    TKeyFormatWriter(const QString& APattern, const QString& AParams, const QString& AValidChars);

    // The text of the number ABytes (least significant first); raises what evaluating the
    // parameters or Format raises.
    QString Write(const uint8_t* ABytes, int ACount);
    // The same text into VOut, in the room VOut already has where it suffices.
    void WriteTo(const uint8_t* ABytes, int ACount, QString& VOut);

private:
    void ReplaceInvalidChars(QChar* VText, qsizetype ALength) const;
    bool IsValidChar(QChar c) const
    {
        return c.unicode() < m_aValidAscii.size() ? m_aValidAscii.test(c.unicode()) : m_sValidChars.contains(c);
    }

    TZParser m_oParser;
    QString m_sPattern;
    TIntFormat m_oPattern;
    bool m_fPrepared = false; // false: the pattern goes through Format
    QString m_sValidChars;
    std::bitset<128> m_aValidAscii;
    std::vector<char16_t> m_aBuffer; // room for the longest text of the pattern
};

// A reading pair: the pattern whose first match captures groups and the parameter expression over
// the group texts.
class TKeyFormatReader
{
public:
    enum class TResult : uint8_t
    {
        rNoGroups, // no match, or a match without a group
        rNoValue,  // the parameter expression yields no value
        rValue
    };

    // Raises what compiling the pattern or the parameter expression raises.
    TKeyFormatReader(const QString& APattern, const QString& AParams);

    // Raises what a failed match or evaluating the parameters raises.
    TResult Read(const QString& AStr, int64_t& VValue);

private:
    TRegEx m_oRegEx;
    TRegExMatcher m_oMatcher;
    TZParser m_oParser;
    std::string m_sSubject; // the text read, as UTF-8
    std::vector<std::string_view> m_aGroups;
};

// The compiled pairs of the formats this thread used last, kept with copies of the texts they were
// compiled from: a pair whose format's texts changed since is compiled again. Null for a pair whose
// texts do not compile (the caller raises their error as it did without these).
TKeyFormatWriter* CompiledWriter(const TKeyFormat& AFmt, bool AShort);
TKeyFormatReader* CompiledReader(const TKeyFormat& AFmt, bool AShort);
