// The document's lifecycle: open (with the database-open dialog after failures), load, save, close
// and reset.

#include "storage/uDbDoc.h"

#include "database/uDb.h"
#include "database/uDbBackup.h"
#include "foundation/uAppEnv.h"
#include "foundation/uAppSettings.h"
#include "foundation/uException.h"
#include "foundation/uUpdateBracket.h"
#include "model/uDbCtrRows.h"
#include "model/uDbDocDevices.h"
#include "model/uDbFacRows.h"
#include "model/uDbTaskRows.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesCvtInfo.h"
#include "model/uDbTypesFacTrees.h"
#include "model/uDbTypesFacility.h"
#include "storage/uDbDocBackup.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace {

QString ExceptionText(const std::exception& E)
{
    if (const auto* p = dynamic_cast<const Exception*>(&E))
        return p->Message();
    return QString::fromLocal8Bit(E.what());
}

} // namespace

QString DbDocExceptionText(const std::exception& E)
{
    return ExceptionText(E);
}

bool TDbDoc::DoOpen(QObject* AParent)
{
    // What a copy, a restore or a backup left when the program was stopped in it goes first.
    try {
        RemoveDbLeftovers(FileName(), g_pAppEnv ? g_pAppEnv->GetFullBackupDirPath(false) : QString());
    } catch (const std::exception&) {
        // No backup folder can be named: nothing is left in it either.
    }
    while (!m_fOpened) {
        try {
            Open(false);
        } catch (const std::exception& E) {
            if (!m_fnDbOpenErrorDlg)
                throw;
            TDbOpenErrorDlgLogic oDlg(*this, AParent, ExceptionText(E));
            oDlg.FormShow();
            if (!m_fnDbOpenErrorDlg(oDlg))
                return false;
        }
    }
    return m_fOpened;
}

void TDbDoc::Open(bool AAfterError)
{
    TUpdateGuard<TDbDoc> upd(*this);
    try {
        Reset();
        m_fModified = false;
        const QString sFile = FileName();
        const QFileInfo fi(sFile);
        if (!QDir().mkpath(fi.absolutePath()))
            throw EOSError(QStringLiteral("Cannot create folder \"%1\"").arg(fi.absolutePath()), 0);
        if (!fi.exists())
            CopyEarlierDbFile(sFile);
        Db().Open();
        // A file made just now (version 0) holds nothing to go back to: a backup of it would only
        // offer an empty database as a restore point.
        if (Db().Version() != 0 && Db().Version() != DbSchemaVersion && !AAfterError)
            CreateBackup();
        Load(!AAfterError);
        m_fOpened = true;
    } catch (...) {
        try {
            Db().Close();
        } catch (...) {
        }
        throw;
    }
}

void TDbDoc::LoadKeyFormats()
{
    const TAppSettings* pSets = g_pAppSettings;
    m_pKeyViewFmt = m_pKeyEditFmt = m_pEvLogKeyFmt = nullptr;
    TDbTaskRows::GetKeyFormats(Db(), m_oKeyFmts);
    if (m_oKeyFmts.Count() > 0) {
        TKeyFormat* pFirst = m_oKeyFmts[0];
        auto find = [&](const QString& AName) {
            TKeyFormat* pFmt = pFirst;
            SearchKeyFormatByName(AName, pFmt);
            return pFmt;
        };
        m_pKeyViewFmt = find(pSets ? pSets->m_sKeyViewFmt : QString());
        m_pKeyEditFmt = find(pSets ? pSets->m_sKeyEditFmt : QString());
        m_pEvLogKeyFmt = find(pSets ? pSets->m_sEvLogKeyFmt : QString());
    }
}

void TDbDoc::Load(bool /*ALoadOldData*/)
{
    const uint32_t nVersion = Db().Version();
    Db().Prepare();
    if (nVersion == 0) {
        // The schema just made holds the built-in key formats and nothing else to load.
        LoadKeyFormats();
        GetDefFacility(true);
        return;
    }
    const TAppSettings* pSets = g_pAppSettings;
    TDb& db = Db();

    // 1. facilities with their areas
    TDbFacRows::GetFacilities(db, m_oFacs);
    m_oAreaMap.clear();
    for (const auto& pFac : m_oFacs)
        TDbFacRows::GetAreas(db, *pFac, m_oAreaMap);

    // 2. key formats and the three current ones
    LoadKeyFormats();

    // 3. devices; the controllers of each port as the port is loaded
    QHash<int64_t, TKeyFormat*> oKeyFmtMap;
    for (int i = 0; i < m_oKeyFmts.Count(); ++i)
        oKeyFmtMap.insert(m_oKeyFmts[i]->m_nDbRecId, m_oKeyFmts[i]);
    QHash<int64_t, TCtrInfo*> oCtrsByRecId;
    m_oCtrs.clear();
    m_oCtrMap.clear();
    const bool fConnectDates = pSets && pSets->m_fSaveConnectDate;
    const bool fCollapse = !pSets || pSets->m_fTablesCollapse;
    const THistoryFlags nLoadParams = pSets ? pSets->m_nLoadParams : THistoryFlags::FromBits(127);
    m_oDevs->Load(
        db, fConnectDates, fCollapse,
        [&](TDb& ADb, TCvtPortInfo& APort) {
            TDbCtrRows::GetPortCtrs(ADb, APort, m_oAreaMap, oKeyFmtMap, fConnectDates, nLoadParams, m_oCtrMap);
            for (const auto& pCtr : APort.m_oCtrs) {
                if (oCtrsByRecId.contains(pCtr->m_nDbRecId))
                    continue;
                oCtrsByRecId.insert(pCtr->m_nDbRecId, pCtr.get());
                m_oCtrs.push_back(pCtr.get());
            }
        },
        &oCtrsByRecId);

    // 4. sorting requests
    if (pSets && pSets->m_nDevSort != 0)
        m_fSortDevs = true;
    if (pSets && pSets->m_nCtrSort != 0)
        m_fSortCtrs = true;
    // 6. the controllers' derived parameters
    for (TCtrInfo* pCtr : m_oCtrs)
        pCtr->UpdateAutoParams();

    // 8. tasks
    TDbTaskRows::GetTasks(db, m_oTasks, m_oDevs->m_oCtrGroupMap, m_oCtrMap);
    m_fSortTasks = true;

    // 9. what the facilities hold
    for (const auto& pFac : m_oFacs) {
        TDbFacRows::GetARs(db, *pFac, oCtrsByRecId);
        TDbFacRows::GetDepartments(db, *pFac);
        TDbFacRows::GetEmployeesAndKeys(db, *pFac);
        pFac->RequestSortAll();
    }

    // 10. desktop readers, brought into port order
    TDbTaskRows::GetReaders(db, m_oReaders);
    std::stable_sort(m_oReaders.begin(), m_oReaders.end(), [](const TRdInfo& A, const TRdInfo& B) {
        if (A.m_nPortType != B.m_nPortType)
            return A.m_nPortType < B.m_nPortType;
        return QString::compare(A.m_sPortName, B.m_sPortName, Qt::CaseSensitive) < 0;
    });
}

void TDbDoc::Save()
{
    TUpdateGuard<TDbDoc> upd(*this);
    const TAppSettings* pSets = g_pAppSettings;
    const bool fCollapse = pSets && pSets->m_fTablesCollapse;
    const bool fCtrPages = pSets && pSets->m_nSaveParams.Contains(THistoryFlag::hfCtrCurrPage);
    const bool fFacPages = pSets && pSets->m_nSaveParams.Contains(THistoryFlag::hfFacCurrPage);
    if (Db().GetOpened() && (fCollapse || fCtrPages || fFacPages)) {
        // The stored-state mirrors follow only a committed save, so a failed one is tried again in full.
        std::vector<std::function<void()>> oMirrors;
        TDbTransactionPtr pTrans = Db().BeginTransaction();
        if (fCollapse)
            _SaveCollapsedStates(oMirrors);
        if (fCtrPages)
            _SaveCtrCurrPages(oMirrors);
        if (fFacPages)
            _SaveFacCurrPages(oMirrors);
        Db().EndTransaction(pTrans, true);
        for (const auto& fn : oMirrors)
            fn();
    }
    m_fModified = false;
}

void TDbDoc::Close(bool ASave)
{
    if (!m_fOpened)
        return;
    TUpdateGuard<TDbDoc> upd(*this);
    if (m_fModified && ASave)
        Save();
    m_fOpened = false;
    Db().Close();
}

void TDbDoc::Reset()
{
    TUpdateGuard<TDbDoc> upd(*this);
    // Memory only: the objects are freed directly, never through their write-through deletes.
    if (m_oTasks.Count() > 0) {
        m_oTasks.Clear();
        AddUpdateFlag(TDbDocUFlag::ddufTasks);
    }
    if (!m_oCtrs.empty()) {
        m_oCtrs.clear();
        AddUpdateFlag(TDbDocUFlag::ddufCtrList);
    }
    if (!m_oCtrMap.isEmpty()) {
        m_oCtrMap.clear();
        AddUpdateFlag(TDbDocUFlag::ddufCtrMap);
        AddPortInfoUpdateFlag(TPortIUFlag::piufCtrList);
    }
    for (const auto& pGroup : m_oDevs->m_oCtrGroups)
        pGroup->ForEachInSubtree([](TCtrGroup* p) { p->m_oCtrs.clear(); });
    if (m_oDevs->m_oPortMap.Count() > 0) {
        m_oDevs->m_oPortMap.Clear();
        AddUpdateFlag(TDbDocUFlag::ddufPortMap);
        AddCvtInfoUpdateFlag(TCvtIUFlag::cviufPortList);
    }
    if (!m_oDevs->m_oCvts.empty()) {
        m_oDevs->m_oCvtMap.clear();
        m_oDevs->m_oCvts.clear();
        AddUpdateFlag(TDbDocUFlag::ddufCvtList);
    }
    if (!m_oFacs.empty()) {
        m_oAreaMap.clear();
        m_oFacs.clear();
        AddUpdateFlag(TDbDocUFlag::ddufFacList);
    }
    m_oAreaMap.clear();
}
