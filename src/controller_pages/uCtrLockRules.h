#pragma once

// The lock page's rules apart from its widgets: the three lock times of a door shown in seconds and
// stored in tenths (rounded, so that eight steps of 0.1 are 8 tenths), their bounds and hints, the
// values a write sends (open time 0 raised to 0.1 s, the times capped to the range, big time dropped
// when the controller lacks it), the defaults and the copy between the doors. Main thread only.

#include <QCoreApplication>
#include <QString>

#include <array>
#include <cstdint>

class TCtrInfo;

constexpr int kLockTimeCount = 3; // open, opening control, closing control
constexpr int kDefOpenTime = 30;  // 3.0 s

// The tenths a shown value stands for, rounded and kept within 0 to 65535.
uint16_t LockSecondsToTenths(double ASeconds);
double LockTimeLower(int AIdx);
// 25.5 s, or 6553.5 s with big time.
double LockTimeUpper(bool ABigTime);
// The hint "title|text" (line breaks CR LF) of time AIdx with its range.
QString LockTimeHint(int AIdx, bool ABigTime);
// The title of the entry door's column: "In" with two doors, else "In & Out".
QString LockColumnTitle(bool ATwoDoors);

struct TLockTimes
{
    bool fBigTime = false;
    std::array<uint16_t, kLockTimeCount> aTimes{};
};

// What a write sends for a door: big time only where the controller supports it, an open time of 0 as
// 1, each time capped to 255 tenths, or 65535 with big time.
TLockTimes LockTimesToWrite(const TLockTimes& ADoor, bool ABigTimeSupport);

// The record's operations, each in one document update: the door's values (sync bits of what changed
// cleared), the defaults of every door, one door's values copied to the other, and every door made
// ready for a write (LockTimesToWrite).
TLockTimes DoorLockTimes(const TCtrInfo& ACtrI, int ADoor);
void StoreDoorLockTimes(TCtrInfo& ACtrI, int ADoor, const TLockTimes& ATimes);
void ResetLockTimes(TCtrInfo& ACtrI);
void CopyLockTimes(TCtrInfo& ACtrI, int AFrom, int ATo);
void PrepareLockTimesWrite(TCtrInfo& ACtrI);

class TLockTexts
{
    Q_DECLARE_TR_FUNCTIONS(TfmCtrLockPg)
};
