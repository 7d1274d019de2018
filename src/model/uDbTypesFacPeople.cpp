// Employees: setters, names and access; posts and the post list; adding employees and posts.

#include "model/uDbTypesFacPeople.h"

#include "foundation/uGuiTypes.h"
#include "foundation/uStrUtils.h"
#include "foundation/uUpdateBracket.h"
#include "model/uDbTypesFacility.h"
#include "storage/uDb.h"
#include "storage/uDbFacRows.h"

#include <algorithm>
#include <initializer_list>

namespace {
template <class T> int64_t RecId(const T* p)
{
    return p ? p->m_nDbRecId : 0;
}

// Raises the employee list's resort flag when its sort column (without sign) is one of ACols.
void ResortEmps(TFacility& AFac, std::initializer_list<TFacEmpColumnId> ACols)
{
    const int nCol = AbsSortCol(AFac.m_nEmpSort);
    for (TFacEmpColumnId c : ACols)
        if (static_cast<int>(c) == nCol)
            AFac.m_fSortEmps = true;
}

bool SameDay(TDateTime a, TDateTime b)
{
    return DateOf(a) == DateOf(b);
}
} // namespace

// ---- TEmployee ----

bool TEmployee::SetDescription(const QString& AValue)
{
    if (AValue == m_sDescription)
        return false;
    TUpdateGuard<TFacility> upd(*m_pFacility);
    if (TDb* pDb = m_pFacility->OpenDb())
        TDbFacRows::SetEmpDescription(*pDb, m_nDbRecId, AValue);
    m_sDescription = AValue;
    m_pFacility->AddEmpUpdateFlag(TEmpUFlag::empufDescription);
    ResortEmps(*m_pFacility, {TFacEmpColumnId::feciDescription});
    return true;
}

bool TEmployee::SetNameAndPhoto(const QString& AFirstName, const QString& ALastName, const QString& ASecondName,
                                const QString& APhoto)
{
    const bool fSameName = SameName(AFirstName, ALastName, ASecondName);
    if (fSameName && APhoto == m_sPhoto)
        return false;
    TUpdateGuard<TFacility> upd(*m_pFacility);
    if (TDb* pDb = m_pFacility->OpenDb())
        TDbFacRows::SetEmpNameAndPhoto(*pDb, m_nDbRecId, AFirstName, ALastName, ASecondName, APhoto);
    if (!fSameName) {
        m_sFirstName = AFirstName;
        m_sLastName = ALastName;
        m_sSecondName = ASecondName;
        m_pFacility->AddEmpUpdateFlag(TEmpUFlag::empufFullName);
        ResortEmps(*m_pFacility, {TFacEmpColumnId::feciLastName, TFacEmpColumnId::feciFirstName,
                                  TFacEmpColumnId::feciSecondName, TFacEmpColumnId::feciFullName});
    }
    if (APhoto != m_sPhoto) {
        m_sPhoto = APhoto;
        m_pFacility->AddEmpUpdateFlag(TEmpUFlag::empufXParam);
        ResortEmps(*m_pFacility, {TFacEmpColumnId::feciPhoto});
    }
    return true;
}

bool TEmployee::SetArIndividual(bool AValue)
{
    if (AValue == m_fArIndividual)
        return false;
    TUpdateGuard<TFacility> upd(*m_pFacility);
    if (TDb* pDb = m_pFacility->OpenDb())
        TDbFacRows::SetEmpArIndividual(*pDb, m_nDbRecId, AValue);
    m_fArIndividual = AValue;
    m_pFacility->AddEmpUpdateFlag(TEmpUFlag::empufXParam);
    ResortEmps(*m_pFacility, {TFacEmpColumnId::feciArIndividual});
    return true;
}

bool TEmployee::SetPost(TPost* AValue, bool AWrite)
{
    if (AValue == m_pPost)
        return false;
    TUpdateGuard<TFacility> upd(*m_pFacility);
    if (AWrite)
        if (TDb* pDb = m_pFacility->OpenDb())
            TDbFacRows::SetEmpPost(*pDb, m_nDbRecId, RecId(AValue));
    m_pPost = AValue;
    m_pFacility->AddEmpUpdateFlag(TEmpUFlag::empufXParam);
    ResortEmps(*m_pFacility, {TFacEmpColumnId::feciPost});
    return true;
}

bool TEmployee::SetAccessRight(TAccessRight* AValue, bool AWrite)
{
    if (AValue == m_pAccessRight)
        return false;
    TUpdateGuard<TFacility> upd(*m_pFacility);
    if (AWrite)
        if (TDb* pDb = m_pFacility->OpenDb())
            TDbFacRows::SetEmpAccessRight(*pDb, m_nDbRecId, RecId(AValue));
    m_pAccessRight = AValue;
    m_pFacility->AddEmpUpdateFlag(TEmpUFlag::empufXParam);
    ResortEmps(*m_pFacility, {TFacEmpColumnId::feciAccessRight});
    return true;
}

bool TEmployee::SetDepartment(TDepartment* AValue, bool AWrite)
{
    if (AValue == m_pDepartment)
        return false;
    TUpdateGuard<TFacility> upd(*m_pFacility);
    if (AWrite)
        if (TDb* pDb = m_pFacility->OpenDb())
            TDbFacRows::SetEmpDepartment(*pDb, m_nDbRecId, RecId(AValue));
    if (m_pDepartment)
        m_pDepartment->DecEmployeeCount();
    m_pDepartment = AValue;
    if (m_pDepartment)
        m_pDepartment->IncEmployeeCount();
    m_pFacility->AddEmpUpdateFlag(TEmpUFlag::empufXParam);
    ResortEmps(*m_pFacility, {TFacEmpColumnId::feciDepartment});
    return true;
}

bool TEmployee::SetProperties(const QString& AFirstName, const QString& ALastName, const QString& ASecondName,
                              TDateTime ABirthDate, TPost* APost, TDepartment* ADepartment, TAccessRight* AAccessRight,
                              bool AArIndividual, const QString& APhoneNumber, const QString& AEMail,
                              const QString& APhoto, const QString& ADescription)
{
    const bool fNames = AFirstName != m_sFirstName || ALastName != m_sLastName || ASecondName != m_sSecondName;
    const bool fBirth = !SameDay(ABirthDate, m_dtBirthDate);
    if (!fNames && !fBirth && APost == m_pPost && ADepartment == m_pDepartment && AAccessRight == m_pAccessRight &&
        AArIndividual == m_fArIndividual && APhoneNumber == m_sPhoneNumber && AEMail == m_sEMail &&
        APhoto == m_sPhoto && ADescription == m_sDescription)
        return false;
    TFacility& oFac = *m_pFacility;
    TUpdateGuard<TFacility> upd(oFac);
    if (TDb* pDb = oFac.OpenDb())
        TDbFacRows::SetEmpProperties(*pDb, m_nDbRecId, AFirstName, ALastName, ASecondName, ABirthDate, RecId(APost),
                                     RecId(ADepartment), RecId(AAccessRight), AArIndividual, APhoneNumber, AEMail,
                                     APhoto, ADescription);
    // Each part that changed, in this order.
    auto xparam = [&](TFacEmpColumnId ACol) {
        oFac.AddEmpUpdateFlag(TEmpUFlag::empufXParam);
        ResortEmps(oFac, {ACol});
    };
    if (fNames) {
        m_sFirstName = AFirstName;
        m_sLastName = ALastName;
        m_sSecondName = ASecondName;
        oFac.AddEmpUpdateFlag(TEmpUFlag::empufFullName);
        ResortEmps(oFac, {TFacEmpColumnId::feciLastName, TFacEmpColumnId::feciFirstName,
                          TFacEmpColumnId::feciSecondName, TFacEmpColumnId::feciFullName});
    }
    if (fBirth) {
        m_dtBirthDate = ABirthDate;
        xparam(TFacEmpColumnId::feciBirthDate);
    }
    if (APost != m_pPost) {
        m_pPost = APost;
        xparam(TFacEmpColumnId::feciPost);
    }
    if (ADepartment != m_pDepartment) {
        if (m_pDepartment)
            m_pDepartment->DecEmployeeCount();
        m_pDepartment = ADepartment;
        if (m_pDepartment)
            m_pDepartment->IncEmployeeCount();
        xparam(TFacEmpColumnId::feciDepartment);
    }
    if (AArIndividual != m_fArIndividual) {
        m_fArIndividual = AArIndividual;
        xparam(TFacEmpColumnId::feciArIndividual);
    }
    if (AAccessRight != m_pAccessRight) {
        m_pAccessRight = AAccessRight;
        xparam(TFacEmpColumnId::feciAccessRight);
    }
    if (APhoneNumber != m_sPhoneNumber) {
        m_sPhoneNumber = APhoneNumber;
        xparam(TFacEmpColumnId::feciPhone);
    }
    if (AEMail != m_sEMail) {
        m_sEMail = AEMail;
        xparam(TFacEmpColumnId::feciEMail);
    }
    if (APhoto != m_sPhoto) {
        m_sPhoto = APhoto;
        xparam(TFacEmpColumnId::feciPhoto);
    }
    if (ADescription != m_sDescription) {
        m_sDescription = ADescription;
        oFac.AddEmpUpdateFlag(TEmpUFlag::empufDescription);
        ResortEmps(oFac, {TFacEmpColumnId::feciDescription});
    }
    return true;
}

bool TEmployee::_RemoveKey(const TFacKey* AKey)
{
    const int i = IndexOfKey(AKey);
    if (i < 0)
        return false;
    _DeleteKey(i);
    return true;
}

int TEmployee::IndexOfKey(const TFacKey* AKey) const
{
    const auto it = std::find(m_aKeys.begin(), m_aKeys.end(), AKey);
    return it == m_aKeys.end() ? -1 : static_cast<int>(it - m_aKeys.begin());
}

QString TEmployee::GetFullName() const
{
    return Trim(m_sLastName + QLatin1Char(' ') + m_sFirstName + QLatin1Char(' ') + m_sSecondName);
}

bool TEmployee::SameName(const QString& AFirstName, const QString& ALastName, const QString& ASecondName) const
{
    return SameText(AFirstName, m_sFirstName) && SameText(ALastName, m_sLastName) &&
           SameText(ASecondName, m_sSecondName);
}

bool TEmployee::SplitFullName(const QString& AFullName, QString& VFirstName, QString& VLastName, QString& VSecondName)
{
    VFirstName.clear();
    VLastName.clear();
    VSecondName.clear();
    const qsizetype p1 = AFullName.indexOf(QLatin1Char(' '));
    if (p1 < 0) {
        VFirstName = AFullName;
    } else {
        VLastName = AFullName.left(p1);
        const qsizetype p2 = AFullName.indexOf(QLatin1Char(' '), p1 + 1);
        if (p2 < 0) {
            VFirstName = AFullName.mid(p1 + 1);
        } else {
            VFirstName = AFullName.mid(p1 + 1, p2 - p1 - 1);
            VSecondName = AFullName.mid(p2 + 1);
        }
    }
    return !VFirstName.isEmpty() || !VLastName.isEmpty() || !VSecondName.isEmpty();
}

QString TEmployee::BuildFullName(const QString& AFirstName, const QString& ALastName, const QString& ASecondName)
{
    QString s = ALastName.isEmpty() ? AFirstName : ALastName + QLatin1Char(' ') + AFirstName;
    if (!ASecondName.isEmpty())
        s += QLatin1Char(' ') + ASecondName;
    return s;
}

bool TEmployee::GetAccessForCtr(const TCtrInfo* ACtr, int ADirection, uint8_t& VAccess) const
{
    VAccess = 0;
    bool fResult = false;
    uint8_t n = 0;
    if (m_pAccessRight && m_pAccessRight->GetAccessForCtr(ACtr, ADirection, n)) {
        VAccess |= n;
        fResult = true;
    }
    if (VAccess == 255 || m_fArIndividual || !m_pDepartment)
        return fResult;
    if (m_pDepartment->GetAccessForCtr(ACtr, ADirection, n)) {
        VAccess |= n;
        return true;
    }
    return fResult;
}

// ---- TPost, TPostList ----

bool TPost::SetTitle(const QString& AValue)
{
    if (AValue == m_sTitle)
        return false;
    TUpdateGuard<TFacility> upd(*m_pFacility);
    if (TDb* pDb = m_pFacility->OpenDb())
        TDbFacRows::SetPostTitle(*pDb, m_nDbRecId, AValue);
    TPostList& oList = *m_pFacility->m_oPosts;
    const int nCur = oList.IndexOf(this);
    int nNew;
    oList.Find(AValue, nNew);
    if (nCur >= 0) {
        if (nCur < nNew)
            --nNew;
        oList.Move(nCur, nNew);
    }
    m_sTitle = AValue;
    m_pFacility->AddUpdateFlag(TFacUFlag::facufPostList);
    m_pFacility->AddUpdateFlag(TFacUFlag::facufPost);
    return true;
}

int TPostList::Insert(std::unique_ptr<TPost> APost)
{
    int i;
    Find(APost->m_sTitle, i);
    return TFacOwnList<TPost>::Insert(i, std::move(APost));
}

bool TPostList::Find(const QString& ATitle, int& AIdx) const
{
    m_oTempPost->m_sTitle = ATitle;
    int lo = 0;
    int hi = Count();
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (AnsiCompareText((*this)[mid]->m_sTitle, m_oTempPost->m_sTitle) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    AIdx = lo;
    return lo < Count() && AnsiCompareText((*this)[lo]->m_sTitle, ATitle) == 0;
}

int TPostList::FindByDbRecId(int64_t AId) const
{
    for (int i = 0; i < Count(); ++i)
        if ((*this)[i]->m_nDbRecId == AId)
            return i;
    return -1;
}

void TPostList::SortByTitle()
{
    Sort([](const TPost* a, const TPost* b) { return AnsiCompareText(a->m_sTitle, b->m_sTitle) < 0; });
}

// ---- adding employees and posts ----

TEmployee* TFacility::NewEmployee(const QString& AFirstName, const QString& ALastName, const QString& ASecondName,
                                  TDateTime ABirthDate, TPost* APost, TDepartment* ADepartment,
                                  TAccessRight* AAccessRight, bool AArIndividual, const QString& APhoneNumber,
                                  const QString& AEMail, const QString& APhoto, const QString& ADescription)
{
    TUpdateGuard<TFacility> upd(*this);
    auto p = std::make_unique<TEmployee>();
    p->m_pFacility = this;
    p->m_sFirstName = AFirstName;
    p->m_sLastName = ALastName;
    p->m_sSecondName = ASecondName;
    p->m_dtBirthDate = ABirthDate;
    p->m_pPost = APost;
    p->m_pDepartment = ADepartment;
    p->m_pAccessRight = AAccessRight;
    p->m_fArIndividual = AArIndividual;
    p->m_sPhoneNumber = APhoneNumber;
    p->m_sEMail = AEMail;
    p->m_sPhoto = APhoto;
    p->m_sDescription = ADescription;
    TEmployee* pEmp = p.get();
    if (ADepartment)
        ADepartment->IncEmployeeCount();
    m_oEmps.Add(std::move(p));
    try {
        AddUpdateFlag(TFacUFlag::facufEmpList);
        if (m_nEmpSort != 0)
            m_fSortEmps = true;
        if (TDb* pDb = OpenDb())
            TDbFacRows::AddEmployee(*pDb, *pEmp);
    } catch (...) {
        if (ADepartment)
            ADepartment->DecEmployeeCount();
        m_oEmps.Delete(m_oEmps.IndexOf(pEmp));
        throw;
    }
    return pEmp;
}

TPost* TFacility::NewPost(const QString& ATitle)
{
    TUpdateGuard<TFacility> upd(*this);
    auto p = std::make_unique<TPost>();
    p->m_pFacility = this;
    p->m_sTitle = ATitle;
    TPost* pPost = p.get();
    m_oPosts->Insert(std::move(p));
    AddUpdateFlag(TFacUFlag::facufPostList);
    try {
        if (TDb* pDb = OpenDb())
            TDbFacRows::AddPost(*pDb, *pPost);
    } catch (...) {
        m_oPosts->Delete(m_oPosts->IndexOf(pPost));
        throw;
    }
    return pPost;
}
