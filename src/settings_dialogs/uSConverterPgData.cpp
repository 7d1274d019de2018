/*
 * Reads, stores and resets the converter options in the dialog's working settings, and edits the
 * list of listening ports held there. Nothing is cached: each call goes through WorkSet(), so both
 * classes see the current state. The two Save methods store values without touching the modified
 * flag, while list edits and resets set it themselves and return what the page needs to decide on
 * a redraw. Row numbers are plain indexes into m_aListenItems, so a row obtained before Delete or
 * Sort may mean another item afterwards.
 */
#include "settings_dialogs/uSConverterPgData.h"

#include "foundation/uAppSettings.h"
#include "foundation/uAppSettingsDefaults.h"
#include "settings_dialogs/uSecondsMs.h"
#include "settings_dialogs/uSettingsTab.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

// In milliseconds; the page shows it as 5 seconds.
constexpr int32_t kRequestTODefault = 5000;
constexpr int32_t kNoTimeout = -1;

// The four-iterator form of std::equal also compares the lengths. Order counts as well: the
// default ports in another sequence, or one of them with a different active flag, are not the
// default list.
bool IsDefaultListen(const std::vector<TListenItem>& AItems)
{
    const std::vector<TListenItem> def = GetDefaultListenPorts();
    return std::equal(AItems.begin(), AItems.end(), def.begin(), def.end(),
                      [](const TListenItem& A, const TListenItem& B) {
                          return A.m_fActive == B.m_fActive && A.m_nTcpPort == B.m_nTcpPort;
                      });
}

} // namespace

TSConverterPgData::TValues TSConverterPgData::Load() const
{
    const TAppSettings& s = m_rDlg.WorkSet();
    // The no-time-out mark bypasses the conversion, since -1 taken as milliseconds would come out
    // as a fraction of a second and lose its meaning.
    return {s.m_fCvtRestoreConnect, s.m_fCvtUpdateFW,
            s.m_nCvtRequestTO == kNoTimeout ? -1.0 : MsToSeconds(s.m_nCvtRequestTO), s.m_nCvtRequestTries};
}

void TSConverterPgData::Save(bool ARestoreConnect, bool AUpdateFW, const QString& ARequestTOText,
                             const QLocale& ALocale, int32_t ARequestTries)
{
    TAppSettings& s = m_rDlg.WorkSet();
    s.m_fCvtRestoreConnect = ARestoreConnect;
    s.m_fCvtUpdateFW = AUpdateFW;
    s.m_nCvtRequestTO = SecondsEditToMs(ARequestTOText, ALocale, kNoTimeout);
    s.m_nCvtRequestTries = ARequestTries;
}

// Compares before writing, so a reset of untouched defaults neither marks the dialog as modified
// nor makes the page reload. The values tested and the values assigned below must stay the same
// set.
bool TSConverterPgData::ResetToDefault()
{
    TAppSettings& s = m_rDlg.WorkSet();
    if (s.m_fCvtRestoreConnect && !s.m_fCvtUpdateFW && s.m_nCvtRequestTO == kRequestTODefault &&
        s.m_nCvtRequestTries == 1)
        return false;
    s.m_fCvtRestoreConnect = true;
    s.m_fCvtUpdateFW = false;
    s.m_nCvtRequestTO = kRequestTODefault;
    s.m_nCvtRequestTries = 1;
    m_rDlg.SetModifiedFlag(true);
    return true;
}

TSCvtSearchPgData::TChecks TSCvtSearchPgData::LoadChecks() const
{
    const TAppSettings& s = m_rDlg.WorkSet();
    return {s.m_fCvtSearchOn, s.m_nCvtSearchTypes.Contains(TCvtType::cvtUSB),
            s.m_nCvtSearchTypes.Contains(TCvtType::cvtIP), s.m_fForwardPorts};
}

void TSCvtSearchPgData::Save(const TChecks& AChecks)
{
    TAppSettings& s = m_rDlg.WorkSet();
    s.m_fCvtSearchOn = AChecks.m_fEnabled;
    // The set is rebuilt from empty, so clearing a check box removes its type; including alone
    // could only add.
    s.m_nCvtSearchTypes.Clear();
    if (AChecks.m_fFindCom)
        s.m_nCvtSearchTypes.Include(TCvtType::cvtUSB);
    if (AChecks.m_fFindIP)
        s.m_nCvtSearchTypes.Include(TCvtType::cvtIP);
    s.m_fForwardPorts = AChecks.m_fForwardPorts;
}

bool TSCvtSearchPgData::ResetToDefault()
{
    TAppSettings& s = m_rDlg.WorkSet();
    const TCvtTypes both{TCvtType::cvtUSB, TCvtType::cvtIP};
    if (s.m_fCvtSearchOn && s.m_nCvtSearchTypes == both && IsDefaultListen(s.m_aListenItems) && !s.m_fForwardPorts)
        return false;
    s.m_fCvtSearchOn = true;
    s.m_nCvtSearchTypes = both;
    s.m_aListenItems = GetDefaultListenPorts();
    s.m_fForwardPorts = false;
    m_rDlg.SetModifiedFlag(true);
    return true;
}

int TSCvtSearchPgData::Count() const
{
    return static_cast<int>(m_rDlg.WorkSet().m_aListenItems.size());
}

QString TSCvtSearchPgData::RowText(int ARow) const
{
    return QString::number(RowPort(ARow));
}

// Here and in RowPort, at() throws std::out_of_range for a bad row. A negative row is caught too,
// because the cast turns it into a huge index.
bool TSCvtSearchPgData::RowActive(int ARow) const
{
    return m_rDlg.WorkSet().m_aListenItems.at(static_cast<size_t>(ARow)).m_fActive;
}

uint16_t TSCvtSearchPgData::RowPort(int ARow) const
{
    return m_rDlg.WorkSet().m_aListenItems.at(static_cast<size_t>(ARow)).m_nTcpPort;
}

void TSCvtSearchPgData::SetRowActive(int ARow, bool AActive)
{
    // Unlike the readers, the editing methods quietly refuse a row outside the list, including the
    // -1 that stands for no selection.
    if (ARow < 0 || ARow >= Count())
        return;
    m_rDlg.WorkSet().m_aListenItems[static_cast<size_t>(ARow)].m_fActive = AActive;
    m_rDlg.SetModifiedFlag(true);
}

// The item goes to the end, so its row is the new count less one: 0 in a list that was empty.
int TSCvtSearchPgData::Add(uint16_t APort)
{
    m_rDlg.WorkSet().m_aListenItems.push_back({true, APort});
    m_rDlg.SetModifiedFlag(true);
    return Count() - 1;
}

bool TSCvtSearchPgData::ApplyPort(int ARow, uint16_t APort)
{
    // The range tests come first, so RowPort is not reached with a row that would make it throw.
    if (ARow < 0 || ARow >= Count() || RowPort(ARow) == APort)
        return false;
    m_rDlg.WorkSet().m_aListenItems[static_cast<size_t>(ARow)].m_nTcpPort = APort;
    m_rDlg.SetModifiedFlag(true);
    return true;
}

int TSCvtSearchPgData::Delete(int ARow, bool ASkipQuestion)
{
    if (ARow < 0 || ARow >= Count())
        return kNotDeleted;
    // The question is put only if the caller did not skip it and CanConfirm allows it; the item is
    // erased after a yes or when no question was due.
    if (!ASkipQuestion && m_rDlg.CanConfirm(TConfirmFlag::cfDeleteItem) &&
        !m_rDlg.Confirm(QCoreApplication::translate("TfmSCvtSearchPg", "Delete \"%1\"?").arg(RowText(ARow)),
                        TConfirmFlag::cfDeleteItem))
        return kNotDeleted;
    std::vector<TListenItem>& items = m_rDlg.WorkSet().m_aListenItems;
    items.erase(items.begin() + ARow);
    m_rDlg.SetModifiedFlag(true);
    // Count() is already the reduced one. Of three rows, deleting row 0 selects row 0, the former
    // row 1; deleting row 2 gives min(2, 1) = 1, the new last row; deleting a sole row gives
    // min(0, -1) = -1.
    return std::min(ARow, Count() - 1);
}

// Only items that differ are written, so the modified flag is set just when at least one really
// changed.
bool TSCvtSearchPgData::SetCheckAll(bool AActive)
{
    bool fChanged = false;
    for (TListenItem& item : m_rDlg.WorkSet().m_aListenItems)
        if (item.m_fActive != AActive) {
            item.m_fActive = AActive;
            fChanged = true;
        }
    if (fChanged)
        m_rDlg.SetModifiedFlag(true);
    return fChanged;
}

bool TSCvtSearchPgData::Sort()
{
    std::vector<TListenItem>& items = m_rDlg.WorkSet().m_aListenItems;
    if (items.size() < 2)
        return false;
    // Duplicated ports are allowed, and the stable sort keeps equal ports in their earlier order,
    // each with its own active flag.
    std::stable_sort(items.begin(), items.end(),
                     [](const TListenItem& A, const TListenItem& B) { return A.m_nTcpPort < B.m_nTcpPort; });
    m_rDlg.SetModifiedFlag(true);
    return true;
}
