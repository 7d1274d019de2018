#include "model/uDbTypesCtrEvLog.h"

#include "database/uDb.h"
#include "foundation/uAppEnv.h"
#include "foundation/uAppSettings.h"
#include "foundation/uCtrEventLog.h"
#include "foundation/uCtrTypes.h"
#include "foundation/uDebugLog.h"
#include "foundation/uFormat.h"
#include "foundation/uShellUtils.h"
#include "model/uDbDocBase.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesFacPeople.h"
#include "model/uDbTypesFacility.h"
#include "model/uRecordWriteThrough.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <array>
#include <cerrno>
#include <memory>

namespace {

QString DocDir()
{
    if (!g_pAppEnv)
        throw EEvLogDirError(QStringLiteral("There is no documents folder."));
    return QDir::cleanPath(g_pAppEnv->GetFullDocDirPath(false));
}

// The common enabled columns as a file's header reports them (Position always included).
TEvLogParams CommonColumns()
{
    TEvLogParams v = AppSettingsOrDefaults().m_nEvLogSValues;
    v.Include(TEvLogParam::elpEventIdx);
    return v;
}

void ConfigureAsSettings(TEvLogFile& AFile)
{
    AFile.SetCsvSep(CsvDelimiter());
    AFile.SetEvLogSValues(CommonColumns());
    AFile.SetParsOrder(AppSettingsOrDefaults().m_aEvLogOrder);
}

void ConfigureAs(TEvLogFile& AFile, const TEvLogFile& ASource)
{
    AFile.SetCsvSep(ASource.CsvSep());
    AFile.SetEvLogSValues(ASource.EvLogSValues());
    AFile.SetParsOrder(ASource.ParsOrder());
}

// The folder text before it is resolved against the documents folder.
QString LogDirText(const TCtrInfo& ACtrI)
{
    if (ACtrI.EvLogIndividual())
        return ACtrI.m_sEvLogDir;
    const QString& sCommon = AppSettingsOrDefaults().m_sEvLogDir;
    return sCommon.isEmpty() ? CtrIdToStr(ACtrI.m_nId) : sCommon + QLatin1Char('/') + CtrIdToStr(ACtrI.m_nId);
}

QString ResolveLogDir(const QString& ADir, bool* VInside)
{
    const QString sDoc = DocDir();
    if (QDir::isAbsolutePath(ADir)) {
        const QString s = QDir::cleanPath(ADir);
        if (VInside)
            *VInside = s == sDoc || s.startsWith(sDoc + QLatin1Char('/'));
        return s;
    }
    const QString s = ADir.isEmpty() ? sDoc : QDir::cleanPath(sDoc + QLatin1Char('/') + ADir);
    const bool fInside = s == sDoc || s.startsWith(sDoc + QLatin1Char('/'));
    if (VInside)
        *VInside = fInside;
    if (!fInside)
        throw EEvLogDirError(
            Format(QCoreApplication::translate("CtrEvLog", "The event-log folder \"%s\" lies outside the documents "
                                                           "folder"),
                   {ADir}));
    return s;
}

bool SameEvLogPeriod(TDateTime A, TDateTime B, TEvLogSplitMode ASplit)
{
    // Events of one day, by far the most common case, need no calendar.
    if (DateOf(A) == DateOf(B))
        return true;
    int y1, m1, d1, y2, m2, d2;
    DecodeDate(A, y1, m1, d1);
    DecodeDate(B, y2, m2, d2);
    if (ASplit == TEvLogSplitMode::elsByMonth)
        return y1 == y2 && m1 == m2;
    return y1 == y2 && m1 == m2 && d1 == d2;
}

// The mark of the event-log view: the page shows the current file or the archive of a date.
void RaiseViewIfShowing(TCtrInfo& ACtrI, TDateTime AArchDate, TEvLogSplitMode ASplit)
{
    if (!ACtrI.EvLogShowEnabled())
        return;
    const bool fShows = AArchDate == 0
                            ? ACtrI.m_dtEvLogShow == 0
                            : ACtrI.m_dtEvLogShow != 0 && SameEvLogPeriod(ACtrI.m_dtEvLogShow, AArchDate, ASplit);
    if (!fShows)
        return;
    TCtrUpdateGuard g(ACtrI);
    ACtrI.AddUpdateFlag(TCtrIUFlag::ciufEvLogView);
}

using TEventCodes = std::array<uint8_t, size_t(TCtrEventType::ceKeyNumber) + 1>;

Q_NEVER_INLINE TEventCodes MakeEventCodes()
{
    // The code table lives with the event names (CtrEventCodeToType); it is inverted here.
    TEventCodes a{};
    for (int nCode = 0; nCode < 64; ++nCode) {
        const TCtrEventType t = CtrEventCodeToType(uint8_t(nCode));
        if (t != TCtrEventType::ceUndef && a[size_t(t)] == 0)
            a[size_t(t)] = uint8_t(nCode);
    }
    return a;
}

// CtrEventTypeToCode, made inline where every event of a log asks it.
Q_ALWAYS_INLINE uint8_t EventCode(TCtrEventType AType)
{
    static const TEventCodes s_aCodes = MakeEventCodes();
    const size_t i = size_t(AType);
    return i < s_aCodes.size() ? s_aCodes[i] : 0;
}

} // namespace

uint8_t CtrEventTypeToCode(TCtrEventType AType)
{
    return EventCode(AType);
}

uint64_t CtrEventTypeToBit(TCtrEventType AType)
{
    return uint64_t(1) << CtrEventTypeToCode(AType);
}

bool TCtrInfo::SetEvLogParams(bool AEnabled, bool AIndividual, const QString& ADir, int32_t AMin,
                              TEvLogSplitMode ASplit, TKeyFormat* AKeyFmt, int32_t AReadIdx)
{
    const bool fEnableChanged = EventLog() != AEnabled;
    const bool fSetsChanged = EvLogIndividual() != AIndividual || m_sEvLogDir != ADir || m_nEvLogMin != AMin ||
                              m_nEvLogSplit != ASplit || m_pEvLogKeyFmt != AKeyFmt;
    const bool fIdxChanged = m_nEvLogIdx != AReadIdx;
    return WriteThrough(
        *this, fEnableChanged || fSetsChanged || fIdxChanged, TCtrInfo::OpenedDb(),
        [&](TDb& db) {
            db.SetCtrEvLogParams(m_nDbRecId, AEnabled, AIndividual, ADir, AMin, ASplit, AKeyFmt, AReadIdx);
        },
        [&] {
            if (fEnableChanged) {
                SetEventLog(AEnabled);
                AddUpdateFlag(TCtrIUFlag::ciufEvLogEnable);
            }
            if (fSetsChanged) {
                SetEvLogIndividual(AIndividual);
                m_sEvLogDir = ADir;
                m_nEvLogMin = AMin;
                m_nEvLogSplit = ASplit;
                m_pEvLogKeyFmt = AKeyFmt;
                AddUpdateFlag(TCtrIUFlag::ciufEvLogSets);
            }
            if (fIdxChanged) {
                m_nEvLogIdx = AReadIdx;
                AddUpdateFlag(TCtrIUFlag::ciufXParam);
            }
        });
}

bool TCtrInfo::SetEvLogIdx(int32_t Value)
{
    return WriteThroughField(
        *this, m_nEvLogIdx, Value, TCtrInfo::OpenedDb(), [&](TDb& db) { db.SetCtrEvLogIdx(m_nDbRecId, Value); },
        [&] { AddUpdateFlag(TCtrIUFlag::ciufXParam); });
}

bool TCtrInfo::SetEvLogShow(bool AShow, TDateTime ADate)
{
    // The row keeps the view only when the settings keep the event-log view.
    TDb* pDb =
        AppSettingsOrDefaults().m_nSaveParams.Contains(THistoryFlag::hfEventLogView) ? TCtrInfo::OpenedDb() : nullptr;
    return WriteThrough(
        *this, EvLogShowEnabled() != AShow || m_dtEvLogShow != ADate, pDb,
        [&](TDb& db) { db.SetCtrEvLogShow(m_nDbRecId, AShow, ADate); },
        [&] {
            SetEvLogShowEnabled(AShow);
            m_dtEvLogShow = ADate;
            AddUpdateFlag(TCtrIUFlag::ciufXParam);
        });
}

TEvLogSplitMode TCtrInfo::EvLogSplitMode() const
{
    return EvLogIndividual() ? m_nEvLogSplit : AppSettingsOrDefaults().m_nEvLogSplit;
}

int32_t TCtrInfo::EvLogMinCount() const
{
    return EvLogIndividual() ? m_nEvLogMin : AppSettingsOrDefaults().m_nEvLogMin;
}

TKeyFormat* TCtrInfo::EvLogKeyFormat() const
{
    if (EvLogIndividual())
        return m_pEvLogKeyFmt;
    return g_pDbDocBase ? g_pDbDocBase->m_pEvLogKeyFmt : nullptr;
}

QString TCtrInfo::GetRealLogDirPath(bool ACanCreate) const
{
    const QString sDir = ResolveLogDir(LogDirText(*this), nullptr);
    if (ACanCreate && !QDir().mkpath(sDir))
        throw EEvLogDirError(Format(QCoreApplication::translate("CtrEvLog", "Cannot create folder \"%s\""), {sDir}));
    return sDir;
}

bool IsEvLogDirInsideDocDir(const QString& ADir)
{
    bool fInside = false;
    try {
        ResolveLogDir(ADir, &fInside);
    } catch (const EEvLogDirError&) {
        return false;
    }
    return fInside;
}

void TCtrInfo::InitCurrentEventLog()
{
    if (m_oCurrEvLog)
        return;
    m_oCurrEvLog = std::make_unique<TCurrEvLogFile>();
    ConfigureAsSettings(*m_oCurrEvLog);
    if (m_sEvLogDir.isEmpty()) {
        TKeyFormat* pFmt = EvLogIndividual() ? m_pEvLogKeyFmt : (g_pDbDocBase ? g_pDbDocBase->m_pEvLogKeyFmt : nullptr);
        SetEvLogParams(EventLog(), EvLogIndividual(), CtrIdToStr(m_nId), m_nEvLogMin, m_nEvLogSplit, pFmt, m_nEvLogIdx);
    }
    if (EventLog() && !m_oCurrEvLog->Opened())
        OpenCurrEvLog();
}

void TCtrInfo::OpenCurrEvLog()
{
    if (!m_oCurrEvLog)
        m_oCurrEvLog = std::make_unique<TCurrEvLogFile>();
    TCurrEvLogFile& log = *m_oCurrEvLog;
    const QString sDir = GetRealLogDirPath(true);
    log.Close();
    ConfigureAsSettings(log);
    log.SetFileName(sDir + QLatin1Char('/') + QLatin1String(CurrEvLogFileName));
    log.Open(AppSettingsOrDefaults().m_fEvLogFullShare);
    if (log.LastEvPos() >= 0 && m_nMaxEvents != 0)
        SetEvLogIdx((log.LastEvPos() + 1) % m_nMaxEvents);
    if (log.CsvSep() != CsvDelimiter() || log.EvLogSValues() != CommonColumns()) {
        if (EvLogSplitMode() != TEvLogSplitMode::elsNone)
            SaveCurrEvLogToArchive();
        else
            SaveCurrEvLogToBackup();
    }
}

void TCtrInfo::CloseCurrEvLog()
{
    if (m_oCurrEvLog)
        m_oCurrEvLog->Close();
}

void TCtrInfo::UpdateEvLogParams()
{
    CloseCurrEvLog();
    if (EventLog())
        OpenCurrEvLog();
}

void TCtrInfo::SaveCurrEvLogToArchive()
{
    if (!m_oCurrEvLog)
        return;
    TCurrEvLogFile& cur = *m_oCurrEvLog;
    const TDateTime dtLast = cur.LastDate();
    if (dtLast == 0 && cur.EventCount() > 0) {
        // Events without a date to name an archive after are kept in the backup file, not dropped.
        SaveCurrEvLogToBackup();
        return;
    }
    if (dtLast != 0) {
        const TEvLogSplitMode nSplit = EvLogSplitMode();
        TArchiveEvLogFile arch;
        ConfigureAs(arch, cur);
        arch.SetFileName(QFileInfo(cur.FileName()).path() + QLatin1Char('/') + GetArchEvLogFileName(dtLast, nSplit));
        arch.SetArhDate(dtLast);
        // A new archive is the current file itself under the archive's name; events join an
        // existing one as copies, and the current file starts afresh in the same lock. The file
        // open here may be that archive already, moved there by another process: the current file
        // is then the one under the current name.
        if (!cur.MoveTo(arch.FileName())) {
            arch.OpenToWrite(AppSettingsOrDefaults().m_fEvLogFullShare);
            ConfigureAsSettings(cur);
            if (!cur.MoveEventsTo(arch))
                cur.Open(AppSettingsOrDefaults().m_fEvLogFullShare);
            arch.Close();
            RaiseViewIfShowing(*this, dtLast, nSplit);
            return;
        }
        RaiseViewIfShowing(*this, dtLast, nSplit);
    }
    ConfigureAsSettings(cur);
    if (cur.Opened()) {
        cur.Clear();
    } else {
        // A new current file in place of the one moved.
        cur.Open(AppSettingsOrDefaults().m_fEvLogFullShare);
    }
}

void TCtrInfo::SaveCurrEvLogToBackup()
{
    if (!m_oCurrEvLog)
        return;
    TCurrEvLogFile& cur = *m_oCurrEvLog;
    TEvLogFile bak;
    ConfigureAs(bak, cur);
    bak.SetFileName(cur.FileName() + QLatin1String(EvLogBackupSuffix));
    bak.OpenToWrite(AppSettingsOrDefaults().m_fEvLogFullShare);
    ConfigureAsSettings(cur);
    if (!cur.MoveEventsTo(bak))
        cur.Open(AppSettingsOrDefaults().m_fEvLogFullShare);
    bak.Close();
}

namespace {

// Appends events to a controller's current file as AddEvLog does one by one, gathering the lines of
// every run of events that lands in one file into one locked write. Each event's line is built
// straight from the event into the file's room for lines, where it stays until it is written.
class TEvLogAppender
{
public:
    explicit TEvLogAppender(TCtrInfo& ACtrI)
        : m_oCtrI(ACtrI), m_oCur(*ACtrI.m_oCurrEvLog), m_nSplit(ACtrI.EvLogSplitMode()), m_nMin(ACtrI.EvLogMinCount()),
          m_pFmt(ACtrI.EvLogKeyFormat()), m_oSettings(AppSettingsOrDefaults()),
          m_fDebugLines(DebugLog().IsLoggable(TLogLevel::llDebug, TLogComponent::lcUndef)), m_dtLast(m_oCur.LastDate())
    {
    }
    // Lines left unwritten by a failure are dropped, as the events of a failed append are.
    ~TEvLogAppender() { m_oCur.DropPushedEvents(); }
    TEvLogAppender(const TEvLogAppender&) = delete;
    TEvLogAppender& operator=(const TEvLogAppender&) = delete;

    void Add(int32_t AEvIdx, const TCtrEvent& AEvent)
    {
        const uint8_t nCode = EventCode(AEvent.m_nEvType);
        if (m_oSettings.m_fCtrEventFilter && (m_oSettings.m_nCtrEventMask & (uint64_t(1) << nCode)) == 0)
            return;
        // The file as it will be once the gathered lines are written decides on the archive.
        if (m_nSplit != TEvLogSplitMode::elsNone && m_oCur.EventCount() + m_oCur.PushedEventCount() >= m_nMin &&
            m_dtLast != 0 && AEvent.m_dtDateTime != 0 && !SameLastPeriod(AEvent.m_dtDateTime)) {
            Write();
            m_oCtrI.SaveCurrEvLogToArchive();
            m_dtLast = m_oCur.LastDate();
            // Whoever the archive's view notice reached may have changed the controller's facility.
            m_fFacKnown = false;
        }
        if (m_fDebugLines)
            DebugLog().AddMsg(TLogMsgType::lmInfo, QStringLiteral("CtrInfo"),
                              Format(QStringLiteral("AddEvLog: #%d "), {AEvIdx}) + AEvent.EventToLogStr());
        // A closed file raises before the event is taken, as pushing its line would.
        if (!m_oCur.Opened())
            RaiseOSError(EBADF);
        m_oCur.PushEvent(Line(AEvIdx, nCode, AEvent));
        if (AEvent.m_dtDateTime != 0)
            m_dtLast = AEvent.m_dtDateTime;
    }

    // Writes the lines gathered so far and tells the event-log view.
    void Write()
    {
        if (m_oCur.PushedEventCount() == 0)
            return;
        m_oCur.WritePushedEvents();
        RaiseViewIfShowing(m_oCtrI, 0, m_nSplit);
    }

private:
    // Whether a date falls in the period of m_dtLast, as SameEvLogPeriod tells; the day of m_dtLast is
    // worked out once for all the events of that day, and a date of it up to SureDayEnd is told by
    // comparing alone.
    bool SameLastPeriod(TDateTime ADate)
    {
        if (!InLastDay(m_dtLast)) {
            m_dtLastDay = DateOf(m_dtLast);
            m_dtLastDayEnd = SureDayEnd(m_dtLastDay);
        }
        return InLastDay(ADate) || DateOf(ADate) == m_dtLastDay || SameEvLogPeriod(m_dtLast, ADate, m_nSplit);
    }
    bool InLastDay(TDateTime ADate) const { return ADate >= m_dtLastDay && ADate < m_dtLastDayEnd; }

    // The facility key of a number, as TCtrInfo::GetFacKey finds it; the facility is looked up once.
    const TFacKey* FacKey(const TKeyNum& ANum)
    {
        if (!m_fFacKnown) {
            m_pFac = m_oCtrI.GetFacility();
            m_fFacKnown = true;
        }
        if (!m_pFac || !m_pFac->m_oKeyMap)
            return nullptr;
        return FindKeyByNum(*m_pFac->m_oKeyMap, ANum, false, [](const TFacKey*) { return true; });
    }

    // The key number in the log's key format, or as Dallas text when the format cannot show it, into
    // VText in the room it kept from the event before.
    void KeyNumText(const TKeyNum& ANum, QString& VText) const
    {
        try {
            ANum.FormatNumTo(m_pFmt, VText);
        } catch (const Exception&) {
            VText = ANum.ToString(TKeyNumFormat::knfDallas);
        }
    }

    // The line of an event: its key's texts are kept here until the line is pushed.
    TEvLogEventLine Line(int32_t AEvIdx, uint8_t ACode, const TCtrEvent& AEvent)
    {
        TEvLogEventLine line;
        line.nPos = AEvIdx;
        line.nCode = ACode;
        line.pEvent = &AEvent;
        const TKeyNum& num = AEvent.m_rKey.m_rKeyNum;
        if (num.IsEmpty())
            return line;
        // The facility is looked up before any text is made: whoever a new default facility is
        // announced to may log an event of its own through another appender.
        const TFacKey* pFacKey = FacKey(num);
        // A number without a format is written as it is, without a string.
        if (!m_pFmt && !num.IsDual()) {
            line.fKeyDecimal = true;
        } else {
            KeyNumText(num, m_sKeyNum);
            line.pKeyNum = &m_sKeyNum;
        }
        if (pFacKey) {
            line.pKeyDescription = &pFacKey->Description();
            if (pFacKey->m_pEmployee) {
                m_sUserName = pFacKey->m_pEmployee->GetFullName();
                line.pUserName = &m_sUserName;
            }
        }
        return line;
    }

    TCtrInfo& m_oCtrI;
    TCurrEvLogFile& m_oCur;
    const TEvLogSplitMode m_nSplit;
    const int32_t m_nMin;
    const TKeyFormat* m_pFmt;
    const TAppSettings& m_oSettings;
    // The debug log takes the events' lines: asked once for the events of one append.
    const bool m_fDebugLines;
    TDateTime m_dtLast; // the current file's last date once the gathered lines are written
    // The day of m_dtLast and the end of the dates that are surely of that day (the day itself, no
    // date, before 1900 and before the day is first worked out).
    TDateTime m_dtLastDay = 0, m_dtLastDayEnd = 0;
    // The texts of the key of the event being pushed, which keep their room from event to event.
    QString m_sKeyNum;
    QString m_sUserName;
    TFacility* m_pFac = nullptr;
    bool m_fFacKnown = false;
};

} // namespace

void TCtrInfo::AddEvLog(int32_t AEvIdx, const TCtrEvent& AEvent)
{
    if (!m_oCurrEvLog)
        return;
    TEvLogAppender appender(*this);
    appender.Add(AEvIdx, AEvent);
    appender.Write();
}

void TCtrInfo::AddEvLogs(std::span<const TCtrEvent> ARing, int32_t AFrom, int32_t ACount)
{
    if (!m_oCurrEvLog || ARing.empty() || AFrom < 0)
        return;
    TEvLogAppender appender(*this);
    // The place wraps at the ring's end by a comparison: a division per event costs more than the
    // rest of the loop.
    size_t i = size_t(AFrom) % ARing.size();
    for (int32_t n = 0; n < ACount; ++n, i = i + 1 == ARing.size() ? 0 : i + 1)
        appender.Add(int32_t(i), ARing[i]);
    appender.Write();
}

void TCtrInfo::AddEvLogRun(std::span<const TCtrEvent> AEvents, int32_t AFirstPos, int32_t ARingLen)
{
    if (!m_oCurrEvLog || AEvents.empty() || AFirstPos < 0 || ARingLen <= 0)
        return;
    TEvLogAppender appender(*this);
    int32_t nPos = AFirstPos % ARingLen;
    for (const TCtrEvent& e : AEvents) {
        appender.Add(nPos, e);
        nPos = nPos + 1 == ARingLen ? 0 : nPos + 1;
    }
    appender.Write();
}
