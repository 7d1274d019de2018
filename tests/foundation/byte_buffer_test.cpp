/*
 * Exercises TByteBuffer through its public calls and pins its contract: how size and capacity move
 * apart, which ranges are clamped and which raise ERangeError. Expected contents are built with
 * Bytes and mostly compared with the result of ToBytes, so spare storage behind the size stays out
 * of the comparison. The tests share no buffer, so they can run in any order.
 */
#include "foundation/uByteBuffer.h"
#include "foundation/uException.h"

#include <gtest/gtest.h>

namespace {

// The ints are narrowed to char and appended one at a time, so 0xE9 needs no cast at the call and
// a zero is a byte like the others, not an end.
QByteArray Bytes(std::initializer_list<int> a)
{
    QByteArray r;
    for (int b : a)
        r.append(char(b));
    return r;
}

TEST(ByteBuffer, AppendGrowsCapacityByHalf)
{
    TByteBuffer buf;
    std::vector<int32_t> caps;
    for (int i = 0; i < 100; ++i) {
        buf.Append(uint8_t(i));
        if (caps.empty() || caps.back() != buf.Capacity())
            caps.push_back(buf.Capacity());
    }
    // The next capacity is the old one plus its half, rounded down, or the needed size if that is
    // larger. From 1 the half adds nothing, so two bytes get 2; later 9 + 4 gives 13 and 94 + 47
    // gives 141, the first capacity that holds 100 bytes.
    const std::vector<int32_t> expected{1, 2, 3, 4, 6, 9, 13, 19, 28, 42, 63, 94, 141};
    EXPECT_EQ(caps, expected);
    EXPECT_EQ(buf.Size(), 100);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(buf.GetByte(i), i);
}

TEST(ByteBuffer, CreateForms)
{
    const char raw[] = "\x01\x02\x03\x04\x05";
    EXPECT_EQ(TByteBuffer(3).ToBytes(), Bytes({0, 0, 0}));
    EXPECT_EQ(TByteBuffer(raw, 4).ToBytes(), Bytes({1, 2, 3, 4}));
    EXPECT_EQ(TByteBuffer(raw, 1, 3).ToBytes(), Bytes({2, 3, 4}));
    const QByteArray a = Bytes({9, 8, 7, 6});
    EXPECT_EQ(TByteBuffer(a).ToBytes(), a);
    // Start 2 plus count 2 ends exactly at the size of 4 and is allowed. Start 3 plus count 2 ends
    // one past it and raises instead of being shortened.
    EXPECT_EQ(TByteBuffer(a, 2, 2).ToBytes(), Bytes({7, 6}));
    EXPECT_THROW(TByteBuffer(a, 3, 2), ERangeError);
    EXPECT_THROW(TByteBuffer(a, -1, 1), ERangeError);

    TByteBuffer b;
    b = a;
    EXPECT_EQ(b.Size(), 4);
    EXPECT_TRUE(b.Equals(a));
}

struct RemoveCase
{
    int nStart;
    int nCount; // -1: the one-argument Remove
    QByteArray expected;
};

TEST(ByteBuffer, RemoveCases)
{
    const QByteArray src = Bytes({1, 2, 3});
    // A count past the end is cut to what is there, while a start equal to the size or a count of
    // zero or less removes nothing. Since -1 marks the one-argument form, -5 stands for the
    // negative counts.
    const RemoveCase cases[] = {
        {1, 10, Bytes({1})}, {0, 1, Bytes({2, 3})}, {1, 1, Bytes({1, 3})},  {3, 1, src},  {1, 0, src},
        {1, -5, src},        {0, 3, QByteArray()},  {2, -1, Bytes({1, 2})}, {3, -1, src}, {0, -1, QByteArray()},
    };
    for (const auto& c : cases) {
        TByteBuffer buf(src);
        if (c.nCount == -1)
            buf.Remove(c.nStart);
        else
            buf.Remove(c.nStart, c.nCount);
        EXPECT_EQ(buf.ToBytes(), c.expected) << "start " << c.nStart << " count " << c.nCount;
    }
}

TEST(ByteBuffer, RemoveLeft)
{
    const struct
    {
        int nCount;
        QByteArray expected;
    } cases[] = {{5, QByteArray()}, {0, Bytes({1, 2, 3})}, {-1, Bytes({1, 2, 3})}, {2, Bytes({3})}};
    for (const auto& c : cases) {
        TByteBuffer buf(Bytes({1, 2, 3}));
        buf.RemoveLeft(c.nCount);
        EXPECT_EQ(buf.ToBytes(), c.expected) << c.nCount;
    }
}

TEST(ByteBuffer, CopyAndToStringClampToContent)
{
    TByteBuffer buf(Bytes({0x41, 0xE9, 0xFF, 0x00}));
    // Gives the buffer twelve spare bytes, so a copy that clamped to the capacity instead of the
    // size would return more than the two bytes expected from Copy(2, 100).
    buf.SetCapacity(16);
    EXPECT_EQ(buf.Copy(1, 2), Bytes({0xE9, 0xFF}));
    EXPECT_EQ(buf.Copy(2, 100), Bytes({0xFF, 0x00}));
    EXPECT_TRUE(buf.Copy(4, 1).isEmpty());
    EXPECT_TRUE(buf.Copy(9, 1).isEmpty());
    EXPECT_TRUE(buf.Copy(0, -3).isEmpty());
    // A negative start raises, although a negative count just gives an empty result.
    EXPECT_THROW((void)buf.Copy(-1, 2), ERangeError);

    const QString s = buf.ToString();
    ASSERT_EQ(s.size(), 4);
    EXPECT_EQ(s[0].unicode(), 0x41);
    EXPECT_EQ(s[1].unicode(), 0xE9);
    EXPECT_EQ(s[2].unicode(), 0xFF);
    EXPECT_EQ(s[3].unicode(), 0);
    EXPECT_EQ(buf.ToString(1, 1), QString(QChar(0xE9)));
}

TEST(ByteBuffer, PosOfByteAndString)
{
    TByteBuffer buf(Bytes({0x41, 0x41, 0x42, 0x00, 0x41, 0x42}));
    EXPECT_EQ(buf.Pos("AB", 0), 1);
    EXPECT_EQ(buf.Pos("AB", 2), 4);
    EXPECT_EQ(buf.Pos("AB", 5), -1);
    EXPECT_EQ(buf.Pos("", 0), -1);
    EXPECT_EQ(buf.Pos("AB", -1), -1);
    // The "AB" at 4 ends the content, so a third character has nothing left to match and the
    // search must stop there.
    EXPECT_EQ(buf.Pos("ABC", 0), -1);
    EXPECT_EQ(buf.Pos(uint8_t(0x42), 0), 2);
    EXPECT_EQ(buf.Pos(uint8_t(0x42), 3), 5);
    EXPECT_EQ(buf.Pos(uint8_t(0x00), 0), 3);
    EXPECT_EQ(buf.Pos(uint8_t(0x43), 0), -1);
    EXPECT_EQ(buf.Pos(uint8_t(0x41), -2), -1);

    // Bytes beyond the size are not content even when the storage holds a match.
    buf.Remove(4);
    // Before the Remove these two searches gave 4 and 5.
    EXPECT_EQ(buf.Pos("AB", 2), -1);
    EXPECT_EQ(buf.Pos(uint8_t(0x42), 3), -1);
}

TEST(ByteBuffer, EqualityIgnoresCapacity)
{
    TByteBuffer a;
    a.SetData("\x10\x20\x30", 3);
    TByteBuffer b;
    for (uint8_t x : {0x10, 0x20, 0x30})
        b.Append(x);
    b.SetCapacity(50);
    EXPECT_NE(a.Capacity(), b.Capacity());
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a != b);
    EXPECT_TRUE(a.Equals(Bytes({0x10, 0x20, 0x30})));
    EXPECT_TRUE(a.Equals("\x10\x20\x30", 3));
    b.Append(uint8_t(0));
    EXPECT_TRUE(a != b);
    b.Remove(3);
    // After the Remove both buffers hold three bytes again and differ in the last one alone, so
    // the comparison has to reach the end.
    b.SetByte(2, 0x31);
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(TByteBuffer() == TByteBuffer(Bytes({1}), 0, 0));
}

TEST(ByteBuffer, ClearKeepsStorage)
{
    TByteBuffer buf(Bytes({1, 2, 3, 4, 5, 6}));
    // The pointer stays comparable while no call reallocates; the three bytes appended below fit
    // in a storage that held six.
    const uint8_t* pOld = buf.Data();
    const int32_t nCap = buf.Capacity();
    buf.Clear();
    EXPECT_TRUE(buf.IsEmpty());
    buf.Append(uint8_t(7));
    buf.Append("\x08\x09", 2);
    EXPECT_EQ(buf.Data(), pOld);
    EXPECT_EQ(buf.Capacity(), nCap);
    EXPECT_EQ(buf.ToBytes(), Bytes({7, 8, 9}));
}

TEST(ByteBuffer, SetSizeAndCapacity)
{
    TByteBuffer buf(Bytes({1, 2, 3, 4}));
    buf.SetSize(2);
    EXPECT_EQ(buf.Capacity(), 4);
    buf.SetSize(4); // shrinking kept the bytes
    EXPECT_EQ(buf.ToBytes(), Bytes({1, 2, 3, 4}));
    buf.SetSize(5); // 1.5 times the capacity
    EXPECT_EQ(buf.Capacity(), 6);
    // One and a half times 6 is 9, too little for 20, so the requested size wins.
    buf.SetSize(20); // more than 1.5 times: exactly what was asked
    EXPECT_EQ(buf.Capacity(), 20);
    EXPECT_EQ(buf.GetByte(19), 0);
    buf.SetCapacity(3);
    // A capacity below the size cuts the content down with it.
    EXPECT_EQ(buf.Size(), 3);
    EXPECT_EQ(buf.ToBytes(), Bytes({1, 2, 3}));
    EXPECT_THROW(buf.SetSize(-1), ERangeError);
}

TEST(ByteBuffer, FirstLastAndOutOfRangeAccess)
{
    TByteBuffer buf(Bytes({5, 6, 7}));
    EXPECT_EQ(buf.First(), 5);
    EXPECT_EQ(buf.Last(), 7);
    EXPECT_EQ(buf[1], 6);
    EXPECT_THROW((void)buf.GetByte(3), ERangeError);
    EXPECT_THROW((void)buf.GetByte(-1), ERangeError);
    EXPECT_THROW(buf.SetByte(3, 0), ERangeError);

    TByteBuffer empty;
    EXPECT_THROW((void)empty.First(), ERangeError);
    EXPECT_THROW((void)empty.Last(), ERangeError);
    empty.SetCapacity(4);
    // Reserved storage is not content: the size is still 0, so there is no last byte.
    EXPECT_THROW((void)empty.Last(), ERangeError);
}

TEST(ByteBuffer, ConcatenationAndSelfAppend)
{
    const TByteBuffer a(Bytes({1, 2}));
    const TByteBuffer b(Bytes({3}));
    EXPECT_EQ((a + b).ToBytes(), Bytes({1, 2, 3}));
    EXPECT_EQ((a + uint8_t(9)).ToBytes(), Bytes({1, 2, 9}));
    EXPECT_EQ(a.ToBytes(), Bytes({1, 2}));

    // Appending the buffer's own bytes while the storage has to grow.
    TByteBuffer c(Bytes({1, 2, 3}));
    // The source pointer lies in the storage being replaced, so the old bytes must stay readable
    // until they are copied.
    c.Append(c.Data(), c.Size());
    EXPECT_EQ(c.ToBytes(), Bytes({1, 2, 3, 1, 2, 3}));
}

TEST(ByteBuffer, CopiesDoNotShareStorage)
{
    TByteBuffer a(Bytes({1, 2, 3}));
    TByteBuffer b = a;
    b.SetByte(0, 42);
    EXPECT_EQ(a.First(), 1);
    EXPECT_EQ(b.First(), 42);
}

} // namespace
