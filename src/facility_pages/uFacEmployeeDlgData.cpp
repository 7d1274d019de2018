/*
 * Gathers the field values shared by the selected employees, holds them while they are edited, and
 * writes them back to the facility. Load takes the first employee's values, strikes out the fields
 * in which another one differs and blanks them; m_nParams then tells what is common and
 * m_nCurrParams what will be written. Apply settles the post, checks the names and takes the
 * create or the edit path, so Load has to run first to set m_nEmpCount and both sets. After a
 * create, the object goes on as an editor of the employee it made. The keys table reads its rows
 * from a vector it does not own.
 */
#include "facility_pages/uFacEmployeeDlgData.h"

#include "app/uApp.h"
#include "facility_pages/uFacTreeRules.h"
#include "facility_pages/uFacTreeViewData.h"
#include "foundation/Zyb.Application.h"
#include "foundation/uFileUtils.h"
#include "foundation/uTextUtils.h"
#include "foundation/uUpdateBracket.h"
#include "model/uDbTypesFacPeople.h"
#include "model/uDbTypesFacTrees.h"
#include "model/uDbTypesFacility.h"
#include "storage/uDbDoc.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

using TEmpParam = TFacEmployeeDlgData::TParamId;

// Birth dates are compared by day, so a time part makes no difference: 36526.25 and 36526.75 are
// the same date and the field stays common.
bool EmpSameDay(TDateTime A, TDateTime B)
{
    return DateOf(A) == DateOf(B);
}

} // namespace

// A new TParamId has to be added here and in DropDiffering, ClearUncommon and WriteTo. If it is
// missing here, Load never counts it as common and starts it as not written.
TFacEmployeeDlgData::TParamIds TFacEmployeeDlgData::AllParams()
{
    return {TEmpParam::piFirstName, TEmpParam::piLastName,    TEmpParam::piSecondName,   TEmpParam::piBirthDate,
            TEmpParam::piPost,      TEmpParam::piDepartment,  TEmpParam::piPhoneNumber,  TEmpParam::piEMail,
            TEmpParam::piPhoto,     TEmpParam::piAccessRight, TEmpParam::piArIndividual, TEmpParam::piDescription};
}

// Changes only what Apply writes, not m_nParams: a field the employees do not share can be
// switched on to give them all one value, and Common still reports it as differing.
void TFacEmployeeDlgData::SetWritten(TParamId A, bool AOn)
{
    if (AOn)
        m_nCurrParams.Include(A);
    else
        m_nCurrParams.Exclude(A);
}

QString TFacEmployeeDlgData::CaptionSuffix() const
{
    if (m_nEmpCount <= 1)
        return {};
    return QStringLiteral(" (") + QCoreApplication::translate("TfmFacEmployeeDlg", "%1 pcs.").arg(m_nEmpCount) +
           QStringLiteral(")");
}

// With three employees whose posts are A, A and B, the third one drops piPost: the post is
// blanked, and Apply leaves each of them its own post unless piPost is switched on again.
void TFacEmployeeDlgData::Load()
{
    m_nParams = AllParams();
    m_nEmpCount = 0;
    m_aKeys.clear();
    if (m_fCreateMode) {
        m_nEmpCount = 1;
        m_nParams = AllParams();
        // A default employee supplies the starting values, and since nothing is compared with it,
        // every field stays common and will be written.
        TEmployee none;
        TakeFirst(none);
    } else {
        for (const TEmployee* p : m_rFacility.m_oEmps) {
            if (!p->Selected())
                continue;
            // The increment both counts the employee and picks out the first one, whose values and
            // keys are taken; later ones are only compared with it.
            if (++m_nEmpCount == 1) {
                TakeFirst(*p);
                m_aKeys.assign(p->m_aKeys.begin(), p->m_aKeys.end());
            } else {
                DropDiffering(*p);
            }
        }
    }
    ClearUncommon();
    m_nCurrParams = m_nParams;
}

void TFacEmployeeDlgData::TakeFirst(const TEmployee& AEmp)
{
    m_sFirstName = AEmp.FirstName();
    m_sLastName = AEmp.LastName();
    m_sSecondName = AEmp.SecondName();
    m_dtBirthDate = AEmp.m_dtBirthDate;
    m_pPost = AEmp.m_pPost;
    // The title is held beside the pointer because the text can be typed freely; MakeTypedPost
    // brings the two together again.
    m_sPost = AEmp.m_pPost != nullptr ? AEmp.m_pPost->m_sTitle : QString();
    m_pDepartment = AEmp.m_pDepartment;
    m_sPhoneNumber = AEmp.PhoneNumber();
    m_sEMail = AEmp.EMail();
    m_sPhoto = AEmp.Photo();
    m_pAccessRight = AEmp.m_pAccessRight;
    m_fArIndividual = AEmp.m_fArIndividual;
    m_sDescription = AEmp.Description();
}

// Comparing with the first employee alone is enough: if each one equals the first, they all equal
// one another. Fields are only ever excluded here, so a later match cannot bring one back.
void TFacEmployeeDlgData::DropDiffering(const TEmployee& AEmp)
{
    const std::pair<TEmpParam, bool> aDiffers[] = {
        {TEmpParam::piFirstName, AEmp.FirstName() != m_sFirstName},
        {TEmpParam::piLastName, AEmp.LastName() != m_sLastName},
        {TEmpParam::piSecondName, AEmp.SecondName() != m_sSecondName},
        {TEmpParam::piBirthDate, !EmpSameDay(AEmp.m_dtBirthDate, m_dtBirthDate)},
        {TEmpParam::piPost, AEmp.m_pPost != m_pPost},
        {TEmpParam::piDepartment, AEmp.m_pDepartment != m_pDepartment},
        {TEmpParam::piPhoneNumber, AEmp.PhoneNumber() != m_sPhoneNumber},
        {TEmpParam::piEMail, AEmp.EMail() != m_sEMail},
        {TEmpParam::piPhoto, AEmp.Photo() != m_sPhoto},
        {TEmpParam::piAccessRight, AEmp.m_pAccessRight != m_pAccessRight},
        {TEmpParam::piArIndividual, AEmp.m_fArIndividual != m_fArIndividual},
        {TEmpParam::piDescription, AEmp.Description() != m_sDescription}};
    for (const auto& [nParam, fDiffers] : aDiffers)
        if (fDiffers)
            m_nParams.Exclude(nParam);
}

void TFacEmployeeDlgData::ClearUncommon()
{
    const auto clear = [this](TEmpParam AParam, auto& VValue) {
        if (!Common(AParam))
            VValue = {};
    };
    clear(TEmpParam::piFirstName, m_sFirstName);
    clear(TEmpParam::piLastName, m_sLastName);
    clear(TEmpParam::piSecondName, m_sSecondName);
    clear(TEmpParam::piBirthDate, m_dtBirthDate);
    clear(TEmpParam::piPost, m_pPost);
    // The text goes together with the pointer. If it stayed, switching piPost on would let
    // MakeTypedPost turn the first employee's title into the post of all of them.
    clear(TEmpParam::piPost, m_sPost);
    clear(TEmpParam::piDepartment, m_pDepartment);
    clear(TEmpParam::piPhoneNumber, m_sPhoneNumber);
    clear(TEmpParam::piEMail, m_sEMail);
    clear(TEmpParam::piPhoto, m_sPhoto);
    clear(TEmpParam::piAccessRight, m_pAccessRight);
    clear(TEmpParam::piArIndividual, m_fArIndividual);
    clear(TEmpParam::piDescription, m_sDescription);
}

// ---- lists ----

std::vector<TPost*> TFacEmployeeDlgData::Posts() const
{
    return std::vector<TPost*>(m_rFacility.m_oPosts->begin(), m_rFacility.m_oPosts->end());
}

std::vector<std::pair<TDepartment*, QString>> TFacEmployeeDlgData::IndentedDepartments() const
{
    std::vector<std::pair<TDepartment*, QString>> a;
    FacTreeIndentedNames(m_rFacility.m_oDeps, 0, a);
    return a;
}

std::vector<std::pair<TAccessRight*, QString>> TFacEmployeeDlgData::IndentedAccessRights() const
{
    std::vector<std::pair<TAccessRight*, QString>> a;
    FacTreeIndentedNames(m_rFacility.m_oARs, 0, a);
    return a;
}

void TFacEmployeeDlgData::DropMissingPost()
{
    // The post is sought by pointer. Once it is null, the text that stays lets MakeTypedPost find
    // or create a post of that title at the next Apply.
    if (m_pPost != nullptr && m_rFacility.m_oPosts->IndexOf(m_pPost) < 0)
        m_pPost = nullptr;
}

// ---- photo and e-mail ----

QString TFacEmployeeDlgData::ProposedPhotoName() const
{
    if (!m_sPhoto.isEmpty())
        return m_sPhoto;
    return MakeSafeFileName(TEmployee::BuildFullName(m_sFirstName, m_sLastName, m_sSecondName), 0);
}

QString TFacEmployeeDlgData::PhotoNameOfSaved(const QString& APath, const QString& APhotoDir)
{
    return ExtractRelativePathTo(APath, WithoutTrailingSlash(APhotoDir));
}

QString TFacEmployeeDlgData::PhotoShowTarget(const QString& APhoto, const QString& APhotoDir, bool& VSelect)
{
    const QString sResolved = CombinePath(APhoto, APhotoDir);
    // The name is tried in the photo folder first; only when no such file exists is it taken by
    // itself, with its environment variables expanded.
    const QString sPath = QFileInfo::exists(sResolved) ? sResolved : ExpandEnvStr(APhoto);
    VSelect = !APhoto.isEmpty();
    return VSelect ? sPath : GetExistingDir(sResolved);
}

bool TFacEmployeeDlgData::EMailValid(const QString& AText)
{
    return AText.isEmpty() || IsValidEMailList(AText);
}

// ---- apply ----

void TFacEmployeeDlgData::MakeTypedPost()
{
    // A post that is already chosen wins over the text. A blank text leaves the pointer null, and
    // WriteTo then passes on "no post".
    if (!Written(TEmpParam::piPost) || m_pPost != nullptr || m_sPost.trimmed().isEmpty())
        return;
    const QString sTitle = m_sPost.trimmed();
    // An existing post of that title is used before a new one is made, so typing a known title
    // does not add it twice.
    m_pPost = m_rFacility.GetPostByTitle(sTitle, false);
    if (m_pPost == nullptr)
        m_pPost = m_rFacility.NewPost(sTitle);
}

QString TFacEmployeeDlgData::ReplaceQuestion() const
{
    return QCoreApplication::translate("TfmFacEmployeeDlg", "\"%1\" is already in the list. Replace it?")
        .arg(TEmployee::BuildFullName(m_sFirstName, m_sLastName, m_sSecondName));
}

TFacEmployeeDlgData::TApplyResult TFacEmployeeDlgData::Apply(const TAskReplace& AAskReplace)
{
    MakeTypedPost();
    // The names are required only for a single employee. In a bulk edit they are blank whenever
    // they differ, and WriteTo does not write them anyway.
    if (m_nEmpCount == 1 && m_sFirstName.isEmpty() && m_sLastName.isEmpty() && m_sSecondName.isEmpty())
        return TApplyResult::arEmptyNames;
    return m_fCreateMode ? ApplyCreated(AAskReplace) : ApplyEdited(AAskReplace);
}

TFacEmployeeDlgData::TApplyResult TFacEmployeeDlgData::ApplyCreated(const TAskReplace& AAskReplace)
{
    // The question comes before the update bracket and before any change to the employees, so a
    // refusal leaves the list as it was.
    const int nFound = m_rFacility.FindEmployeeByName(m_sFirstName, m_sLastName, m_sSecondName, 0);
    if (nFound >= 0 && !AAskReplace(ReplaceQuestion()))
        return TApplyResult::arRefused;
    TUpdateGuard<TFacility> upd(m_rFacility);
    if (nFound >= 0)
        m_rFacility.DeleteEmployee(nFound);
    // The new employee has to be the only selected one: m_fCreateMode is switched off below, and a
    // further Apply takes the edit path, which writes to whatever is selected.
    m_rFacility.SetAllEmpSelectFlag(false);
    m_pNewEmp =
        m_rFacility.NewEmployee(m_sFirstName, m_sLastName, m_sSecondName, m_dtBirthDate, m_pPost, m_pDepartment,
                                m_pAccessRight, m_fArIndividual, m_sPhoneNumber, m_sEMail, m_sPhoto, m_sDescription);
    m_pNewEmp->SetSelected(true);
    m_fCreateMode = false;
    return TApplyResult::arDone;
}

TFacEmployeeDlgData::TApplyResult TFacEmployeeDlgData::ApplyEdited(const TAskReplace& AAskReplace)
{
    TEmployee* pOther = nullptr;
    if (m_nEmpCount == 1) {
        const TFacility::TEmpList& aEmps = m_rFacility.m_oEmps;
        int nFound = m_rFacility.FindEmployeeByName(m_sFirstName, m_sLastName, m_sSecondName, 0);
        // The search may hit the edited employee itself, which is no namesake, so it goes on
        // behind it. With the name at 2 (the edited one) and 7, the first search gives 2, the
        // second starts at 3 and gives 7, and that employee is offered for replacement.
        if (nFound >= 0 && aEmps[nFound]->Selected())
            nFound = m_rFacility.FindEmployeeByName(m_sFirstName, m_sLastName, m_sSecondName, nFound + 1);
        pOther = nFound >= 0 ? aEmps[nFound] : nullptr;
        if (pOther != nullptr && !AAskReplace(ReplaceQuestion()))
            return TApplyResult::arRefused;
    }
    TUpdateGuard<TFacility> upd(m_rFacility);
    // The namesake is removed before the names are written, so the two do not stand in the list
    // under one name.
    if (pOther != nullptr)
        m_rFacility.DeleteEmployee(m_rFacility.m_oEmps.IndexOf(pOther));
    for (int i = m_rFacility.m_oEmps.Count() - 1; i >= 0; --i)
        if (TEmployee* p = m_rFacility.m_oEmps[i]; p->Selected())
            WriteTo(*p, m_nEmpCount == 1);
    return TApplyResult::arDone;
}

void TFacEmployeeDlgData::WriteTo(TEmployee& AEmp, bool ANames)
{
    // Fields that are not written are passed back with the employee's own value, because
    // SetProperties takes the whole set at once.
    const auto pick = [this](TEmpParam AParam, const auto& AMine, const auto& AOwn) {
        return Written(AParam) ? AMine : AOwn;
    };
    AEmp.SetProperties(
        ANames ? m_sFirstName : AEmp.FirstName(), ANames ? m_sLastName : AEmp.LastName(),
        ANames ? m_sSecondName : AEmp.SecondName(), pick(TEmpParam::piBirthDate, m_dtBirthDate, AEmp.m_dtBirthDate),
        pick(TEmpParam::piPost, m_pPost, AEmp.m_pPost),
        pick(TEmpParam::piDepartment, m_pDepartment, AEmp.m_pDepartment),
        pick(TEmpParam::piAccessRight, m_pAccessRight, AEmp.m_pAccessRight),
        pick(TEmpParam::piArIndividual, m_fArIndividual, AEmp.m_fArIndividual),
        pick(TEmpParam::piPhoneNumber, m_sPhoneNumber, AEmp.PhoneNumber()),
        pick(TEmpParam::piEMail, m_sEMail, AEmp.EMail()), pick(TEmpParam::piPhoto, m_sPhoto, AEmp.Photo()),
        pick(TEmpParam::piDescription, m_sDescription, AEmp.Description()));
}

// ---- the keys table ----

void TEmpKeyViewData::UpdateAllView()
{
    // The cached rows hold texts and key pointers, so they are refilled before the base class
    // updates the view from them.
    RefillCache();
    TTableViewData::UpdateAllView();
}

// A row outside the vector ends with a null m_pKey and empty texts, which GetData takes as nothing
// to put. Texts go into slots 1 to 5, and row 0 is numbered 1.
void TEmpKeyViewData::FillRowItem(int ARow, TEmpKeyViewItem& VItem)
{
    VItem.ClearImages();
    VItem.m_aText.fill(QString());
    VItem.m_pKey = ARow >= 0 && ARow < int(m_rKeys.size()) ? m_rKeys[size_t(ARow)] : nullptr;
    const TFacKey* pKey = VItem.m_pKey;
    if (pKey == nullptr)
        return;
    const TKeyFormat* pFmt = g_pDbDoc != nullptr ? g_pDbDoc->m_pKeyViewFmt : nullptr;
    VItem.m_aText[1] = QString::number(ARow + 1);
    VItem.m_aText[2] = pKey->m_rKeyNum.FormatNumDef(pFmt, QString());
    VItem.m_aText[3] = pKey->m_pAccessRight != nullptr ? pKey->m_pAccessRight->GetPath() : QString();
    VItem.m_aText[4] = g_pApp != nullptr ? g_pApp->m_aFlagStrs[pKey->m_fArIndividual ? 1 : 0]
                                         : QString(pKey->m_fArIndividual ? QLatin1Char('+') : QLatin1Char('-'));
    VItem.m_aText[5] = FacTreeFirstLine(pKey->Description());
}

void TEmpKeyViewData::GetData(TListItem& AItem)
{
    const TEmpKeyViewItem& rItem = RetrieveItem(AItem.Index);
    if (rItem.m_pKey != nullptr)
        PutCells(AItem, rItem, [](int, int) {});
}
