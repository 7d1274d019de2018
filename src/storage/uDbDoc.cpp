#include "storage/uDbDoc.h"

#include "app/uApp.h"
#include "foundation/uAppSettings.h"
#include "foundation/uUpdateBracket.h"

#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesFacility.h"
#include "storage/uDb.h"
#include "storage/uDbFacRows.h"

#include <QCoreApplication>

TDbDoc* g_pDbDoc = nullptr;

TDbDoc::TDbDoc() : m_oDb(std::make_unique<TDb>()) {}

TDbDoc::~TDbDoc() = default;

void TDbDoc::EndUpdate()
{
    if (m_nUpdate <= 0)
        return;
    if (--m_nUpdate == 0)
        DoNotifyAll();
}

void TDbDoc::AddUpdateFlag(int AFlag)
{
    if (AFlag >= 0 && AFlag < 32)
        m_rChangeInfo.m_nFlags.Include(static_cast<TDbDocUFlag>(AFlag));
}

void TDbDoc::AddCvtInfoUpdateFlag(TCvtIUFlag AFlag)
{
    AddUpdateFlag(TDbDocUFlag::ddufCvtInfo);
    m_rChangeInfo.m_nCvtInfo.Include(AFlag);
}

void TDbDoc::AddPortInfoUpdateFlag(TPortIUFlag AFlag)
{
    AddUpdateFlag(TDbDocUFlag::ddufPortInfo);
    m_rChangeInfo.m_nPortInfo.Include(AFlag);
}

void TDbDoc::AddCtrInfoUpdateFlag(TCtrIUFlag AFlag)
{
    AddUpdateFlag(TDbDocUFlag::ddufCtrInfo);
    m_rChangeInfo.m_nCtrInfo.Include(AFlag);
}

void TDbDoc::_ResetKeyLinks()
{
    m_fResetKeyLinks = false;
    for (TCtrInfo* pCtrI : m_oCtrs) {
        if (!pCtrI->m_oCardsDump)
            continue;
        for (const auto& pKey : pCtrI->m_oCardsDump->m_oKeys) {
            pKey->m_pKey = nullptr;
            pKey->m_nFlags &= ~dkmFacKeyKnown;
        }
    }
}

void TDbDoc::DoNotifyAll()
{
    if (m_fResetKeyLinks)
        _ResetKeyLinks();
    // A sorted column whose values changed asks for a new order (the sorting itself is done where the
    // device tree and the controller list are kept).
    const TCtrIUFlags nCtrFlags = m_rChangeInfo.m_nCtrInfo;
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
    const TUpdateInfo rInfo = m_rChangeInfo;
    m_rChangeInfo = TUpdateInfo();
    const TUpdateInfo* pOld = m_pU;
    m_pU = &rInfo;
    struct TRestore
    {
        TDbDoc& doc;
        const TUpdateInfo* p;
        ~TRestore() { doc.m_pU = p; }
    } restore{*this, pOld};
    TSimpleNotifier::DoNotifyAll();
}

QString TDbDoc::DefFacilityName()
{
    return QCoreApplication::translate("TDbDoc", "Facility");
}

TFacility* TDbDoc::GetDefFacility(bool ACanCreate)
{
    const QString sName = DefFacilityName();
    for (const auto& pFac : m_oFacs)
        if (pFac->m_sName == sName)
            return pFac.get();
    if (!ACanCreate)
        return nullptr;
    TUpdateGuard<TDbDoc> upd(*this);
    auto pFac = std::make_unique<TFacility>();
    pFac->m_sName = sName;
    if (m_oDb->GetOpened())
        TDbFacRows::AddFacility(*m_oDb, *pFac, static_cast<int32_t>(m_oFacs.size()));
    m_oFacs.push_back(std::move(pFac));
    AddUpdateFlag(TDbDocUFlag::ddufFacList);
    return m_oFacs.back().get();
}
