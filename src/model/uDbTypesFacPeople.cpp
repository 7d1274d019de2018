// Employees: setters, names and access; posts and the post list; adding employees and posts.

#include "model/uDbTypesFacPeople.h"

#include "database/uDb.h"
#include "foundation/uGuiTypes.h"
#include "foundation/uSlabPool.h"
#include "foundation/uStrUtils.h"
#include "foundation/uUpdateBracket.h"
#include "model/uDbFacRows.h"
#include "model/uDbTypesFacility.h"
#include "model/uRecordWriteThrough.h"

#include <algorithm>
#include <initializer_list>

namespace {
// Raises the employee list's resort flag when its sort column (without sign) is one of ACols.
void ResortEmps(TFacility& AFac, std::initializer_list<TFacEmpColumnId> ACols)
{
    // The column is compared without its sign, so a change counts for an ascending and a
    // descending order alike. The flag is only raised here; the sort itself waits until the
    // outermost update closes.
    const int nCol = AbsSortCol(AFac.m_nEmpSort);
    for (TFacEmpColumnId c : ACols)
        if (static_cast<int>(c) == nCol)
            AFac.m_fSortEmps = true;
}

// Raises the employee flag and the resort of the employee list when it is sorted by one of ASortCols.
void Announce(TFacility& AFac, TEmpUFlag AFlag, std::initializer_list<TFacEmpColumnId> ASortCols)
{
    // Two separate signals: the flag tells observers what kind of data changed, while the resort
    // is asked for only when the changed column decides the order. A new phone number does not
    // reorder a list sorted by last name.
    AFac.AddEmpUpdateFlag(AFlag);
    ResortEmps(AFac, ASortCols);
}

// Shared by SetNameAndPhoto and SetProperties, which call it only after finding a difference. All
// four name columns are listed because the full name is built from the other three.
void StoreNames(TEmployee& AEmp, const QString& AFirstName, const QString& ALastName, const QString& ASecondName)
{
    AEmp.SetNamesField(AFirstName, ALastName, ASecondName);
    Announce(*AEmp.m_pFacility, TEmpUFlag::empufFullName,
             {TFacEmpColumnId::feciLastName, TFacEmpColumnId::feciFirstName, TFacEmpColumnId::feciSecondName,
              TFacEmpColumnId::feciFullName});
}

// Keeps the employee counts of both departments in step with the link. The old department must be
// counted down before the pointer is overwritten, as nothing else here remembers it. Either side
// may be null: an employee without a department simply adds to no count.
void StoreDepartment(TEmployee& AEmp, TDepartment* AValue)
{
    if (AEmp.m_pDepartment)
        AEmp.m_pDepartment->DecEmployeeCount();
    AEmp.m_pDepartment = AValue;
    if (AEmp.m_pDepartment)
        AEmp.m_pDepartment->IncEmployeeCount();
    Announce(*AEmp.m_pFacility, TEmpUFlag::empufXParam, {TFacEmpColumnId::feciDepartment});
}

// Drops the time of day, so 08:00 and 17:00 on one date are equal and do not count as a changed
// birth date.
bool SameDay(TDateTime a, TDateTime b)
{
    return DateOf(a) == DateOf(b);
}
} // namespace

// ---- TEmployee ----

void* TEmployee::operator new(std::size_t ASize)
{
    // Takes the object from the pool of TEmployee blocks instead of the general heap.
    return SlabNew<TEmployee>(ASize);
}

// Must stay the counterpart of operator new above: an object taken from the pool has to go back to
// it, also when a unique_ptr or an owning list destroys the employee.
void TEmployee::operator delete(void* AP, std::size_t ASize) noexcept
{
    SlabDelete<TEmployee>(AP, ASize);
}

bool TEmployee::SetDescription(const QString& AValue)
{
    return WriteThrough(
        *m_pFacility, AValue != Description(), m_pFacility->OpenDb(),
        [&](TDb& db) { TDbFacRows::SetEmpDescription(db, m_nDbRecId, AValue); },
        [&] {
            SetDescriptionField(AValue);
            Announce(*m_pFacility, TEmpUFlag::empufDescription, {TFacEmpColumnId::feciDescription});
        });
}

bool TEmployee::SetNameAndPhoto(const QString& AFirstName, const QString& ALastName, const QString& ASecondName,
                                const QString& APhoto)
{
    // Taken before the write-through because the memory step needs the same answer that decided
    // whether to write. Reading it again after StoreNames would compare the new names with
    // themselves.
    const bool fSameName = SameName(AFirstName, ALastName, ASecondName);
    return WriteThrough(
        *m_pFacility, !fSameName || APhoto != Photo(), m_pFacility->OpenDb(),
        [&](TDb& db) {
            TDbFacRows::SetEmpNameAndPhoto(db, m_nDbRecId, AFirstName, ALastName, ASecondName, APhoto);
        },
        [&] {
            if (!fSameName)
                StoreNames(*this, AFirstName, ALastName, ASecondName);
            // Tested separately, since the step also runs when only the names differ; an unchanged
            // photo then raises no flag and no resort.
            if (APhoto != Photo()) {
                SetPhotoField(APhoto);
                Announce(*m_pFacility, TEmpUFlag::empufXParam, {TFacEmpColumnId::feciPhoto});
            }
        });
}

bool TEmployee::SetArIndividual(bool AValue)
{
    // The last lambda only announces: WriteThroughField is given the field and the new value, so
    // the assignment is left to it. The same holds for SetPost and SetAccessRight.
    return WriteThroughField(
        *m_pFacility, m_fArIndividual, AValue, m_pFacility->OpenDb(),
        [&](TDb& db) { TDbFacRows::SetEmpArIndividual(db, m_nDbRecId, AValue); },
        [&] { Announce(*m_pFacility, TEmpUFlag::empufXParam, {TFacEmpColumnId::feciArIndividual}); });
}

bool TEmployee::SetPost(TPost* AValue, bool AWrite)
{
    // Without AWrite a null database is passed, so that memory and flags change while the database
    // is left alone.
    return WriteThroughField(
        *m_pFacility, m_pPost, AValue, AWrite ? m_pFacility->OpenDb() : nullptr,
        [&](TDb& db) { TDbFacRows::SetEmpPost(db, m_nDbRecId, RecId(AValue)); },
        [&] { Announce(*m_pFacility, TEmpUFlag::empufXParam, {TFacEmpColumnId::feciPost}); });
}

bool TEmployee::SetAccessRight(TAccessRight* AValue, bool AWrite)
{
    return WriteThroughField(
        *m_pFacility, m_pAccessRight, AValue, AWrite ? m_pFacility->OpenDb() : nullptr,
        [&](TDb& db) { TDbFacRows::SetEmpAccessRight(db, m_nDbRecId, RecId(AValue)); },
        [&] { Announce(*m_pFacility, TEmpUFlag::empufXParam, {TFacEmpColumnId::feciAccessRight}); });
}

bool TEmployee::SetDepartment(TDepartment* AValue, bool AWrite)
{
    // Uses WriteThrough with its own store step, not WriteThroughField, because a plain assignment
    // of the pointer would leave the employee counts of the two departments behind.
    return WriteThrough(
        *m_pFacility, AValue != m_pDepartment, AWrite ? m_pFacility->OpenDb() : nullptr,
        [&](TDb& db) { TDbFacRows::SetEmpDepartment(db, m_nDbRecId, RecId(AValue)); },
        [&] { StoreDepartment(*this, AValue); });
}

bool TEmployee::SetProperties(const QString& AFirstName, const QString& ALastName, const QString& ASecondName,
                              TDateTime ABirthDate, TPost* APost, TDepartment* ADepartment, TAccessRight* AAccessRight,
                              bool AArIndividual, const QString& APhoneNumber, const QString& AEMail,
                              const QString& APhoto, const QString& ADescription)
{
    // Names compare exactly here, unlike in SetNameAndPhoto: changing "anna" to "Anna" counts as a
    // change and is stored.
    const bool fNames = AFirstName != FirstName() || ALastName != LastName() || ASecondName != SecondName();
    const bool fBirth = !SameDay(ABirthDate, m_dtBirthDate);
    // Has to cover each value that the memory step below handles. A field left out of this test
    // would be neither written nor stored when it is the only one that changed.
    const bool fChanged = fNames || fBirth || APost != m_pPost || ADepartment != m_pDepartment ||
                          AAccessRight != m_pAccessRight || AArIndividual != m_fArIndividual ||
                          APhoneNumber != PhoneNumber() || AEMail != EMail() || APhoto != Photo() ||
                          ADescription != Description();
    return WriteThrough(
        *m_pFacility, fChanged, m_pFacility->OpenDb(),
        [&](TDb& db) {
            // One call hands over the whole record, changed or not; the comparison field by field
            // is done for memory only, where it decides which flags and resorts are raised.
            TDbFacRows::SetEmpProperties(db, m_nDbRecId, AFirstName, ALastName, ASecondName, ABirthDate,
                                         RecId(APost), RecId(ADepartment), RecId(AAccessRight), AArIndividual,
                                         APhoneNumber, AEMail, APhoto, ADescription);
        },
        [&] {
            // Each part that changed, in this order.
            const auto Store = [this](auto& VField, const auto& AValue, TFacEmpColumnId ACol) {
                // Compares again for this one field, because fChanged says only that something in
                // the record differs.
                if (VField == AValue)
                    return;
                VField = AValue;
                Announce(*m_pFacility, TEmpUFlag::empufXParam, {ACol});
            };
            if (fNames)
                StoreNames(*this, AFirstName, ALastName, ASecondName);
            if (fBirth) {
                m_dtBirthDate = ABirthDate;
                Announce(*m_pFacility, TEmpUFlag::empufXParam, {TFacEmpColumnId::feciBirthDate});
            }
            Store(m_pPost, APost, TFacEmpColumnId::feciPost);
            // Goes through StoreDepartment instead of Store, so that the employee counts follow
            // the move.
            if (ADepartment != m_pDepartment)
                StoreDepartment(*this, ADepartment);
            Store(m_fArIndividual, AArIndividual, TFacEmpColumnId::feciArIndividual);
            Store(m_pAccessRight, AAccessRight, TFacEmpColumnId::feciAccessRight);
            // The details are not plain fields but sit behind setters, so the setter is passed as
            // a member pointer. AOld refers into the stored details; it is compared before the
            // setter runs and must not be read after it.
            const auto StoreDetail = [this](const QString& AOld, const QString& AValue,
                                            void (TEmployee::*ASet)(const QString&), TFacEmpColumnId ACol) {
                if (AOld == AValue)
                    return;
                (this->*ASet)(AValue);
                Announce(*m_pFacility, TEmpUFlag::empufXParam, {ACol});
            };
            StoreDetail(PhoneNumber(), APhoneNumber, &TEmployee::SetPhoneNumberField, TFacEmpColumnId::feciPhone);
            StoreDetail(EMail(), AEMail, &TEmployee::SetEMailField, TFacEmpColumnId::feciEMail);
            StoreDetail(Photo(), APhoto, &TEmployee::SetPhotoField, TFacEmpColumnId::feciPhoto);
            // Kept apart from StoreDetail because a description raises its own flag,
            // empufDescription, not empufXParam.
            if (ADescription != Description()) {
                SetDescriptionField(ADescription);
                Announce(*m_pFacility, TEmpUFlag::empufDescription, {TFacEmpColumnId::feciDescription});
            }
        });
}

bool TEmployee::_RemoveKey(const TFacKey* AKey)
{
    // Takes the key off this employee's list but does not free it. The index must be tested first:
    // _DeleteKey does no range check and would erase before the beginning for -1.
    const int i = IndexOfKey(AKey);
    if (i < 0)
        return false;
    _DeleteKey(i);
    return true;
}

int TEmployee::IndexOfKey(const TFacKey* AKey) const
{
    // Compares pointers, not key numbers, so it finds this very key object and not another one
    // with an equal number.
    const auto it = std::find(m_aKeys.begin(), m_aKeys.end(), AKey);
    return it == m_aKeys.end() ? -1 : static_cast<int>(it - m_aKeys.begin());
}

QString TEmployee::GetFullName() const
{
    // The two blanks are added even around empty names and trimmed at the ends: with only the
    // first name "Aa" the text " Aa " becomes "Aa". A missing first name leaves two blanks in the
    // middle.
    return Trim(LastName() + QLatin1Char(' ') + FirstName() + QLatin1Char(' ') + SecondName());
}

bool TEmployee::SameName(const QString& AFirstName, const QString& ALastName, const QString& ASecondName) const
{
    return SameText(AFirstName, FirstName()) && SameText(ALastName, LastName()) &&
           SameText(ASecondName, SecondName());
}

bool TEmployee::SplitFullName(const QString& AFullName, QString& VFirstName, QString& VLastName, QString& VSecondName)
{
    VFirstName.clear();
    VLastName.clear();
    VSecondName.clear();
    // Example: "Aa Bb Cc Dd" has p1 = 2 and p2 = 5, which gives last "Aa", first "Bb" and second
    // "Cc Dd". With two blanks in a row, "Aa  Bb" has p1 = 2 and p2 = 3, so the first name is
    // empty and the second is "Bb".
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
    // An empty text or a single blank leaves all three parts empty and returns false.
    return !VFirstName.isEmpty() || !VLastName.isEmpty() || !VSecondName.isEmpty();
}

QString TEmployee::BuildFullName(const QString& AFirstName, const QString& ALastName, const QString& ASecondName)
{
    // Nothing is trimmed: last "Aa" with an empty first name gives "Aa " with a trailing blank.
    // SplitFullName reads that back as a last name, whereas "Aa" alone would become the first
    // name.
    QString s = ALastName.isEmpty() ? AFirstName : ALastName + QLatin1Char(' ') + AFirstName;
    if (!ASecondName.isEmpty())
        s += QLatin1Char(' ') + ASecondName;
    return s;
}

bool TEmployee::GetAccessForCtr(const TCtrInfo* ACtr, int ADirection, uint8_t& VAccess) const
{
    // Cleared first, so the caller gets 0 when neither source has an entry. The result tells
    // whether an entry was found, which is not the same as a non-zero access.
    VAccess = 0;
    bool fResult = false;
    uint8_t n = 0;
    if (m_pAccessRight && m_pAccessRight->GetAccessForCtr(ACtr, ADirection, n)) {
        VAccess |= n;
        fResult = true;
    }
    // With 255 all eight bits are set and the department could add nothing, so its lookup is
    // skipped.
    if (VAccess == 255 || m_fArIndividual || !m_pDepartment)
        return fResult;
    // The two sources are joined bit by bit: 3 from the employee's own right and 4 from the
    // department give 7. The value of n is used only after a lookup that returned true.
    if (m_pDepartment->GetAccessForCtr(ACtr, ADirection, n)) {
        VAccess |= n;
        return true;
    }
    return fResult;
}

// ---- TPost, TPostList ----

bool TPost::SetTitle(const QString& AValue)
{
    // An exact comparison, so a change of case alone is still stored, although it does not change
    // the sort place.
    if (AValue == m_sTitle)
        return false;
    TUpdateGuard<TFacility> upd(*m_pFacility);
    // Written before memory is touched: if the database throws, the title and the order of the
    // list stay as they were.
    if (TDb* pDb = m_pFacility->OpenDb())
        TDbFacRows::SetPostTitle(*pDb, m_nDbRecId, AValue);
    TPostList& oList = *m_pFacility->m_oPosts;
    const int nCur = oList.IndexOf(this);
    int nNew;
    // Searched while this post still has its old title, because the binary search needs a list
    // that is in order. The result is ignored: an equal title is allowed and merely fixes the
    // place.
    oList.Find(AValue, nNew);
    if (nCur >= 0) {
        // Taking the post out shifts those behind it down by one. With A, C, E, G, renaming A to F
        // finds place 3, which becomes 2 and gives C, E, F, G. Moving towards the front needs no
        // correction.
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
    // The title must be set before the post is inserted. A post with an equal title goes in front
    // of those already there.
    Find(APost->m_sTitle, i);
    return TFacOwnList<TPost>::Insert(i, std::move(APost));
}

bool TPostList::Find(const QString& ATitle, int& AIdx) const
{
    // The temporary post is a shared scratch object that is written even though the method is
    // const, one more reason to stay on the main thread.
    m_oTempPost->m_sTitle = ATitle;
    int lo = 0;
    int hi = Count();
    // Posts before lo sort below the title, posts from hi on do not. With B, D, D a search for D
    // ends at 1 and returns true; C also ends at 1 but returns false; E ends at 3, which equals
    // Count().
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
    // Must use the same comparison as Find; in another order the binary search would miss titles
    // and insert at wrong places.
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
    p->SetNamesField(AFirstName, ALastName, ASecondName);
    p->m_dtBirthDate = ABirthDate;
    p->m_pPost = APost;
    p->m_pDepartment = ADepartment;
    p->m_pAccessRight = AAccessRight;
    p->m_fArIndividual = AArIndividual;
    p->SetPhoneNumberField(APhoneNumber);
    p->SetEMailField(AEMail);
    p->SetPhotoField(APhoto);
    p->SetDescriptionField(ADescription);
    // Kept because p is empty once ownership has moved to the list.
    TEmployee* pEmp = p.get();
    // Assigning the field directly does not count the employee, so the count is raised here and
    // taken back if the database write fails.
    if (ADepartment)
        ADepartment->IncEmployeeCount();
    m_oEmps.Add(std::move(p));
    try {
        AddUpdateFlag(TFacUFlag::facufEmpList);
        // A new employee may belong anywhere, so whichever column is sorted by asks for a resort.
        if (m_nEmpSort != 0)
            m_fSortEmps = true;
        if (TDb* pDb = OpenDb())
            TDbFacRows::AddEmployee(*pDb, *pEmp);
    } catch (...) {
        // Undoes the count and the list entry, then passes the error on, so memory holds no
        // employee that the database refused. The entry is looked up by pointer, and pEmp must not
        // be used after the deletion.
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
    // Needs the title set above, since Insert files the post by it. The list owns the post from
    // here on.
    m_oPosts->Insert(std::move(p));
    AddUpdateFlag(TFacUFlag::facufPostList);
    try {
        if (TDb* pDb = OpenDb())
            TDbFacRows::AddPost(*pDb, *pPost);
    } catch (...) {
        // A failed write takes the post out again before the error goes on to the caller.
        m_oPosts->Delete(m_oPosts->IndexOf(pPost));
        throw;
    }
    return pPost;
}
