// Evaluation of the expression trees built by TZParser.

#include "uZParser.h"

#include "Zyb.Application.h"
#include "uKeyNum.h"

#include <QCoreApplication>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace {

using OT = TZOperatorNode::TOpType;
using FT = TZFuncNode::TFnType;

// The 1-Wire CRC-8 continued over one more byte.
uint8_t Crc8DallasStep(uint8_t nCrc, uint8_t nByte)
{
    // Bits go in lowest first, and the mix is decided before either value is shifted, since the
    // shift drops the bit it depends on. Starting from 0, the byte 0x01 gives 0x5E.
    for (int i = 0; i < 8; ++i) {
        const bool fMix = ((nCrc ^ nByte) & 1) != 0;
        nCrc >>= 1;
        if (fMix)
            nCrc ^= 0x8C;
        nByte >>= 1;
    }
    return nCrc;
}

// Low bytes of a value, least significant first.
uint8_t ByteOf(int64_t v, int i)
{
    // The cast to unsigned keeps the sign out of the shift; i must stay within 0 to 7, as a shift
    // by 64 bits is undefined.
    return uint8_t(uint64_t(v) >> (8 * i));
}

[[noreturn]] void DivByZero(int32_t nPos)
{
    throw EZParserException::EvalError(ZP_E_DIVBYZERO, nPos,
                                       QCoreApplication::translate("TZParser", "Division by zero"));
}

} // namespace

TZOperatorNode::TZOperatorNode(TZParser* pOwn, TOpType nType, int32_t nPos, std::unique_ptr<TZParserNode> oLeft,
                               std::unique_ptr<TZParserNode> oRight)
    : TZParserNode(pOwn), m_nType(nType), m_nPos(nPos), m_oLeft(std::move(oLeft)), m_oRight(std::move(oRight))
{
    // A unary operator has no right operand, so only the left one must exist.
    m_nDepth = 1 + std::max(m_oLeft->m_nDepth, m_oRight ? m_oRight->m_nDepth : 0);
}

// The left operand is evaluated once and first, the right one only when the result depends on it.
// This shows when the right side stores a value or raises: 0 && (1 / 0) gives 0 without an error.
int64_t TZOperatorNode::GetValue()
{
    const int64_t a = m_oLeft->GetValue();
    // Unary operators and the short-circuit ones before the right operand is evaluated.
    switch (m_nType) {
    case OT::otUMinus:
    case OT::otNot:
    case OT::otLNot:
        return ApplyUnary(m_nType, a);
    case OT::otLAnd:
        return a == 0 ? 0 : (m_oRight->GetValue() != 0 ? 1 : 0);
    case OT::otLOr:
        return a != 0 ? 1 : (m_oRight->GetValue() != 0 ? 1 : 0);
    default:
        return ApplyBinary(m_nType, a, m_oRight->GetValue(), m_nPos);
    }
}

int64_t TZOperatorNode::ApplyUnary(TOpType nType, int64_t a)
{
    switch (nType) {
    case OT::otUMinus:
        // Negated as unsigned, so the smallest 64-bit value wraps to itself instead of
        // overflowing.
        return int64_t(0 - uint64_t(a));
    case OT::otNot:
        return ~a;
    case OT::otLNot:
        return a != 0 ? 1 : 0;
    default:
        return 0;
    }
}

// The compiled program calls this too, for operators it doesn't compute inline, so a change here
// must keep both ways of evaluating in step. Sums, differences and products wrap modulo 2^64; nPos
// serves only to place an error.
int64_t TZOperatorNode::ApplyBinary(TOpType nType, int64_t a, int64_t b, int32_t nPos)
{
    switch (nType) {
    case OT::otPlus:
        return int64_t(uint64_t(a) + uint64_t(b));
    case OT::otMinus:
        return int64_t(uint64_t(a) - uint64_t(b));
    case OT::otMultiply:
        return int64_t(uint64_t(a) * uint64_t(b));
    case OT::otDivide:
    case OT::otMod:
        if (b == 0)
            DivByZero(nPos);
        // The one quotient that doesn't fit in 64 bits; the remainder is undefined in C++ for the
        // same operands, so both operators raise.
        if (b == -1 && a == std::numeric_limits<int64_t>::min())
            throw EZParserException::EvalError(ZP_E_OVERFLOW, nPos,
                                               QCoreApplication::translate("TZParser", "Integer overflow"));
        // Rounds toward zero, and the remainder takes the sign of a: -7 / 2 is -3 and -7 % 2 is
        // -1.
        return nType == OT::otDivide ? a / b : a % b;
    case OT::otShl:
        // Only the low six bits of the count are used: a shift by 64 leaves a as it is, and one by
        // -1 shifts by 63.
        return int64_t(uint64_t(a) << (b & 63));
    case OT::otShr:
        // Zeros come in from the left even for a negative a: -1 shifted right by 60 is 15.
        return int64_t(uint64_t(a) >> (b & 63));
    case OT::otAnd:
        return a & b;
    case OT::otXor:
        return a ^ b;
    case OT::otOr:
        return a | b;
    default:
        return 0;
    }
}

// A function that checks its argument count returns 0 before evaluating any argument when there
// are too few. Arguments are evaluated in their order, which matters when one stores a value that
// a later one reads.
int64_t TZFuncNode::GetValue()
{
    const size_t nArgs = m_oArgs.size();
    switch (m_nType) {
    case FT::ftB:
        return m_pOwn->TextValue(2, EvalArg(0));
    case FT::ftO:
        return m_pOwn->TextValue(8, EvalArg(0));
    case FT::ftD:
        return m_pOwn->TextValue(10, EvalArg(0));
    case FT::ftX:
        return m_pOwn->TextValue(16, EvalArg(0));
    case FT::ftCBit: {
        if (nArgs < 2)
            return 0;
        const int64_t n = EvalArg(0);
        const int64_t v = EvalArg(1);
        if (n < 1 || n > 8)
            return 0;
        // Eight bytes need their own case because a shift by 64 is undefined. With n = 1 and v =
        // 0x1FF the mask is 0xFF and the count 8.
        const uint64_t nMask = n == 8 ? ~uint64_t(0) : (uint64_t(1) << (8 * n)) - 1;
        return std::popcount(uint64_t(v) & nMask);
    }
    case FT::ftRBit: {
        if (nArgs < 2)
            return 0;
        const int64_t n = EvalArg(0);
        const uint64_t v = uint64_t(EvalArg(1));
        if (n < 1 || n > 8)
            return 0;
        const int nBits = int(8 * n);
        uint64_t nRev = 0;
        for (int i = 0; i < nBits; ++i)
            if ((v >> i) & 1)
                nRev |= uint64_t(1) << (nBits - 1 - i);
        // Bits above the reversed n bytes stay in place: n = 1 and v = 0x101 give 0x180.
        const uint64_t nHigh = nBits == 64 ? 0 : (v >> nBits) << nBits;
        return int64_t(nHigh | nRev);
    }
    case FT::ftDS:
        return DallasSum();
    case FT::ftSet: {
        if (nArgs < 2)
            return 0;
        const int64_t k = EvalArg(0);
        const int64_t v = EvalArg(1);
        // The key is cut to its low 32 bits, here and when reading, so 0x100000001 and 1 name the
        // same slot. The map belongs to the parser and is therefore shared by its expressions.
        m_pOwn->m_oSPM[int32_t(uint32_t(uint64_t(k)))] = v;
        return v;
    }
    case FT::ftGet: {
        if (nArgs < 1)
            return 0;
        // Looked up with find, so that reading an unknown key yields 0 without adding it to the
        // map.
        const auto it = m_pOwn->m_oSPM.find(int32_t(uint32_t(uint64_t(EvalArg(0)))));
        return it == m_pOwn->m_oSPM.end() ? 0 : it->second;
    }
    case FT::ftLog10: {
        if (nArgs < 1)
            return 0;
        const int64_t v = EvalArg(0);
        // Zero has no logarithm; -1 keeps it apart from 1, whose result is 0.
        if (v == 0)
            return -1;
        if (v < 0)
            throw EZParserException::EvalError(
                E_INVALIDARG, m_nPos, QCoreApplication::translate("TZParser", "Invalid floating point operation"));
        // The factor turns the natural logarithm into a decimal one, and the cast drops the
        // fraction: 999 gives 2.
        return int64_t(std::log(double(v)) * 0.4342944819032518);
    }
    case FT::ftWiegand:
        return Wiegand(true);
    case FT::ftWiegand2:
        return Wiegand(false);
    default:
        return Selector();
    }
}

// Joins the picks into one number, the first pick lowest: picks 2 and 0 of X = 11 22 33 (hex) give
// 0x1133. A single pick of zero or more is compiled to a step of its own, which must give the same
// value as this.
int64_t TZFuncNode::Selector() const
{
    const std::vector<uint8_t>& x = m_pOwn->m_oX;
    const int nSize = int(x.size());
    // The checksum of a 1-Wire identifier of family 0x01 whose serial number is the first bytes of X.
    auto crcOfX = [&](int nMax) -> int64_t {
        if (nSize == 0)
            return 0;
        // Serial bytes that a short X doesn't supply stay 0 and still count in the checksum; nMax
        // may be 6 at most to fit the array.
        uint8_t aId[7] = {0x01, 0, 0, 0, 0, 0, 0};
        for (int i = 0; i < std::min(nMax, nSize); ++i)
            aId[1 + i] = x[size_t(i)];
        return Crc8Dallas(aId);
    };
    const bool fNibbles = m_nType >= FT::ftHX;
    uint64_t nResult = 0;
    for (size_t k = 0; k < m_aPicks.size(); ++k) {
        const int64_t p = m_aPicks[k];
        uint64_t v = 0;
        if (p >= 0) {
            // An even place is the low nibble of its byte, an odd one the high: of 0xA5, place 0
            // is 5 and place 1 is 0xA. Places past the end of X read as 0.
            if (fNibbles)
                v = p / 2 < nSize ? (x[size_t(p / 2)] >> (p % 2 ? 4 : 0)) & 0x0F : 0;
            else
                v = p < nSize ? x[size_t(p)] : 0;
        } else if (p == -4) {
            v = uint64_t(nSize);
        } else if (p == -1) {
            v = uint64_t(crcOfX(6));
        } else if (p == -2) {
            v = uint64_t(crcOfX(3));
        }
        // Sizes and checksums are cut to the width of a pick as well: in nibbles, a size of 17
        // becomes 1.
        v &= fNibbles ? 0x0F : 0xFF;
        nResult |= v << ((fNibbles ? 4 : 8) * k);
    }
    return int64_t(nResult);
}

// One checksum runs on through all the values, taking the low n bytes of each, lowest first. With
// n outside 1 to 7 the values aren't evaluated at all.
int64_t TZFuncNode::DallasSum()
{
    if (m_oArgs.size() < 2)
        return 0;
    const int64_t n = EvalArg(0);
    if (n < 1 || n > 7)
        return 0;
    uint8_t nCrc = 0;
    for (size_t i = 1; i < m_oArgs.size(); ++i) {
        const int64_t v = m_oArgs[i]->GetValue();
        for (int b = 0; b < n; ++b)
            nCrc = Crc8DallasStep(nCrc, ByteOf(v, b));
    }
    return nCrc;
}

// Builds a frame of N bits: data in bits 1 to D, a parity bit at each end. N = 26, n = 1 and the
// single value 1 give 2, or 0x2004000002 with markers.
int64_t TZFuncNode::Wiegand(bool fMarkers)
{
    if (m_oArgs.size() < 3)
        return 0;
    const int64_t N = EvalArg(0);
    const int64_t n = EvalArg(1);
    if (N < 1 || N > 64 || n < 1 || n > 7)
        return 0;
    const int D = int(N) - 2;
    const int nDataBytes = D > 0 ? (D + 7) / 8 : 0;

    // The first data bytes: the low n bytes of each value in turn.
    uint64_t F = 0;
    int nTaken = 0;
    // Stops once the data bytes are filled, so surplus values are not evaluated; missing ones
    // leave zeros.
    for (size_t i = 2; i < m_oArgs.size() && nTaken < nDataBytes; ++i) {
        const int64_t v = m_oArgs[i]->GetValue();
        for (int b = 0; b < n && nTaken < nDataBytes; ++b, ++nTaken)
            F |= uint64_t(ByteOf(v, b)) << (8 * nTaken);
    }
    if (D <= 0)
        F = 0;
    else if (D < 64)
        F &= (uint64_t(1) << D) - 1;
    // Makes room for the low parity bit.
    F <<= 1;

    auto countBits = [&](int nFrom, int nTo) {
        int nCount = 0;
        for (int i = std::max(nFrom, 0); i <= nTo && i < 64; ++i)
            nCount += int((F >> i) & 1);
        return nCount;
    };
    const int nHalf = D / 2;
    // Bit 0 makes the lower half odd, bit N - 1 the upper half even. For N = 26 the halves are
    // bits 1 to 12 and 13 to 24.
    if (countBits(1, nHalf) % 2 == 0)
        F |= 1;
    if (countBits(N % 2 ? nHalf : nHalf + 1, D) % 2 != 0)
        F |= uint64_t(1) << (N - 1);
    // The marker at bit N tells the length; from N = 37 on, the frame itself reaches past bit 36,
    // so no markers are set.
    if (fMarkers && N <= 36)
        F |= (uint64_t(1) << N) | (uint64_t(1) << 37);
    return int64_t(F);
}
