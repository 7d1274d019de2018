#pragma once

// The power-control page's rules apart from its widgets: the option bits of the record's electro-control
// flags and the controls they map to, the page's change mask (so a reload never overwrites the user's
// edit), the texts of the schedule link, of the power state and of its three cause lines, the first
// command device's name, and the synchronisation of the configuration and of time zone 7 of the first
// door with the controller (items marked under the converter's lock, the record changed after its
// release; a write marks in step only what the record still holds). Main thread only.

#include "foundation/uCtrTypes.h"
#include "foundation/uDateTime.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

struct TCtrParamItems;
class TCtrInfo;
class TCtrTabWork;
struct TDbTimeZone;

// Bits of TCtrInfo::m_nEcFlags.
enum : uint8_t
{
    kEcEnable = 0x01,        // power management active
    kEcSchedule = 0x02,      // time zone 7 drives the power
    kEcExtReader = 0x04,     // the command device is the external card reader
    kEcInvInput = 0x08,      // "Powering Zero"
    kEcPwrOffForExit = 0x10, // off at once when leaving the room
    kEcCardNoBlock = 0x20    // the management card still opens the door
};
// The index of the schedule zone (time zone 7) among the first door's zones, and its mask bit.
constexpr int kEcTzIdx = 6;
constexpr uint32_t kEcTzMask = 1u << kEcTzIdx;

// The options the page's controls show.
struct TEcOptions
{
    bool fSchedule = false;
    bool fExtReader = false;
    bool fInvInput = false;
    bool fPwrOffForExit = false;
    bool fCardNoBlock = false;
};
TEcOptions EcOptionsOf(uint8_t AFlags);
// The flags to store: bit 0 of ACurrent, the options' bits, bits 6 and 7 cleared.
uint8_t EcFlagsOf(uint8_t ACurrent, const TEcOptions& AOptions);

// The change mask: the schedule zone out of step, the configuration edited or out of step.
enum : uint32_t
{
    kElChgSchedule = 1,
    kElChgConfig = 2
};
uint32_t ElChangeMaskOf(const TCtrInfo& ACtrI);

// "M T W T F S S" from the day letters (a text of fewer than seven letters gives "M T W T F S S"),
// "-" in the place of each day the zone lacks.
QString EcDaysText(uint8_t ADows, const QString& ALetters);
// "%s  %.2d:%.2d - %.2d:%.2d" with the days text and the zone's times.
QString EcScheduleLine(const TDbTimeZone& AZone, const QString& ALetters);

// The state panel and the three cause lines ("[v] ..." or "[ ] ..."). AKnown: a controller object
// exists and has reported a state (its time is not zero).
struct TEcStatusView
{
    QString sState;
    QStringList aCauses;
};
TEcStatusView EcStatusView(bool AKnown, uint8_t AState, TDateTime ATime);

// The first command device: the model's name, or "[%.2Xh]" of the model code for an unknown model.
QString EcCommandDeviceName(const TCtrInfo& ACtrI);

// The live items of a synchronisation as copied out under the converter's lock.
struct TElSyncItems
{
    TElectroConfig rConfig;
    TCtrTimeZone rZone;
};
// Marks the configuration and the zone for a read, or for a write with the record's values; in the items the command carries.
void PrepareElSync(TCtrParamItems& AItems, const TCtrInfo& ACtrI, bool ASave);
TElSyncItems TakeElSync(const TCtrParamItems& AItems);
// Takes finished items into the record; the change mask without the bits of what is now in step.
uint32_t ApplyElSync(TCtrInfo& ACtrI, const TElSyncItems& AItems, uint32_t AChgMask);
// Prepares and starts the command; ADone gets the finished command's change-mask work (called only
// after a command that ended well, inside one document update). False without an enabled controller.
bool StartElSync(TCtrTabWork& AWork, bool ASave, std::function<void(const TElSyncItems&)> ADone);
