// Time zones, lock times and the clock over the wire.

#include "devices/uCtrData.h"
#include "devices/uCvtProto.h"
#include "devices/uDevSettings.h"
#include "foundation/uDebugLog.h"
#include "foundation/uFormat.h"

#include <QDateTime>

#include <cmath>
#include <vector>

namespace {

// AZone is expected to be enabled. Both callers check m_fEnabled first and word an empty zone
// differently, because its hours and minutes carry no information.
QString ZoneText(const char* APrefix, int ABank, int ARecord, const TCtrTimeZone& AZone)
{
    return Format(QString::fromLatin1(APrefix) + QStringLiteral(": #%d.%d, %s, %.2d:%.2d-%.2d:%.2d"),
                  {ABank, ARecord, DowsToStr(AZone.m_nDows), AZone.m_nBegHour, AZone.m_nBegMin, AZone.m_nEndHour,
                   AZone.m_nEndMin});
}

const char* BoolText(bool A)
{
    return A ? "True" : "False";
}

} // namespace

// Translates a door's zone index into the bank and record the controller stores it at. Normally
// the two numbers pass through unchanged. With ctrfDualZone, door 1 has its zones in bank 0, nine
// records lower: zone 0 becomes record -9 and zone 6 becomes record -3. Negative records are
// intended, since the block methods add TimeZonesOffset to them, and records -2 and -1 belong to
// the mode zones.
void TCtrData::DoorPlace(int ADoor, int AZone, int& VBank, int& VRecord) const
{
    if (ADoor == 1 && HasFlag(TCtrFlag::ctrfDualZone)) {
        VBank = 0;
        VRecord = AZone - 9;
    } else {
        VBank = ADoor;
        VRecord = AZone;
    }
}

// Fetches ACount adjoining records with one request and decodes them into VZones, which must have
// room for that many. The length travels as a single byte, so ACount * TimeZoneSize must not
// exceed 255. AFirst is a record number as DoorPlace gives it, not an index into a door's array.
void TCtrData::ReadTzBlock(int ABank, int AFirst, int ACount, TCtrTimeZone* VZones)
{
    const uint8_t* p = nullptr;
    // The offset is added while the sum is still a signed int, so a negative AFirst gives an
    // address just below TimeZonesOffset before the cast to 16 bits.
    m_pCvt->SendCtrRead(Addr(), m_oCtr.m_nReadCmd, uint8_t(ABank), CtrMem::AreaBank,
                        uint16_t(AFirst * CtrRec::TimeZoneSize + CtrMem::TimeZonesOffset),
                        uint8_t(ACount * CtrRec::TimeZoneSize), p);
    for (int i = 0; i < ACount; ++i) {
        DecodeTimeZone(p + i * CtrRec::TimeZoneSize, VZones[i]);
        // Decoding has to happen at every log level; only the building of the text is skipped
        // here.
        if (!Loggable(TLogLevel::llDebug))
            continue;
        if (VZones[i].m_fEnabled)
            Log(TLogLevel::llDebug, TLogMsgType::lmInfo, ZoneText("Time zone read", ABank, AFirst + i, VZones[i]));
        else
            Log(TLogLevel::llDebug, TLogMsgType::lmInfo,
                Format(QStringLiteral("Time zone read: #%d.%d, empty"), {ABank, AFirst + i}));
    }
}

// Encodes the zones into one buffer and sends it as a single write, with the same addressing and
// the same 255-byte limit as ReadTzBlock. It touches no sync status: callers pass a private copy
// and settle the real zones afterwards.
void TCtrData::WriteTzBlock(int ABank, int AFirst, const TCtrTimeZone* AZones, int ACount)
{
    std::vector<uint8_t> aData(size_t(ACount) * CtrRec::TimeZoneSize);
    for (int i = 0; i < ACount; ++i)
        EncodeTimeZone(AZones[i], aData.data() + i * CtrRec::TimeZoneSize);
    m_pCvt->SendCtrWrite(Addr(), m_oCtr.m_nWriteCmd, uint8_t(ABank), CtrMem::AreaBank,
                         uint16_t(AFirst * CtrRec::TimeZoneSize + CtrMem::TimeZonesOffset), aData.data(),
                         uint8_t(aData.size()));
    if (!Loggable(TLogLevel::llInfo))
        return;
    for (int i = 0; i < ACount; ++i) {
        // A disabled zone is encoded as zeros, so writing it clears the record, and the log words
        // it that way.
        if (AZones[i].m_fEnabled)
            Log(TLogLevel::llInfo, TLogMsgType::lmInfo, ZoneText("Time zone written", ABank, AFirst + i, AZones[i]));
        else
            Log(TLogLevel::llInfo, TLogMsgType::lmInfo,
                Format(QStringLiteral("Time zone eraised: #%d.%d"), {ABank, AFirst + i}));
    }
}

namespace {

// Settles the pending zones of a range after reading them.
void SettleRead(TCtrTimeZone* AZones, const std::vector<TCtrTimeZone>& ARead, bool AMode)
{
    for (size_t i = 0; i < ARead.size(); ++i) {
        TCtrTimeZone& z = AZones[i];
        // Zones that are not pending keep their values, even though the block read fetched them
        // too.
        if (z.m_nSyncStatus != TCtrSyncStatus::ssPending)
            continue;
        // A zone waiting to be read takes whatever arrived. A zone waiting to be written is
        // settled only if the controller already holds the same values; otherwise it stays
        // pending, so the write is still due.
        if (z.m_nSyncMode == TCtrSyncMode::smRead || z.SameTimeZone(ARead[i], AMode)) {
            z.Assign(ARead[i]);
            z.m_nSyncStatus = TCtrSyncStatus::ssSucc;
        }
    }
}

// Marks zones as done after a write by comparing them with the copy that was sent. The lock is
// free during the exchange, so a zone may have been changed meanwhile; it then differs from ACopy
// and stays pending with its new values.
void SettleWritten(TCtrTimeZone* AZones, const std::vector<TCtrTimeZone>& ACopy, bool AMode)
{
    for (size_t i = 0; i < ACopy.size(); ++i) {
        TCtrTimeZone& z = AZones[i];
        if (z.m_nSyncStatus == TCtrSyncStatus::ssPending && z.SameTimeZone(ACopy[i], AMode))
            z.m_nSyncStatus = TCtrSyncStatus::ssSucc;
    }
}

} // namespace

// Reads into a local array first and takes the lock only to merge the result, so other threads are
// not held up by the exchange. Two indexes are in play: nRec addresses the controller's memory,
// while AFirst addresses the door's own array.
void TCtrData::ReadTimeZones(int ADoor, int AFirst, int ACount)
{
    int nBank = 0, nRec = 0;
    DoorPlace(ADoor, AFirst, nBank, nRec);
    std::vector<TCtrTimeZone> aRead(static_cast<size_t>(ACount));
    ReadTzBlock(nBank, nRec, ACount, aRead.data());
    TCSLock oLock(m_pCvt->m_oCS);
    SettleRead(&m_oCtr.m_aBanks[size_t(ADoor)].m_aTimeZones[size_t(AFirst)], aRead, false);
}

// Works in three steps: copy the zones under the lock, send the copy without it, then lock again
// and settle what still matches. On a ctrfElectro controller the last zone of bank 0 shares its
// record with the power configuration, so it goes out through WriteEcBlock.
void TCtrData::WriteTimeZones(int ADoor, int AFirst, int ACount)
{
    std::vector<TCtrTimeZone> aCopy(static_cast<size_t>(ACount));
    TElectroConfig rEc;
    {
        TCSLock oLock(m_pCvt->m_oCS);
        for (int i = 0; i < ACount; ++i)
            aCopy[size_t(i)].Assign(m_oCtr.m_aBanks[size_t(ADoor)].m_aTimeZones[size_t(AFirst + i)]);
        rEc = m_oCtr.m_rElConfig;
    }
    // True when the range ends with zone 6 of bank 0. For AFirst 4 and ACount 3, zone 6 is written
    // as the power control record and zones 4 and 5 as ordinary ones.
    const bool fEc = ADoor == 0 && HasFlag(TCtrFlag::ctrfElectro) && AFirst + ACount == 7;
    if (fEc) {
        if (rEc.m_nSyncStatus != TCtrSyncStatus::ssSucc) {
            // Keep the controller's power configuration when ours is not known to be its own.
            TCtrTimeZone rZone;
            TElectroConfig rRead;
            ReadEcBlock(rZone, rRead);
            rEc.m_nPowerConfig = rRead.m_nPowerConfig;
            rEc.m_nPowerDelay = rRead.m_nPowerDelay;
        }
        WriteEcBlock(aCopy.back(), rEc);
        // The last zone has gone out already. The check avoids an empty write when zone 6 was the
        // only one asked for.
        if (ACount > 1)
            WriteTzBlock(0, AFirst, aCopy.data(), ACount - 1);
    } else {
        int nBank = 0, nRec = 0;
        DoorPlace(ADoor, AFirst, nBank, nRec);
        WriteTzBlock(nBank, nRec, aCopy.data(), ACount);
    }
    TCSLock oLock(m_pCvt->m_oCS);
    SettleWritten(&m_oCtr.m_aBanks[size_t(ADoor)].m_aTimeZones[size_t(AFirst)], aCopy, false);
    TElectroConfig& r = m_oCtr.m_rElConfig;
    if (fEc && r.m_nSyncStatus == TCtrSyncStatus::ssPending) {
        // rEc is what was really sent. A pending configuration that differs from it stays pending
        // if it waits to be written; one that waits to be read can take these values, as they are
        // now the controller's.
        if (r.SameConfig(rEc)) {
            r.m_nSyncStatus = TCtrSyncStatus::ssSucc;
        } else if (r.m_nSyncMode == TCtrSyncMode::smRead) {
            r.Assign(rEc);
            r.m_nSyncStatus = TCtrSyncStatus::ssSucc;
        }
    }
}

// Mode zones lie in bank 0 directly in front of the ordinary ones: index 0 is record -2 and index
// 1 is record -1. Passing true to SettleRead makes its comparison the one for mode zones.
void TCtrData::ReadModeTimeZones(int AFirst, int ACount)
{
    std::vector<TCtrTimeZone> aRead(static_cast<size_t>(ACount));
    ReadTzBlock(0, AFirst - 2, ACount, aRead.data());
    TCSLock oLock(m_pCvt->m_oCS);
    SettleRead(&m_oCtr.m_aModeTZs[size_t(AFirst)], aRead, true);
}

// Follows the same copy, send and settle steps as WriteTimeZones, with the two-record shift of
// ReadModeTimeZones.
void TCtrData::WriteModeTimeZones(int AFirst, int ACount)
{
    std::vector<TCtrTimeZone> aCopy(static_cast<size_t>(ACount));
    {
        TCSLock oLock(m_pCvt->m_oCS);
        for (int i = 0; i < ACount; ++i)
            aCopy[size_t(i)].Assign(m_oCtr.m_aModeTZs[size_t(AFirst + i)]);
    }
    WriteTzBlock(0, AFirst - 2, aCopy.data(), ACount);
    TCSLock oLock(m_pCvt->m_oCS);
    SettleWritten(&m_oCtr.m_aModeTZs[size_t(AFirst)], aCopy, true);
}

// Reads the three lock times of a bank and merges them under the same rule as SettleRead: a
// pending read takes the value, a pending write is settled only if it is equal.
void TCtrData::ReadLockTimes(int ABank)
{
    uint16_t aVal[3] = {};
    bool fBig = false;
    m_pCvt->SendReadLockTimes(Addr(), m_oCtr.m_nReadCmd, uint8_t(ABank), m_oCtr.m_nCtrFlags, aVal[0], aVal[1], aVal[2],
                              fBig);
    Log(TLogLevel::llDebug, TLogMsgType::lmInfo,
        Format(QStringLiteral("Lock times read: #%d.0-2, %d, %d, %d, big=%s"),
               {ABank, aVal[0], aVal[1], aVal[2], QString::fromLatin1(BoolText(fBig))}));
    {
        TCSLock oLock(m_pCvt->m_oCS);
        TCtrBank& b = m_oCtr.m_aBanks[size_t(ABank)];
        // The big-time flag has no sync status of its own, so it is taken over on each read.
        b.m_fBigTime = fBig;
        for (int i = 0; i < 3; ++i) {
            TCtrLockTime& t = b.m_aLockTimes[size_t(i)];
            // One controller unit is 100 of ours: 30 on the wire becomes 3000 here. The largest
            // value, 65535, becomes 6553500, which needs the 32-bit type.
            const uint32_t nValue = uint32_t(aVal[i]) * 100;
            if (t.m_nSyncStatus == TCtrSyncStatus::ssPending &&
                (t.m_nSyncMode == TCtrSyncMode::smRead || t.m_nValue == nValue)) {
                t.m_nValue = nValue;
                t.m_nSyncStatus = TCtrSyncStatus::ssSucc;
            }
        }
    }
    m_oCtr.UpdateLockDoor(aVal[0] == 0, true);
}

// The write command carries all three times at once. Those without a pending write are therefore
// first read from the controller and sent back unchanged.
void TCtrData::WriteLockTimes(int ABank)
{
    uint16_t aVal[3] = {};
    bool aWrite[3] = {};
    bool fBig = false;
    {
        TCSLock oLock(m_pCvt->m_oCS);
        const TCtrBank& b = m_oCtr.m_aBanks[size_t(ABank)];
        for (int i = 0; i < 3; ++i) {
            const TCtrLockTime& t = b.m_aLockTimes[size_t(i)];
            // Only a pending write supplies our value. A time that is pending for reading counts
            // as not ours and is filled in from the controller.
            aWrite[i] = t.m_nSyncStatus == TCtrSyncStatus::ssPending && t.m_nSyncMode == TCtrSyncMode::smWrite;
            if (aWrite[i])
                aVal[i] = LockTimeToCtr(t.m_nValue);
        }
        fBig = b.m_fBigTime;
    }
    // The extra read is saved when all three values are ours.
    if (!(aWrite[0] && aWrite[1] && aWrite[2])) {
        uint16_t aRead[3] = {};
        bool fReadBig = false;
        m_pCvt->SendReadLockTimes(Addr(), m_oCtr.m_nReadCmd, uint8_t(ABank), m_oCtr.m_nCtrFlags, aRead[0], aRead[1],
                                  aRead[2], fReadBig);
        for (int i = 0; i < 3; ++i)
            if (!aWrite[i])
                aVal[i] = aRead[i];
    }
    m_pCvt->SendWriteLockTimes(Addr(), m_oCtr.m_nWriteCmd, uint8_t(ABank), aVal[0], aVal[1], aVal[2], fBig);
    Log(TLogLevel::llInfo, TLogMsgType::lmInfo,
        Format(QStringLiteral("Lock times written: #%d.0-2, %d, %d, %d, big=%s"),
               {ABank, aVal[0], aVal[1], aVal[2], QString::fromLatin1(BoolText(fBig))}));
    m_oCtr.UpdateLockDoor(aVal[0] == 0, true);
    TCSLock oLock(m_pCvt->m_oCS);
    for (int i = 0; i < 3; ++i) {
        TCtrLockTime& t = m_oCtr.m_aBanks[size_t(ABank)].m_aLockTimes[size_t(i)];
        // Compares with what was sent, so a time changed during the exchange stays pending.
        if (t.m_nSyncStatus == TCtrSyncStatus::ssPending && t.m_nValue == uint32_t(aVal[i]) * 100)
            t.m_nSyncStatus = TCtrSyncStatus::ssSucc;
    }
}

// Takes in one clock reading: stores it, measures how far it is from ANow and requests a
// synchronization if it is too far off. State changes under the lock, while logging and notifying
// wait until it is released.
void TCtrData::SetClock(const TSystemTime& ATime, bool AStopped, TDateTime ANow)
{
    bool fIncorrect = false, fStoppedNow = false;
    TDateTime dt = 0;
    const bool fValid =
        TryEncodeDateTime(ATime.wYear, ATime.wMonth, ATime.wDay, ATime.wHour, ATime.wMinute, ATime.wSecond, 0, dt);
    const int32_t nSyncSec = GetDevSettings().m_nSyncClockSec;
    {
        TCSLock oLock(m_pCvt->m_oCS);
        m_oCtr.m_rClock = ATime;
        if (AStopped != m_oCtr.m_fClockStopped) {
            m_oCtr.m_fClockStopped = AStopped;
            // Set only on the change from running to stopped, so the warning appears once per stop
            // and not at each reading.
            fStoppedNow = AStopped;
        }
        if (fValid) {
            // TDateTime counts days, so the factor 86400 turns the difference into seconds. The
            // absolute value treats a clock that is 90 seconds slow like one that is 90 seconds
            // fast.
            m_oCtr.m_nClockDiff = std::llabs(std::llround((dt - ANow) * 86400.0));
            if (m_oCtr.m_fAutoSyncClock && !AStopped && m_oCtr.m_nClockDiff >= nSyncSec)
                m_oCtr.m_nFlags.Include(TController::TThreadFlag::tfNeedSyncClock);
        } else {
            // Remembers whether the difference was known until now. Listeners are notified only at
            // the first bad reading in a row, whereas the warning below is logged for each one.
            fIncorrect = m_oCtr.m_nClockDiff != UnknownClockDiff;
            m_oCtr.m_nClockDiff = UnknownClockDiff;
        }
    }
    if (fStoppedNow)
        Log(TLogLevel::llWarning, TLogMsgType::lmWarning, QStringLiteral("Controller clock stopped"));
    if (!fValid) {
        if (fIncorrect)
            m_oCtr.Notify(TCtrNotification::ctrnClockIncorrect);
        Log(TLogLevel::llWarning, TLogMsgType::lmWarning,
            Format(QStringLiteral("Wrong controller clock (Y/M/D H:M:S = %d/%d/%d %d:%d:%d)"),
                   {ATime.wYear, ATime.wMonth, ATime.wDay, ATime.wHour, ATime.wMinute, ATime.wSecond}));
    }
}

// Writes the computer's time to the controller, then passes the same time to SetClock as if it had
// been read back, so the stored clock and difference are fresh without another exchange.
void TCtrData::SyncClock()
{
    const QDateTime tNow = QDateTime::currentDateTime();
    m_pCvt->SendWriteClock(Addr(), m_oCtr.m_nWriteCmd, tNow, false);
    {
        TCSLock oLock(m_pCvt->m_oCS);
        // Cleared only after the write has returned, so an exception from it leaves the request
        // standing.
        m_oCtr.m_nFlags.Exclude(TController::TThreadFlag::tfNeedSyncClock);
    }
    Log(TLogLevel::llDebug, TLogMsgType::lmInfo, QStringLiteral("Clock was synchronized"));
    const QDate d = tNow.date();
    const QTime t = tNow.time();
    // Qt numbers the days from Monday 1 to Sunday 7, while the system time structure starts with
    // Sunday as 0. The remainder by 7 turns 7 into 0 and leaves the others alone.
    const TSystemTime r{uint16_t(d.year()), uint16_t(d.month()),  uint16_t(d.dayOfWeek() % 7), uint16_t(d.day()),
                        uint16_t(t.hour()), uint16_t(t.minute()), uint16_t(t.second()),        uint16_t(t.msec())};
    SetClock(r, false, QDateTimeToDateTime(tNow));
    m_oCtr.Notify(TCtrNotification::ctrnClockSynchronized);
}
