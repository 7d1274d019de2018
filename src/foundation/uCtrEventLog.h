#pragma once

// Controller event-log files: CSV text in the ANSI code page, a header line of column titles, one
// line per event, every field followed by the separator, CR LF line ends. The current file of a
// controller is "ZOZI.csv"; archives hold one day or one month ("VN" + date + ".csv"); a current
// file of another layout is set aside under its name + ".old" (the controller record decides when).

#include "foundation/uAppTypes.h"
#include "foundation/uCodePage.h"
#include "foundation/uDateTime.h"
#include "foundation/uSet.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <vector>

// Enabled columns of a file, bit n standing for the column with id n.
using TEvLogParams = TSet<TEvLogParam, 32>;

inline constexpr const char* CurrEvLogFileName = "ZOZI.csv";
inline constexpr const char* EvLogBackupSuffix = ".old";
// A file found under an event-log name that holds no event log is moved aside under its name + this.
inline constexpr const char* EvLogForeignSuffix = ".foreign";
inline constexpr const char* ArchEvLogFileMask = "VN*.csv";
// Position, Event, Date, Direct, Key number, Username.
inline constexpr uint32_t DefaultEvLogSValues = 126;

// The end of the dates that SplitDateTime and DateOf give day ADay (a whole number) for without
// rounding: from ADay up to a millisecond before the next day, which a date may round into. ADay
// itself for the days before 30.12.1899, whose times count backwards: none of their dates is told
// so cheaply. The log's appends tell the day of each event by it.
inline TDateTime SureDayEnd(TDateTime ADay)
{
    return ADay >= 0 ? ADay + (1.0 - 1.0 / static_cast<double>(MSecsPerDay)) : ADay;
}

// The 16 column titles in id order (index 0 is Position), in the interface language.
QStringList EvLogParamTitles();

// One event-log line.
struct TEvLogRec
{
    int32_t m_nEvPos = 0;  // the event's place in the controller's event ring
    int32_t m_nTypeId = 0; // event code
    TDateTime m_dtDate = 0;
    TPassageDirection m_nDirect = TPassageDirection::pdUndef;
    QString m_sKeyNum; // key number as formatted when logged
    QString m_sUserName;
    uint64_t m_nRaw = 0; // the 8 raw event bytes, byte 0 in the low bits
    int32_t m_nSubTypeId = 0;
    int32_t m_nEvFlags = 0;
    int32_t m_nMode = 0;
    int32_t m_nKeyBankN = -1;
    int32_t m_nKeyPos = -1;
    int32_t m_nKeyType = 0;
    int32_t m_nKeyFlags = 0;
    int32_t m_nKeyAccess = 0;
    QString m_sKeyDescription;

    // Numbers, date and direction 0, strings empty, key bank and key position -1.
    void Clear();
};

struct TCtrEvent;

// One event's line as the controller record makes it, written straight from the event: its place in
// the ring and code, and the texts of its key that the record looked up (null: empty). With
// fKeyDecimal the event's key number is written as one decimal number (TKeyNum::FormatDecimalTo),
// without a text made first; else pKeyNum is the key number's text. The members
// of the record that come from the event (date, direction, raw bytes, subtype, flags, mode, key bank,
// position, type, flags and access) are taken as a record filled from the event has them.
struct TEvLogEventLine
{
    int32_t nPos = 0;
    int32_t nCode = 0;
    const TCtrEvent* pEvent = nullptr;
    bool fKeyDecimal = false;
    const QString* pKeyNum = nullptr;
    const QString* pUserName = nullptr;
    const QString* pKeyDescription = nullptr;

    // The record the line stands for.
    TEvLogRec Record() const;
};

// The line index of an event-log file: how many lines there are and where each one ends (the offset
// just after its line end; the header is line 0). Only every nMarkEvery-th line's end is kept, so
// that the index of a large log takes a few pages of memory: a reader finds any other line from the
// mark before it. Size, emptiness and the end of the last line as a vector of every line end has them.
class TEvLogLineIndex
{
public:
    static constexpr size_t nMarkEvery = 64;

    size_t size() const { return m_nLines; }
    bool empty() const { return m_nLines == 0; }
    // The end of the last line.
    int64_t back() const { return m_nEnd; }
    void clear()
    {
        m_aMarks.clear();
        m_nLines = 0;
        m_nEnd = 0;
    }
    // n lines, each ending at nEnd (an index of the header line alone).
    void assign(size_t n, int64_t nEnd)
    {
        clear();
        while (n-- > 0)
            push_back(nEnd);
    }
    void push_back(int64_t nEnd)
    {
        if (m_nLines % nMarkEvery == 0)
            m_aMarks.push_back(nEnd);
        ++m_nLines;
        m_nEnd = nEnd;
    }
    // Adds a line for every LF among the n bytes at p, which stand at file offset nOffset.
    void AddLineEnds(const char* p, qsizetype n, int64_t nOffset);
    // The end of line nLine - nLine % nMarkEvery.
    int64_t MarkBefore(size_t nLine) const { return m_aMarks[nLine / nMarkEvery]; }

private:
    std::vector<int64_t> m_aMarks;
    size_t m_nLines = 0;
    int64_t m_nEnd = 0;
};

// One event-log file. Configure it (separator, enabled columns, order, file name), then open it for
// appending or for reading; opening a file that has a header replaces the configuration with the
// header's own. Operating-system failures raise EOSError. Used on one thread at a time; several
// objects and processes may use one file: a file open for writing appends, each line or run of lines
// with one write that lands whole at the end; runs, copies, cuts and moves hold the whole-file lock.
class TEvLogFile
{
public:
    TEvLogFile();
    virtual ~TEvLogFile();
    TEvLogFile(const TEvLogFile&) = delete;
    TEvLogFile& operator=(const TEvLogFile&) = delete;

    // The enabled columns in their order, after Position.
    struct TColumns
    {
        TEvLogParsOrder a{};
        int n = 0;
    };
    TColumns Columns() const;
    // The date part ("dd.mm.yyyy ") of the day of the last date written, kept from line to line: the
    // events of a read mostly share a day. The dates from dtFrom to dtTo (see SureDayEnd) are of
    // that day.
    struct TDayText
    {
        int64_t nDays = std::numeric_limits<int64_t>::min();
        char a[11] = {};
        TDateTime dtFrom = 0, dtTo = 0;
    };

    QChar CsvSep() const { return FCsvSep; }
    void SetCsvSep(QChar ch)
    {
        if (FCsvSep == ch)
            return;
        FCsvSep = ch;
        ConfigChanged();
    }
    TEvLogParams EvLogSValues() const { return FEvLogSValues; }
    void SetEvLogSValues(TEvLogParams values)
    {
        if (FEvLogSValues == values)
            return;
        FEvLogSValues = values;
        ConfigChanged();
    }
    const TEvLogParsOrder& ParsOrder() const { return FParsOrder; }
    void SetParsOrder(const TEvLogParsOrder& order)
    {
        if (FParsOrder == order)
            return;
        FParsOrder = order;
        ConfigChanged();
    }
    QString FileName() const { return FFileName; }
    void SetFileName(const QString& s) { FFileName = s; }
    bool Opened() const { return m_hFile >= 0; }
    bool GetOpened() const { return Opened(); }
    int32_t EventCount() const { return m_nEventCount; }

    // Opens or creates the file for appending. A new or empty file gets a header from the
    // configuration. Lines may end in CR LF or in LF alone. An unfinished last line is ended when it
    // holds a whole event and cut off when it is a write cut short, so that the next line starts on
    // its own. A file without a header line (no line end in its first 1023 bytes, or NUL bytes in
    // them) is no event log: it is moved aside under a free name built from its name and
    // EvLogForeignSuffix, and a new file is started. AFullShareAccess is accepted for the callers'
    // sake: files are always shared on this system.
    void OpenToWrite(bool AFullShareAccess);
    // Opens an existing file for reading and indexes its lines.
    void OpenToRead();
    void Close();

    // Appends one line with one write, which lands whole after the lines of every other writer.
    void AddEvent(const TEvLogRec& ARec);
    // Appends a line for each record with one write under the file's lock, so that another process
    // sees all of them or none (what one event read of a controller delivers). A write that fails (a
    // full disk) leaves the file as it was, so that the lines can be written again whole.
    void AddEvents(std::span<const TEvLogRec> ARecs);
    // Appending in steps, for a caller that makes its records one at a time: PushEvents builds their
    // lines in memory, WritePushedEvents appends every line pushed since the last write with one
    // write, as AddEvent or AddEvents does (which writes the pushed lines before its own). The
    // configuration stays as it is while lines are pushed; closing, opening or clearing the file
    // drops them, as DropPushedEvents does.
    void PushEvents(std::span<const TEvLogRec> ARecs);
    // The same for one event's line, built from the event without a record in between.
    void PushEvent(const TEvLogEventLine& ALine);
    void WritePushedEvents();
    int32_t PushedEventCount() const { return m_nPushed; }
    void DropPushedEvents();
    // Appends every event line of another open file. A copy that fails leaves the file as it was.
    void AddEvents(TEvLogFile& ASource);
    // Gives the file, with all its lines, the name ADest and closes it, when no file has that name:
    // an archive taken without copying. False, the file open as it was, when a file of that name
    // exists or the file system cannot rename without replacing one.
    bool MoveTo(const QString& ADest);
    // Rewrites the file as a header alone.
    void Clear();
    // Appends every event line to ADest (AddEvents) and then rewrites this file as a header alone
    // (Clear), holding this file's lock across both, so that a line another writer appends in
    // between is copied rather than cut away. This file's lock is taken before ADest's, as every
    // archive and backup takes them. False, and nothing done, when ADest is this very file (which
    // another process moved to ADest's name): its lines are there already.
    bool MoveEventsTo(TEvLogFile& ADest);
    // Reads event AIndex (from 0) of the index; false when the line cannot be read or is not indexed.
    bool GetEvent(int32_t AIndex, TEvLogRec& ARec);
    // Rebuilds the line index from the start. Finished lines (ending in LF) are indexed, and an
    // unfinished last line when it holds a whole event.
    void UpdateRead();
    // Brings the index up to date with a file that may have grown, or that was moved away and has a
    // new file in its place under its name (which is then opened); true when anything was re-read.
    bool CheckAndUpate();
    // Position and date of the last event line (-1 and 0 when none), from the file's last 1023 bytes.
    void ReadLastEventPosAndDate(int32_t& APos, TDateTime& ADate);

    // The indexed lines (the header is line 0) and the end of the last; for tests and viewers.
    const TEvLogLineIndex& LinePositions() const { return m_aLinePos; }
    int64_t FirstEventOffset() const { return m_nBegEvPos; }

protected:
    void OpenFileForWrite();
    // Whether the name of the file now stands for another file than the one open.
    bool IsReplaced() const;
    // Reads the header line of an open file; false when the file has none (see OpenToWrite).
    bool ReadOwnHeader();
    void MoveForeignFileAside();
    // Ends or cuts an unfinished last line of a file of ASize bytes; the caller holds the lock.
    void EndLastLine(int64_t ASize);
    // A line that ends with the separator and has a field for every column of the header.
    bool IsWholeEventLine(const QByteArray& ALine) const;
    void CountEvents();
    void ReadHeader(const QString& ALine);
    QString BuildHeader() const;
    // Writes the header from the configuration and cuts the file after it; the caller holds the lock.
    // AEmpty: the file is known to be empty, and the header is simply appended.
    void WriteHeader(bool AEmpty);
    QString BuildLine(const TEvLogRec& ARec) const;
    // Appends the line of ARec in the code page, as StrToAnsi(BuildLine(ARec)) gives it, and CR LF.
    void AppendLine(const TEvLogRec& ARec, const TCodePageCodec& ACodec, QByteArray& VOut) const;
    // The same for every record, in order.
    void AppendLines(std::span<const TEvLogRec> ARecs, const TCodePageCodec& ACodec, QByteArray& VOut) const;
    void AppendLines(std::span<const TEvLogRec> ARecs, const TCodePageCodec& ACodec,
                     const TColumns& AColumns, TDayText& VDay, QByteArray& VOut) const;
    // A write that fails leaves the file as it was.
    void WriteLines(const char* ALines, qsizetype ALen, int32_t ACount);
    // AddEvents' copy, from the file's end ADestFrom on (the lock held).
    void CopyEventsFrom(TEvLogFile& ASource, int64_t ADestFrom);
    // Takes the code page and the columns of the lines a write begins with.
    void BeginPush();
    // How lines are built for ACodec and the separator (see m_nPushBytesMode).
    int PushBytesMode(const TCodePageCodec& ACodec) const;
    // The bytes [AFrom, ATo) of the file, from those at hand or through a block read ahead; null
    // when they cannot be read. VReadable gets the end of the bytes that may be read after them.
    const char* ReadBytes(int64_t AFrom, int64_t ATo, const char*& VReadable);
    // The same for the line that starts at AFrom: VTo gets its end, just after its LF. Null when
    // no LF follows before the file's end or the file cannot be read.
    const char* ReadLine(int64_t AFrom, int64_t& VTo, const char*& VReadable);
    // The same through a block read from AFrom on.
    const char* ReadLineFromFile(int64_t AFrom, int64_t& VTo, const char*& VReadable);
    // The start of line ALine from the mark of the index before it; false when it cannot be read.
    bool FindLineStart(size_t ALine, int64_t& VFrom);
    // GetEvent past resetting the record.
    Q_NEVER_INLINE bool ReadEventLine(int32_t AIndex, TEvLogRec& ARec);
    // Forgets every byte kept from the file.
    void DropReadBytes();
    // Indexes the lines that start at AFrom; the first line is the header when AFrom is 0.
    void IndexFrom(int64_t AFrom);
    void ParseLine(const QString& ALine, TEvLogRec& ARec) const;
    // The same for the bytes of a line in the code page (its line end may be included).
    void ParseLine(const char* pLine, qsizetype nLen, const TCodePageCodec& ACodec, TEvLogRec& ARec) const;
    // What reading lines takes from the configuration and the code page: the enabled columns in their
    // order, and whether the bytes of a line may be split into fields as they are (a separator below
    // 0x80 and a code page that keeps ASCII). Made again once the configuration or the file changed
    // (whatever sets FCsvSep, FEvLogSValues or FParsOrder clears fValid).
    struct TReadPlan
    {
        char16_t chSep = 0;
        // With fSplitBytes: the separator's byte, 16 times.
        char aSep16[16] = {};
        bool fValid = false;
        bool fSplitBytes = false;
        TColumns columns;
    };
    TReadPlan MakeReadPlan(const TCodePageCodec& ACodec) const;
    // ParseLine of the bytes of a line by a plan made for ACodec and the configuration; the bytes after
    // the line up to pReadable may be read as well.
    void ParseLine(const char* pLine, qsizetype nLen, const char* pReadable, const TCodePageCodec& ACodec,
                   const TReadPlan& APlan, TEvLogRec& ARec) const;
    // Reads the line that starts at p when [p, e) holds 64 bytes or more (which may all be read) and
    // the line's LF lies among the first 64, and returns its end (after the LF); null, with ARec as
    // it was, otherwise.
    const char* ParseNextLine(const char* p, const char* e, const TCodePageCodec& ACodec, const TReadPlan& APlan,
                              TEvLogRec& ARec) const;
    // Parts of it: the columns after the position, from byte AFrom on with the separators ASeps; the
    // line decoded as text.
    Q_NEVER_INLINE void ReadMarkedColumns(const char* p, qsizetype nLen, const char* e, uint64_t ASeps, qsizetype AFrom,
                                          const TCodePageCodec& ACodec, const TReadPlan& APlan, TEvLogRec& ARec) const;
    Q_NEVER_INLINE void ParseDecodedLine(const char* p, qsizetype nLen, const TCodePageCodec& ACodec,
                                         TEvLogRec& ARec) const;
    // Forgets what was worked out from the separator, the enabled columns and their order.
    void ConfigChanged()
    {
        m_oReadPlan.fValid = false;
        m_fColumnsKnown = false;
    }
    const TCodePageCodec& Codec()
    {
        if (!m_oCodec)
            m_oCodec = TCodePageCodec::Ansi();
        return *m_oCodec;
    }

    QChar FCsvSep;
    TEvLogParams FEvLogSValues;
    TEvLogParsOrder FParsOrder;
    QString FFileName;
    int m_hFile = -1;
    int32_t m_nEventCount = 0;
    int64_t m_nBegEvPos = 0; // offset of the first event line; 0 when there is no header
    TEvLogLineIndex m_aLinePos;
    // The bytes of the file last read, by the index or for a line, and their file offset; cut back
    // whenever the index is rebuilt or extended. A file of up to m_nMaxIndexedBytes is read whole by
    // the index and kept, so that reading its events needs no further reads; a larger one is read
    // again a block at a time (fresh memory costs more to touch than a read from the system's cache).
    QByteArray m_aReadBlock;
    int64_t m_nReadBlockPos = 0;
    int64_t m_nMaxIndexedBytes = 256 * 1024;
    // The line that follows the one read last and its start, so that reading in order needs no
    // search from a mark of the index.
    size_t m_nNextLine = 0;
    int64_t m_nNextLineFrom = 0;
    // The plan the lines were last read by; made anew once the file is indexed again.
    TReadPlan m_oReadPlan;
    // The ANSI code page, looked up when the file is opened.
    std::optional<TCodePageCodec> m_oCodec;
    // The lines pushed and not yet written: the first m_nPushedBytes bytes of m_aLineBytes, whose
    // further bytes are room for more (kept from write to write), and how many lines there are.
    QByteArray m_aLineBytes;
    qsizetype m_nPushedBytes = 0;
    int32_t m_nPushed = 0;
    // How the pushed lines are built: as bytes straight into the room (0 when the separator or the
    // code page asks for the text to be converted), with the separator among the characters of
    // numbers (2) or not (1).
    int m_nPushBytesMode = 0;
    // The ANSI code page and the columns of the pushed lines, taken when the first of them is pushed.
    std::optional<TCodePageCodec> m_oPushCodec;
    TColumns m_oPushColumns;
    // The enabled columns in their order as the configuration has them, once worked out.
    TColumns m_oColumns;
    bool m_fColumnsKnown = false;
    TDayText m_oPushDay;
};

// The current file of a controller, which also remembers its last event's position and date.
class TCurrEvLogFile : public TEvLogFile
{
public:
    // OpenToWrite, then reads the last event's position and date (none when the file held no event).
    void Open(bool AFullShareAccess);
    // Clear, then no last position and no last date.
    void Clear();
    // The same after MoveEventsTo.
    bool MoveEventsTo(TEvLogFile& ADest);
    // Appends, then remembers the record's position and, when it has one, its date.
    void AddEvent(const TEvLogRec& ARec);
    // Appends them all, then remembers the last record's position and the last date among them.
    void AddEvents(std::span<const TEvLogRec> ARecs);
    using TEvLogFile::AddEvents;
    // As in the base; the last position and date follow the lines once they are written.
    void PushEvents(std::span<const TEvLogRec> ARecs);
    void PushEvent(const TEvLogEventLine& ALine);
    void WritePushedEvents();

    int32_t LastEvPos() const { return m_nLastEvPos; }
    TDateTime LastDate() const { return m_dtLastDate; }

protected:
    int32_t m_nLastEvPos = -1;
    TDateTime m_dtLastDate = 0;
    // The same of the pushed lines (the date 0 when none of them has one).
    int32_t m_nPushedLastEvPos = -1;
    TDateTime m_dtPushedLastDate = 0;
};

// An archive file, which carries the day or month it holds.
class TArchiveEvLogFile : public TEvLogFile
{
public:
    TDateTime ArhDate() const { return m_dtDate; }
    void SetArhDate(TDateTime dt) { m_dtDate = dt; }

protected:
    TDateTime m_dtDate = 0;
};

// "VN" + "%.2d%.4d.csv" (month, year) by month, else "VN" + "%.2d%.2d%.4d.csv" (day, month, year).
QString FormatArchEvLogFileName(int AYear, int AMonth, int ADay, TEvLogSplitMode ASplitMode);
QString GetArchEvLogFileName(TDateTime ADate, TEvLogSplitMode ASplitMode);
