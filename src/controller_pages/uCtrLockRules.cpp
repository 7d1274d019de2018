/*
 * Converts, limits and stores the three lock times of a controller's doors, held in tenths of a
 * second. DoorLockTimes copies a door's values out of its TCtrIO, the rules work on that copy, and
 * StoreDoorLockTimes puts it back through SetLockTimes. The functions that change a controller
 * hold a TDocUpdateGuard around their stores, while StoreDoorLockTimes itself takes none.
 */
#include "controller_pages/uCtrLockRules.h"

#include "model/uDbDocBase.h"
#include "model/uDbTypesCtrIO.h"
#include "model/uDbTypesCtrInfo.h"

#include <algorithm>
#include <cmath>

namespace {

// The largest values of 8 and 16 bits: 25.5 and 6553.5 seconds.
constexpr uint16_t kMaxTenths = 255;
constexpr uint16_t kMaxBigTenths = 65535;

} // namespace

uint16_t LockSecondsToTenths(double ASeconds)
{
    const double n = std::round(ASeconds * 10.0);
    // Clamped before the cast, because converting an out-of-range double to an integer is
    // undefined. 2.54 s gives 25, -1 s gives 0 and 7000 s gives 65535.
    return uint16_t(std::clamp(n, 0.0, double(kMaxBigTenths)));
}

double LockTimeLower(int AIdx)
{
    // The release time alone may not be zero; LockTimesToWrite holds the same limit as 1 tenth.
    return AIdx == 0 ? 0.1 : 0.0;
}

double LockTimeUpper(bool ABigTime)
{
    return (ABigTime ? kMaxBigTenths : kMaxTenths) / 10.0;
}

QString LockTimeHint(int AIdx, bool ABigTime)
{
    const QString sCrLf = QStringLiteral("\r\n");
    QString sTitle, sText;
    switch (AIdx) {
    case 0:
        sTitle = TLockTexts::tr("Time of lock release (from %1 to %2 sec)");
        sText = TLockTexts::tr("The period when trigger voltage is supplied in the lock actuating mechanism.");
        break;
    case 1:
        sTitle = TLockTexts::tr("Time of closed door control (from %1 to %2 sec)");
        sText = TLockTexts::tr("Defines the interval after the lock release within which the door should be opened.") +
                sCrLf +
                TLockTexts::tr("A particular case is time equal to 0, when the control is not performed and breaking "
                               "attempts are not detected.") +
                sCrLf;
        break;
    default:
        sTitle = TLockTexts::tr("Open door control time (from %1 to %2 sec)");
        sText = TLockTexts::tr("Defines the interval after the door release, during which the door should be closed.") +
                sCrLf +
                TLockTexts::tr("If after this period the door was not closed, the event \"door left open\" is fixed.") +
                sCrLf + TLockTexts::tr("A particular case is time equal to 0, when the control is not performed.") + sCrLf;
        break;
    }
    // The bar parts the title from the longer text. For index 0 without big time the range reads
    // from 0.1 to 25.5.
    return sTitle.arg(LockTimeLower(AIdx), 0, 'f', 1).arg(LockTimeUpper(ABigTime), 0, 'f', 1) + QLatin1Char('|') +
           sText;
}

QString LockColumnTitle(bool ATwoDoors)
{
    return ATwoDoors ? TLockTexts::tr("In") : TLockTexts::tr("In & Out");
}

TLockTimes LockTimesToWrite(const TLockTimes& ADoor, bool ABigTimeSupport)
{
    TLockTimes r = ADoor;
    // Settled first because it picks the cap: 300 tenths stay 300 with big time, but become 255
    // when the controller does not support it.
    r.fBigTime = ADoor.fBigTime && ABigTimeSupport;
    if (r.aTimes[0] == 0)
        r.aTimes[0] = 1;
    const uint16_t nCap = r.fBigTime ? kMaxBigTenths : kMaxTenths;
    for (uint16_t& n : r.aTimes)
        n = std::min(n, nCap);
    return r;
}

TLockTimes DoorLockTimes(const TCtrInfo& ACtrI, int ADoor)
{
    TLockTimes r;
    // ADoor is not checked against the array, so the caller must pass a valid index. An empty slot
    // gives the default times.
    const TCtrIO* pIO = ACtrI.m_aIOs[size_t(ADoor)].get();
    if (pIO != nullptr) {
        r.fBigTime = pIO->m_fBigTime;
        r.aTimes = pIO->m_aLTimes;
    }
    return r;
}

void StoreDoorLockTimes(TCtrInfo& ACtrI, int ADoor, const TLockTimes& ATimes)
{
    const TCtrIO* pIO = ACtrI.m_aIOs[size_t(ADoor)].get();
    if (pIO == nullptr)
        return;
    // The door's own m_nLTimeSync is handed back with the new times.
    ACtrI.SetLockTimes(uint8_t(ADoor), ATimes.fBigTime, ATimes.aTimes[0], ATimes.aTimes[1], ATimes.aTimes[2],
                       pIO->m_nLTimeSync, true);
}

void ResetLockTimes(TCtrInfo& ACtrI)
{
    TDocUpdateGuard oUpdate;
    TLockTimes r;
    // The two control times become 0, which turns those controls off.
    r.aTimes = {kDefOpenTime, 0, 0};
    for (int d = 0; d < int(ACtrI.m_aIOs.size()); ++d)
        StoreDoorLockTimes(ACtrI, d, r);
}

void CopyLockTimes(TCtrInfo& ACtrI, int AFrom, int ATo)
{
    TDocUpdateGuard oUpdate;
    StoreDoorLockTimes(ACtrI, ATo, DoorLockTimes(ACtrI, AFrom));
}

void PrepareLockTimesWrite(TCtrInfo& ACtrI)
{
    TDocUpdateGuard oUpdate;
    // The limited times are stored in the model itself, so it afterwards holds what
    // LockTimesToWrite allowed. Only the first LockIOCount doors are touched, whereas
    // ResetLockTimes goes through every slot.
    for (int d = 0; d < ACtrI.LockIOCount(); ++d)
        StoreDoorLockTimes(ACtrI, d, LockTimesToWrite(DoorLockTimes(ACtrI, d), ACtrI.BigTimeSupport()));
}
