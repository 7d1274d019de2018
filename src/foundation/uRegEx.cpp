// Compiles patterns with PCRE2 and runs them on UTF-8 bytes, turning failures into
// ERegularExpressionError. TCode holds the compiled pattern and its limits, and matching leaves it
// unchanged; TData holds the offsets of one matcher's last match. Match and IsMatch build a
// temporary TRegExMatcher, whose Find goes through TCode::Run, where the choice between machine
// code and interpreter is made. The code unit width must be defined before pcre2.h is included,
// because the header derives its function names from it.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "uRegEx.h"

#include <QByteArray>

#include <pcre2.h>

namespace {

// A negative length means that PCRE2 has no text for the code or that it did not fit the buffer;
// the bare number is shown then.
QString ErrorText(int nCode)
{
    PCRE2_UCHAR aBuf[256];
    const int n = pcre2_get_error_message(nCode, aBuf, sizeof(aBuf));
    return n < 0 ? QStringLiteral("error %1").arg(nCode) : QString::fromUtf8(reinterpret_cast<const char*>(aBuf), n);
}

// The errors of a match that ran into a limit. The machine code counts its steps differently from
// the interpreter and has a stack of its own, so such a match is left to the interpreter.
bool IsLimitError(int nRc)
{
    return nRc == PCRE2_ERROR_MATCHLIMIT || nRc == PCRE2_ERROR_DEPTHLIMIT || nRc == PCRE2_ERROR_HEAPLIMIT ||
           nRc == PCRE2_ERROR_JIT_STACKLIMIT;
}

} // namespace

struct TRegEx::TCode
{
    pcre2_code* pCode = nullptr;
    pcre2_match_context* pContext = nullptr;
    bool fJit = false;

    // AAscii: the subject is known to be plain ASCII, so valid UTF-8 without a check.
    int Run(std::string_view ASubject, pcre2_match_data* AData, bool AAscii) const
    {
        const auto* pSubject = reinterpret_cast<PCRE2_SPTR>(ASubject.data());
        const uint32_t nOptions = AAscii ? PCRE2_NO_UTF_CHECK : 0;
        // pcre2_jit_match skips the UTF check, so it is used for ASCII subjects only. pcre2_match
        // validates the subject first and may still use the machine code by itself.
        int nRc = fJit && AAscii ? pcre2_jit_match(pCode, pSubject, ASubject.size(), 0, 0, AData, pContext)
                                 : pcre2_match(pCode, pSubject, ASubject.size(), 0, nOptions, AData, pContext);
        // Without machine code the first result already came from the interpreter and stands.
        // PCRE2_NO_JIT keeps the second run from taking the machine code again.
        if (fJit && IsLimitError(nRc))
            nRc = pcre2_match(pCode, pSubject, ASubject.size(), 0, nOptions | PCRE2_NO_JIT, AData, pContext);
        return nRc;
    }

    // Also runs when the TRegEx constructor throws; both pointers are null then, which PCRE2's
    // free functions accept.
    ~TCode()
    {
        pcre2_match_context_free(pContext);
        pcre2_code_free(pCode);
    }
};

TRegEx::TRegEx(const QString& sPattern, TRegExOptions AOptions) : m_pCode(std::make_unique<TCode>())
{
    const QByteArray aPattern = sPattern.toUtf8();
    uint32_t nFlags = PCRE2_UTF;
    // PCRE2_UCP also makes \w, \d and \b follow Unicode properties, so these match more in a
    // case-insensitive pattern than in others.
    if (AOptions.Contains(TRegExOption::roIgnoreCase))
        nFlags |= PCRE2_CASELESS | PCRE2_UCP;
    if (AOptions.Contains(TRegExOption::roMultiLine))
        nFlags |= PCRE2_MULTILINE;
    if (AOptions.Contains(TRegExOption::roExplicitCapture))
        nFlags |= PCRE2_NO_AUTO_CAPTURE;
    if (AOptions.Contains(TRegExOption::roSingleLine))
        nFlags |= PCRE2_DOTALL;
    if (AOptions.Contains(TRegExOption::roIgnorePatternSpace))
        nFlags |= PCRE2_EXTENDED;
    int nError = 0;
    PCRE2_SIZE nOffset = 0;
    m_pCode->pCode = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(aPattern.constData()), PCRE2_SIZE(aPattern.size()),
                                   nFlags, &nError, &nOffset, nullptr);
    // For the pattern "é(" an error at byte 3 is reported at offset 2, since "é" takes two bytes.
    if (!m_pCode->pCode) {
        // The offset in characters of the pattern as the user typed it, not in UTF-8 bytes.
        const int nCharOffset = int(QString::fromUtf8(aPattern.left(qsizetype(nOffset))).size());
        throw ERegularExpressionError(
            QStringLiteral("Error in regular expression at offset %1: %2").arg(nCharOffset).arg(ErrorText(nError)));
    }
    // A failure here is no error: fJit stays false and the pattern is interpreted.
    m_pCode->fJit = pcre2_jit_compile(m_pCode->pCode, PCRE2_JIT_COMPLETE) == 0;
    m_pCode->pContext = pcre2_match_context_create(nullptr);
    pcre2_set_match_limit(m_pCode->pContext, c_nMatchLimit);
    pcre2_set_depth_limit(m_pCode->pContext, c_nDepthLimit);
    pcre2_set_heap_limit(m_pCode->pContext, c_nHeapLimitKiB);
}

TRegEx::~TRegEx() = default;

// The whole match is not counted: "(a)(b)" gives 2, while Count() after a match of it is 3.
int TRegEx::GroupCount() const
{
    uint32_t nCount = 0;
    pcre2_pattern_info(m_pCode->pCode, PCRE2_INFO_CAPTURECOUNT, &nCount);
    return int(nCount);
}

// With "(a)|(b)" the subject "b" gives "b", a null string and "b"; the subject "a" gives just "a"
// and "a", as group 2 lies beyond the last one that took part.
bool TRegEx::Match(const QString& sSubject, QStringList& VGroups) const
{
    VGroups.clear();
    const QByteArray aSubject = sSubject.toUtf8();
    TRegExMatcher oMatcher(*this);
    if (!oMatcher.Find(std::string_view(aSubject.constData(), size_t(aSubject.size()))))
        return false;
    for (int i = 0; i < oMatcher.Count(); ++i) {
        // The group points into aSubject, so its text is copied before that array goes.
        const std::string_view sGroup = oMatcher.Group(i);
        VGroups.append(sGroup.data() ? QString::fromUtf8(sGroup.data(), qsizetype(sGroup.size())) : QString());
    }
    return true;
}

bool TRegEx::IsMatch(const QString& sSubject) const
{
    QStringList aGroups;
    return Match(sSubject, aGroups);
}

// ---------------------------------------------------------------------------------------------

struct TRegExMatcher::TData
{
    pcre2_match_data* p;
    // Sized from the pattern, with one pair of offsets for the whole match and one for each group.
    explicit TData(const pcre2_code* ACode) : p(pcre2_match_data_create_from_pattern(ACode, nullptr)) {}
    ~TData() { pcre2_match_data_free(p); }
};

// The header reads the offsets as size_t and has its own c_nUnset, so that it need not include
// pcre2.h; this keeps both in step with PCRE2.
static_assert(sizeof(PCRE2_SIZE) == sizeof(size_t) && PCRE2_UNSET == ~size_t(0));

TRegExMatcher::TRegExMatcher(const TRegEx& ARegEx)
    : m_oRegEx(ARegEx), m_pData(std::make_unique<TData>(ARegEx.m_pCode->pCode)),
      m_pOffsets(pcre2_get_ovector_pointer(m_pData->p))
{
}

TRegExMatcher::~TRegExMatcher() = default;

// Only a view of the text is kept, so the caller's text must stay alive and unchanged while Group
// is used.
bool TRegExMatcher::Find(std::string_view AUtf8, bool AAscii)
{
    m_sSubject = AUtf8.data() ? AUtf8 : std::string_view("", 0); // a group's text is never null
    // Reset before the run, so that after no match or an exception Group returns null instead of
    // offsets of an earlier text.
    m_nCount = 0;
    const int nRc = m_oRegEx.m_pCode->Run(m_sSubject, m_pData->p, AAscii);
    if (nRc < 0) {
        if (nRc == PCRE2_ERROR_NOMATCH)
            return false;
        throw ERegularExpressionError(QStringLiteral("Regular expression match failed: %1").arg(ErrorText(nRc)));
    }
    // PCRE2 returns the highest group that took part plus one, or 0 when the offsets had no room
    // for all groups.
    m_nCount = nRc > 0 ? nRc : int(pcre2_get_ovector_count(m_pData->p));
    return true;
}
