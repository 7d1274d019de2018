#pragma once

// What the controller key dialog ("Key properties") edits, without its controls: one new key of a
// controller, or the keys selected on its keys page (those carrying a selection mark) at once. The
// attribute bits (the key operations' mask bits) tell which values all edited keys share
// (m_nParMask) and which values apply writes (m_nCurrParMask); a value the keys do not share is
// written only once the user sets it. Apply checks the short-number state and a number another key
// has already, then writes in one document update. Main thread only.

#include "foundation/uBKey.h"
#include "foundation/uKeyNum.h"
#include "ui_kit/uKeyNumEntry.h"

#include <QString>
#include <QStringList>

#include <functional>

class TCtrInfo;
class TDKey;
class TFacility;

class TCtrKeyDlgData
{
public:
    // Every attribute: number, type, short, functional, dual, the in entry (bank and cell, blocked,
    // access), the out entry (cell, blocked, access), the names, the description, the photo.
    static constexpr uint32_t kAllParams = 0x7771F;

    // The rewrite question: Yes, No or Cancel (as a message box answers).
    using TRewrite = TKeyNumEntry::TRewrite;
    using TAskRewrite = TKeyNumEntry::TAskRewrite;

    TCtrKeyDlgData(TCtrInfo& ACtrI, bool ACreateMode);

    // A new key in a free cell chosen on the page: the in entry's bank and cell, or the out cell.
    void PresetCell(uint8_t ABank, int32_t ACell);
    void PresetCellOut(int32_t ACell);

    // The values: the defaults (a free cell unless one was preset) in create mode, else those of the
    // selected keys with their shared attributes; a new number takes the controller's remembered flags.
    void Load();

    bool Common(uint32_t ABit) const { return (m_nParMask & ABit) != 0; }
    bool Written(uint32_t ABit) const { return (m_nCurrParMask & ABit) != 0; }
    void SetWritten(uint32_t ABit, bool AOn);
    bool CreateMode() const { return m_fCreateMode; }
    TCtrInfo& CtrInfo() const { return m_rCtrI; }
    bool OneKey() const { return m_nKeyCount == 1; }
    // " (%d pcs.)" when several keys are edited, else empty.
    QString CaptionSuffix() const;

    // What the controls give back: the entry presence (AState 0 unchecked, 1 grey, 2 checked), the
    // bank chosen (-1 none; ABankShown false when the bank is not offered) and the cell.
    void TakeInEntry(int AState, bool ABankShown, int ABankItem, int32_t ACell);
    void TakeOutEntry(int AState, int32_t ACell);
    // Blocked (AState as above) and access ("ever", "on schedule" or neither, with the zones ticked).
    void TakeBlocked(bool AOut, int AState);
    void TakeAccess(bool AOut, bool AEver, bool ASchedule, uint32_t ATzMask);
    // The access a choice of "on schedule" gives: the zones ticked, all seven when none is.
    static uint8_t ScheduleAccess(uint32_t ATzMask) { return ATzMask == 0 ? 127 : uint8_t(ATzMask & 127); }

    // The zone list of door ADoor: "i  " and zone i's days and times, with " | " and the second door's
    // zone when the controller has two schedules (AOutList: the second door's list alone).
    QStringList ZoneItems(bool AOutList) const;
    // The names of one kind (0 last, 1 first, 2 second) of the facility's employees in list order,
    // empty names and repeats included: the completion of the name edits.
    static QStringList EmployeeNames(const TFacility* AFac, int AKind);

    // Apply with the number the entry gives (its flag byte set): the short-number questions, the
    // rewrite question, then the writes in one document update. False when a question was declined
    // (nothing written).
    bool Apply(TKeyNum ANum, const TKeyNumEntry::TConfirm& AConfirm, const TAskRewrite& AAskRewrite);
    // Another key of the controller with the number: a dual key whose second part is similar, else a
    // key whose number is equal in length and bytes; in edit mode selected keys do not count.
    TDKey* FindExistingKey(const TKeyNum& ANum) const;

    TKeyNum m_rKeyNum;
    TKeyNum m_rOrigKeyNum;
    bool m_fShortNumber = false;
    bool m_fFunctional = false;
    bool m_fDual = false;
    TKeyType m_nKeyType = TKeyType::ktSimple;
    uint8_t m_nBank = 0;
    int32_t m_nCell = -1;
    int32_t m_nCellOut = -1;
    bool m_fBlocked = false;
    bool m_fBlockedOut = false;
    uint8_t m_nAccess = 255;
    uint8_t m_nAccessOut = 255;
    uint32_t m_nTzMask = 127;
    uint32_t m_nTzOutMask = 127;
    // 0 unchecked, 1 grey (differs among the keys), 2 checked.
    int m_nInEnabled = 2;
    int m_nOutEnabled = 2;
    bool m_fTwoBanks = false;
    bool m_fOutBank = false;
    bool m_fJoinBank = false;
    QString m_sLastName;
    QString m_sFirstName;
    QString m_sSecondName;
    QString m_sDescription;
    QString m_sPhoto;
    bool m_fWriteToCtrNow = false;
    uint32_t m_nParMask = 0;
    uint32_t m_nCurrParMask = 0;
    int m_nKeyCount = 0;
    // The key the first apply in create mode added.
    TDKey* m_pNewKey = nullptr;

private:
    void LoadCreate();
    void LoadEdit();
    void LoadFirstKey(TDKey* AKey);
    void CompareKey(TDKey* AKey);
    void SetDefaults();
    void WriteCreated(const TKeyNum& ANum, TDKey* AFound);
    void WriteEdited(const TKeyNum& ANum, TDKey* AFound);
    void WriteHolder(TDKey* AKey, bool ANames, uint32_t AEmployeeMask);
    TDKey* FindNumber(const TKeyNum& ANum) const;

    TCtrInfo& m_rCtrI;
    bool m_fCreateMode;
    uint32_t m_nPreset = 0;
};
