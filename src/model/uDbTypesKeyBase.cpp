/*
 * Reads a dBase key table into plain records, converting text to Unicode but leaving key type and
 * key number undecoded. The constructor does all the file work: it loads the file whole, tells
 * four layouts apart by header size, first field name and first record, checks sizes and then
 * fills the record list. The converters at the end turn a record's attribute, text or short number
 * into a key type or key number; the constructor doesn't call them, so the caller must pick the
 * one that suits the layout.
 */
#include "model/uDbTypesKeyBase.h"

#include "foundation/Zyb.Application.h"
#include "foundation/uCodePage.h"
#include "foundation/uException.h"
#include "foundation/uGuiTypes.h"

#include <QFile>
#include <QtEndian>
#include <cstring>

namespace {

constexpr qint64 MaxKeyBaseSize = 256 * 1024 * 1024;
constexpr int FixedFirstRecord = 225;
constexpr int FixedRecordSize = 64;

[[noreturn]] void BadFormat()
{
    throw Exception(LoadResString("Bad file format."));
}

// Text up to the first zero byte of a fixed area.
QByteArray ZeroEnded(const char* AData, int ALen)
{
    return QByteArray(AData, qsizetype(strnlen(AData, std::size_t(ALen))));
}

// Strips spaces only; tabs and other control characters stay. An all-blank field becomes empty.
QByteArray TrimBlanks(QByteArray a)
{
    while (!a.isEmpty() && a.front() == ' ')
        a.remove(0, 1);
    while (!a.isEmpty() && a.back() == ' ')
        a.chop(1);
    return a;
}

// The decimal digits after leading blanks; 0 when there are none.
uint32_t FieldNumber(const QByteArray& AField)
{
    qsizetype i = 0;
    while (i < AField.size() && AField[i] == ' ')
        ++i;
    uint32_t n = 0;
    // Stops at the first non-digit without an error: "  12a" gives 12, "-1" gives 0. Values beyond
    // 32 bits wrap around.
    for (; i < AField.size() && AField[i] >= '0' && AField[i] <= '9'; ++i)
        n = n * 10 + uint32_t(AField[i] - '0');
    return n;
}

int HexDigit(QChar ch)
{
    const char16_t c = ch.unicode();
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

} // namespace

TKeyBaseReader::TKeyBaseReader(const QString& AFileName)
{
    QFile f(AFileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(AFileName, f.errorString()));
    // Checked before readAll, because the whole file is held in memory.
    if (f.size() > MaxKeyBaseSize)
        BadFormat();
    const QByteArray a = f.readAll();
    // The order matters: a[0] may only be read once the array is known not to be empty. The 32
    // bytes cover every header access below.
    if (a.isEmpty() || uint8_t(a[0]) != 3 || a.size() < 32)
        BadFormat();
    const auto* p = reinterpret_cast<const uchar*>(a.constData());
    m_nHeaderCount = qFromLittleEndian<int32_t>(p + 4);
    const int nHeaderSize = qFromLittleEndian<uint16_t>(p + 8);
    const int nRecordSize = qFromLittleEndian<uint16_t>(p + 10);
    const bool fOemComment = p[29] == 38;
    if (m_nHeaderCount < 0)
        BadFormat();
    // Widened to 64 bits so that the count times the record size can't overflow in the size
    // checks.
    const qint64 nCount = m_nHeaderCount;

    // A regular dBase header is 32 bytes, 32 per field descriptor and one terminator, so seven
    // fields give 257 and 256 % 32 is 0. Any other size selects the fixed layout.
    if ((nHeaderSize - 1) % 32 != 0) {
        m_nLayout = 1;
        // Two records need 225 + 2 * 64 = 353 bytes. Passing this test also bounds the reserve
        // below by the real file size.
        if (FixedFirstRecord + nCount * FixedRecordSize > a.size())
            BadFormat();
        m_aRecords.reserve(std::size_t(nCount));
        for (qint64 i = 0; i < nCount; ++i) {
            const char* r = a.constData() + FixedFirstRecord + i * FixedRecordSize;
            TKeyBaseRecord rec;
            rec.nAttr = qFromLittleEndian<uint16_t>(r + 2);
            rec.nShortNum = qFromLittleEndian<uint32_t>(r + 4);
            rec.sKeyText = OemToStr(ZeroEnded(r + 8, 12));
            rec.sComment = OemToStr(ZeroEnded(r + 32, 32));
            m_aRecords.push_back(std::move(rec));
        }
        return;
    }

    // The N and own layouts: the first seven descriptors give the fields' places in the record.
    const int nDescs = (nHeaderSize - 1) / 32 - 1;
    if (nDescs < 6 || a.size() < 32 + 32 * 6)
        BadFormat();
    const QByteArray sFirst = ZeroEnded(a.constData() + 32, 11);
    if (sFirst == "N")
        m_nLayout = 2;
    else if (sFirst == "ID")
        m_nLayout = 4;
    else
        BadFormat();
    std::vector<int> aOffs, aLens;
    // Offset 0 of a dBase record is the deletion mark, so the first field starts at 1. With
    // lengths 4 and 3 the next two start at 5 and 8.
    int nOffset = 1;
    for (int i = 0; i < std::min(nDescs, 7); ++i) {
        if (32 + 32 * (i + 1) > a.size())
            break;
        aOffs.push_back(nOffset);
        aLens.push_back(p[32 + 32 * i + 16]);
        nOffset += aLens.back();
    }
    // Every field read must lie inside the record, every record inside the file.
    if (aOffs.size() < 6 || aOffs[5] + aLens[5] > nRecordSize || nRecordSize < 1 ||
        nHeaderSize + nCount * nRecordSize > a.size())
        BadFormat();
    // Does no bounds check itself: it relies on the test above, which covers fields 0 to 5 only.
    const auto Field = [&](qint64 ARec, int AField) {
        const char* r = a.constData() + nHeaderSize + ARec * nRecordSize;
        return QByteArray(r + aOffs[std::size_t(AField)], aLens[std::size_t(AField)]);
    };
    m_nFirst = m_nLayout == 4 ? 1 : 0;
    // Layouts 2 and 3 share the same header; only a "-1" in the first record distinguishes them.
    // That record holds no key and is skipped.
    if (m_nLayout == 2 && nCount > 0 && TrimBlanks(Field(0, 0)) == "-1") {
        m_nLayout = 3;
        m_nFirst = 1;
    }
    for (qint64 i = m_nFirst; i < nCount; ++i) {
        TKeyBaseRecord rec;
        rec.nAttr = uint16_t(FieldNumber(Field(i, 1)));
        if (m_nLayout == 4) {
            rec.fShort = FieldNumber(Field(i, 3)) != 0;
            rec.sKeyText = AnsiToStr(TrimBlanks(Field(i, 4)));
            const QByteArray aComment = TrimBlanks(Field(i, 5));
            rec.sComment = fOemComment ? OemToStr(aComment) : AnsiToStr(aComment);
        } else {
            rec.nShortNum = FieldNumber(Field(i, 2));
            rec.sKeyText = AnsiToStr(TrimBlanks(Field(i, 3)));
            rec.sComment = OemToStr(TrimBlanks(Field(i, 5)));
        }
        m_aRecords.push_back(std::move(rec));
    }
}

TKeyType TKeyBaseReader::AttrToKeyType(uint16_t AAttr)
{
    // Only the low two bits count: 6 gives master, as 2 does, while 0 and 1 give simple.
    switch (AAttr & 3) {
    case 2:
        return TKeyType::ktMaster;
    case 3:
        return TKeyType::ktBlocking;
    default:
        return TKeyType::ktSimple;
    }
}

TKeyNum TKeyBaseReader::PairsToKeyNum(const QString& AText)
{
    uint8_t aBytes[6] = {};
    // Stops at the first bad pair and ignores an odd last digit; the remaining bytes stay zero.
    // "0A1B2" gives 0A 1B 00 00 00 00.
    for (int i = 0; i < 6 && 2 * i + 1 < AText.size(); ++i) {
        const int hi = HexDigit(AText[2 * i]);
        const int lo = HexDigit(AText[2 * i + 1]);
        if (hi < 0 || lo < 0)
            break;
        aBytes[i] = uint8_t(hi << 4 | lo);
    }
    TKeyNum n;
    n.SetData(aBytes, 6);
    return n;
}

TKeyNum TKeyBaseReader::HexToKeyNum(const QString& AText)
{
    uint64_t v = 0;
    // Empty or unparsable text yields number 0, not an error.
    if (AText.isEmpty() || !TryStrToUInt64(QLatin1Char('$') + AText, v))
        v = 0;
    TKeyNum n;
    n.SetAsUInt64(v);
    return n;
}

TKeyNum TKeyBaseReader::ShortNumToKeyNum(uint32_t AShortNum)
{
    // Low byte first, top byte dropped: 0x00123456 gives 56 34 12.
    const uint8_t aBytes[3] = {uint8_t(AShortNum), uint8_t(AShortNum >> 8), uint8_t(AShortNum >> 16)};
    TKeyNum n;
    n.SetData(aBytes, 3);
    return n;
}
