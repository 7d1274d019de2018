#pragma once

#include "foundation/uAppTypes.h"
#include "platform/uCriticalSection.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <cstdint>

// The program's diagnostic text file: one time-stamped line per message, in the ANSI code page.
// The file is opened, locked, appended to, unlocked and closed for every line, so any thread of
// this or another process may log and the file is complete after every line.
//
// Callers filter before they format: IsLoggable(level, component), then AddMsg(type, tags, text).
// Every operation may be called from any thread.
class TDebugLog
{
public:
    static constexpr uint32_t NoSizeLimit = 0xFFFFFFFF;

    TDebugLog();
    virtual ~TDebugLog();
    TDebugLog(const TDebugLog&) = delete;
    TDebugLog& operator=(const TDebugLog&) = delete;

    // Stores the settings (AMaxSize in MiB, NoSizeLimit for none). When the level goes from
    // llDisabled to another level, clears the file first when AClearAtStartup is set and then
    // writes the header line.
    void Setup(const QString& AFileName, TLogLevel ALevel, TLogComponents AComponents, uint32_t AMaxSize,
               bool AClearAtStartup);
    // True when a message of this level and component would be written.
    bool IsLoggable(TLogLevel ALevel, TLogComponent AComponent) const;
    // Appends one line "hh:mm:ss.zzz [T tags] text" + CR LF; false when the file could not be written.
    bool AddMsg(TLogMsgType AMsgType, const QString& ATags, const QString& AMsgText);
    // Deletes the moved-aside "_old" file and empties the log; true when the log is empty or absent.
    bool ClearLog();

    // Data bytes for a message: readable text with escapes, or hexadecimal groups of four bytes;
    // at most m_nDataLimit bytes, then "...".
    QString EncodeText(const void* AText, int ALength) const;
    QString EncodeBin(const void* AData, int ACount) const;
    QString EncodeData(const void* AData, int ACount, bool ABin) const;
    QString EncodeText(const QByteArray& a) const { return EncodeText(a.constData(), static_cast<int>(a.size())); }
    QString EncodeBin(const QByteArray& a) const { return EncodeBin(a.constData(), static_cast<int>(a.size())); }

    QString FileName() const;
    TLogLevel Level() const { return static_cast<TLogLevel>(m_nLevel.load(std::memory_order_relaxed)); }
    TLogComponents Components() const
    {
        return TLogComponents::FromBits(m_nComponents.load(std::memory_order_relaxed));
    }
    uint32_t MaxSize() const;

    // The name the log is moved to when it reaches its size limit: the file name without its
    // extension, then "_old.log".
    static QString OldFileName(const QString& AFileName);
    // The header text written when logging is switched on.
    static QString HeaderText();

private:
    mutable TCriticalSection m_oCS;
    QString m_sFileName;
    std::atomic<uint8_t> m_nLevel;
    std::atomic<uint8_t> m_nComponents;
    uint32_t m_nMaxSize = NoSizeLimit;
    const int32_t m_nDataLimit = 1000;
};

// The one debug log of the program, reachable from every thread; created on first use and
// destroyed after every other object.
TDebugLog& DebugLog();
