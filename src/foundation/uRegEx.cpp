#define PCRE2_CODE_UNIT_WIDTH 8
#include "uRegEx.h"

#include <QByteArray>

#include <pcre2.h>

namespace {

QString ErrorText(int nCode)
{
    PCRE2_UCHAR aBuf[256];
    const int n = pcre2_get_error_message(nCode, aBuf, sizeof(aBuf));
    return n < 0 ? QStringLiteral("error %1").arg(nCode) : QString::fromUtf8(reinterpret_cast<const char*>(aBuf), n);
}

} // namespace

struct TRegEx::TCode
{
    pcre2_code* pCode = nullptr;
    pcre2_match_context* pContext = nullptr;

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
    if (!m_pCode->pCode) {
        // The offset in characters of the pattern as the user typed it, not in UTF-8 bytes.
        const int nCharOffset = int(QString::fromUtf8(aPattern.left(qsizetype(nOffset))).size());
        throw ERegularExpressionError(
            QStringLiteral("Error in regular expression at offset %1: %2").arg(nCharOffset).arg(ErrorText(nError)));
    }
    m_pCode->pContext = pcre2_match_context_create(nullptr);
    pcre2_set_match_limit(m_pCode->pContext, c_nMatchLimit);
    pcre2_set_depth_limit(m_pCode->pContext, c_nDepthLimit);
    pcre2_set_heap_limit(m_pCode->pContext, c_nHeapLimitKiB);
}

TRegEx::~TRegEx() = default;

int TRegEx::GroupCount() const
{
    uint32_t nCount = 0;
    pcre2_pattern_info(m_pCode->pCode, PCRE2_INFO_CAPTURECOUNT, &nCount);
    return int(nCount);
}

bool TRegEx::Match(const QString& sSubject, QStringList& VGroups) const
{
    VGroups.clear();
    const QByteArray aSubject = sSubject.toUtf8();
    const std::unique_ptr<pcre2_match_data, void (*)(pcre2_match_data*)> pData(
        pcre2_match_data_create_from_pattern(m_pCode->pCode, nullptr),
        [](pcre2_match_data* p) { pcre2_match_data_free(p); });
    const int nRc = pcre2_match(m_pCode->pCode, reinterpret_cast<PCRE2_SPTR>(aSubject.constData()),
                                PCRE2_SIZE(aSubject.size()), 0, 0, pData.get(), m_pCode->pContext);
    if (nRc < 0) {
        if (nRc == PCRE2_ERROR_NOMATCH)
            return false;
        throw ERegularExpressionError(QStringLiteral("Regular expression match failed: %1").arg(ErrorText(nRc)));
    }
    const PCRE2_SIZE* pOffsets = pcre2_get_ovector_pointer(pData.get());
    const int nGroups = nRc > 0 ? nRc : int(pcre2_get_ovector_count(pData.get()));
    for (int i = 0; i < nGroups; ++i) {
        const PCRE2_SIZE nStart = pOffsets[2 * i];
        const PCRE2_SIZE nEnd = pOffsets[2 * i + 1];
        if (nStart == PCRE2_UNSET || nEnd < nStart)
            VGroups.append(QString());
        else
            VGroups.append(QString::fromUtf8(aSubject.constData() + nStart, qsizetype(nEnd - nStart)));
    }
    return true;
}

bool TRegEx::IsMatch(const QString& sSubject) const
{
    QStringList aGroups;
    return Match(sSubject, aGroups);
}
