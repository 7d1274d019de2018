// The comparers of the facility's five lists, applied when the outermost update closes. Texts compare by
// the user locale without case; a descending order reverses the comparison, but items without a value
// (no post, department, access right or holder) stay last in both directions. No secondary key.

#include "foundation/uGuiTypes.h"
#include "foundation/uKeyNum.h"
#include "foundation/uStrUtils.h"
#include "model/uDbDocBase.h"
#include "model/uDbTypesFacility.h"

#include <optional>

namespace {
// Needs only the less-than operator, so it serves counts, dates, enums and flags. For flags false
// comes before true in ascending order.
template <class T> int Cmp(const T& a, const T& b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

int CmpText(const QString& a, const QString& b)
{
    return AnsiCompareText(a, b);
}

// A comparer of two items: the comparison, or none for "a has no value" handling done by the caller.
// AValueA/AValueB tell whether each item has the value; items without it sort last in both directions.
template <class T> using TCmp = std::function<int(const T*, const T*)>;
// Left empty for columns where an item cannot lack the value; MakeLess then goes straight to the
// comparison.
template <class T> using THas = std::function<bool(const T*)>;

// Turns a three-way comparison into the less-than test that the lists sort by. The closure copies
// what it needs, so it stays valid after this function returns.
template <class T> std::function<bool(const T*, const T*)> MakeLess(int32_t ASort, TCmp<T> ACmp, THas<T> AHas)
{
    const bool fDesc = ASort < 0;
    return [=](const T* a, const T* b) {
        if (AHas) {
            const bool fa = AHas(a);
            const bool fb = AHas(b);
            // Decided before the direction is looked at, which is why an item without a value
            // lands last in a descending order too.
            if (fa != fb)
                return fa;
            // Both lack the value and count as equal. Returning here also protects the comparers,
            // several of which follow the pointer without testing it.
            if (!fa)
                return false;
        }
        const int n = ACmp(a, b);
        // Equal items must give false in both directions. Descending therefore tests n > 0 and
        // does not negate the ascending answer, which would make two equal items each less than
        // the other.
        return fDesc ? n > 0 : n < 0;
    };
}

template <class TNode>
void SortTree(TFacOwnList<TNode>& AList, const std::function<bool(const TNode*, const TNode*)>& ALess)
{
    // Sorts the siblings of one level and then goes down into their children with the same test.
    // Nodes never change their parent, and the recursion ends where a node has no children.
    AList.Sort(ALess);
    for (TNode* p : AList)
        SortTree(p->Children(), ALess);
}

QString PathOf(const TAccessRight* p)
{
    return p ? p->GetPath() : QString();
}

} // namespace

// Sort columns are numbered from 1 and a negative number means descending: -2 puts the areas with
// the most controllers first.
void TFacility::SortAreas()
{
    TCmp<TArea> cmp;
    switch (AbsSortCol(m_nAreaSort)) {
    case 1:
        cmp = [](const TArea* a, const TArea* b) { return CmpText(a->m_sName, b->m_sName); };
        break;
    case 2:
        cmp = [](const TArea* a, const TArea* b) { return Cmp(a->m_nControllers, b->m_nControllers); };
        break;
    case 3:
        cmp = [](const TArea* a, const TArea* b) { return CmpText(a->m_sDescription, b->m_sDescription); };
        break;
    default:
        // An unknown column, or 0 for no sorting, leaves the present order untouched.
        return;
    }
    SortTree(m_oAreas, MakeLess<TArea>(m_nAreaSort, cmp, nullptr));
}

void TFacility::SortDeps()
{
    TCmp<TDepartment> cmp;
    THas<TDepartment> has;
    using D = const TDepartment*;
    switch (AbsSortCol(m_nDepSort)) {
    case 1:
        cmp = [](D a, D b) { return CmpText(a->m_sName, b->m_sName); };
        break;
    case 2:
        cmp = [](D a, D b) { return Cmp(a->m_nEmployees, b->m_nEmployees); };
        break;
    case 3:
        // Rights compare by path, not by bare name. The test in the next statement keeps
        // departments without a right out of this comparison.
        cmp = [](D a, D b) { return CmpText(PathOf(a->m_pAccessRight), PathOf(b->m_pAccessRight)); };
        has = [](D a) { return a->m_pAccessRight != nullptr; };
        break;
    case 4:
        cmp = [](D a, D b) { return CmpText(a->m_sDescription, b->m_sDescription); };
        break;
    default:
        return;
    }
    SortTree(m_oDeps, MakeLess<TDepartment>(m_nDepSort, cmp, has));
}

void TFacility::SortARs()
{
    TCmp<TAccessRight> cmp;
    using R = const TAccessRight*;
    switch (AbsSortCol(m_nArSort)) {
    case 1:
        cmp = [](R a, R b) { return CmpText(a->m_sName, b->m_sName); };
        break;
    case 2:
        // Compares how many controller permissions a right holds, not what they allow.
        cmp = [](R a, R b) { return Cmp(a->m_oCtrPerms.Count(), b->m_oCtrPerms.Count()); };
        break;
    case 3:
        cmp = [](R a, R b) { return CmpText(a->m_sDescription, b->m_sDescription); };
        break;
    default:
        return;
    }
    SortTree(m_oARs, MakeLess<TAccessRight>(m_nArSort, cmp, nullptr));
}

void TFacility::SortEmps()
{
    using E = const TEmployee*;
    using C = TFacEmpColumnId;
    TCmp<TEmployee> cmp;
    THas<TEmployee> has;
    // The cast is harmless for numbers outside the enum: they reach the default branch and the
    // list stays as it is.
    switch (static_cast<C>(AbsSortCol(m_nEmpSort))) {
    case C::feciLastName:
        cmp = [](E a, E b) { return CmpText(a->LastName(), b->LastName()); };
        break;
    case C::feciFirstName:
        cmp = [](E a, E b) { return CmpText(a->FirstName(), b->FirstName()); };
        break;
    case C::feciSecondName:
        cmp = [](E a, E b) { return CmpText(a->SecondName(), b->SecondName()); };
        break;
    case C::feciFullName:
        // The full name is put together anew for both sides of each comparison, unlike the key
        // texts in SortKeys, which are prepared once.
        cmp = [](E a, E b) { return CmpText(a->GetFullName(), b->GetFullName()); };
        break;
    case C::feciBirthDate:
        cmp = [](E a, E b) { return Cmp(a->m_dtBirthDate, b->m_dtBirthDate); };
        break;
    case C::feciPost:
        // Follows m_pPost without a test and relies on has, set in the next statement. Dropping
        // has would crash on the first employee without a post.
        cmp = [](E a, E b) { return CmpText(a->m_pPost->m_sTitle, b->m_pPost->m_sTitle); };
        has = [](E a) { return a->m_pPost != nullptr; };
        break;
    case C::feciDepartment:
        cmp = [](E a, E b) { return CmpText(PathOf(a->m_pDepartment), PathOf(b->m_pDepartment)); };
        has = [](E a) { return a->m_pDepartment != nullptr; };
        break;
    case C::feciPhone:
        cmp = [](E a, E b) { return CmpText(a->PhoneNumber(), b->PhoneNumber()); };
        break;
    case C::feciEMail:
        cmp = [](E a, E b) { return CmpText(a->EMail(), b->EMail()); };
        break;
    case C::feciPhoto:
        cmp = [](E a, E b) { return CmpText(a->Photo(), b->Photo()); };
        break;
    case C::feciKeys:
        // Orders by the number of keys held; the key numbers play no part.
        cmp = [](E a, E b) { return Cmp(a->m_aKeys.size(), b->m_aKeys.size()); };
        break;
    case C::feciAccessRight:
        cmp = [](E a, E b) { return CmpText(PathOf(a->m_pAccessRight), PathOf(b->m_pAccessRight)); };
        has = [](E a) { return a->m_pAccessRight != nullptr; };
        break;
    case C::feciArIndividual:
        cmp = [](E a, E b) { return Cmp(a->m_fArIndividual, b->m_fArIndividual); };
        break;
    case C::feciDescription:
        cmp = [](E a, E b) { return CmpText(a->Description(), b->Description()); };
        break;
    default:
        return;
    }
    // Employees form a flat list, so no walk through a tree is needed.
    m_oEmps.Sort(MakeLess<TEmployee>(m_nEmpSort, cmp, has));
}

void TFacility::SortKeys()
{
    using K = const TFacKey*;
    using C = TFacKeyColumnId;
    TCmp<TFacKey> cmp;
    THas<TFacKey> has;
    switch (static_cast<C>(AbsSortCol(m_nKeySort))) {
    case C::fkciNumber:
        // With a view format chosen, keys are ordered by the text it gives and not by the number
        // itself, so the order matches that format.
        if (const TKeyFormat* pFmt = g_pDbDocBase ? g_pDbDocBase->m_pKeyViewFmt : nullptr) {
            // Each text once, not once per comparison.
            QHash<const TFacKey*, QString> oTexts;
            // All keys of the list have to be entered, because a lookup of a missing one would
            // quietly give an empty text.
            for (TFacKey* p : m_oKeys)
                oTexts.insert(p, p->m_rKeyNum.FormatNumDef(pFmt, QString()));
            // The comparer holds oTexts by reference, so the sort must run inside this block,
            // while the table is alive. That is why this case sorts by itself and does not hand a
            // comparer to the common call at the end.
            m_oKeys.Sort(MakeLess<TFacKey>(
                m_nKeySort, [&](K a, K b) { return CompareStr(oTexts.value(a), oTexts.value(b)); }, nullptr));
            return;
        }
        // Without a view format the numbers themselves are compared, in the order of the key
        // index.
        cmp = [](K a, K b) { return CompareKeyNumIndexOrder(a->m_rKeyNum, b->m_rKeyNum); };
        break;
    case C::fkciShort:
        cmp = [](K a, K b) { return Cmp(a->m_rKeyNum.IsShort(), b->m_rKeyNum.IsShort()); };
        break;
    case C::fkciDual:
        cmp = [](K a, K b) { return Cmp(a->m_rKeyNum.IsDual(), b->m_rKeyNum.IsDual()); };
        break;
    case C::fkciFunctional:
        cmp = [](K a, K b) { return Cmp(a->m_fFunctional, b->m_fFunctional); };
        break;
    case C::fkciType:
        cmp = [](K a, K b) { return Cmp(a->m_nKeyType, b->m_nKeyType); };
        break;
    case C::fkciEmployee:
        // Reaches the name through the holder, so has must exclude keys that nobody holds.
        cmp = [](K a, K b) { return CmpText(a->m_pEmployee->GetFullName(), b->m_pEmployee->GetFullName()); };
        has = [](K a) { return a->m_pEmployee != nullptr; };
        break;
    case C::fkciDepartment:
        cmp = [](K a, K b) {
            return CmpText(PathOf(a->m_pEmployee->m_pDepartment), PathOf(b->m_pEmployee->m_pDepartment));
        };
        // Two links have to exist here. The holder is tested first, and a key whose holder has no
        // department goes last together with the keys that have no holder.
        has = [](K a) { return a->m_pEmployee && a->m_pEmployee->m_pDepartment; };
        break;
    case C::fkciPhoto:
        cmp = [](K a, K b) { return CmpText(a->m_pEmployee->Photo(), b->m_pEmployee->Photo()); };
        has = [](K a) { return a->m_pEmployee != nullptr; };
        break;
    case C::fkciCreated:
        cmp = [](K a, K b) { return Cmp(a->m_dtCreated, b->m_dtCreated); };
        break;
    case C::fkciAccessRight:
        // Looks at the key's own right; a right that comes from the holder does not count for this
        // order.
        cmp = [](K a, K b) { return CmpText(PathOf(a->m_pAccessRight), PathOf(b->m_pAccessRight)); };
        has = [](K a) { return a->m_pAccessRight != nullptr; };
        break;
    case C::fkciArIndividual:
        cmp = [](K a, K b) { return Cmp(a->m_fArIndividual, b->m_fArIndividual); };
        break;
    case C::fkciDescription:
        cmp = [](K a, K b) { return CmpText(a->Description(), b->Description()); };
        break;
    default:
        return;
    }
    // Reached by the cases that only set a comparer. The number column with a view format has
    // already returned.
    m_oKeys.Sort(MakeLess<TFacKey>(m_nKeySort, cmp, has));
}
