#pragma once

#include "uException.h"
#include "uSet.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <string_view>

// A bad regular expression ("Error in regular expression at offset %d: %s", the offset counted in
// UTF-16 code units of the pattern) or a match that ran into its limits.
class ERegularExpressionError : public Exception
{
public:
    using Exception::Exception;
};

// How a pattern is compiled. roCompiled changes nothing (every pattern is compiled).
enum class TRegExOption : uint8_t
{
    roNone,
    roIgnoreCase,         // letters match either case
    roMultiLine,          // ^ and $ also match at line breaks
    roExplicitCapture,    // only named groups capture
    roCompiled,
    roSingleLine,         // . also matches a line break
    roIgnorePatternSpace, // blanks and #-comments in the pattern are ignored
};
using TRegExOptions = TSet<TRegExOption, 8>;

// A compiled regular expression: PCRE2, 8-bit code units in UTF mode, Perl syntax, compiled to
// machine code where PCRE2 can. Patterns may come from users, so every match runs with limits on
// backtracking and memory and fails with ERegularExpressionError instead of running away; a match
// that reaches a limit of the machine code runs again interpreted, so that the interpreter's limits
// decide. A compiled pattern may be matched from several threads at once.
class TRegEx
{
public:
    static constexpr uint32_t c_nMatchLimit = 1000000; // backtracking steps
    static constexpr uint32_t c_nDepthLimit = 10000;   // nested backtracking points
    static constexpr uint32_t c_nHeapLimitKiB = 16384;

    // Raises ERegularExpressionError for a pattern that does not compile.
    explicit TRegEx(const QString& sPattern, TRegExOptions AOptions = {});
    ~TRegEx();
    TRegEx(const TRegEx&) = delete;
    TRegEx& operator=(const TRegEx&) = delete;

    // The first match anywhere in sSubject. On a match VGroups receives the whole match and then the
    // groups up to the highest one that took part (a group that took no part is empty text); on no
    // match it is emptied and the result is false.
    bool Match(const QString& sSubject, QStringList& VGroups) const;
    bool IsMatch(const QString& sSubject) const;
    // The number of capture groups of the pattern.
    int GroupCount() const;

private:
    friend class TRegExMatcher;
    struct TCode;
    std::unique_ptr<TCode> m_pCode;
};

// Repeated matches of one pattern on UTF-8 text, keeping the match data from one to the next: for
// callers that match many texts with one pattern. Used by one thread at a time; the pattern must
// outlive it.
class TRegExMatcher
{
public:
    explicit TRegExMatcher(const TRegEx& ARegEx);
    ~TRegExMatcher();
    TRegExMatcher(const TRegExMatcher&) = delete;
    TRegExMatcher& operator=(const TRegExMatcher&) = delete;

    // The first match anywhere in AUtf8; false on no match. Raises ERegularExpressionError when the
    // text is not UTF-8 or the match fails (a limit reached). AAscii: the caller knows the text is
    // plain ASCII, which spares the check of its UTF-8.
    bool Find(std::string_view AUtf8, bool AAscii = false);
    // After a match: the whole match (0) and the groups up to the highest one that took part.
    int Count() const { return m_nCount; }
    // Group AIndex of the last match as a piece of the text matched; null for a group that took no part.
    std::string_view Group(int AIndex) const
    {
        if (AIndex < 0 || AIndex >= m_nCount)
            return {};
        const size_t nStart = m_pOffsets[2 * AIndex];
        const size_t nEnd = m_pOffsets[2 * AIndex + 1];
        if (nStart == c_nUnset || nEnd < nStart)
            return {};
        return std::string_view(m_sSubject.data() + nStart, nEnd - nStart); // within the text matched
    }

private:
    static constexpr size_t c_nUnset = ~size_t(0);

    const TRegEx& m_oRegEx;
    struct TData;
    std::unique_ptr<TData> m_pData;
    const size_t* m_pOffsets = nullptr; // the match data's pairs of offsets
    std::string_view m_sSubject;
    int m_nCount = 0;
};
