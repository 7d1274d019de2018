/*
 * Holds the values behind the key dialog and writes them into a controller's keys. Load fills them
 * either with defaults and free cells for a new key or with what the selected keys have in common,
 * and marks in a bit mask which values are to be written. The Take methods then copy control
 * states into the values and switch mask bits on or off. Apply checks the number, asks about an
 * existing key and writes inside update guards, through WriteCreated or WriteEdited. Load must
 * therefore run first, and a preset cell must be given before it. Selection is carried by marks on
 * the keys themselves, so both loading and writing walk the controller's dump for marked keys.
 */
#include "controller_pages/uCtrKeyDlgData.h"

#include "devices/uCvtProto.h"
#include "foundation/uAppSettings.h"
#include "foundation/uDateTime.h"
#include "foundation/uUpdateBracket.h"
#include "model/uDbTypesCardsDump.h"
#include "model/uDbTypesCtrFlags.h"
#include "model/uDbTypesCtrIO.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesFacPeople.h"
#include "model/uDbTypesFacility.h"
#include "storage/uDbDoc.h"

#include <QCoreApplication>

#include <optional>
#include <vector>

namespace {

// A key counts as selected when either mark is set, so tests compare the masked flags with 0 and
// not with the whole mask.
constexpr uint32_t kKddSelMarks = dkmSelected | dkmSelectedOut;
constexpr uint32_t kKddInBits = ckmCell | ckmBlocked | ckmAccess;
constexpr uint32_t kKddOutBits = ckmCellOut | ckmBlockedOut | ckmAccessOut;
// WriteEdited rewrites these attributes together as one flag byte as soon as one of them is to be
// written.
constexpr uint32_t kKddFlagBits = ckmShort | ckmFunctional | ckmDual;

// Looks texts up under the dialog's translation context, since this class has no context of its
// own.
QString KddTr(const char* AText)
{
    return QCoreApplication::translate("TfmCtrKeyDlg", AText);
}

// Text of one zone in a fixed width: a zone with day bits 0 to 4 set, from 8:00 to 17:30, gives
// "MTWTF-- 08:00-17:30". A disabled zone gets dashes of the same 19 characters, so list columns
// stay aligned.
QString KddZoneText(const TDbTimeZone& AZone)
{
    if (!AZone.m_fEnabled)
        return QStringLiteral("------- --:-----:--");
    QString sDays = LoadResString("MTWTFSS");
    // The loop below indexes seven characters, one per day bit, so a resource text of another
    // length is replaced.
    if (sDays.size() != 7)
        sDays = QStringLiteral("MTWTFSS");
    for (int i = 0; i < 7; ++i)
        if ((AZone.m_nDows & (1u << i)) == 0)
            sDays[i] = QLatin1Char('-');
    return sDays + QStringLiteral(" %1:%2-%3:%4")
                       .arg(int(AZone.m_nBeginHour), 2, 10, QLatin1Char('0'))
                       .arg(int(AZone.m_nBeginMinute), 2, 10, QLatin1Char('0'))
                       .arg(int(AZone.m_nEndHour), 2, 10, QLatin1Char('0'))
                       .arg(int(AZone.m_nEndMinute), 2, 10, QLatin1Char('0'));
}

// The names of a key's holder, empty without one.
void KddHolderNames(TCtrInfo& ACtrI, TDKey* AKey, QString& VLast, QString& VFirst, QString& VSecond, QString& VPhoto)
{
    const TEmployee* p = ACtrI.GetEmployee(AKey);
    VLast = p != nullptr ? p->LastName() : QString();
    VFirst = p != nullptr ? p->FirstName() : QString();
    VSecond = p != nullptr ? p->SecondName() : QString();
    VPhoto = p != nullptr ? p->Photo() : QString();
}

// The description comes from the facility's record of the key, not from its holder; it is empty
// when there is no such record.
QString KddKeyDescription(TCtrInfo& ACtrI, TDKey* AKey)
{
    const TFacKey* p = ACtrI.GetFacKey(AKey);
    return p != nullptr ? p->Description() : QString();
}

// The flag byte of a key with the short and dual bits as its number has them, so that attributes left
// alone keep the key as it is.
uint8_t KddNumberTrueFlags(const TDKey& AKey)
{
    uint8_t n = uint8_t(AKey.m_nKeyFlags & ~(dkfShort | dkfDual));
    // Dual is tested first, so at most one of the two bits is set here.
    if (AKey.m_rKeyNum.IsDual())
        n |= dkfDual;
    else if (AKey.m_rKeyNum.IsShort())
        n |= dkfShort;
    return n;
}

// The casts bring the result back to a byte, because the bit operators work on int.
uint8_t KddSetBit(uint8_t AFlags, uint8_t ABit, bool AOn)
{
    return AOn ? uint8_t(AFlags | ABit) : uint8_t(AFlags & ~ABit);
}

} // namespace

TCtrKeyDlgData::TCtrKeyDlgData(TCtrInfo& ACtrI, bool ACreateMode) : m_rCtrI(ACtrI), m_fCreateMode(ACreateMode) {}

// Has an effect only before Load in create mode: the preset bit keeps LoadCreate from replacing
// this bank and cell with a free one. LoadEdit does not look at it.
void TCtrKeyDlgData::PresetCell(uint8_t ABank, int32_t ACell)
{
    m_nBank = ABank;
    m_nCell = ACell;
    m_nPreset |= ckmCell;
}

void TCtrKeyDlgData::PresetCellOut(int32_t ACell)
{
    m_nCellOut = ACell;
    m_nPreset |= ckmCellOut;
}

// Changes only the current mask. m_nParMask keeps what Load found to be common to the selected
// keys.
void TCtrKeyDlgData::SetWritten(uint32_t ABit, bool AOn)
{
    m_nCurrParMask = AOn ? m_nCurrParMask | ABit : m_nCurrParMask & ~ABit;
}

QString TCtrKeyDlgData::CaptionSuffix() const
{
    if (m_fCreateMode || m_nKeyCount <= 1)
        return {};
    return QStringLiteral(" (") + KddTr("%1 pcs.").arg(m_nKeyCount) + QLatin1Char(')');
}

void TCtrKeyDlgData::Load()
{
    // The bank modes are read before the branch below because LoadCreate, LoadFirstKey and
    // CompareKey choose their banks by them.
    m_fTwoBanks = m_rCtrI.HasFlag(TCtrFlag::ctrfTwoBanks);
    m_fJoinBank = m_rCtrI.JoinMode();
    m_fOutBank = m_rCtrI.OutKeyMode();
    m_fWriteToCtrNow = g_pAppSettings != nullptr && g_pAppSettings->m_nAutoWriteCtr.Contains(TCtrParamKind::ctrpKeys);
    if (m_fCreateMode)
        LoadCreate();
    else
        LoadEdit();
    // At the start exactly the common values are marked for writing. A value that differs between
    // the keys is written only after a control has set its bit.
    m_nCurrParMask = m_nParMask;
    // Apply compares against this copy to tell whether the number of a single key was changed.
    m_rOrigKeyNum = m_rKeyNum;
    // Access 255 means no zone restriction, so the zone list starts with all seven bits set (127).
    // Otherwise the access byte is itself the mask: 5 stands for zones 1 and 3.
    m_nTzMask = m_nAccess == 255 ? 127 : m_nAccess;
    m_nTzOutMask = m_nAccessOut == 255 ? 127 : m_nAccessOut;
}

void TCtrKeyDlgData::LoadCreate()
{
    m_nKeyCount = 1;
    m_rKeyNum = TKeyNumEntry::NewNum(m_rCtrI.m_nKeyNumFlags);
    m_fShortNumber = m_fFunctional = m_fDual = false;
    m_nKeyType = TKeyType::ktSimple;
    if ((m_nPreset & ckmCell) == 0) {
        // In join mode the controller picks the bank together with the cell; otherwise the search
        // is in bank 0 only.
        if (m_fJoinBank) {
            uint8_t nBank = 0;
            int32_t nCell = -1;
            m_rCtrI.FindFreeKeyCell(nBank, nCell);
            m_nBank = nBank;
            m_nCell = nCell;
        } else {
            m_nBank = 0;
            m_nCell = m_rCtrI.FindFreeKeyCell(0);
        }
    }
    // In a cell field -2 means no entry in the bank, while -1 means an entry still waiting for a
    // cell. A failed search that leaves -1 therefore still shows the entry as enabled (2).
    m_nInEnabled = m_nCell != -2 ? 2 : 0;
    if ((m_nPreset & ckmCellOut) == 0)
        m_nCellOut = m_fOutBank ? m_rCtrI.FindFreeKeyCell(1) : -1;
    m_nOutEnabled = m_nCellOut != -2 ? 2 : 0;
    m_fBlocked = m_fBlockedOut = false;
    m_nAccess = m_nAccessOut = 255;
    m_sLastName.clear();
    m_sFirstName.clear();
    m_sSecondName.clear();
    m_sDescription.clear();
    m_sPhoto.clear();
    // A new key has nothing to differ from, so every value counts as common and is written.
    m_nParMask = kAllParams;
}

// The first marked key supplies the values and each further one only clears the bits in which it
// differs. SetDefaults has to wait until the loop ends, because CompareKey measures every key
// against the first key's values. Without a dump the count stays 0.
void TCtrKeyDlgData::LoadEdit()
{
    m_nKeyCount = 0;
    m_nParMask = kAllParams;
    if (m_rCtrI.m_oCardsDump)
        for (const auto& p : m_rCtrI.m_oCardsDump->m_oKeys) {
            if ((p->m_nFlags & kKddSelMarks) == 0)
                continue;
            if (++m_nKeyCount == 1)
                LoadFirstKey(p.get());
            else
                CompareKey(p.get());
        }
    SetDefaults();
}

void TCtrKeyDlgData::LoadFirstKey(TDKey* AKey)
{
    m_rKeyNum = AKey->m_rKeyNum;
    m_fShortNumber = AKey->m_rKeyNum.GetLength() == 3;
    m_fFunctional = AKey->Functional();
    m_fDual = AKey->m_rKeyNum.IsDual();
    m_nKeyType = AKey->m_nKeyType;
    // In join mode a key is shown by the one bank GetJoinBankN names, and the out fields get
    // neutral values. Otherwise bank 0 is the in entry and bank 1 the out entry.
    if (m_fJoinBank) {
        m_nBank = AKey->GetJoinBankN();
        const TDKeyBankParams& e = AKey->m_aBanks[m_nBank];
        m_nCell = e.m_nCell;
        m_fBlocked = e.m_fBlocked;
        m_nAccess = e.m_nAccess;
        m_nCellOut = -1;
        m_fBlockedOut = false;
        m_nAccessOut = 0;
    } else {
        m_nBank = 0;
        m_nCell = AKey->m_aBanks[0].m_nCell;
        m_fBlocked = AKey->m_aBanks[0].m_fBlocked;
        m_nAccess = AKey->m_aBanks[0].m_nAccess;
        m_nCellOut = AKey->m_aBanks[1].m_nCell;
        m_fBlockedOut = AKey->m_aBanks[1].m_fBlocked;
        m_nAccessOut = AKey->m_aBanks[1].m_nAccess;
    }
    m_nInEnabled = m_nCell != -2 ? 2 : 0;
    m_nOutEnabled = m_nCellOut != -2 ? 2 : 0;
    KddHolderNames(m_rCtrI, AKey, m_sLastName, m_sFirstName, m_sSecondName, m_sPhoto);
    m_sDescription = KddKeyDescription(m_rCtrI, AKey);
}

// Clears bits and never sets them, so one differing key is enough to make a value not common,
// whatever the later keys hold.
void TCtrKeyDlgData::CompareKey(TDKey* AKey)
{
    const auto differs = [this](uint32_t ABit, bool ADiffer) {
        if (ADiffer)
            m_nParMask &= ~ABit;
    };
    differs(ckmNumber, AKey->m_rKeyNum != m_rKeyNum);
    differs(ckmType, AKey->m_nKeyType != m_nKeyType);
    differs(ckmShort, (AKey->m_rKeyNum.GetLength() == 3) != m_fShortNumber);
    differs(ckmFunctional, AKey->Functional() != m_fFunctional);
    differs(ckmDual, AKey->m_rKeyNum.IsDual() != m_fDual);
    const uint8_t nBank = m_fJoinBank ? AKey->GetJoinBankN() : 0;
    const TDKeyBankParams& e = AKey->m_aBanks[nBank];
    // A cell number is common only within the same bank: cell 5 of bank 0 and cell 5 of bank 1
    // differ.
    differs(ckmCell, nBank != m_nBank || e.m_nCell != m_nCell);
    // The states are 0 for absent, 2 for present and 1 for mixed. If the first key has an entry
    // (2) and the second has cell -2, the state becomes 1, and no later key can bring it back to 0
    // or 2.
    if ((e.m_nCell != -2) != (m_nInEnabled != 0))
        m_nInEnabled = 1;
    differs(ckmBlocked, e.m_fBlocked != m_fBlocked);
    differs(ckmAccess, e.m_nAccess != m_nAccess);
    // The out values are compared only when the controller has an out bank, so otherwise their
    // bits stay common.
    if (m_fOutBank) {
        const TDKeyBankParams& o = AKey->m_aBanks[1];
        differs(ckmCellOut, o.m_nCell != m_nCellOut);
        if ((o.m_nCell != -2) != (m_nOutEnabled != 0))
            m_nOutEnabled = 1;
        differs(ckmBlockedOut, o.m_fBlocked != m_fBlockedOut);
        differs(ckmAccessOut, o.m_nAccess != m_nAccessOut);
    }
    QString sLast, sFirst, sSecond, sPhoto;
    KddHolderNames(m_rCtrI, AKey, sLast, sFirst, sSecond, sPhoto);
    differs(ckmEmployee, sLast != m_sLastName || sFirst != m_sFirstName || sSecond != m_sSecondName);
    differs(ckmDescription, KddKeyDescription(m_rCtrI, AKey) != m_sDescription);
    differs(ckmPhoto, sPhoto != m_sPhoto);
}

// Replaces the first key's values wherever the keys differ, so that the dialog does not present
// one key's number, name or cell as that of all.
void TCtrKeyDlgData::SetDefaults()
{
    if (!Common(ckmNumber))
        m_rKeyNum = TKeyNumEntry::NewNum({});
    if (!Common(ckmType))
        m_nKeyType = TKeyType::ktSimple;
    if (!Common(ckmShort))
        m_fShortNumber = false;
    if (!Common(ckmFunctional))
        m_fFunctional = false;
    if (!Common(ckmDual))
        m_fDual = false;
    if (!Common(ckmCell)) {
        // Bank 255 stands for no chosen bank; WriteEdited then works out the bank for each key.
        m_nBank = 255;
        m_nCell = -1;
    }
    if (!Common(ckmBlocked))
        m_fBlocked = false;
    if (!Common(ckmAccess))
        m_nAccess = 255;
    if (!Common(ckmCellOut))
        m_nCellOut = -1;
    if (!Common(ckmBlockedOut))
        m_fBlockedOut = false;
    if (!Common(ckmAccessOut))
        m_nAccessOut = 255;
    if (!Common(ckmEmployee)) {
        m_sLastName.clear();
        m_sFirstName.clear();
        m_sSecondName.clear();
    }
    if (!Common(ckmDescription))
        m_sDescription.clear();
    if (!Common(ckmPhoto))
        m_sPhoto.clear();
}

// ---- reading the controls ----

void TCtrKeyDlgData::TakeInEntry(int AState, bool ABankShown, int ABankItem, int32_t ACell)
{
    // AState is 0, 1 or 2 as in CompareKey. The mixed state leaves the keys' cells alone by taking
    // the cell out of the written values.
    m_nInEnabled = AState;
    if (AState == 1) {
        SetWritten(ckmCell, false);
    } else if (AState == 2) {
        // Several keys cannot share one cell number, so only the enabled state is kept. When the
        // cell is not among the written values, WriteEdited uses that state to give an entry to
        // the keys that lack one.
        if (!OneKey())
            return;
        SetWritten(ckmCell, true);
        if (ABankShown) {
            // With the bank choice shown but nothing chosen there is no target bank, so the cell
            // is not written.
            if (ABankItem < 0)
                SetWritten(ckmCell, false);
            else
                m_nBank = uint8_t(ABankItem);
        }
        m_nCell = ACell;
    } else {
        // Removing the entry is itself a write of cell -2. Bank 255 makes WriteEdited remove it
        // from each key's own bank in join mode.
        m_nBank = 255;
        m_nCell = -2;
        SetWritten(ckmCell, true);
    }
}

// Same rules as TakeInEntry, without a bank to choose, because the out entry is in bank 1.
void TCtrKeyDlgData::TakeOutEntry(int AState, int32_t ACell)
{
    m_nOutEnabled = AState;
    if (AState == 1) {
        SetWritten(ckmCellOut, false);
    } else if (AState == 2) {
        if (!OneKey())
            return;
        SetWritten(ckmCellOut, true);
        m_nCellOut = ACell;
    } else {
        m_nCellOut = -2;
        SetWritten(ckmCellOut, true);
    }
}

// The mixed state 1 clears the write bit and leaves the value untouched, so each key keeps its own
// blocked state.
void TCtrKeyDlgData::TakeBlocked(bool AOut, int AState)
{
    SetWritten(AOut ? ckmBlockedOut : ckmBlocked, AState != 1);
    if (AState != 1)
        (AOut ? m_fBlockedOut : m_fBlocked) = AState == 2;
}

// The zone mask is remembered even when "ever" is chosen, so the ticks are not lost on switching
// back. With neither choice made, the access of the keys is left as it is.
void TCtrKeyDlgData::TakeAccess(bool AOut, bool AEver, bool ASchedule, uint32_t ATzMask)
{
    (AOut ? m_nTzOutMask : m_nTzMask) = ATzMask & 127;
    SetWritten(AOut ? ckmAccessOut : ckmAccess, AEver || ASchedule);
    if (AEver || ASchedule)
        (AOut ? m_nAccessOut : m_nAccess) = AEver ? uint8_t(255) : ScheduleAccess(ATzMask);
}

// Builds one line per zone, numbered from 1. The out list shows the second door's zones, or the
// first door's if there is no second. The in list adds the second door's after " | " when the
// controller has more than one schedule, since one tick then stands for both.
QStringList TCtrKeyDlgData::ZoneItems(bool AOutList) const
{
    QStringList a;
    const bool fTwoSchedules = m_rCtrI.ScheduleIOCount() > 1;
    const TCtrIO* pDoor1 = m_rCtrI.m_aIOs[0].get();
    const TCtrIO* pDoor2 = m_rCtrI.m_aIOs[1].get();
    for (int i = 0; i < TCtrIO::TzCount; ++i) {
        QString s = QString::number(i + 1) + QStringLiteral("  ");
        const TCtrIO* pFirst = AOutList && pDoor2 != nullptr ? pDoor2 : pDoor1;
        if (pFirst != nullptr)
            s += KddZoneText(pFirst->m_aTimeZones[size_t(i)]);
        if (!AOutList && fTwoSchedules && pDoor2 != nullptr)
            s += QStringLiteral(" | ") + KddZoneText(pDoor2->m_aTimeZones[size_t(i)]);
        a << s;
    }
    return a;
}

// AKind is 0 for last names, 1 for first names and anything else for second names. Names are taken
// in list order, with duplicates and empty ones kept; without a facility the list is empty.
QStringList TCtrKeyDlgData::EmployeeNames(const TFacility* AFac, int AKind)
{
    QStringList a;
    if (AFac == nullptr)
        return a;
    for (const TEmployee* p : AFac->m_oEmps)
        a << (AKind == 0 ? p->LastName() : AKind == 1 ? p->FirstName() : p->SecondName());
    return a;
}

// ---- apply ----

TDKey* TCtrKeyDlgData::FindNumber(const TKeyNum& ANum) const
{
    if (!m_rCtrI.m_oCardsDump)
        return nullptr;
    const TCardsDump& rDump = *m_rCtrI.m_oCardsDump;
    // While editing, the selected keys are skipped, so a key does not clash with itself. While
    // creating, the selection has no bearing and every key counts.
    const auto counts = [this](const TDKey* p) { return m_fCreateMode || (p->m_nFlags & kKddSelMarks) == 0; };
    // Goes through the matches of the dual search by index, restarting one past the last hit until
    // the result is negative, because the first hit may be a selected key that does not count.
    for (int i = m_rCtrI.FindDualHiNum(ANum, 0); i >= 0; i = m_rCtrI.FindDualHiNum(ANum, i + 1))
        if (counts(rDump.m_oKeys[i]))
            return rDump.m_oKeys[i];
    int nFound = 0;
    int nLo = 0;
    int nHi = -1;
    if (!rDump.m_oKeyMap.FindSimilarRange(ANum, nFound, nLo, nHi))
        return nullptr;
    // The map gives only a range of similar numbers, so each candidate is still checked for having
    // the same numbers.
    for (int i = nLo; i <= nHi; ++i) {
        TDKey* p = rDump.m_oKeyMap[i];
        if (p->m_rKeyNum.SameNumbers(ANum) && counts(p))
            return p;
    }
    return nullptr;
}

// A dual number clashes when either of its parts is already in use. The low part is looked up
// first, so its key is the one returned when both parts are taken.
TDKey* TCtrKeyDlgData::FindExistingKey(const TKeyNum& ANum) const
{
    if (!ANum.IsDual())
        return FindNumber(ANum);
    TKeyNum part;
    ANum.GetLoNumber(part);
    if (TDKey* p = FindNumber(part))
        return p;
    ANum.GetHiNumber(part);
    return FindNumber(part);
}

// Returns false without touching a key when there is no dump, when the short form is not accepted
// or when the rewrite question is cancelled. ANum is a copy, so the caller's number stays as it
// was.
bool TCtrKeyDlgData::Apply(TKeyNum ANum, const TKeyNumEntry::TConfirm& AConfirm, const TAskRewrite& AAskRewrite)
{
    if (!m_rCtrI.m_oCardsDump)
        return false;
    if (Written(ckmNumber) && !ANum.IsDual() && !TKeyNumEntry::ApplyShortState(ANum, m_fShortNumber, AConfirm))
        return false;
    // The choice is remembered before the rewrite question, so it is kept even if that is
    // cancelled.
    if (g_pAppSettings != nullptr)
        g_pAppSettings->SetAutoWriteCtrFlag(TCtrParamKind::ctrpKeys, m_fWriteToCtrNow);
    TDKey* pFound = nullptr;
    // A clash can arise only for a single key that is new or has got another number; saving with
    // an unchanged number asks nothing.
    if (OneKey() && (m_fCreateMode || ANum != m_rOrigKeyNum)) {
        pFound = FindExistingKey(ANum);
        if (pFound != nullptr) {
            const TRewrite nAnswer = AAskRewrite(
                KddTr("The key \"%1\" already exists. Rewrite?").arg(ANum.FormatNumDef(m_rCtrI.m_pKeyViewFmt, QString())));
            if (nAnswer == TRewrite::Cancel)
                return false;
            // "No" still goes on with the write, but leaves the existing key alone. Otherwise
            // WriteCreated reuses the found key and WriteEdited deletes it.
            if (nAnswer == TRewrite::No)
                pFound = nullptr;
        }
    }
    // An access byte of 0 is replaced by 255, the value of the "ever" choice, before anything is
    // written.
    if (m_nAccess == 0)
        m_nAccess = 255;
    if (m_nAccessOut == 0)
        m_nAccessOut = 255;
    {
        // The document may be absent, hence the optional guard. It is opened first and so closes
        // last, after the controller's guard, and both close before the number is stored below.
        std::optional<TUpdateGuard<TDbDoc>> oDocUpd;
        if (g_pDbDoc != nullptr)
            oDocUpd.emplace(*g_pDbDoc);
        TCtrUpdateGuard ctrUpd(m_rCtrI);
        if (m_fCreateMode)
            WriteCreated(ANum, pFound);
        else
            WriteEdited(ANum, pFound);
    }
    // The written number becomes the reference, so a second Apply with the same number does not
    // ask about an existing key.
    m_rKeyNum = ANum;
    m_rOrigKeyNum = ANum;
    return true;
}

// ANames false leaves the holder as it is, and a mask of 0 leaves the description and photo.
void TCtrKeyDlgData::WriteHolder(TDKey* AKey, bool ANames, uint32_t AEmployeeMask)
{
    // The names first: a photo given with a new holder then reaches that holder.
    if (ANames)
        m_rCtrI.SetKeyEmployee2(AKey, m_sFirstName, m_sLastName, m_sSecondName);
    if (AEmployeeMask != 0)
        m_rCtrI.SetKeyEmployee(AKey, AEmployeeMask, QString(), m_sDescription, m_sPhoto);
}

void TCtrKeyDlgData::WriteCreated(const TKeyNum& ANum, TDKey* AFound)
{
    TCardsDump& rDump = *m_rCtrI.m_oCardsDump;
    // The old selection is dropped so that the new key, marked below, is the only selected one.
    // The next Apply runs in edit mode and finds its key by these marks.
    rDump.m_oKeys.ModifyAllKeyFlags(0, kKddSelMarks);
    uint8_t nFlags = 0;
    TCvtProto::EncodeKeyFlags(nFlags, m_nKeyType, m_fShortNumber, m_fFunctional, m_fDual);
    TDKey* pKey = AFound;
    if (pKey != nullptr)
        m_rCtrI.SetKey(pKey, ckmKeyAttrs, &ANum, m_nKeyType, nFlags);
    else
        pKey = rDump.m_oKeys[m_rCtrI.AddKey(ANum, m_nKeyType, nFlags, Now())];
    // With an out bank both entries are written in full, even one that is switched off, whose cell
    // is then -2. Otherwise only one bank is written, and a bank above 1, such as the 255 of no
    // choice, falls back to 0.
    if (m_fOutBank) {
        m_rCtrI.SetKeyBankParams(pKey, 0, ckmAllBanks, m_nCell, m_fBlocked, m_nAccess);
        m_rCtrI.SetKeyBankParams(pKey, 1, ckmAllBanks, m_nCellOut, m_fBlockedOut, m_nAccessOut);
    } else {
        m_rCtrI.SetKeyBankParams(pKey, m_nBank > 1 ? 0 : m_nBank, ckmAllBanks, m_nCell, m_fBlocked, m_nAccess);
    }
    WriteHolder(pKey, true, ckmDescription | ckmPhoto);
    pKey->m_nFlags |= kKddSelMarks;
    m_pNewKey = pKey;
    m_fCreateMode = false;
}

void TCtrKeyDlgData::WriteEdited(const TKeyNum& ANum, TDKey* AFound)
{
    TCardsDump& rDump = *m_rCtrI.m_oCardsDump;
    // The clashing key is deleted before the selected keys are gathered, so the list below cannot
    // hold a pointer to it. FindNumber returns no selected key while editing, so the edited key is
    // not the one deleted.
    if (AFound != nullptr) {
        AFound->m_nFlags |= dkmDelete;
        m_rCtrI.DeleteKeysWithFlag(dkmDelete, true);
        rDump.m_oKeys.ModifyAllKeyFlags(0, dkmDelete);
    }
    // Pointers are gathered first, so the writes do not run while the key container is being
    // walked.
    std::vector<TDKey*> aKeys;
    for (const auto& p : rDump.m_oKeys)
        if ((p->m_nFlags & kKddSelMarks) != 0)
            aKeys.push_back(p.get());
    for (TDKey* pKey : aKeys) {
        // The number goes into the mask only for a single key; with several, ANum is passed along
        // but its bit is not set, so they do not all receive one number.
        uint32_t nMask = OneKey() ? ckmNumber : 0;
        uint8_t nFlags = KddNumberTrueFlags(*pKey);
        if ((m_nCurrParMask & kKddFlagBits) != 0) {
            if (Written(ckmShort))
                nFlags = KddSetBit(nFlags, dkfShort, m_fShortNumber);
            if (Written(ckmFunctional))
                nFlags = KddSetBit(nFlags, dkfFunctional, m_fFunctional);
            if (Written(ckmDual))
                nFlags = KddSetBit(nFlags, dkfDual, m_fDual);
            // All three attributes go into the mask even if just one was chosen, which is why the
            // byte starts from the key's own state. Setting only functional on a short key keeps
            // its short bit.
            nMask |= ckmShort | ckmFunctional | ckmDual | ckmKeyFlags;
        }
        if (Written(ckmType))
            nMask |= ckmType;
        if (nMask != 0)
            m_rCtrI.SetKey(pKey, nMask, &ANum, m_nKeyType, nFlags);

        // With an out bank the in entry is bank 0. Otherwise the chosen bank counts, and 255 means
        // the key's own bank in join mode or else bank 0.
        const uint8_t nInBank = m_fOutBank ? 0 : m_nBank != 255 ? m_nBank : m_fJoinBank ? pKey->GetJoinBankN() : 0;
        // Mask and cells are copied per key, because the steps below change them for keys without
        // an entry and the next key must start from the common choice.
        uint32_t nBankMask = m_nCurrParMask & (kKddInBits | kKddOutBits);
        int32_t nCell = m_nCell;
        int32_t nCellOut = m_nCellOut;
        // A key that is to be present in a bank where it has no entry waits there for a cell.
        if (!Written(ckmCell) && m_nInEnabled == 2 && pKey->m_aBanks[nInBank].m_nCell == -2) {
            nCell = -1;
            nBankMask |= ckmCell;
        }
        if (m_fOutBank && !Written(ckmCellOut) && m_nOutEnabled == 2 && pKey->m_aBanks[1].m_nCell == -2) {
            nCellOut = -1;
            nBankMask |= ckmCellOut;
        }
        if (m_fOutBank) {
            if ((nBankMask & kKddInBits) != 0)
                m_rCtrI.SetKeyBankParams(pKey, 0, nBankMask, nCell, m_fBlocked, m_nAccess);
            if ((nBankMask & kKddOutBits) != 0)
                m_rCtrI.SetKeyBankParams(pKey, 1, nBankMask, nCellOut, m_fBlockedOut, m_nAccessOut);
        } else if ((nBankMask & kKddInBits) != 0) {
            // The in entry's bits name bank 0; the same choice for bank 1 takes that bank's bits.
            const uint32_t nMask = nInBank == 0 ? nBankMask & kKddInBits : (nBankMask & kKddInBits) << 4;
            m_rCtrI.SetKeyBankParams(pKey, nInBank, nMask, nCell, m_fBlocked, m_nAccess);
        }
        WriteHolder(pKey, Written(ckmEmployee), m_nCurrParMask & (ckmDescription | ckmPhoto));
    }
}
