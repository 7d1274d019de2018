/*
 * Shows the employees of a facility as a table and turns menu actions, clicks and clipboard
 * commands into calls on that facility. The view data maps table rows to employees, while the
 * selection lives in the employees' own flags, which counting, deleting and copying go by. Edits
 * run through Guarded, and FacUpdate rebuilds the rows when the facility reports a change that the
 * table shows. An open cell edit is stopped before a dialog opens or employees are removed.
 */
#include "facility_pages/uFacEmployeesPg.h"

#include "app/uApp.h"
#include "app/uAppHelp.h"
#include "app/uAppVars.h"
#include "facility_pages/uFacEmployeeDlg.h"
#include "facility_pages/uFacKeysPg.h"
#include "facility_pages/uFacilityPg.h"
#include "foundation/uAppSettings.h"
#include "main_window/uPageHost.h"
#include "model/uDbTypesFacPeople.h"
#include "model/uDbTypesFacility.h"
#include "storage/uDbDoc.h"
#include "ui_kit/Zyb.WinApp.h"
#include "ui_kit/uHintWindows.h"
#include "ui_kit/uImageList.h"
#include "ui_kit/uMyToolBar.h"
#include "ui_kit/uTableCtrl.h"
#include "ui_kit/uTableMenus.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>

namespace {

using TEmpCol = TFacEmpColumnId;
using K = TMyActionKind;

// Both the removal and the JSON export are given this same value, so a cut takes out the employees
// it has just copied.
constexpr int kEmpSelectedBit = int(TEmployee::TEmpState::esSelected);

QString TrEmpsPg(const char* AText)
{
    return QCoreApplication::translate("TfmFacEmployeesPg", AText);
}

} // namespace

int FacSelectedEmpCount(const TFacility& AFac)
{
    int n = 0;
    for (const TEmployee* p : AFac.m_oEmps)
        n += p->Selected() ? 1 : 0;
    return n;
}

// ARowOf gives an employee's table row, or a negative number when it has none. An unnamed employee
// on row 4 is asked about as "#5"; without a row but at index 11 of the list it becomes "#12". No
// selection at all gives the plural text with 0, so DoDeleteItem checks for that first.
QString FacEmpDeleteQuestion(const TFacility& AFac, const std::function<int(const TEmployee*)>& ARowOf)
{
    const int nCount = FacSelectedEmpCount(AFac);
    if (nCount != 1)
        return TrEmpsPg("Delete selected items (%1 pcs.)?").arg(nCount);
    // The count is exactly 1 here, so the loop is sure to find an employee and the pointer can be
    // used without a check.
    const TEmployee* pEmp = nullptr;
    for (const TEmployee* p : AFac.m_oEmps)
        if (p->Selected())
            pEmp = p;
    QString sName = pEmp->GetFullName();
    if (sName.isEmpty()) {
        // A row the search hides has no number of its own: its place in the list stands in.
        const int nRow = ARowOf(pEmp);
        sName = QStringLiteral("#") + QString::number((nRow >= 0 ? nRow : AFac.m_oEmps.IndexOf(pEmp)) + 1);
    }
    return TrEmpsPg("Delete \"%1\"?").arg(sName);
}

TfmFacEmployeesPg::TfmFacEmployeesPg(TfmFacilityPg& AOwner)
    : TFacRecordPage(AOwner,
                     {TMyTableId::mtiFacEmps, TMyToolbarId::mtbiFacEmps, TAppFontElementId::afeTableFacEmps,
                      HelpContext::hcFacEmployees, int(TEmpCol::feciLastName)},
                     int(TEmpCol::feciDescription))
{
    setObjectName(QStringLiteral("fmFacEmployeesPg"));
    lvItems->setObjectName(QStringLiteral("lvEmp"));
    tbItems->setObjectName(QStringLiteral("tbEmp"));
    menuList->setObjectName(QStringLiteral("menuList"));
    // The owner's facility is dereferenced here, so it has to exist before the page is made.
    m_oViewData = std::make_unique<TFacEmpViewData>(*AOwner.Facility());
    m_oImages = MakeTableImages();
    // The list gets a plain pointer while m_oImages keeps the ownership, so the images have to
    // live as long as the list uses them.
    lvItems->SetSmallImages(m_oImages.get());
    lvItems->OnCellHintShow = [this](TListView*, int AItem, int AColumn, bool& CanShow, THintInfo& HintInfo) {
        CellHintShow(AItem, AColumn, CanShow, HintInfo);
    };
    CreateMenu();
}

TfmFacEmployeesPg::~TfmFacEmployeesPg()
{
    // The table is released in this body, while the members declared by this class still exist;
    // they are destroyed before a base class destructor runs.
    FreeTable();
}

TFacility& TfmFacEmployeesPg::Facility() const
{
    return m_oViewData->Facility();
}

void TfmFacEmployeesPg::CreateMenu()
{
    // The menu shares the host's QAction objects instead of making its own. An action the host
    // does not have comes back null and gets no entry.
    for (K k : {K::maEditAdd, K::maEditChange, K::maEditDelete})
        if (QAction* a = Host().MainAction(k))
            menuList->addAction(a);
    if (QAction* a = Host().MainAction(K::maEditChange))
        menuList->setDefaultAction(a);
    menuList->addSeparator();
    AddFileMenus(menuList);
    menuList->addSeparator();
    AddSortMenu(menuList);
    menuList->addSeparator();
    for (K k : {K::maEditCut, K::maEditCopy, K::maEditPaste, K::maSelectAll})
        if (QAction* a = Host().MainAction(k))
            menuList->addAction(a);
}

// ---- the sort and selection of the table page ----

int TfmFacEmployeesPg::SortValue() const
{
    return Facility().m_nEmpSort;
}

void TfmFacEmployeesPg::SetSortValue(int AValue)
{
    // The sort is kept in the facility, not in the page, so SortValue reads back what is set here.
    Guarded([&] { Facility().SetEmpSort(AValue); });
}

void TfmFacEmployeesPg::SetSortColumn(int AColId)
{
    // The column id is narrowed to one byte, so it has to lie within 0 to 255.
    Guarded([&] { Facility().SetEmpSortCol(uint8_t(AColId)); });
}

int TfmFacEmployeesPg::SelectedCount() const
{
    return FacSelectedEmpCount(Facility());
}

const TFacOwnList<TEmployee>& TfmFacEmployeesPg::RecList() const
{
    return Facility().m_oEmps;
}

TEmployee* TfmFacEmployeesPg::RowRec(int ARow) const
{
    return m_oViewData->GetEmployee(ARow);
}

int TfmFacEmployeesPg::RecRow(const TEmployee* ARec) const
{
    return m_oViewData->FindItemByEmployee(ARec);
}

// ---- IFacilityTab ----

void TfmFacEmployeesPg::OnAppSettingsChange()
{
    using F = TAppSettings::TAppSetUFlag;
    const auto& f = g_pAppSettings->U().m_nFlags;
    // The rows are rebuilt for the search panel flag only while a search text is set, but for the
    // table hint flag in either case. TableSettingsChanged runs whatever the flags are.
    if ((f.Contains(F::asufQSPanel) && !SearchText().isEmpty()) || f.Contains(F::asufTableHint))
        RefreshRows();
    TableSettingsChanged();
}

void TfmFacEmployeesPg::FacUpdate(TFacUFlags AUpdates)
{
    using F = TFacUFlag;
    // A renamed post changes the position cells too.
    for (F f : {F::facufDep, F::facufEmpList, F::facufEmp, F::facufAR, F::facufPost})
        if (AUpdates.Contains(f)) {
            // One refresh covers all the flags, so the loop ends at the first match. An update
            // with none of the listed flags leaves the rows alone.
            RefreshRows();
            return;
        }
}

bool TfmFacEmployeesPg::MyActionExecute(TMyActionKind AType)
{
    // File actions are tried first, and the list actions are asked only when that returns false.
    // MyActionUpdate keeps the same order.
    return FileActionExecute(AType) || ListActionExecute(AType);
}

bool TfmFacEmployeesPg::MyActionUpdate(TMyActionKind AType, QAction* AAction)
{
    if (FileActionUpdate(AType, AAction))
        return true;
    return ListActionUpdate(AType, AAction, SelectedCount() > 0,
                            Host().ClpbrdDataType() == TClpbrdDataType::cdtFacEmployees);
}

bool TfmFacEmployeesPg::TryGetMainVarValue(TAppVarKind AVar, TAppVarValue& VValue)
{
    // The variables are answered for the focused row, whatever the selection flags say; without an
    // employee there or without the manager the result is false.
    const TEmployee* pEmp = m_oViewData->GetEmployee(lvItems->ItemIndex());
    return pEmp != nullptr && g_pAppVarMngr != nullptr &&
           g_pAppVarMngr->TryGetAppVarValueForEmployee(AVar, pEmp, VValue);
}

// ---- files ----

void TfmFacEmployeesPg::ImportFile(TFacTableFile AKind, const QString& AFileName, bool AClear)
{
    // Just the CSV, Excel and Calc kinds are read here; for the other two the call does nothing.
    // ExportFile splits the kinds the same way.
    switch (AKind) {
    case TFacTableFile::ftCsv:
        Facility().ImportEmployeesFromCsv(AFileName, AClear);
        break;
    case TFacTableFile::ftExcel:
        Facility().ImportEmployeesFromMsExcel(AFileName, AClear);
        break;
    case TFacTableFile::ftCalc:
        Facility().ImportEmployeesFromOoCalc(AFileName, AClear);
        break;
    case TFacTableFile::ftBaseQ7t:
    case TFacTableFile::ftNone:
        break;
    }
}

void TfmFacEmployeesPg::ExportFile(TFacTableFile AKind, const QString& AFileName, const std::vector<int>& AColumns)
{
    // The numbers are TFacEmpColumnId values, not positions in the table, and their order is
    // passed on unchanged.
    std::vector<TEmpCol> aCols;
    for (int n : AColumns)
        aCols.push_back(TEmpCol(n));
    switch (AKind) {
    case TFacTableFile::ftCsv:
        Facility().ExportEmployeesToCsv(AFileName, aCols);
        break;
    case TFacTableFile::ftExcel:
        Facility().ExportEmployeesToMsExcel(AFileName, false, aCols);
        break;
    case TFacTableFile::ftCalc:
        Facility().ExportEmployeesToOoCalc(AFileName, aCols);
        break;
    case TFacTableFile::ftBaseQ7t:
    case TFacTableFile::ftNone:
        break;
    }
}

// ---- add, change, delete, clipboard ----

bool TfmFacEmployeesPg::DoAddItem()
{
    StopCellEdit(true);
    // Stays null unless the dialog returns an employee, and then the action reports that nothing
    // was added.
    TEmployee* pEmp = nullptr;
    Guarded([&] { pEmp = ExecFacEmployeeDlg(Host(), Facility(), true, Host().DialogParent(this)); });
    if (pEmp == nullptr)
        return false;
    ShowRecLater(pEmp);
    return true;
}

bool TfmFacEmployeesPg::DoChangeItem()
{
    if (SelectedCount() == 0)
        return false;
    StopCellEdit(true);
    Guarded([&] { ExecFacEmployeeDlg(Host(), Facility(), false, Host().DialogParent(this)); });
    // True means that the dialog was run, not that something was changed: its result is not looked
    // at.
    return true;
}

bool TfmFacEmployeesPg::DoDeleteItem(bool AForce)
{
    if (SelectedCount() == 0)
        return false;
    const QString sQuestion = FacEmpDeleteQuestion(
        Facility(), [this](const TEmployee* AEmp) { return m_oViewData->FindItemByEmployee(AEmp); });
    if (!ConfirmDelete(sQuestion, AForce))
        return false;
    // The cell edit is stopped only after the confirmation, so answering "no" leaves it open, and
    // before the removal, which may take away the employee being edited.
    StopCellEdit(false);
    return Guarded([this] { Facility().RemoveEmployeesWithState(kEmpSelectedBit); });
}

bool TfmFacEmployeesPg::DoClear(bool AForce)
{
    if (!ConfirmDelete(tr("Really?"), AForce))
        return false;
    StopCellEdit(false);
    return Guarded([this] { Facility().ClearEmployees(); });
}

void TfmFacEmployeesPg::EditCopy()
{
    Guarded([this] {
        Host().SaveClpbrdData(TClpbrdDataType::cdtFacEmployees,
                              TJSONValue(Facility().ExportEmployeesToJson(true, kEmpSelectedBit)));
    });
}

void TfmFacEmployeesPg::EditCut()
{
    // The copy has to come first, since the removal takes the same employees out of the facility.
    // Unlike DoDeleteItem, a cut asks no question.
    EditCopy();
    StopCellEdit(false);
    Guarded([this] { Facility().RemoveEmployeesWithState(kEmpSelectedBit); });
}

void TfmFacEmployeesPg::EditPaste()
{
    if (Host().ClpbrdDataType() != TClpbrdDataType::cdtFacEmployees)
        return;
    const TEmployee* pFocused = m_oViewData->GetEmployee(lvItems->ItemIndex());
    // The place is the index in the facility's list, not the table row, as sorting or a search can
    // make them differ: a focused row 0 that shows the employee at index 7 gives 7. Without a
    // focused employee it is -1.
    const int nPos = pFocused != nullptr ? Facility().m_oEmps.IndexOf(pFocused) : -1;
    const std::optional<TJSONValue> oJson = Host().LoadClpbrdData(TClpbrdDataType::cdtFacEmployees);
    if (!oJson)
        return;
    Guarded([&] { Facility().ImportEmployeesFromJson(*oJson, nPos); });
}

// ---- clicks and hints ----

bool TfmFacEmployeesPg::CellClicked(const QPoint& APos, Qt::KeyboardModifiers AModifiers)
{
    // The result tells whether the click was used up here; false leaves it to the caller. Both
    // numbers start at -1, so a click outside the cells fails the check below.
    int nRow = -1;
    int nCol = -1;
    const THitTests hit = lvItems->HitTest(APos.x(), APos.y(), nRow, nCol, false);
    TEmployee* pEmp = m_oViewData->GetEmployee(nRow);
    if (pEmp == nullptr || nCol < 0 || nCol >= lvItems->ColumnCount())
        return false;
    // The column is recognised by its tag, which carries the column id, because nCol is only its
    // position in the table.
    const TEmpCol nTag = TEmpCol(lvItems->Column(nCol).m_nTag);
    const bool fCtrl = AModifiers.testFlag(Qt::ControlModifier);
    switch (nTag) {
    case TEmpCol::feciArIndividual:
        // Only a click on the state icon flips the flag; one elsewhere in the cell returns false
        // and changes nothing.
        if (!hit.Contains(THitTest::htOnStateIcon))
            return false;
        Editor().PreventEditingEvent(nRow);
        Guarded([&] { pEmp->SetArIndividual(!pEmp->m_fArIndividual); });
        return true;
    case TEmpCol::feciDepartment:
    case TEmpCol::feciKeys:
    case TEmpCol::feciAccessRight:
        // These three columns act as links with Ctrl held: to the department, the access right or
        // the keys. With Ctrl the click is used up even if the employee has no keys to show.
        if (!fCtrl)
            return false;
        Editor().PreventEditingEvent(nRow);
        if (nTag == TEmpCol::feciDepartment)
            Owner().GotoDepartment(pEmp->m_pDepartment);
        else if (nTag == TEmpCol::feciAccessRight)
            Owner().GotoAccessRight(pEmp->m_pAccessRight);
        else if (!pEmp->m_aKeys.empty())
            ShowEmployeeKeys(*pEmp);
        return true;
    default:
        return false;
    }
}

// Needs an employee with at least one key, because front() is undefined on an empty vector;
// CellClicked checks this before the call.
void TfmFacEmployeesPg::ShowEmployeeKeys(const TEmployee& AEmployee)
{
    // All key flags are cleared first, so that this employee's keys end up as the only selected
    // ones on the keys page.
    Facility().SetAllKeySelectFlag(false);
    for (TFacKey* pKey : AEmployee.m_aKeys)
        pKey->SetSelected(true);
    Owner().SelectPage(int(TFacPageN::fpKeys));
    auto* pKeys = qobject_cast<TfmFacKeysPg*>(Owner().Pages().Page(int(TFacPageN::fpKeys)).m_pPage);
    if (pKeys == nullptr)
        return;
    // The first key decides which row is scrolled into view. If it has no row there, the list just
    // gets the focus.
    const int nRow = pKeys->KeyViewData().FindItemByKey(AEmployee.m_aKeys.front());
    if (nRow >= 0) {
        pKeys->List()->MakeVisible(nRow);
        pKeys->KeyViewData().RestoreSelect(pKeys->List());
    }
    pKeys->List()->setFocus();
}

// The first line is the full name, or the photo name for an unnamed employee, followed by one line
// per key: a named employee with two keys gives three lines.
QString TfmFacEmployeesPg::PhotoHintText(const TEmployee& AEmployee)
{
    const TKeyFormat* pFmt = g_pDbDoc != nullptr ? g_pDbDoc->m_pKeyViewFmt : nullptr;
    QString sText = AEmployee.GetFullName().isEmpty() ? AEmployee.Photo() : AEmployee.GetFullName();
    for (const TFacKey* pKey : AEmployee.m_aKeys)
        sText += QStringLiteral("\r\n") + tr("Key: %1").arg(pKey->m_rKeyNum.FormatNumDef(pFmt, QString()));
    return sText;
}

void TfmFacEmployeesPg::CellHintShow(int ARow, int AColumn, bool& VCanShow, THintInfo& VInfo)
{
    const TEmployee* pEmp = m_oViewData->GetEmployee(ARow);
    if (pEmp == nullptr)
        return;
    // VCanShow is left as it came for cells that are neither a description nor a photo with a file
    // name, and for photos while their hint is switched off.
    const int nTag = ColumnTagAt(*lvItems, AColumn);
    if (nTag == int(TEmpCol::feciDescription)) {
        VCanShow = CellImageCommentHint(lvItems, ARow, AColumn, nTag, pEmp->Description(), VInfo);
        return;
    }
    if (nTag != int(TEmpCol::feciPhoto) || !g_pAppSettings->m_fShowPhotoHint || pEmp->Photo().isEmpty())
        return;
    VCanShow = CellImageHint(
        lvItems, ARow, AColumn, nTag, PhotoHintText(*pEmp),
        [](QWidget* AParent) -> THintWindow* { return new TPhotoHint(AParent); }, VInfo);
    // The hint window is created with nothing but its parent, so the picture's path is handed over
    // in a global, set only when the hint is going to be shown.
    if (VCanShow && g_pApp != nullptr)
        g_sPhotoHintFile = g_pApp->GetFullPhotoPath(pEmp->Photo(), false);
}
