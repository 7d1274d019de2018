#pragma once

// The occupancy limits of a controller apart from the widgets: the preparation of the live controller
// object's limit requests (under the converter's lock) that the occupancy-limit dialog and the
// information page share, the name of a limit slot, and the dialog's rules: the slot's values loaded
// from the record, the "write now" default kept in the settings, applying into the record with the sync
// bit kept only for unchanged values, and the write to the controller started when it can and should
// be. Main thread only.

#include <QCoreApplication>
#include <QString>

#include <cstdint>

struct TCtrParamItems;
class TCtrInfo;
class TCtrTabWork;

// The slots: 0 to 6 are the schedule's time zones 1 to 7, 7 is "always".
constexpr int kCvd19SlotCount = 8;
constexpr uint8_t kAllCvd19Slots = 0xFF;

// "Ever" for the last slot, else "Time zone %d" with the slot number plus one.
QString Cvd19SlotName(int ASlot);

// Marks the limits of the slots in ASlots: for a write with the record's enable bit and maximum, for a
// read leaving them; both pending. The caller holds the converter's lock.
void PrepareMaxCvd19Sync(TCtrParamItems& AItems, const TCtrInfo& ACtrI, bool ASave, uint8_t ASlots);
// Prepares the slots under the lock and starts the tab's occupancy-limit command after releasing it;
// false (nothing started) without an enabled controller object.
bool StartMaxCvd19Sync(TCtrTabWork& AWork, bool ASave, uint8_t ASlots = kAllCvd19Slots);

class TMaxCvd19DlgData
{
    Q_DECLARE_TR_FUNCTIONS(TfmMaxCvd19Dlg)
public:
    static constexpr int kMinMax = 1;
    static constexpr int kMaxMax = 65535;

    // ACtrI may be null (nothing is applied then), AWork null (nothing is written).
    TMaxCvd19DlgData(TCtrInfo* ACtrI, TCtrTabWork* AWork, int ASlot);

    int Slot() const { return m_nSlot; }
    QString SlotName() const { return Cvd19SlotName(m_nSlot); }
    // "Write to the controller now" is offered: a controller handle whose object is enabled.
    bool WriteNowOffered() const;
    // Into the record with the rules above; false without a record. AWriteNowShown: the box is shown.
    bool Apply(bool AWriteNowShown);
    // The last Apply started a write to the controller.
    bool WriteStarted() const { return m_fWriteStarted; }

    bool m_fEnabled = false;
    int m_nMax = kMaxMax;
    bool m_fWriteToCtrNow = false;

private:
    TCtrInfo* m_pCtrI;
    TCtrTabWork* m_pWork;
    int m_nSlot;
    bool m_fWriteStarted = false;
};
