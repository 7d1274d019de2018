// The lines a controller's event-log appends write, against the same events spelled out the plain
// way: the key number formatted afresh into a new text (Dallas text when the format cannot show it),
// the line built as text and converted to the code page. Key formats, code pages, separators, the
// text columns and archiving by day give byte-identical files.

#include "CtrEvLogTestUtil.h"
#include "foundation/uKeyFormat.h"
#include "model/uDbTypesCtrEvLog.h"
#include "model/uDbTypesFacPeople.h"
#include "model/uDbTypesFacility.h"

#include <map>

namespace {

// The text line of a record, as the file it belongs to would build it.
class TLineText : public TEvLogFile
{
public:
    explicit TLineText(const TEvLogFile& AFile)
    {
        SetCsvSep(AFile.CsvSep());
        SetEvLogSValues(AFile.EvLogSValues());
        SetParsOrder(AFile.ParsOrder());
    }
    using TEvLogFile::BuildLine;
};

TKeyFormat WritingFormat(const char* APattern, const char* AParams, const char* AValidChars = "")
{
    TKeyFormat f;
    f.m_sFPattern6 = QString::fromUtf8(APattern);
    f.m_sFParams6 = QString::fromUtf8(AParams);
    f.m_sValidChars = QString::fromUtf8(AValidChars);
    return f;
}

class CtrEvLogLines : public CtrEvLogFixture
{
protected:
    // The record of an event filled the plain way, every member from the event and the facility.
    static TEvLogRec PlainRecord(TCtrInfo& ACtrI, int32_t AIdx, const TCtrEvent& AEvent, const TKeyFormat* AFmt)
    {
        TEvLogRec r;
        r.m_nEvPos = AIdx;
        r.m_nTypeId = CtrEventTypeToCode(AEvent.m_nEvType);
        r.m_dtDate = AEvent.m_dtDateTime;
        r.m_nDirect = AEvent.GetDirect();
        const TKeyNum& num = AEvent.m_rKey.m_rKeyNum;
        if (!num.IsEmpty()) {
            try {
                r.m_sKeyNum = num.FormatNum(AFmt);
            } catch (const Exception&) {
                r.m_sKeyNum = num.ToString(TKeyNumFormat::knfDallas);
            }
            if (const TFacKey* pFacKey = ACtrI.GetFacKey(num, false)) {
                r.m_sKeyDescription = pFacKey->Description();
                if (pFacKey->m_pEmployee)
                    r.m_sUserName = pFacKey->m_pEmployee->GetFullName();
            }
        }
        for (int i = 0; i < 8; ++i)
            r.m_nRaw |= uint64_t(AEvent.m_aRaw[size_t(i)]) << (8 * i);
        r.m_nSubTypeId = AEvent.SubType();
        r.m_nEvFlags = AEvent.EvFlags();
        r.m_nMode = AEvent.GetMode();
        r.m_nKeyBankN = AEvent.m_nKeyBankN;
        r.m_nKeyPos = AEvent.m_nKeyIdx;
        if (AEvent.m_nKeyIdx != -1) {
            r.m_nKeyType = int32_t(AEvent.m_rKey.m_nKeyType);
            r.m_nKeyFlags = AEvent.m_rKey.m_nKeyFlags;
            r.m_nKeyAccess = AEvent.m_rKey.m_nAccess;
        }
        return r;
    }

    // Keys 1234 and 5678 of the controller's facility, with comments that need quotes, blanks for a
    // line break, and characters outside ASCII; key 1234 held by an employee whose name needs quotes.
    void AddCommentedKeys(TCtrInfo& ACtrI)
    {
        const QString sFile = m_oDir.path() + QStringLiteral("/keys.json");
        QFile f(sFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(R"({"keys":{"keys":[{"key":"0000000004D2","comment":"a"},{"key":"00000000162E","comment":"b"}]}})");
        f.close();
        ACtrI.OpenCardsDump();
        ACtrI.ImportKeysFromJsonFile14(sFile, false);
        TFacKey* p1 = ACtrI.GetFacKey(TKeyNum(1234), false);
        TFacKey* p2 = ACtrI.GetFacKey(TKeyNum(5678), false);
        ASSERT_TRUE(p1 && p2);
        p1->SetDescriptionField(QStringLiteral("Doe; \"J\" line\r\nbreak"));
        p2->SetDescriptionField(QStringLiteral("\u00C9mile \u0416 Desk"));
        TFacility* pFac = ACtrI.GetFacility();
        ASSERT_TRUE(pFac);
        TEmployee* pHolder = pFac->NewEmployee(QStringLiteral("Ann"), QStringLiteral("O\"Berg;"), QString(), 0, nullptr,
                                               nullptr, nullptr, false, QString(), QString(), QString(), QString());
        ASSERT_TRUE(pHolder);
        p1->SetEmployee(pHolder, false);
    }

    // Events of three days around a ring of 40, the first of them in slot 30: keys of the facility,
    // keys it lacks, no key; each with flags and access of its own, and no direction, in or out.
    static std::vector<TCtrEvent> Ring()
    {
        const uint64_t aKeys[] = {1234, 0, 5678, 0x4F2A00ABull, 0xFFFFFFFFFFFFull, 7};
        std::vector<TCtrEvent> a;
        for (int i = 0; i < 40; ++i) {
            const int k = (i + 10) % 40;
            TCtrEvent ev = MakeEvent(i % 3 ? TCtrEventType::ceKeyOpen : TCtrEventType::ceOpen,
                                     EncodeDateTime(2024, 5, 1 + k / 14, 8, k, i % 60, 0), aKeys[i % 6]);
            ev.m_aRaw = {uint8_t(i % 4), uint8_t(i), 2, 0, 0, 0, 0, uint8_t(255 - i)};
            ev.m_nKeyIdx = int16_t(i % 5 == 0 ? -1 : i);
            ev.m_nKeyBankN = i % 2;
            ev.m_rKey.m_nKeyFlags = uint8_t(3 * i + 1);
            ev.m_rKey.m_nAccess = uint8_t(200 - i);
            ev.SetDirect(TPassageDirection(i % 3));
            a.push_back(ev);
        }
        // At the edges of the days: the last event of the first day less than half a millisecond
        // before midnight, which rounds into the second day; the first of the second day at midnight;
        // the last of the second day more than half a millisecond before, which stays in its day.
        a[3].m_dtDateTime = EncodeDate(2024, 5, 1) + (1 - 0.4 / MSecsPerDay);
        a[4].m_dtDateTime = EncodeDate(2024, 5, 2);
        a[17].m_dtDateTime = EncodeDate(2024, 5, 2) + (1 - 0.6 / MSecsPerDay);
        // An event without a date, which goes to the file of the event before it.
        a[12].m_dtDateTime = 0;
        return a;
    }
};

TEST_F(CtrEvLogLines, AppendedFilesAreTheTextLinesOfTheEventsConverted)
{
    const TKeyFormat aFormats[] = {
        WritingFormat("%x-%x", "b0 b1"),                               // compiled pattern
        WritingFormat("%-4d|%4d|%-.3d", "b0, -b1, b2", "0123456789|"), // invalid characters made "_"
        WritingFormat("%d %d %d", "b0"),                               // cannot show a number: Dallas text
    };
    const TKeyFormat* aFmts[] = {nullptr, &aFormats[0], &aFormats[1], &aFormats[2]};
    const std::vector<TCtrEvent> aRing = Ring();
    // Every column, the key comment first after the position; and a few in the usual order, one of
    // the event's bytes and one of its key among them.
    TEvLogParsOrder aEveryColumn{};
    aEveryColumn[0] = TEvLogParam::elpKeyDescription;
    for (size_t i = 1; i < aEveryColumn.size(); ++i)
        aEveryColumn[i] = TEvLogParam(i + 1);
    using P = TEvLogParam;
    const std::pair<TEvLogParams, TEvLogParsOrder> aColumns[] = {
        {TEvLogParams::FromBits(0x1FFFE), aEveryColumn},
        {TEvLogParams{P::elpEventDate, P::elpKeyNumber, P::elpMode, P::elpKeyFlags},
         TAppSettingsFields::DefaultEvLogOrder()},
    };
    int nCase = 0;
    for (const int nCodePage : {1252, 1251, 500}) {
        SetCodePages(nCodePage, 437);
        for (const char chSep : {';', '.', '5'}) {
            m_oSettings.m_chCsvSep = QLatin1Char(chSep);
            for (const auto& [aValues, aColumnOrder] : aColumns)
                for (const TKeyFormat* pFmt : aFmts) {
                    m_oSettings.m_nEvLogSValues = aValues;
                    m_oSettings.m_aEvLogOrder = aColumnOrder;
                    SCOPED_TRACE(::testing::Message() << "code page " << nCodePage << ", separator " << chSep
                                                      << ", columns " << aValues.ToBits() << ", format "
                                                      << (pFmt ? pFmt->m_sFPattern6.toStdString() : "none"));
                    const QString sDir = QStringLiteral("log%1").arg(nCase++);
                    TCtrInfo& c = NewCtr({}, 4);
                    AddCommentedKeys(c);
                    c.SetEvLogParams(true, true, sDir, 0, TEvLogSplitMode::elsByDay, const_cast<TKeyFormat*>(pFmt), -1);
                    c.InitCurrentEventLog();
                    // From slot 30 around the ring, in stretches as reads deliver them, then one alone.
                    c.AddEvLogs(aRing, 30, 10);
                    c.AddEvLogs(aRing, 0, 29);
                    c.AddEvLog(29, aRing[29]);

                    // The expected bytes of each file: the days before the last in their archives.
                    const TLineText text(*c.m_oCurrEvLog);
                    std::map<QString, QByteArray> aExpected;
                    const int aOrder[] = {30, 31, 32, 33, 34, 35, 36, 37, 38, 39};
                    std::vector<int> aIdx(std::begin(aOrder), std::end(aOrder));
                    for (int i = 0; i < 30; ++i)
                        aIdx.push_back(i);
                    const TDateTime dtLastDay = DateOf(aRing[29].m_dtDateTime);
                    TDateTime dtFileDay = 0;
                    for (const int i : aIdx) {
                        const TCtrEvent& ev = aRing[size_t(i)];
                        if (ev.m_dtDateTime != 0)
                            dtFileDay = DateOf(ev.m_dtDateTime);
                        const QString sFile = dtFileDay == dtLastDay
                                                  ? QString::fromLatin1(CurrEvLogFileName)
                                                  : GetArchEvLogFileName(dtFileDay, TEvLogSplitMode::elsByDay);
                        aExpected[sFile] += StrToAnsi(text.BuildLine(PlainRecord(c, i, ev, pFmt))) + "\r\n";
                    }
                    const QString sPath = DocDir() + QLatin1Char('/') + sDir + QLatin1Char('/');
                    EXPECT_EQ(QDir(sPath).entryList(QDir::Files).size(), aExpected.size());
                    for (const auto& [sFile, aLines] : aExpected) {
                        const QByteArray aFile = ReadAll(sPath + sFile);
                        const qsizetype nHeader = aFile.indexOf("\r\n") + 2;
                        ASSERT_GT(nHeader, 1) << sFile.toStdString();
                        EXPECT_EQ(aFile.mid(nHeader).toStdString(), aLines.toStdString()) << sFile.toStdString();
                    }
                    c.CloseCurrEvLog();
                }
        }
    }
}

} // namespace
