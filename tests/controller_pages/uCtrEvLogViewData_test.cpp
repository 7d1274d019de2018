// The event-log table over event-log files written by the log's own writer in a temporary folder (one
// with every column, one without the Flags column): the log's texts (fire and security detail from
// Flags, a missing Flags as all bits set, the unknown event's two raw bytes, a code of no type), rows
// made without reading the file, the global event filter, the quick search by column (the displayed
// date, the Event column's detailed text), a hidden "#" column, with Qt's model checker on the list.

#include "controller_pages/uCtrEvLogViewData.h"

#include "controller_pages/uCtrEventTexts.h"
#include "foundation/uDateTimeFormat.h"
#include "main_window/ConnDocTestUtil.h"
#include "model/uDbTypesCtrEvLog.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using EvCol = TEventsColumnId;
using T = TCtrEventType;

TEvLogParsOrder EveryColumnOrder()
{
    TEvLogParsOrder order;
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = TEvLogParam(i + 2);
    return order;
}

TEvLogRec Rec(int32_t APos, T AType, int32_t ASubType = 0, int32_t AFlags = 0, uint64_t ARaw = 0)
{
    TEvLogRec r;
    r.m_nEvPos = APos;
    r.m_nTypeId = CtrEventTypeToCode(AType);
    r.m_dtDate = EncodeDateTime(2024, 3, 5, 14, 3, APos % 60, 0);
    r.m_nDirect = TPassageDirection::pdIn;
    // Letters only, so that a search for the position finds the "#" column alone.
    r.m_sKeyNum = QStringLiteral("K") + QChar(u'A' + APos % 26);
    r.m_sUserName = QStringLiteral("Holder ") + QChar(u'A' + APos % 26);
    r.m_nSubTypeId = ASubType;
    r.m_nEvFlags = AFlags;
    r.m_nRaw = ARaw;
    return r;
}

class CtrEvLogViewData : public ConnDocTest
{
protected:
    void SetUp() override
    {
        ConnDocTest::SetUp();
        for (int c = 1; c <= kEventsColumnCount; ++c)
            ShowColumn(TMyTableId::mtiEvLog, c, true);
    }
    void TearDown() override
    {
        m_pTester.reset();
        m_pList.reset();
        m_pVD.reset();
        m_oFile.Close();
        ConnDocTest::TearDown();
    }
    // A log file of the records, with the Flags column or without it, shown in a list.
    void Show(const std::vector<TEvLogRec>& ARecs, bool AWithFlags = true)
    {
        const QString sFile = m_oDir.filePath(AWithFlags ? QStringLiteral("all.csv") : QStringLiteral("noflags.csv"));
        {
            TEvLogFile w;
            w.SetFileName(sFile);
            TEvLogParams values;
            for (int i = 1; i <= 16; ++i)
                if (AWithFlags || TEvLogParam(i) != TEvLogParam::elpEventFlags)
                    values.Include(TEvLogParam(i));
            w.SetEvLogSValues(values);
            w.SetParsOrder(EveryColumnOrder());
            w.OpenToWrite(false);
            for (const TEvLogRec& r : ARecs)
                w.AddEvent(r);
        }
        m_oFile.Close();
        m_oFile.SetFileName(sFile);
        m_oFile.OpenToRead();
        m_pVD = std::make_unique<TCtrEvLogViewData>();
        m_pVD->SetFile(&m_oFile);
        Attach(*m_pVD, {});
        m_pVD->UpdateColumnState(m_pList.get(), false);
    }
    QString Cell(int ARow, EvCol ACol) { return m_pVD->Item(ARow).m_aText[size_t(ACol)]; }
    std::vector<int32_t> Rows()
    {
        std::vector<int32_t> a;
        for (int r = 0; r < m_pVD->GetCount(); ++r)
            a.push_back(m_pVD->GetEventIdx(r));
        return a;
    }
    void Search(const QString& AText, EvCol ACol)
    {
        m_pVD->SetSearchColId(ACol);
        m_pVD->SetSearchText(AText);
    }

    QTemporaryDir m_oDir;
    TEvLogFile m_oFile;
    std::unique_ptr<TCtrEvLogViewData> m_pVD;
};

TEST_F(CtrEvLogViewData, TheLogsOwnTexts)
{
    struct Case
    {
        TEvLogRec rec;
        const char* cell;   // the Event cell
        const char* search; // the full text the Event column is searched in
    };
    TEvLogRec rNoType = Rec(6, T::ceKeyOpen);
    rNoType.m_nTypeId = 11;
    const Case cases[] = {
        {Rec(0, T::ceFireState, 0, 1), "Fire-fighting mode is ON", "Fire-fighting mode is ON"},
        {Rec(1, T::ceFireState, 1, 0), "Fire-fighting mode is OFF", "Fire-fighting mode is OFF"},
        {Rec(2, T::ceSecurityState, 3, 0), "Alarm is ON on alarm input", "Alarm is ON on alarm input"},
        {Rec(3, T::ceSecurityState, 9, 0), "Security mode OFF", "Security mode OFF"},
        {Rec(4, T::ceElectroState, 3, 0), "The state of \"Electrical Control\" has been changed",
         "Network command power on"},
        {Rec(5, T::ceUnknown, 0, 0, 0x0000000000015Aull), "Unknown event 0x015A", "Unknown event 0x015A"},
        {rNoType, "Unknown event", ""},
        {Rec(7, T::ceKeyOpen), "The key is found, the door is open", "The key is found, the door is open"},
    };
    std::vector<TEvLogRec> recs;
    for (const Case& c : cases)
        recs.push_back(c.rec);
    Show(recs);
    ASSERT_EQ(m_pVD->GetCount(), int(std::size(cases)));
    for (int r = 0; r < m_pVD->GetCount(); ++r) {
        SCOPED_TRACE(cases[r].cell);
        EXPECT_EQ(Cell(r, EvCol::EventsColEvent), QString::fromUtf8(cases[r].cell));
        EXPECT_EQ(TCtrEvLogViewData::GetEventText(cases[r].rec), QString::fromUtf8(cases[r].search));
        EXPECT_EQ(Cell(r, EvCol::EventsColIdx), QString::number(cases[r].rec.m_nEvPos));
        EXPECT_EQ(Cell(r, EvCol::EventsColKeyNumber), cases[r].rec.m_sKeyNum);
        EXPECT_EQ(Cell(r, EvCol::EventsColEmployee), cases[r].rec.m_sUserName);
        EXPECT_EQ(Cell(r, EvCol::EventsColDirect), QStringLiteral("In"));
    }
    EXPECT_EQ(m_pVD->Item(7).m_nImage, 0) << "a key opening at the entry";
    EXPECT_EQ(m_pList->FetchRow(7).ImageIndex, 0);
    // The Event column is searched in the detailed text.
    Search(QStringLiteral("power on"), EvCol::EventsColEvent);
    EXPECT_EQ(Rows(), std::vector<int32_t>{4});
}

TEST_F(CtrEvLogViewData, AMissingFlagsColumnCountsAsAllBitsSet)
{
    Show({Rec(0, T::ceFireState, 0, 0), Rec(1, T::ceSecurityState, 8, 0), Rec(2, T::ceSecurityState, 2, 0),
          Rec(3, T::ceElectroState, 2, 0)},
         false);
    ASSERT_EQ(m_pVD->GetCount(), 4);
    EXPECT_EQ(Cell(0, EvCol::EventsColEvent), QStringLiteral("Fire mode state changed")) << "no Flags: the type's text";
    EXPECT_EQ(Cell(1, EvCol::EventsColEvent), QStringLiteral("Security mode state changed"));
    EXPECT_EQ(Cell(2, EvCol::EventsColEvent), QStringLiteral("Alarm is OFF on alarm input")) << "by the sub-type alone";
    TEvLogRec rec;
    ASSERT_TRUE(m_pVD->GetEvent(0, rec));
    EXPECT_EQ(rec.m_nEvFlags, -1);
    EXPECT_EQ(TCtrEvLogViewData::GetEventText(rec), QStringLiteral("Fire-fighting mode is ON"));
    ASSERT_TRUE(m_pVD->GetEvent(3, rec));
    EXPECT_EQ(TCtrEvLogViewData::GetEventText(rec), QStringLiteral("Electro Power on"));
    // Found by the flag's text, not by the shown one.
    Search(QStringLiteral("mode is ON"), EvCol::EventsColEvent);
    EXPECT_EQ(Rows(), std::vector<int32_t>{0});
    Search(QStringLiteral("Security mode ON"), EvCol::EventsColEvent);
    EXPECT_EQ(Rows(), std::vector<int32_t>{1});
}

TEST_F(CtrEvLogViewData, FilterSearchAndHiddenColumns)
{
    std::vector<TEvLogRec> recs;
    for (int i = 0; i < 10; ++i)
        recs.push_back(Rec(1000 + i, i % 2 == 0 ? T::ceKeyOpen : T::cePassage));
    Show(recs);
    EXPECT_EQ(Rows(), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9})) << "every line, in file order";

    // The filter hides the types whose bit is clear, also without a search.
    m_oSettings.m_fCtrEventFilter = true;
    m_oSettings.m_nCtrEventMask = CtrEventTypeToBit(T::ceKeyOpen);
    m_pVD->UpdateAllView();
    EXPECT_EQ(Rows(), (std::vector<int32_t>{0, 2, 4, 6, 8}));
    m_oSettings.m_fCtrEventFilter = false;

    // The date as the table shows it.
    const QString sDate = DateTimeToStr(recs[3].m_dtDate);
    Search(sDate, EvCol::EventsColDate);
    EXPECT_EQ(Rows(), std::vector<int32_t>{3});
    Search(QStringLiteral("1007"), EvCol::EventsColUndef);
    EXPECT_EQ(Rows(), std::vector<int32_t>{7}) << "by the position";
    Search(QStringLiteral("holder r"), EvCol::EventsColEmployee);
    EXPECT_EQ(Rows(), std::vector<int32_t>{5});

    // With "#" hidden the other columns stay filled and the position is no longer searched.
    ShowColumn(TMyTableId::mtiEvLog, int(EvCol::EventsColIdx), false);
    m_pVD->UpdateColumnState(m_pList.get(), false);
    Search(QStringLiteral("1007"), EvCol::EventsColUndef);
    EXPECT_TRUE(Rows().empty());
    Search(QString(), EvCol::EventsColUndef);
    ASSERT_EQ(m_pVD->GetCount(), 10);
    EXPECT_EQ(Cell(2, EvCol::EventsColIdx), QString());
    EXPECT_EQ(Cell(2, EvCol::EventsColKeyNumber), QStringLiteral("KO"));
    EXPECT_EQ(Cell(2, EvCol::EventsColEvent), QStringLiteral("The key is found, the door is open"));

    // A closed file shows no rows.
    m_oFile.Close();
    m_pVD->UpdateAllView();
    EXPECT_EQ(m_pVD->GetCount(), 0);
}

} // namespace
