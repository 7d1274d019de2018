/*
 * Ties the document to its device lists, brings derived state up to date before observers are
 * called, and keeps the key formats in step with the database and the settings. A format edit
 * opens an update bracket, writes the row if the database is open, and only then changes memory
 * and raises the key-format flag. The view, edit and event-log pointers, and those held by
 * controllers, refer to objects in the format list, while the settings hold only names. A format
 * must therefore be unhooked from all of them before the list deletes it, and a rename has to
 * reach the settings too. Sorting works by request flags, which the next notification serves.
 */
#include "storage/uDbDoc.h"

#include "foundation/uAppSettings.h"
#include "foundation/uUpdateBracket.h"

#include "database/uDb.h"
#include "database/uDbBackup.h"
#include "model/uDbCtrRows.h"
#include "model/uDbDocDevices.h"
#include "model/uDbFacRows.h"
#include "model/uDbTaskRows.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesCvtInfo.h"
#include "model/uDbTypesFacTrees.h"
#include "model/uDbTypesFacility.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <exception>

TDbDoc::TDbDoc() : m_oDevs(std::make_unique<TDbDocDevices>())
{
    // The first document created supplies the global device lists; a second one leaves the pointer
    // alone and reaches its own through Devs().
    if (!g_pDocDevices)
        g_pDocDevices = m_oDevs.get();
    // The device lists know nothing of tasks or facilities, so they call back here to drop
    // references to a group or controller. The callbacks capture this, which holds because the
    // document owns the lists.
    m_oDevs->m_fnRemoveCtrGroupFromTasks = [this](TCtrGroup* AGroup) { return RemoveCtrGroupFromTasks(AGroup); };
    m_oDevs->m_fnRemoveCtrFromTasks = [this](TCtrInfo* ACtrI) { return RemoveCtrFromTasks(ACtrI); };
    m_oDevs->m_fnRemoveCtrFromAccessRights = [this](TCtrInfo* ACtrI) {
        for (const auto& pFac : m_oFacs)
            for (TAccessRight* pAr : pFac->m_oARMap) {
                // A negative index means this access right holds no permissions for the
                // controller, so there is nothing to delete.
                const int nIdx = pAr->FindCtrPerms(ACtrI);
                if (nIdx >= 0)
                    pAr->DeleteCtrPerms(nIdx);
            }
    };
}

TDbDoc::~TDbDoc()
{
    // Tasks refer to controllers and groups, controllers to areas: free the referrers first.
    m_oTasks.Clear();
    m_oCtrs.clear();
    m_oCtrMap.clear();
    m_oDevs.reset();
    m_oAreaMap.clear();
    m_oFacs.clear();
    // These pointers own nothing; the formats themselves are freed with m_oKeyFmts after this body
    // ends.
    m_pKeyViewFmt = m_pKeyEditFmt = m_pEvLogKeyFmt = nullptr;
}

QString TDbDoc::FileName() const
{
    return Db().GetFileName();
}

void TDbDoc::SetFileName(const QString& AValue)
{
    Db().SetFileName(AValue);
}

void TDbDoc::_ResetKeyLinks()
{
    m_fResetKeyLinks = false;
    for (TCtrInfo* pCtrI : m_oCtrs) {
        if (!pCtrI->m_oCardsDump)
            continue;
        // The link and its flag go together, so no key is marked as known while its pointer is
        // null. Controllers without a card dump were skipped above.
        for (const auto& pKey : pCtrI->m_oCardsDump->m_oKeys) {
            pKey->m_pKey = nullptr;
            pKey->m_nFlags &= ~dkmFacKeyKnown;
        }
    }
}

// The order matters: pending flags are gathered first, then sort requests are derived from the
// changes, then the sorts run, and the base class calls the observers last, so they see lists
// already in order.
void TDbDoc::DoNotifyAll()
{
    if (g_pDocDevices && !g_pDocDevices->m_nCtrGrUpdates.IsEmpty()) {
        // Group changes gathered by the device lists join this notification, and the source is
        // emptied so that the next one does not report them again.
        CollectedChanges().m_nCtrGroup += g_pDocDevices->m_nCtrGrUpdates;
        g_pDocDevices->m_nCtrGrUpdates = TCtrGrUFlags();
    }
    if (m_fResetKeyLinks)
        _ResetKeyLinks();
    if (m_fSortTasks) {
        m_fSortTasks = false;
        m_oTasks.Sort(g_pAppSettings ? g_pAppSettings->m_nTaskSort : 0);
    }
    // The setting is a signed column number, so -3 means column 3 descending and abs gives the
    // column to test. With 0 (unsorted) or a sort already requested, the test is skipped.
    if (g_pAppSettings && g_pAppSettings->m_nDevSort != 0 && !m_fSortDevs) {
        const auto nCol = static_cast<TDevColumnId>(std::abs(g_pAppSettings->m_nDevSort));
        if ((!ChangeInfo().m_nCvtInfo.IsEmpty() && TCvtInfo::IsDevColumnChanged(nCol, ChangeInfo().m_nCvtInfo)) ||
            (!ChangeInfo().m_nPortInfo.IsEmpty() && TCvtPortInfo::IsDevColumnChanged(nCol, ChangeInfo().m_nPortInfo)))
            m_fSortDevs = true;
    }
    // A sorted column whose values changed asks for a new order.
    const TCtrIUFlags nCtrFlags = ChangeInfo().m_nCtrInfo;
    if (!nCtrFlags.IsEmpty() && g_pAppSettings) {
        const int32_t nDevSort = g_pAppSettings->m_nDevSort;
        if (!m_fSortDevs && nDevSort != 0 &&
            TCtrInfo::IsDevColumnChanged(static_cast<TDevColumnId>(std::abs(nDevSort)), nCtrFlags))
            m_fSortDevs = true;
        const int32_t nCtrSort = g_pAppSettings->m_nCtrSort;
        if (!m_fSortCtrs && nCtrSort != 0 &&
            TCtrInfo::IsCtrColumnChanged(static_cast<TCtrColumnId>(std::abs(nCtrSort)), nCtrFlags))
            m_fSortCtrs = true;
    }
    if (m_fSortDevs)
        _UpdateDevSort();
    if (m_fSortCtrs)
        _UpdateCtrSort();
    TDbDocBase::DoNotifyAll();
}

QString TDbDoc::DefFacilityName()
{
    return QCoreApplication::translate("TDbDoc", "Facility");
}

// The default facility is recognised by its translated name alone, so one that has been renamed no
// longer counts as the default.
TFacility* TDbDoc::GetDefFacility(bool ACanCreate)
{
    const int nIdx = FindFacilityByName(DefFacilityName());
    if (nIdx >= 0)
        return m_oFacs[static_cast<std::size_t>(nIdx)].get();
    if (!ACanCreate)
        return nullptr;
    return NewFacility(DefFacilityName(), QString(), -1);
}

// ---- key formats ----

bool TDbDoc::SearchKeyFormatByName(const QString& AName, TKeyFormat*& VFmt) const
{
    int nIdx = 0;
    // When the name is not found, VFmt keeps whatever the caller had in it.
    if (!m_oKeyFmts.SearchName(AName, nIdx))
        return false;
    VFmt = m_oKeyFmts[nIdx];
    return true;
}

void TDbDoc::SetKeyViewFormat(TKeyFormat* Value)
{
    // Only the pointer is compared, so a renamed current format would stop here;
    // KeepCurrentFormatNames writes its new name to the settings instead.
    if (m_pKeyViewFmt == Value)
        return;
    m_pKeyViewFmt = Value;
    if (g_pAppSettings)
        g_pAppSettings->SetKeyViewFormat(Value ? Value->m_sName : QString());
}

void TDbDoc::SetKeyEditFormat(TKeyFormat* Value)
{
    if (m_pKeyEditFmt == Value)
        return;
    m_pKeyEditFmt = Value;
    if (g_pAppSettings)
        g_pAppSettings->SetKeyEditFormat(Value ? Value->m_sName : QString());
}

void TDbDoc::SetEvLogKeyFmt(TKeyFormat* Value)
{
    if (m_pEvLogKeyFmt == Value)
        return;
    m_pEvLogKeyFmt = Value;
    // The event-log options are set as one group, so the present folder, split and minimum are
    // passed back unchanged along with the new name.
    if (g_pAppSettings)
        g_pAppSettings->SetEvLogOptions(g_pAppSettings->m_sEvLogDir, g_pAppSettings->m_nEvLogSplit,
                                        g_pAppSettings->m_nEvLogMin, Value ? Value->m_sName : QString());
}

namespace {

// Leaves the name and record id alone: the list is sorted by name, so a name changes through
// RenameFormat.
void AssignKeyFormat(TKeyFormat& AFmt, const QString& AFPattern6, const QString& AFParams6, const QString& AFPattern3,
                     const QString& AFParams3, const QString& APPattern6, const QString& APParams6,
                     const QString& APPattern3, const QString& APParams3, const QString& AValidChars)
{
    AFmt.m_sFPattern6 = AFPattern6;
    AFmt.m_sFParams6 = AFParams6;
    AFmt.m_sFPattern3 = AFPattern3;
    AFmt.m_sFParams3 = AFParams3;
    AFmt.m_sPPattern6 = APPattern6;
    AFmt.m_sPParams6 = APParams6;
    AFmt.m_sPPattern3 = APPattern3;
    AFmt.m_sPParams3 = APParams3;
    AFmt.m_sValidChars = AValidChars;
}

} // namespace

int TDbDoc::AddKeyFormat(const QString& AName, const QString& AFPattern6, const QString& AFParams6,
                         const QString& AFPattern3, const QString& AFParams3, const QString& APPattern6,
                         const QString& APParams6, const QString& APPattern3, const QString& APParams3,
                         const QString& AValidChars)
{
    TUpdateGuard<TDbDoc> upd(*this);
    auto pFmt = std::make_unique<TKeyFormat>();
    pFmt->m_sName = AName;
    AssignKeyFormat(*pFmt, AFPattern6, AFParams6, AFPattern3, AFParams3, APPattern6, APParams6, APPattern3, APParams3,
                    AValidChars);
    // Stored before it joins the list, so a failed insert leaves the list as it was.
    if (Db().GetOpened())
        TDbTaskRows::AddKeyFormat(Db(), *pFmt);
    const int nIdx = m_oKeyFmts.Insert(std::move(pFmt));
    AddUpdateFlag(TDbDocUFlag::dduKeyFmtList);
    return nIdx;
}

bool TDbDoc::SetKeyFormatParams(int32_t AIdx, const QString& AName, const QString& AFPattern6, const QString& AFParams6,
                                const QString& AFPattern3, const QString& AFParams3, const QString& APPattern6,
                                const QString& APParams6, const QString& APPattern3, const QString& APParams3,
                                const QString& AValidChars)
{
    TKeyFormat* pFmt = m_oKeyFmts[AIdx];
    // Identical values end here with false, with no bracket, no write and no change flag.
    if (pFmt->m_sName == AName && pFmt->m_sFPattern6 == AFPattern6 && pFmt->m_sFParams6 == AFParams6 &&
        pFmt->m_sFPattern3 == AFPattern3 && pFmt->m_sFParams3 == AFParams3 && pFmt->m_sPPattern6 == APPattern6 &&
        pFmt->m_sPParams6 == APParams6 && pFmt->m_sPPattern3 == APPattern3 && pFmt->m_sPParams3 == APParams3 &&
        pFmt->m_sValidChars == AValidChars)
        return false;
    TUpdateGuard<TDbDoc> upd(*this);
    // The row first: a refused write leaves the format as it was.
    TKeyFormat oNew;
    // The copy carries the record id so that the write goes to the existing row.
    oNew.m_nDbRecId = pFmt->m_nDbRecId;
    oNew.m_sName = AName;
    AssignKeyFormat(oNew, AFPattern6, AFParams6, AFPattern3, AFParams3, APPattern6, APParams6, APPattern3, APParams3,
                    AValidChars);
    if (Db().GetOpened())
        TDbTaskRows::SetKeyFormat(Db(), oNew);
    if (pFmt->m_sName != AName) {
        // A rename can move the format within the sorted list, so AIdx may be stale from here on;
        // the code below uses pFmt.
        m_oKeyFmts.RenameFormat(AIdx, AName);
        KeepCurrentFormatNames(pFmt);
    }
    AssignKeyFormat(*pFmt, AFPattern6, AFParams6, AFPattern3, AFParams3, APPattern6, APParams6, APPattern3, APParams3,
                    AValidChars);
    AddUpdateFlag(TDbDocUFlag::dduKeyFmtList);
    return true;
}

void TDbDoc::DeleteKeyFormat(int32_t AIdx)
{
    TKeyFormat* pFmt = m_oKeyFmts[AIdx];
    TUpdateGuard<TDbDoc> upd(*this);
    if (Db().GetOpened())
        Db().DeleteRecord(QStringLiteral("keyfmt"), pFmt->m_nDbRecId);
    // Must come before Delete, which ends the object that the current formats and controllers may
    // still point to.
    ReplaceDeletedKeyFormat(pFmt);
    m_oKeyFmts.Delete(AIdx);
    AddUpdateFlag(TDbDocUFlag::dduKeyFmtList);
}

void TDbDoc::ReloadKeyFormats()
{
    if (!Db().GetOpened())
        return;
    // Rows are read into a separate list first, so a failed read leaves the live formats
    // untouched.
    TKeyFormatList stored;
    TDbTaskRows::GetKeyFormats(Db(), stored);
    TUpdateGuard<TDbDoc> upd(*this);
    // Runs backwards because a deletion shifts later items: after deleting index 2 of 5, the old 3
    // and 4 move down but were already checked. Record id 0 counts as having no row. A replacement
    // picked here may lack a row itself; it is then replaced in turn when the loop reaches it.
    for (int i = m_oKeyFmts.Count() - 1; i >= 0; --i)
        if (m_oKeyFmts[i]->m_nDbRecId == 0 || stored.FindById(m_oKeyFmts[i]->m_nDbRecId) < 0) {
            ReplaceDeletedKeyFormat(m_oKeyFmts[i]);
            m_oKeyFmts.Delete(i);
        }
    for (int j = 0; j < stored.Count(); ++j) {
        const TKeyFormat& row = *stored[j];
        int nIdx = m_oKeyFmts.FindById(row.m_nDbRecId);
        if (nIdx < 0) {
            auto pFmt = std::make_unique<TKeyFormat>();
            pFmt->Assign(row);
            m_oKeyFmts.Insert(std::move(pFmt));
            continue;
        }
        // The rename goes through the list so that the order follows the name, and the returned
        // index is the one to use for Assign.
        if (m_oKeyFmts[nIdx]->m_sName != row.m_sName)
            nIdx = m_oKeyFmts.RenameFormat(nIdx, row.m_sName);
        m_oKeyFmts[nIdx]->Assign(row);
    }
    AddUpdateFlag(TDbDocUFlag::dduKeyFmtList);
}

void TDbDoc::KeepCurrentFormatNames(const TKeyFormat* AFmt)
{
    // The settings name the current formats; a renamed one is to be found again at the next start.
    if (g_pAppSettings == nullptr)
        return;
    if (m_pKeyViewFmt == AFmt)
        g_pAppSettings->SetKeyViewFormat(AFmt->m_sName);
    if (m_pKeyEditFmt == AFmt)
        g_pAppSettings->SetKeyEditFormat(AFmt->m_sName);
    if (m_pEvLogKeyFmt == AFmt)
        g_pAppSettings->SetEvLogOptions(g_pAppSettings->m_sEvLogDir, g_pAppSettings->m_nEvLogSplit,
                                        g_pAppSettings->m_nEvLogMin, AFmt->m_sName);
}

void TDbDoc::ReplaceDeletedKeyFormat(TKeyFormat* AFmt)
{
    // A current format that goes away is replaced by the first one left, so no reference dangles.
    TKeyFormat* pFirst = nullptr;
    // Finds the first format other than AFmt: of A, B and C, deleting A gives B and deleting C
    // gives A. If AFmt is the only one, pFirst stays null and the setters store an empty name.
    for (int i = 0; i < m_oKeyFmts.Count() && !pFirst; ++i)
        if (m_oKeyFmts[i] != AFmt)
            pFirst = m_oKeyFmts[i];
    if (m_pKeyViewFmt == AFmt)
        SetKeyViewFormat(pFirst);
    if (m_pKeyEditFmt == AFmt)
        SetKeyEditFormat(pFirst);
    if (m_pEvLogKeyFmt == AFmt)
        SetEvLogKeyFmt(pFirst);
    // Controllers get no substitute: their own choice is cleared to null, unlike the document's
    // current formats.
    for (TCtrInfo* pCtr : m_oCtrs) {
        if (pCtr->m_pKeyViewFmt == AFmt)
            pCtr->m_pKeyViewFmt = nullptr;
        if (pCtr->m_pKeyEditFmt == AFmt)
            pCtr->m_pKeyEditFmt = nullptr;
        if (pCtr->m_pEvLogKeyFmt == AFmt)
            pCtr->m_pEvLogKeyFmt = nullptr;
    }
}
