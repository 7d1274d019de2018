#pragma once

#include "uException.h"
#include "uSet.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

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

// A compiled regular expression: PCRE2, 8-bit code units in UTF mode, Perl syntax. Patterns may come
// from users, so every match runs with limits on backtracking and memory and fails with
// ERegularExpressionError instead of running away. A compiled pattern may be matched from several
// threads at once.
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
    struct TCode;
    std::unique_ptr<TCode> m_pCode;
};
