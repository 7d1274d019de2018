/*
 * Collects change flags in nested update brackets and announces them when the outermost one
 * closes. The flag methods fill m_rChangeInfo, EndUpdate counts down, and DoNotifyAll shows
 * observers the collected set through m_pU. TDocUpdateGuard ties a bracket to a scope.
 */
#include "model/uDbDocBase.h"

#include "database/uDb.h"
#include "model/uDbTypesFacility.h"

#include <exception>

TDbDocBase* g_pDbDocBase = nullptr;

TDbDocBase::TDbDocBase() : m_oDb(std::make_unique<TDb>()) {}

TDbDocBase::~TDbDocBase() = default;

void TDbDocBase::EndUpdate()
{
    if (m_nUpdate <= 0)
        return;
    // The count is already 0 while observers run, so a bracket opened by an observer announces its
    // own changes.
    if (--m_nUpdate == 0)
        DoNotifyAll();
}

void TDbDocBase::AddUpdateFlag(int AFlag)
{
    if (AFlag >= 0 && AFlag < 32)
        m_rChangeInfo.m_nFlags.Include(static_cast<TDbDocUFlag>(AFlag));
}

void TDbDocBase::AddCvtInfoUpdateFlag(TCvtIUFlag AFlag)
{
    AddUpdateFlag(TDbDocUFlag::ddufCvtInfo);
    m_rChangeInfo.m_nCvtInfo.Include(AFlag);
}

void TDbDocBase::AddPortInfoUpdateFlag(TPortIUFlag AFlag)
{
    AddUpdateFlag(TDbDocUFlag::ddufPortInfo);
    m_rChangeInfo.m_nPortInfo.Include(AFlag);
}

void TDbDocBase::AddCtrInfoUpdateFlag(TCtrIUFlag AFlag)
{
    AddUpdateFlag(TDbDocUFlag::ddufCtrInfo);
    m_rChangeInfo.m_nCtrInfo.Include(AFlag);
}

void TDbDocBase::AddFacUpdateFlag(int AFlag)
{
    AddUpdateFlag(TDbDocUFlag::ddufFacility);
    if (AFlag >= 0 && AFlag <= 15)
        m_rChangeInfo.m_nFacility.Include(static_cast<TFacUFlag>(AFlag));
}

void TDbDocBase::_SetEmpChanged(TEmpUFlag AFlag)
{
    AddUpdateFlag(TDbDocUFlag::ddufEmp);
    if (static_cast<int>(AFlag) <= 7)
        m_rChangeInfo.m_nEmp.Include(AFlag);
}

void TDbDocBase::_SetFacKeyChanged(TFacKeyUFlag AFlag)
{
    AddUpdateFlag(TDbDocUFlag::ddufFacKey);
    if (static_cast<int>(AFlag) <= 7)
        m_rChangeInfo.m_nFacKey.Include(AFlag);
}

void TDbDocBase::DoNotifyAll()
{
    // Observers read this copy; flags they raise go into the emptied set for the next
    // announcement.
    const TUpdateInfo rInfo = m_rChangeInfo;
    m_rChangeInfo = TUpdateInfo();
    const TUpdateInfo* pOld = m_pU;
    m_pU = &rInfo;
    // Restores the outer announcement's pointer, or null, even when an observer throws.
    struct TRestore
    {
        TDbDocBase& doc;
        const TUpdateInfo* p;
        ~TRestore() { doc.m_pU = p; }
    } restore{*this, pOld};
    TSimpleNotifier::DoNotifyAll();
}

TDb* DocOpenedDb()
{
    if (g_pDbDocBase && g_pDbDocBase->Db().GetOpened())
        return &g_pDbDocBase->Db();
    return nullptr;
}

TDocUpdateGuard::TDocUpdateGuard() : m_pDoc(g_pDbDocBase), m_nUncaught(std::uncaught_exceptions())
{
    if (m_pDoc)
        m_pDoc->BeginUpdate();
}

TDocUpdateGuard::~TDocUpdateGuard() noexcept(false)
{
    if (!m_pDoc)
        return;
    // A guard built during unwinding may start at 1, so only a higher count means an exception is
    // leaving this scope. A second exception escaping then would end the program.
    if (std::uncaught_exceptions() > m_nUncaught) {
        try {
            m_pDoc->EndUpdate();
        } catch (...) {
        }
    } else {
        m_pDoc->EndUpdate();
    }
}
