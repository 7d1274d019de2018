#include "uCodePage.h"

#include "uException.h"

#include <array>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iconv.h>
#include <map>
#include <memory>
#include <mutex>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

struct TCodePageTable
{
    std::array<char16_t, 256> aToChar{};
    // Byte for each UTF-16 code unit; 0 means "not in the code page" except for U+0000.
    std::array<uint8_t, 65536> aToByte{};
    // Bytes below 0x80 are the ASCII characters and no other byte gives one of them.
    bool fKeepsAscii = false;
};

namespace {

constexpr int cpWestern = 1252;
constexpr int cpWesternOem = 437;
constexpr int cpCyrillic = 1251;
constexpr int cpCyrillicOem = 866;

// Opens iconv from the code page to UTF-16LE under the names glibc knows it by.
iconv_t OpenFrom(int nCodePage)
{
    for (const char* pPattern : {"CP%d", "WINDOWS-%d", "IBM%d"}) {
        char sName[32];
        std::snprintf(sName, sizeof(sName), pPattern, nCodePage);
        iconv_t h = iconv_open("UTF-16LE", sName);
        if (h != reinterpret_cast<iconv_t>(-1))
            return h;
    }
    return reinterpret_cast<iconv_t>(-1);
}

// Builds the table byte by byte; null when iconv lacks the code page or one byte gives more than
// one character (not a single-byte code page).
std::unique_ptr<TCodePageTable> BuildTable(int nCodePage)
{
    if (nCodePage <= 0)
        return nullptr;
    iconv_t h = OpenFrom(nCodePage);
    if (h == reinterpret_cast<iconv_t>(-1))
        return nullptr;
    auto pTable = std::make_unique<TCodePageTable>();
    bool fOk = true;
    for (int b = 0; b < 256 && fOk; ++b) {
        char chIn = static_cast<char>(b);
        char aOut[8];
        char* pIn = &chIn;
        size_t nIn = 1;
        char* pOut = aOut;
        size_t nOut = sizeof(aOut);
        iconv(h, nullptr, nullptr, nullptr, nullptr);
        size_t r = iconv(h, &pIn, &nIn, &pOut, &nOut);
        int nErr = errno;
        size_t nWritten = sizeof(aOut) - nOut;
        if (r == static_cast<size_t>(-1) && nErr == EINVAL) {
            // An incomplete sequence: a lead byte of a multi-byte code page.
            fOk = false;
            break;
        }
        if (r == static_cast<size_t>(-1) || nWritten == 0) {
            // An undefined byte keeps its value, as the system's own conversion does.
            pTable->aToChar[b] = static_cast<char16_t>(b);
            continue;
        }
        if (nWritten != 2) {
            fOk = false;
            break;
        }
        char16_t ch = static_cast<char16_t>(static_cast<uint8_t>(aOut[0]) | (static_cast<uint8_t>(aOut[1]) << 8));
        pTable->aToChar[b] = ch;
    }
    iconv_close(h);
    if (!fOk)
        return nullptr;
    // Fill the reverse table from the top so that the lowest byte wins where two bytes share a character.
    for (int b = 255; b >= 0; --b)
        pTable->aToByte[pTable->aToChar[b]] = static_cast<uint8_t>(b);
    pTable->fKeepsAscii = true;
    for (int b = 0; b < 256; ++b)
        if (b < 0x80 ? pTable->aToChar[b] != b : pTable->aToChar[b] < 0x80)
            pTable->fKeepsAscii = false;
    return pTable;
}

std::mutex g_mtxTables;
std::map<int, std::unique_ptr<TCodePageTable>> g_tables; // null entries: known to be unsupported

const TCodePageTable* FindTable(int nCodePage)
{
    std::lock_guard<std::mutex> lock(g_mtxTables);
    auto it = g_tables.find(nCodePage);
    if (it == g_tables.end())
        it = g_tables.emplace(nCodePage, BuildTable(nCodePage)).first;
    return it->second.get();
}

const TCodePageTable& Table(int nCodePage)
{
    const TCodePageTable* p = FindTable(nCodePage);
    if (!p)
        throw EConvertError(QStringLiteral("Code page %1 is not supported").arg(nCodePage));
    return *p;
}

std::atomic<int> g_nAnsiOverride{0};
std::atomic<int> g_nOemOverride{0};

TCodePages SystemCodePages()
{
    static const TCodePages cps = CodePagesForLocale(QLocale::system());
    return cps;
}

// Writes the bytes of s at pOut, one byte per character at most; returns the end of what it wrote.
char* EncodeInto(QStringView s, const TCodePageTable& t, char* pOut)
{
    char* p = pOut;
    const char16_t* pIn = s.utf16();
    const qsizetype n = s.size();
    qsizetype i = 0;
#if defined(__SSE2__)
    if (t.fKeepsAscii) {
        // Runs of ASCII, eight characters at a time, are their own bytes.
        const __m128i nNonAscii = _mm_set1_epi16(static_cast<short>(0xFF80));
        for (; i + 8 <= n; i += 8, p += 8) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pIn + i));
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(v, nNonAscii), _mm_setzero_si128())) != 0xFFFF)
                break;
            _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(v, v));
        }
    }
#endif
    if (t.fKeepsAscii && std::endian::native == std::endian::little) {
        // Runs of ASCII, four characters at a time, are their own bytes.
        for (; i + 4 <= n; i += 4, p += 4) {
            uint64_t v;
            std::memcpy(&v, pIn + i, sizeof v);
            if (v & 0xFF80FF80FF80FF80ull)
                break;
            const uint32_t nBytes = uint32_t(v & 0xFF) | uint32_t((v >> 8) & 0xFF00) | uint32_t((v >> 16) & 0xFF0000) |
                                    uint32_t((v >> 24) & 0xFF000000);
            std::memcpy(p, &nBytes, sizeof nBytes);
        }
    }
    for (; i < n; ++i) {
        const char16_t ch = pIn[i];
        if (ch == 0) {
            *p++ = '\0';
            continue;
        }
        if (QChar::isHighSurrogate(ch) && i + 1 < n && QChar::isLowSurrogate(pIn[i + 1])) {
            *p++ = '?';
            ++i;
            continue;
        }
        const uint8_t b = t.aToByte[ch];
        *p++ = b != 0 ? static_cast<char>(b) : '?';
    }
    return p;
}

// Appends the bytes of s to VOut through room made once.
void AppendEncoded(QStringView s, const TCodePageTable& t, QByteArray& VOut)
{
    const qsizetype nOld = VOut.size();
    VOut.resize(nOld + s.size());
    char* const pBegin = VOut.data() + nOld;
    VOut.resize(EncodeInto(s, t, pBegin) - VOut.constData());
}

QByteArray Encode(QStringView s, const TCodePageTable& t)
{
    QByteArray a;
    AppendEncoded(s, t, a);
    return a;
}

QString Decode(const char* pData, qsizetype nLen, const TCodePageTable& t)
{
    QString s(nLen, Qt::Uninitialized);
    char16_t* const pOut = reinterpret_cast<char16_t*>(s.data());
    qsizetype i = 0;
#if defined(__SSE2__)
    if (t.fKeepsAscii) {
        // Runs of ASCII, sixteen bytes at a time, are their own characters; a block with any other
        // byte goes through the table.
        const __m128i nZero = _mm_setzero_si128();
        for (; i + 16 <= nLen; i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pData + i));
            if (_mm_movemask_epi8(v) != 0) {
                for (qsizetype k = i; k < i + 16; ++k)
                    pOut[k] = t.aToChar[static_cast<uint8_t>(pData[k])];
                continue;
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(pOut + i), _mm_unpacklo_epi8(v, nZero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(pOut + i + 8), _mm_unpackhi_epi8(v, nZero));
        }
    }
#endif
    for (; i < nLen; ++i)
        pOut[i] = t.aToChar[static_cast<uint8_t>(pData[i])];
    return s;
}

} // namespace

TCodePages CodePagesForLocale(const QLocale& locale)
{
    if (locale.script() == QLocale::CyrillicScript)
        return {cpCyrillic, cpCyrillicOem};
    return {cpWestern, cpWesternOem};
}

int GetACP()
{
    int n = g_nAnsiOverride.load();
    return n != 0 ? n : SystemCodePages().nAnsi;
}

int GetOEMCP()
{
    int n = g_nOemOverride.load();
    return n != 0 ? n : SystemCodePages().nOem;
}

void SetCodePages(int nAnsi, int nOem)
{
    if (nAnsi != 0)
        Table(nAnsi);
    if (nOem != 0)
        Table(nOem);
    g_nAnsiOverride = nAnsi;
    g_nOemOverride = nOem;
}

bool IsCodePageSupported(int nCodePage)
{
    return FindTable(nCodePage) != nullptr;
}

QByteArray StrToCodePage(QStringView s, int nCodePage)
{
    return Encode(s, Table(nCodePage));
}

QString CodePageToStr(const char* pData, qsizetype nLen, int nCodePage)
{
    return Decode(pData, nLen, Table(nCodePage));
}

QByteArray StrToAnsi(QStringView s)
{
    return StrToCodePage(s, GetACP());
}

QString AnsiToStr(const char* pData, qsizetype nLen)
{
    return CodePageToStr(pData, nLen, GetACP());
}

QByteArray StrToOem(QStringView s)
{
    return StrToCodePage(s, GetOEMCP());
}

QString OemToStr(const char* pData, qsizetype nLen)
{
    return CodePageToStr(pData, nLen, GetOEMCP());
}

// ---- TCodePageCodec ----

TCodePageCodec::TCodePageCodec(int nCodePage) : m_pTable(&Table(nCodePage)) {}

TCodePageCodec::TCodePageCodec(const TCodePageTable& ATable) : m_pTable(&ATable) {}

TCodePageCodec TCodePageCodec::Ansi()
{
    // Tables live as long as the program: the one found last on this thread serves until the code
    // page changes, without the lock and search of a lookup (writers ask once per line).
    thread_local int t_nLast = 0;
    thread_local const TCodePageTable* t_pLast = nullptr;
    const int n = GetACP();
    if (n != t_nLast || !t_pLast) {
        t_pLast = &Table(n);
        t_nLast = n;
    }
    return TCodePageCodec(*t_pLast);
}

void TCodePageCodec::AppendEncoded(QStringView s, QByteArray& VOut) const
{
    ::AppendEncoded(s, *m_pTable, VOut);
}

char* TCodePageCodec::EncodeInto(QStringView s, char* pOut) const
{
    return ::EncodeInto(s, *m_pTable, pOut);
}

QByteArray TCodePageCodec::Encode(QStringView s) const
{
    return ::Encode(s, *m_pTable);
}

QString TCodePageCodec::Decode(const char* pData, qsizetype nLen) const
{
    return ::Decode(pData, nLen, *m_pTable);
}

const uint8_t* TCodePageCodec::ByteTable() const
{
    return m_pTable->aToByte.data();
}

bool TCodePageCodec::KeepsAscii() const
{
    return m_pTable->fKeepsAscii;
}
