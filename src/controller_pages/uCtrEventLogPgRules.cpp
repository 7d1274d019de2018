// The event-log page's rules.

#include "controller_pages/uCtrEventLogPgRules.h"

#include "app/uAppVars.h"
#include "controller_pages/uCtrEvLogViewData.h"
#include "controller_pages/uCtrEventTexts.h"
#include "foundation/uDateTimeFormat.h"
#include "foundation/uKeyNum.h"
#include "foundation/uTableExport.h"

#include <QCoreApplication>
#include <QDir>

#include <algorithm>

namespace {

using TLogPgCol = TEventsColumnId;

// Digits only, as an integer; -1 otherwise.
int DigitsValue(const QString& AText)
{
    // An empty text must not count as the number 0, so it gets the same -1 as a text with a stray
    // character.
    if (AText.isEmpty())
        return -1;
    int n = 0;
    for (QChar ch : AText) {
        // Signs, spaces and non-ASCII digits all fail here, so a result of 0 or more means that
        // the whole text was plain digits.
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
            return -1;
        n = n * 10 + (ch.unicode() - '0');
    }
    return n;
}

QString PageTr(const char* AText)
{
    return QCoreApplication::translate("TfmCtrEventLogPg", AText);
}

} // namespace

// Tells the two kinds of archive by the length of the name: 14 characters are a daily file, 12 a
// monthly one. "VN05032021.csv" gives 5 March 2021 and "VN032021.csv" gives 1 March 2021. The
// comparison is case-sensitive.
TDateTime ArchiveFileDate(const QString& AName)
{
    if (!AName.startsWith(QLatin1String("VN")) || !AName.endsWith(QLatin1String(".csv")))
        return 0;
    // The day starts at 1 because a monthly name carries none; month and year start at -1 so that
    // they fail the check below unless a branch fills them.
    int nDay = 1, nMonth = -1, nYear = -1;
    if (AName.size() == 14) {
        nDay = DigitsValue(AName.mid(2, 2));
        nMonth = DigitsValue(AName.mid(4, 2));
        nYear = DigitsValue(AName.mid(6, 4));
    } else if (AName.size() == 12) {
        nMonth = DigitsValue(AName.mid(2, 2));
        nYear = DigitsValue(AName.mid(4, 4));
    } else {
        return 0;
    }
    TDateTime dt = 0;
    // The three sign checks catch parts that were not digits; TryEncodeDate then refuses dates
    // outside the calendar, such as 31 February.
    if (nDay < 0 || nMonth < 0 || nYear < 0 || !TryEncodeDate(nYear, nMonth, nDay, dt))
        return 0;
    return dt;
}

std::vector<TLogEvFileInfo> ListLogArchives(const QString& ADir)
{
    std::vector<TLogEvFileInfo> a;
    if (ADir.isEmpty())
        return a;
    const QStringList aNames =
        QDir(ADir).entryList({QString::fromLatin1(ArchEvLogFileMask)}, QDir::Files, QDir::NoSort);
    // The file mask only narrows the listing; the date decides, so a name that matches the mask
    // but holds no valid date is left out.
    for (const QString& s : aNames)
        if (const TDateTime dt = ArchiveFileDate(s); dt != 0)
            a.push_back({s, dt});
    // FindLogDate searches this list by halving and relies on the ascending order. The stable sort
    // keeps the listing's order where a daily and a monthly archive share a date, such as
    // "VN01032021.csv" and "VN032021.csv".
    std::stable_sort(a.begin(), a.end(), [](const TLogEvFileInfo& A, const TLogEvFileInfo& B) {
        return DateOf(A.m_dtDate) < DateOf(B.m_dtDate);
    });
    return a;
}

// Needs AList ascending by date, as ListLogArchives returns it. Times of day are cut off on both
// sides.
int FindLogDate(const std::vector<TLogEvFileInfo>& AList, TDateTime ADate)
{
    const TDateTime d = DateOf(ADate);
    const auto it = std::lower_bound(AList.begin(), AList.end(), d,
                                     [](const TLogEvFileInfo& A, TDateTime B) { return DateOf(A.m_dtDate) < B; });
    // The lower bound is the first archive that is not earlier than the day, which may be a later
    // one, so the day is compared again before the index is returned.
    return it != AList.end() && DateOf(it->m_dtDate) == d ? int(it - AList.begin()) : -1;
}

int RememberedLogShow(bool AShowEnabled, TDateTime AShowDate, const std::vector<TLogEvFileInfo>& AList)
{
    if (!AShowEnabled)
        return kLogShowNone;
    if (AShowDate == 0)
        return kLogShowCurrent;
    const int n = FindLogDate(AList, AShowDate);
    // The -1 is passed on before the offset is added; otherwise a missing archive would become -1
    // + 2 = 1, which is "Current".
    return n < 0 ? -1 : n + kLogShowFirstArchive;
}

QStringList LogShowItems(const std::vector<TLogEvFileInfo>& AList)
{
    // The order must match the kLogShow constants: positions 0 and 1 are fixed and the archives
    // follow from 2 in the order of AList.
    QStringList a{PageTr("None"), PageTr("Current")};
    for (const TLogEvFileInfo& r : AList)
        a << DateToStr(r.m_dtDate);
    return a;
}

TLogShowTarget LogShowTarget(int AIdx, const QString& ADir, const std::vector<TLogEvFileInfo>& AList)
{
    TLogShowTarget r;
    // The file names are appended directly, so the folder gets its closing slash here unless it
    // has one.
    const QString sDir = ADir.endsWith(QLatin1Char('/')) ? ADir : ADir + QLatin1Char('/');
    // Negative indexes and indexes past the last archive count as "None". With three archives 2 to
    // 4 are valid; 5 gives 5 - 2 = 3, which is not below the size.
    if (AIdx <= kLogShowNone || AIdx - kLogShowFirstArchive >= int(AList.size())) {
        r.sTitle = PageTr("None");
    } else if (AIdx == kLogShowCurrent) {
        r.sPath = sDir + QString::fromLatin1(CurrEvLogFileName);
        r.sTitle = PageTr("Current");
    } else {
        const TLogEvFileInfo& f = AList[size_t(AIdx - kLogShowFirstArchive)];
        r.sPath = sDir + f.m_sFileName;
        r.sTitle = DateToStr(f.m_dtDate);
        r.dtDate = f.m_dtDate;
    }
    return r;
}

// The counterpart of RememberedLogShow: a stored 0 is read back there as "Current" and an
// archive's date as that archive.
TDateTime LogShowDateToStore(int AIdx, TDateTime APresent, const std::vector<TLogEvFileInfo>& AList)
{
    // "None" and a negative index keep the present date, so hiding the log does not lose the last
    // choice.
    if (AIdx < kLogShowCurrent)
        return APresent;
    if (AIdx == kLogShowCurrent || AIdx - kLogShowFirstArchive >= int(AList.size()))
        return 0;
    return AList[size_t(AIdx - kLogShowFirstArchive)].m_dtDate;
}

bool ExportEvLogRows(TCtrEvLogViewData& AData, const std::vector<int>& AColTags, TBTableExport& AExporter,
                     const QString& AFileName, const std::function<bool(int, int)>& AProgress)
{
    const auto cell = [](TBTableExport& AOut, int, int ATag, const TCtrEventViewItem& AItem) {
        // The event column is taken from the item's own text rule; the other columns copy the cell
        // text. A tag outside 1 to kEventsColumnCount still writes an empty value, so that the
        // later cells stay under their captions.
        if (ATag == int(TLogPgCol::EventsColEvent))
            AOut.SetValue(AItem.CellEventText());
        else
            AOut.SetValue(ATag >= 1 && ATag <= kEventsColumnCount ? AItem.m_aText[size_t(ATag)] : QString());
    };
    return ExportEventTableRows(AData, AColTags, AExporter, AFileName, cell, AProgress);
}

bool EvLogRecVarValue(TAppVarKind AVar, const TEvLogRec& ARec, const TKeyFormat* AKeyFmt, TAppVarValue& VValue)
{
    switch (AVar) {
    case TAppVarKind::avEventDirect:
        VValue.SetPassDirection(AVar, ARec.m_nDirect);
        return true;
    case TAppVarKind::avEventFlags:
        VValue.SetInt(AVar, ARec.m_nEvFlags);
        return true;
    case TAppVarKind::avEventMode:
        VValue.SetInt(AVar, ARec.m_nMode);
        return true;
    case TAppVarKind::avEventRaw: {
        uint8_t a[8];
        // Lowest byte first, whatever the byte order of the machine: a raw value of 0x0102 gives
        // a[0] = 0x02 and a[1] = 0x01.
        for (int i = 0; i < 8; ++i)
            a[i] = uint8_t(ARec.m_nRaw >> (8 * i));
        VValue.SetBin(AVar, a, 8);
        return true;
    }
    case TAppVarKind::avEventSubType:
        VValue.SetInt(AVar, ARec.m_nSubTypeId);
        return true;
    case TAppVarKind::avEventType:
        // Only the low byte of the logged type id is the event code; higher bits are dropped
        // before the conversion.
        VValue.SetCtrEventType(AVar, CtrEventCodeToType(uint8_t(ARec.m_nTypeId & 0xFF)));
        return true;
    case TAppVarKind::avKeyNum: {
        TKeyNum num;
        // Without a format, or when the text does not parse with it, the variable gets the logged
        // text unchanged.
        if (AKeyFmt != nullptr && num.TryParseStr2(ARec.m_sKeyNum, AKeyFmt))
            VValue.SetKeyNum(AVar, num, AKeyFmt);
        else
            VValue.SetStr(AVar, ARec.m_sKeyNum);
        return true;
    }
    case TAppVarKind::avKeyType:
        // The range is checked before the cast, so a logged number outside 0 to 3 becomes key type
        // 0.
        VValue.SetKeyType(AVar, ARec.m_nKeyType >= 0 && ARec.m_nKeyType <= 3 ? TKeyType(ARec.m_nKeyType) : TKeyType(0));
        return true;
    case TAppVarKind::avName:
        VValue.SetStr(AVar, ARec.m_sUserName);
        return true;
    default:
        // VValue is left as the caller passed it.
        return false;
    }
}
