#include "uIntFormat.h"

#include <algorithm>
#include <bit>

namespace {

// Format refuses widths and precisions above this; such a pattern is not prepared.
constexpr int c_nMaxPatternNumber = 100000;

bool IsPatternDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

// A width, precision or index of digits at VPos, read as Format reads it; false for a "*" or a number
// Format refuses. AAny tells whether there were digits.
bool ReadPatternNumber(const QString& APattern, qsizetype& VPos, int& VValue, bool& VAny)
{
    VValue = 0;
    VAny = false;
    if (VPos < APattern.size() && APattern[VPos] == QLatin1Char('*'))
        return false;
    while (VPos < APattern.size() && IsPatternDigit(APattern[VPos])) {
        VValue = VValue * 10 + (APattern[VPos].unicode() - '0');
        if (VValue > c_nMaxPatternNumber)
            return false;
        ++VPos;
        VAny = true;
    }
    return true;
}

} // namespace

void TIntFormat::AddText(qsizetype AFrom, qsizetype ALen)
{
    TPiece p;
    p.nTextFrom = AFrom;
    p.nTextLen = ALen;
    m_aPieces.push_back(p);
    m_nMaxLength += ALen;
}

bool TIntFormat::Prepare(const QString& APattern, int AValueCount)
{
    m_sPattern = APattern;
    m_aPieces.clear();
    m_nMaxLength = 0;
    const qsizetype nLen = APattern.size();
    int nArg = 0;
    for (qsizetype i = 0; i < nLen;) {
        if (APattern[i] != QLatin1Char('%')) {
            qsizetype j = APattern.indexOf(QLatin1Char('%'), i);
            if (j < 0)
                j = nLen;
            AddText(i, j - i);
            i = j;
            continue;
        }
        ++i;
        if (i < nLen && APattern[i] == QLatin1Char('%')) {
            AddText(i, 1);
            ++i;
            continue;
        }
        TPiece p;
        int nValue = 0;
        bool fAny = false;
        // An index is digits followed by ":"; otherwise the digits are the width.
        qsizetype j = i;
        while (j < nLen && IsPatternDigit(APattern[j]))
            ++j;
        if (j > i && j < nLen && APattern[j] == QLatin1Char(':')) {
            if (!ReadPatternNumber(APattern, i, nValue, fAny))
                return false;
            nArg = nValue;
            ++i;
        }
        if (i < nLen && APattern[i] == QLatin1Char('-')) {
            p.fLeft = true;
            ++i;
        }
        if (!ReadPatternNumber(APattern, i, nValue, fAny))
            return false;
        if (fAny)
            p.nWidth = nValue;
        if (i < nLen && APattern[i] == QLatin1Char('.')) {
            ++i;
            if (!ReadPatternNumber(APattern, i, nValue, fAny))
                return false;
            p.nPrecision = fAny ? nValue : 0;
        }
        if (i >= nLen || nArg >= AValueCount)
            return false;
        const char16_t cType = APattern[i].toLower().unicode();
        ++i;
        if (cType != u'd' && cType != u'u' && cType != u'x')
            return false;
        p.cType = cType;
        p.nArg = nArg++;
        p.fBare = p.nWidth < 0 && p.nPrecision <= 1;
        m_aPieces.push_back(p);
        m_nMaxLength += std::max(p.nWidth, std::max(p.nPrecision, 20) + 1);
    }
    return true;
}

namespace {

constexpr char16_t c_aDigits[] = u"0123456789ABCDEF";

// The number of digits of n in base 10 or 16.
int DigitCount(uint64_t n, bool AHex)
{
    if (AHex)
        return std::max((int(std::bit_width(n)) + 3) / 4, 1);
    int nCount = 1;
    for (uint64_t nPower = 10; nCount < 20 && n >= nPower; nPower *= 10)
        ++nCount;
    return nCount;
}

} // namespace

// As Format writes a 64-bit signed value: the digits zero-filled to the precision, the sign before
// them, then blanks up to the width.
[[gnu::always_inline]] inline char16_t* TIntFormat::WriteValue(const TPiece& APiece, int64_t AValue, char16_t* VOut)
{
    const bool fHex = APiece.cType == u'x';
    const bool fMinus = APiece.cType == u'd' && AValue < 0;
    uint64_t n = fMinus ? 0 - uint64_t(AValue) : uint64_t(AValue);
    const int nDigits = DigitCount(n, fHex);
    const int nZeros = std::max(APiece.nPrecision - nDigits, 0);
    const int nBlanks = std::max(APiece.nWidth - (nDigits + nZeros + (fMinus ? 1 : 0)), 0);
    if (!APiece.fLeft)
        for (int i = 0; i < nBlanks; ++i)
            *VOut++ = u' ';
    if (fMinus)
        *VOut++ = u'-';
    for (int i = 0; i < nZeros; ++i)
        *VOut++ = u'0';
    // The digits from the last.
    VOut += nDigits;
    char16_t* p = VOut;
    if (fHex) {
        for (int i = 0; i < nDigits; ++i, n >>= 4)
            *--p = c_aDigits[n & 0x0F];
    } else {
        for (int i = 0; i < nDigits; ++i, n /= 10)
            *--p = char16_t(u'0' + n % 10);
    }
    if (APiece.fLeft)
        for (int i = 0; i < nBlanks; ++i)
            *VOut++ = u' ';
    return VOut;
}

qsizetype TIntFormat::Write(const int64_t* AValues, char16_t* VOut) const
{
    char16_t* p = VOut;
    for (const TPiece& oPiece : m_aPieces) {
        if (oPiece.nArg < 0) {
            std::copy_n(reinterpret_cast<const char16_t*>(m_sPattern.constData()) + oPiece.nTextFrom, oPiece.nTextLen,
                        p);
            p += oPiece.nTextLen;
        } else {
            // A single digit, as a phone number's nibbles and many bytes are, without the general
            // steps (which give the same digit).
            const uint64_t n = uint64_t(AValues[oPiece.nArg]);
            if (oPiece.fBare && n < (oPiece.cType == u'x' ? 16u : 10u))
                *p++ = c_aDigits[n];
            else
                p = WriteValue(oPiece, AValues[oPiece.nArg], p);
        }
    }
    return p - VOut;
}
