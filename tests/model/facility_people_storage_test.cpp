// How employees and keys hold what they hold: the packed names, the held-key list, the rarely filled details.

#include "model/FacTestUtil.h"

#include "foundation/uStrUtils.h"
#include "model/uEmpKeyList.h"
#include "model/uPackedNames.h"

#include <array>
#include <vector>

namespace {

// Rows are filled by position, so the field order first, last, second has to match both the rows
// below and the arguments of Set.
struct TNamesCase
{
    QString sFirst;
    QString sLast;
    QString sSecond;
};

TEST(PackedNames, EachPartComesBackAsStored)
{
    // A leading byte order mark is part of the name here. A decoder that strips it from the front
    // of a part would return "Eva" one character short.
    const QString sBom(QChar(0xFEFF));
    // Empty parts sit in different positions, so a wrong boundary between packed parts shows up as
    // text in the wrong one. The other rows hold an embedded null character, a surrogate pair,
    // spaces at the ends, and 70000 characters, which is more than a 16-bit length can count.
    // U+07FF is the last code point that takes two bytes in UTF-8.
    const TNamesCase aCases[] = {
        {QString(), QString(), QString()},
        {QStringLiteral("Anna"), QString(), QString()},
        {QString(), QString(), QStringLiteral("Carl")},
        {QString(), QStringLiteral("Berg"), QString()},
        {QStringLiteral("Иван"), QStringLiteral("Петров"), QStringLiteral("Сергеевич")},
        {sBom + QStringLiteral("Eva"), QStringLiteral("L"), QString()},
        {QStringLiteral("a\u0000b"), QStringLiteral("\U0001F600"), QStringLiteral(" x ")},
        {QString(70000, QLatin1Char('n')), QStringLiteral("ÿ\u00FF"), QString(3, QChar(0x7FF))},
    };
    for (const TNamesCase& c : aCases) {
        TPackedNames n;
        n.Set(c.sFirst, c.sLast, c.sSecond);
        // The message is cut to 20 characters because one row has a first name of 70000.
        EXPECT_EQ(n.Get(TPackedNames::pnFirst), c.sFirst) << c.sFirst.left(20).toStdString();
        EXPECT_EQ(n.Get(TPackedNames::pnLast), c.sLast) << c.sLast.toStdString();
        EXPECT_EQ(n.Get(TPackedNames::pnSecond), c.sSecond) << c.sSecond.toStdString();
    }
}

// The database stores text as UTF-8 too: a name comes back as it would from there.
TEST(PackedNames, UnpairedSurrogateComesBackAsFromTheDatabase)
{
    // A high surrogate without its partner has no valid UTF-8 form, so the result can't be
    // compared with sFirst itself. The expected value is the same text sent through UTF-8 and
    // back.
    const QString sFirst = QString(QChar(0xD800)) + QStringLiteral("x");
    TPackedNames n;
    n.Set(sFirst, QStringLiteral("L"), QString());
    EXPECT_EQ(n.Get(TPackedNames::pnFirst), Utf8TextToStr(sFirst.toUtf8()));
    // Replacing the bad unit must not swallow the character after it.
    EXPECT_TRUE(n.Get(TPackedNames::pnFirst).endsWith(QLatin1Char('x')));
    EXPECT_EQ(n.Get(TPackedNames::pnLast), QStringLiteral("L"));
}

// Names as a database holds them, read as they come: each part as decoding its bytes alone gives it.
TEST(PackedNames, Utf8TextComesBackAsDecoded)
{
    // The literal is split before "Eva" because E is a hex digit and would otherwise join the \xBF
    // escape. Some rows end a part inside a multi-byte sequence, such as E2 82 without its third
    // byte, so decoding has to stop at the part's end and not run into the next part.
    const QByteArray aCases[][3] = {
        {"Anna", "", "Carl"},
        {"\xEF\xBB\xBF" "Eva", "L\xC3" "und", ""},
        {"bad\xFF", "\xFE\xFF", "ok"},
        {"\xC3", "\xE2\x82", "\xF0\x9F\x98\x80"},
        {"", "", ""},
    };
    for (const auto& c : aCases) {
        TPackedNames n;
        n.SetUtf8(c[0], c[1], c[2]);
        // The parts are listed in the argument order of SetUtf8, so index i names the part that
        // was filled from c[i].
        const TPackedNames::TPart aParts[3] = {TPackedNames::pnFirst, TPackedNames::pnLast, TPackedNames::pnSecond};
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(n.Get(aParts[i]), Utf8TextToStr(c[i])) << c[i].toHex().toStdString();
    }
}

TEST(PackedNames, CopiesAreIndependent)
{
    TPackedNames a;
    a.Set(QStringLiteral("F"), QStringLiteral("L"), QStringLiteral("S"));
    TPackedNames b(a);
    TPackedNames c;
    // Assignment to an existing object is checked apart from the copy construction above.
    c = a;
    // Set replaces the three parts together: the null last name has to wipe the old "L", while b
    // and c keep "FLS".
    a.Set(QStringLiteral("G"), QString(), QString());
    EXPECT_EQ(b.Get(TPackedNames::pnFirst) + b.Get(TPackedNames::pnLast) + b.Get(TPackedNames::pnSecond),
              QStringLiteral("FLS"));
    EXPECT_EQ(c.Get(TPackedNames::pnSecond), QStringLiteral("S"));
    EXPECT_EQ(a.Get(TPackedNames::pnFirst), QStringLiteral("G"));
    EXPECT_EQ(a.Get(TPackedNames::pnLast), QString());
    c = TPackedNames();
    EXPECT_EQ(c.Get(TPackedNames::pnFirst), QString());
}

// The held-key list against a vector doing the same steps, across the change from in place to the heap.
TEST(EmpKeyList, BehavesAsAVector)
{
    // The lists hold plain pointers, so these records give them real addresses and must outlive
    // them.
    std::array<TFacKey, 6> aRecs;
    std::array<TFacKey*, 6> aKeys{};
    for (std::size_t i = 0; i < aKeys.size(); ++i)
        aKeys[i] = &aRecs[i];
    TEmpKeyList l;
    std::vector<TFacKey*> v;
    const auto Same = [&](const char* AStep) {
        EXPECT_TRUE(l == v) << AStep;
        EXPECT_EQ(l.size(), v.size()) << AStep;
        EXPECT_EQ(l.empty(), v.empty()) << AStep;
    };
    Same("new");
    // Adding one key at a time takes the list through sizes 1 to 6, with a comparison after each
    // step, so a key lost when the storage changes is caught at that size.
    for (TFacKey* k : aKeys) {
        l.push_back(k);
        v.push_back(k);
        Same("push");
    }
    EXPECT_EQ(l.front(), aKeys[0]);
    EXPECT_EQ(l.back(), aKeys[5]);
    EXPECT_EQ(l[3], aKeys[3]);
    // Each index is valid for the size at its turn. Keys 0 1 2 3 4 5 become 0 1 3 4 5, then 1 3 4
    // 5, 1 3 4, 1 4, 1 and finally none, which covers erasing at the front, in the middle and at
    // the end.
    const int aErase[] = {2, 0, 3, 1, 1, 0};
    for (int i : aErase) {
        TEmpKeyList copy(l);
        l.erase(l.begin() + i);
        v.erase(v.begin() + i);
        Same("erase");
        EXPECT_EQ(copy.size(), l.size() + 1) << "a copy keeps its own keys";
    }
    // The first round fills an empty list, and later ones overwrite what the previous round left.
    // Sizes run 1 to 2, 2 to 3, 3 to 4 and 5 to 6, so the push shows that assign left the list
    // able to grow.
    for (int n : {1, 2, 3, 5}) {
        l.assign(aKeys.begin(), aKeys.begin() + n);
        v.assign(aKeys.begin(), aKeys.begin() + n);
        Same("assign");
        l.push_back(aKeys[5]);
        v.push_back(aKeys[5]);
        Same("push after assign");
    }
    l.clear();
    v.clear();
    Same("clear");
}

TEST(EmpKeyList, MoveLeavesTheSourceEmpty)
{
    std::array<TFacKey, 4> aRecs;
    std::array<TFacKey*, 4> aKeys{};
    for (std::size_t i = 0; i < aKeys.size(); ++i)
        aKeys[i] = &aRecs[i];
    for (std::size_t n : {std::size_t(2), std::size_t(4)}) {
        TEmpKeyList a;
        for (std::size_t i = 0; i < n; ++i)
            a.push_back(aKeys[i]);
        TEmpKeyList b(std::move(a));
        EXPECT_TRUE(b == std::vector<TFacKey*>(aKeys.begin(), aKeys.begin() + static_cast<std::ptrdiff_t>(n)));
        EXPECT_TRUE(a.empty()); // NOLINT(bugprone-use-after-move): a moved-from list is empty
        TEmpKeyList c;
        // The target already holds a key, so the move has to drop it: the size must be n, not n +
        // 1.
        c.push_back(aKeys[3]);
        c = std::move(b);
        EXPECT_EQ(c.size(), n);
        a.push_back(aKeys[0]);
        EXPECT_EQ(a.size(), 1u) << "a moved-from list takes keys again";
    }
}

TEST(EmployeeDetails, EmptyAfterClearingAndCopiedWithTheEmployee)
{
    TEmployee e;
    EXPECT_TRUE(e.PhoneNumber().isEmpty() && e.EMail().isEmpty() && e.Photo().isEmpty() && e.Description().isEmpty());
    e.SetEMailField(QStringLiteral("a@b.c"));
    e.SetPhotoField(QStringLiteral("a.png"));
    e.SetNamesField(QStringLiteral("Ann"), QStringLiteral("Lee"), QString());
    // The copy is taken while details are filled, so the later setters on e would show through if
    // the two shared them.
    const TEmployee copy = e;
    e.SetEMailField(QString());
    e.SetPhotoField(QStringLiteral("b.png"));
    e.SetNamesField(QStringLiteral("Bob"), QString(), QString());
    EXPECT_EQ(e.EMail(), QString());
    EXPECT_EQ(e.Photo(), QStringLiteral("b.png"));
    EXPECT_EQ(copy.EMail(), QStringLiteral("a@b.c"));
    EXPECT_EQ(copy.Photo(), QStringLiteral("a.png"));
    EXPECT_EQ(copy.GetFullName(), QStringLiteral("Lee Ann"));
    // This clears the last filled detail. The setters after it check that details can be filled
    // again from that empty state.
    e.SetPhotoField(QString());
    EXPECT_TRUE(e.Photo().isEmpty() && e.EMail().isEmpty());
    e.SetDescriptionField(QStringLiteral("note"));
    e.SetPhoneNumberField(QStringLiteral("5"));
    EXPECT_EQ(e.Description() + e.PhoneNumber(), QStringLiteral("note5"));

    TFacKey k;
    k.SetDescriptionField(QStringLiteral("desk"));
    TFacKey kc = k;
    k.SetDescriptionField(QString());
    EXPECT_TRUE(k.Description().isEmpty());
    EXPECT_EQ(kc.Description(), QStringLiteral("desk"));
}

} // namespace
