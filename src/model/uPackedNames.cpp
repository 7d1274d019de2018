/*
 * Stores three texts as one heap block and finds each by walking over the 0xFF end marks, since no
 * lengths or offsets are kept. Both setters end in Store, which builds a new block or drops the
 * old one when all parts are empty. Get and the copy operations treat a null block as three empty
 * names.
 */
#include "model/uPackedNames.h"

#include "foundation/uStrUtils.h"

#include <QByteArray>
#include <QByteArrayView>

#include <algorithm>
#include <cstring>

namespace {
constexpr char End = '\xFF';

// Has no length limit: p must point into a block at or before an end mark.
const char* EndOf(const char* p)
{
    while (*p != End)
        ++p;
    return p;
}

// The size with the three marks counted: "Al", "Bo" and an empty name take 2 + 1 + 2 + 1 + 0 + 1 =
// 7 bytes.
std::size_t BlockSize(const char* p)
{
    const char* q = p;
    for (int i = 0; i < 3; ++i)
        q = EndOf(q) + 1;
    return static_cast<std::size_t>(q - p);
}

std::unique_ptr<char[]> CopyBlock(const char* p)
{
    if (!p)
        return nullptr;
    const std::size_t n = BlockSize(p);
    auto q = std::make_unique_for_overwrite<char[]>(n);
    std::memcpy(q.get(), p, n);
    return q;
}
} // namespace

TPackedNames::TPackedNames(const TPackedNames& AOther) : m_p(CopyBlock(AOther.m_p.get())) {}

TPackedNames& TPackedNames::operator=(const TPackedNames& AOther)
{
    if (this != &AOther)
        m_p = CopyBlock(AOther.m_p.get());
    return *this;
}

QString TPackedNames::Get(TPart APart) const
{
    if (!m_p)
        return QString();
    const char* p = m_p.get();
    // The enum value is the number of parts to step over, so the order of TPart must match the
    // order in which Store receives the parts.
    for (int i = 0; i < APart; ++i)
        p = EndOf(p) + 1;
    const char* e = EndOf(p);
    return e == p ? QString() : Utf8TextToStr(QByteArrayView(p, e - p));
}

void TPackedNames::Set(QStringView AFirst, QStringView ALast, QStringView ASecond)
{
    const QByteArray a[3] = {AFirst.toUtf8(), ALast.toUtf8(), ASecond.toUtf8()};
    Store({a[0], a[1], a[2]});
}

void TPackedNames::SetUtf8(QByteArrayView AFirst, QByteArrayView ALast, QByteArrayView ASecond)
{
    const QByteArrayView a[3] = {AFirst, ALast, ASecond};
    // Not UTF-8 at all: stored as decoding makes it, like any other text.
    for (QByteArrayView s : a)
        if (std::find(s.begin(), s.end(), End) != s.end()) {
            // Encoding the decoded texts again yields valid UTF-8, so no stray 0xFF can be
            // mistaken for an end mark.
            Set(Utf8TextToStr(AFirst), Utf8TextToStr(ALast), Utf8TextToStr(ASecond));
            return;
        }
    Store(a);
}

void TPackedNames::Store(const QByteArrayView (&AParts)[3])
{
    if (AParts[0].isEmpty() && AParts[1].isEmpty() && AParts[2].isEmpty()) {
        m_p.reset();
        return;
    }
    auto q = std::make_unique_for_overwrite<char[]>(
        static_cast<std::size_t>(AParts[0].size() + AParts[1].size() + AParts[2].size() + 3));
    char* p = q.get();
    for (QByteArrayView s : AParts) {
        // An empty part may have no data at all, which memcpy must not be given.
        if (!s.isEmpty())
            std::memcpy(p, s.data(), static_cast<std::size_t>(s.size()));
        p += s.size();
        *p++ = End;
    }
    // The old block is replaced only now, so a failed allocation leaves the names as they were.
    m_p = std::move(q);
}
