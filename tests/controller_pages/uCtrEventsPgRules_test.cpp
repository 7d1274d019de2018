// The events page's rules: the "Read new" caption, the ring reads of "Read new" and "Read all" (a ring
// of no slots reads nothing), copies of the ring across its end, the marked rows, and the export of the
// shown columns over a controller of a document on a real database file (CSV written and read back,
// the marked rows of a workbook, a cancelled export leaving no file).

#include "controller_pages/uCtrEventsPgRules.h"

#include "controller_pages/uCtrEventViewData.h"
#include "foundation/uSheetTable.h"
#include "foundation/uTableExport.h"
#include "main_window/ConnDocTestUtil.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using EvCol = TEventsColumnId;

TEST(CtrEventsPgRules, ReadNewCaptionCarriesTheUnreadCount)
{
    struct Case
    {
        const char* caption;
        int32_t count;
        const char* expected;
    };
    const Case cases[] = {
        {"Read new", 5, "Read new (5)"},     {"Read new", -1, "Read new "},
        {"Read new (5)", 0, "Read new (0)"}, {"Read new (5)", -1, "Read new "},
        {"Read new ", 12, "Read new (12)"}, {"Read new (0)", 1024, "Read new (1024)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadNewCaption(QString::fromLatin1(c.caption), c.count), QString::fromLatin1(c.expected))
            << c.caption << " " << c.count;
    // Applied again and again, with the count known or not, the caption does not grow.
    QString s = QStringLiteral("Read new");
    for (int i = 0; i < 3; ++i)
        s = ReadNewCaption(ReadNewCaption(s, -1), 7);
    EXPECT_EQ(s, QStringLiteral("Read new (7)"));
}

TEST(CtrEventsPgRules, ReadsOfNewAndAllEvents)
{
    struct Case
    {
        TEvRingState s;
        bool known;
        std::optional<std::pair<int32_t, int32_t>> readNew;
        std::optional<std::pair<int32_t, int32_t>> readAll;
    };
    const Case cases[] = {
        // Write index 10, read index 4: six events from slot 4.
        {{10, 4, 1024, 6}, true, std::pair{4, 6}, std::pair{10, 1024}},
        // Nothing unread: "Read new" starts nothing.
        {{10, 10, 1024, 0}, true, std::nullopt, std::pair{10, 1024}},
        // Across the ring's end.
        {{3, 1020, 1024, 7}, true, std::pair{1020, 7}, std::pair{3, 1024}},
        // Unknown indexes: no new read (the page tells it); all from slot 0.
        {{-1, 4, 1024, -1}, false, std::nullopt, std::pair{0, 1024}},
        {{10, -1, 1024, -1}, false, std::nullopt, std::pair{10, 1024}},
        // A ring of no slots: nothing to read, no position computed.
        {{0, 0, 0, 0}, true, std::nullopt, std::nullopt},
        {{-1, -1, 0, -1}, false, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.s.nWrIdx << " " << c.s.nRdIdx << " " << c.s.nRingSize);
        EXPECT_EQ(EvIndexesKnown(c.s), c.known);
        const std::optional<TEvRingRead> n = PlanReadNew(c.s);
        ASSERT_EQ(n.has_value(), c.readNew.has_value());
        if (n) {
            EXPECT_EQ(std::pair(n->nIdx, n->nCount), *c.readNew);
            EXPECT_TRUE(n->fUpdateRdIdx) << "a read of the new events moves the read index";
        }
        const std::optional<TEvRingRead> a = PlanReadAll(c.s);
        ASSERT_EQ(a.has_value(), c.readAll.has_value());
        if (a) {
            EXPECT_EQ(std::pair(a->nIdx, a->nCount), *c.readAll);
            EXPECT_FALSE(a->fUpdateRdIdx) << "reading all leaves the read index";
        }
    }
}

std::vector<TCtrEvent> NumberedRing(int ASize)
{
    std::vector<TCtrEvent> a(static_cast<size_t>(ASize));
    for (int i = 0; i < ASize; ++i) {
        a[size_t(i)].m_nKeyIdx = int16_t(i);
        a[size_t(i)].m_nEvType = TCtrEventType::ceKeyOpen;
    }
    return a;
}

TEST(CtrEventsPgRules, CopiesOfTheRingWrapAtItsEnd)
{
    const std::vector<TCtrEvent> ring = NumberedRing(1024);
    const auto slots = [](const std::vector<TCtrEvent>& A) {
        std::vector<int> a;
        for (const TCtrEvent& e : A)
            a.push_back(e.m_nKeyIdx);
        return a;
    };
    std::vector<int> expected;
    for (int k = 0; k < 1024; ++k)
        expected.push_back((1000 + k) % 1024);
    EXPECT_EQ(slots(CopyRingEvents(ring, 1000, 1024)), expected) << "1000 ... 1023, 0 ... 999";
    EXPECT_EQ(slots(CopyRingEvents(ring, 4, 6)), (std::vector<int>{4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(slots(CopyRingEvents(ring, 1022, 4)), (std::vector<int>{1022, 1023, 0, 1}));
    EXPECT_EQ(slots(CopyRingEvents(ring, 1024 + 2, 2)), (std::vector<int>{2, 3})) << "a start past the end wraps";
    EXPECT_EQ(CopyRingEvents(ring, 5, 5000).size(), 1024u) << "never more than the ring";
    EXPECT_TRUE(CopyRingEvents(ring, 5, 0).empty());
    EXPECT_TRUE(CopyRingEvents({}, 5, 10).empty()) << "an empty ring copies nothing";
}

TEST(CtrEventsPgRules, TheWriteRowWinsOverTheReadRow)
{
    EXPECT_EQ(EventRowMark(3, 3, 7), TEvRowMark::ermRead);
    EXPECT_EQ(EventRowMark(7, 3, 7), TEvRowMark::ermWrite);
    EXPECT_EQ(EventRowMark(5, 5, 5), TEvRowMark::ermWrite);
    EXPECT_EQ(EventRowMark(4, 3, 7), TEvRowMark::ermNone);
    EXPECT_EQ(EventRowMark(-1, -1, -1), TEvRowMark::ermNone) << "no row marks nothing";
    EXPECT_EQ(EventRowMarkColor(TEvRowMark::ermRead), QColor(192, 255, 192));
    EXPECT_EQ(EventRowMarkColor(TEvRowMark::ermWrite), QColor(255, 192, 192));
    EXPECT_FALSE(EventRowMarkColor(TEvRowMark::ermNone).isValid());
}

// A workbook writer that keeps its colours for the test and writes an empty file.
class TKeptSheet : public TSheetTableExport
{
public:
    QColor RowColor(int ARow, int ACol) const { return CellBackColor(ARow, ACol); }

protected:
    void WriteWorkbook(const QString&) override {}
    QString Suffix() const override { return QStringLiteral("xlsx"); }
};

class CtrEventsExport : public ConnDocTest
{
protected:
    void SetUp() override
    {
        ConnDocTest::SetUp();
        TCvtInfo* pCvt = NewCvt(QStringLiteral("Net"), TCvtModel::CvtModelQ814IP, 7, {QStringLiteral("10.0.0.1:1000")});
        m_pCtr = NewCtr(Port(pCvt, 0), 1, QStringLiteral("Door"));
        m_pCtr->m_nMaxEvents = 8;
        for (int c = 1; c <= kEventsColumnCount; ++c)
            ShowColumn(TMyTableId::mtiEvents, c, true);
    }
    void TearDown() override
    {
        m_pTester.reset();
        m_pList.reset();
        m_pVD.reset();
        ConnDocTest::TearDown();
    }
    // Four events from ring index 6 of the 8-slot ring: a key opening with key index 2 and no number,
    // a passage out, an unknown code 0x5A, a never-written slot.
    void Show()
    {
        m_pVD = std::make_unique<TCtrEventViewData>(m_pCtr);
        TCtrEvent rKey;
        rKey.m_nEvType = TCtrEventType::ceKeyOpen;
        rKey.m_aRaw[0] = 4;
        rKey.m_nKeyIdx = 2;
        rKey.SetDirect(TPassageDirection::pdIn);
        rKey.m_dtDateTime = EncodeDateTime(2026, 3, 15, 10, 20, 30, 0);
        TCtrEvent rPass;
        rPass.m_nEvType = TCtrEventType::cePassage;
        rPass.m_aRaw[0] = 16;
        rPass.SetDirect(TPassageDirection::pdOut);
        rPass.m_dtDateTime = EncodeDateTime(2026, 3, 15, 10, 21, 0, 0);
        TCtrEvent rUnknown;
        rUnknown.m_nEvType = TCtrEventType::ceUnknown;
        rUnknown.m_aRaw[0] = 0x5A;
        rUnknown.m_dtDateTime = EncodeDateTime(2026, 3, 15, 10, 22, 0, 0);
        m_pVD->m_aEvents = {rKey, rPass, rUnknown, TCtrEvent()};
        m_pVD->m_nStartCtrIdx = 6;
        Attach(*m_pVD, {});
        m_pVD->UpdateColumnState(m_pList.get(), false);
    }

    TCtrInfo* m_pCtr = nullptr;
    std::unique_ptr<TCtrEventViewData> m_pVD;
};

TEST_F(CtrEventsExport, TheShownColumnsInTheirOrderHiddenOnesLeftOut)
{
    ShowColumn(TMyTableId::mtiEvents, int(EvCol::EventsColDate), false);
    Show();
    QTemporaryDir dir;
    const QString sFile = dir.filePath(QStringLiteral("events.csv"));
    TCsvTableExport csv;
    csv.m_sDelim = QStringLiteral(";");
    csv.m_fUtf8 = true;
    // The list's order, with the Event column first.
    const std::vector<int> aTags = {int(EvCol::EventsColEvent), int(EvCol::EventsColIdx), int(EvCol::EventsColDirect),
                                    int(EvCol::EventsColKeyNumber), int(EvCol::EventsColEmployee)};
    ASSERT_TRUE(ExportEventRows(*m_pVD, aTags, csv, sFile, 1, 0));
    QFile f(sFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).remove(QChar(0xFEFF)).split(QStringLiteral("\r\n"));
    ASSERT_GE(lines.size(), 5);
    EXPECT_EQ(lines[0], QStringLiteral("Event;#;Direct;Key;Employee;"));
    EXPECT_EQ(lines[1], QStringLiteral("The key is found, the door is open;6;In;{#2};;"));
    EXPECT_EQ(lines[2], QStringLiteral("Passage was;7;Out;;;"));
    EXPECT_EQ(lines[3], QStringLiteral("Unknown event 0x5A;0;;;;"));
    EXPECT_EQ(lines[4], QStringLiteral(";1;;;;")) << "a never-written slot: its ring index alone";
    EXPECT_FALSE(lines.join(QString()).contains(QStringLiteral("2026"))) << "the hidden Date column is left out";
}

TEST_F(CtrEventsExport, WorkbooksColourTheReadAndWriteRows)
{
    Show();
    QTemporaryDir dir;
    const QString sFile = dir.filePath(QStringLiteral("kept.xlsx"));
    const std::vector<int> aTags = {1, 2, 3, 4, 5, 6};
    {
        TKeptSheet sheet;
        ASSERT_TRUE(ExportEventRows(*m_pVD, aTags, sheet, sFile, 2, 1));
        for (int c = 0; c < 6; ++c) {
            EXPECT_FALSE(sheet.RowColor(0, c).isValid()) << "the title row";
            EXPECT_EQ(sheet.RowColor(2, c), QColor(255, 192, 192)) << "table row 1: the write index";
            EXPECT_EQ(sheet.RowColor(3, c), QColor(192, 255, 192)) << "table row 2: the read index";
            EXPECT_FALSE(sheet.RowColor(1, c).isValid());
        }
    }
    {
        // Both on one row: red. Rows hidden by a filter (-1) colour nothing.
        TKeptSheet sheet;
        ASSERT_TRUE(ExportEventRows(*m_pVD, aTags, sheet, sFile, 3, 3));
        EXPECT_EQ(sheet.RowColor(4, 5), QColor(255, 192, 192));
        TKeptSheet none;
        ASSERT_TRUE(ExportEventRows(*m_pVD, aTags, none, sFile, -1, 9));
        for (int r = 0; r <= 4; ++r)
            EXPECT_FALSE(none.RowColor(r, 0).isValid()) << r;
    }
}

TEST_F(CtrEventsExport, ACancelledExportLeavesNoFile)
{
    Show();
    QTemporaryDir dir;
    const QString sFile = dir.filePath(QStringLiteral("events.csv"));
    TCsvTableExport csv;
    int nCalls = 0;
    EXPECT_FALSE(ExportEventRows(*m_pVD, {1, 4}, csv, sFile, -1, -1, [&](int ARow, int ACount) {
        ++nCalls;
        EXPECT_EQ(ACount, 4);
        return ARow < 2;
    }));
    EXPECT_EQ(nCalls, 2) << "writing stops after the row that was cancelled";
    EXPECT_FALSE(QFile::exists(sFile));
}

} // namespace
