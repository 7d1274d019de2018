/*
 * Supplies both variable editors with their rows, shown values, preview and insertion, without
 * touching a widget. Each row carries a number as user data, and DisplayValue finds the value by
 * it: ids from c_nEnvVarIdBase up are positions in m_oEnvVars, smaller ones within the TAppVarKind
 * range go to the variable manager. FillGrid ties the grid's value callback to this object, which
 * must therefore live as long as the grid asks for values. m_nKind selects which of two parallel
 * sets of settings is read and written.
 */
#include "task_pages/uInputVarDlgData.h"

#include "app/uAppVars.h"
#include "foundation/Zyb.Application.h"
#include "foundation/uAppSettings.h"
#include "foundation/uException.h"
#include "ui_kit/uPropertyGridData.h"

#include <algorithm>
#include <memory>

namespace {

constexpr int kOneLineHelp = 135;
constexpr int kMultiLineHelp = 136;

// The pointer is just a container for the number and must never be dereferenced; PropItemId turns
// it back.
void* IdData(uintptr_t AId)
{
    return reinterpret_cast<void*>(AId);
}

std::unique_ptr<TPropertyItem> NewItem(const QString& AName, uintptr_t AId, TPropItemType AType)
{
    auto item = std::make_unique<TPropertyItem>();
    item->SetName(AName);
    item->SetUserData(IdData(AId));
    item->SetPropType(AType);
    return item;
}

// The manager of the run, or a local one before the program has made it (it keeps no state).
template <class TFn> auto WithVarMngr(TFn AFn)
{
    if (g_pAppVarMngr != nullptr)
        return AFn(*g_pAppVarMngr);
    // This manager dies on return, so AFn must not hand back a pointer into it.
    TAppVarMngr local;
    return AFn(local);
}

bool IsEnvId(uintptr_t AId)
{
    // There is no upper limit here; DisplayValue checks the position against the list.
    return AId >= c_nEnvVarIdBase;
}

bool IsAppVarId(uintptr_t AId)
{
    return AId >= uintptr_t(TAppVarKind::avAccessRight) && AId < uintptr_t(AppVarKindCount);
}

} // namespace

uintptr_t PropItemId(const TPropertyItem* AItem)
{
    return AItem != nullptr ? reinterpret_cast<uintptr_t>(AItem->UserData()) : 0;
}

TInputVarDlgData::TInputVarDlgData(TInputVarDlgKind AKind) : m_nKind(AKind)
{
    // Row ids are positions in this list, so it must not be reordered or shortened once FillGrid
    // has run.
    LoadEnvironment(m_oEnvVars);
}

void TInputVarDlgData::FillGrid(TPropertyGridData& AGrid, const TAppSettings* ASettings)
{
    TPropertyGridUpdate bracket(&AGrid);
    AGrid.SetFilterValue(true);
    AGrid.OnGetDisplayValue = [this](TPropertyGridData*, TPropertyItem* AItem, int, QString& VValue) {
        VValue = DisplayValue(AItem);
    };
    auto appVars = NewItem(QStringLiteral("Brelvane"), c_nAppVarsCategoryId, TPropItemType::pitCategory);
    // The loop covers the same range as IsAppVarId, so each row made here is accepted by
    // DisplayValue.
    for (int k = int(TAppVarKind::avAccessRight); k < AppVarKindCount; ++k)
        appVars->Add(NewItem(TAppVarMngr::GetAppVarTitle(TAppVarKind(k)), uintptr_t(k), TPropItemType::pitCustom));
    auto envVars = NewItem(QStringLiteral("Environment"), c_nEnvVarsCategoryId, TPropItemType::pitCategory);
    for (int i = 0; i < m_oEnvVars.size(); ++i) {
        // An entry "TEMP=C:\T" at position 2 becomes the row "%TEMP%" with id 10002. The row's
        // name is also the text that InsertVariable puts into the value.
        const QString name = m_oEnvVars[i].section(QLatin1Char('='), 0, 0);
        envVars->Add(NewItem(QLatin1Char('%') + name + QLatin1Char('%'), c_nEnvVarIdBase + uintptr_t(i),
                             TPropItemType::pitCustom));
    }
    const std::vector<uint16_t> collapsed = ASettings != nullptr
                                                ? (m_nKind == TInputVarDlgKind::ivdOneLine ? ASettings->m_aIEVDlgColls
                                                                                           : ASettings->m_aIMVDlgColls)
                                                : std::vector<uint16_t>();
    // A category is expanded unless its id is listed: with {2} saved, the environment is folded
    // and the other category open. Without settings both are open. This must precede the moves
    // below, which empty the two pointers.
    for (TPropertyItem* category : {appVars.get(), envVars.get()})
        category->SetExpanded(std::find(collapsed.begin(), collapsed.end(), uint16_t(PropItemId(category))) ==
                              collapsed.end());
    AGrid.Root().Add(std::move(appVars));
    AGrid.Root().Add(std::move(envVars));
}

QString TInputVarDlgData::DisplayValue(const TPropertyItem* AItem) const
{
    const uintptr_t id = PropItemId(AItem);
    if (IsEnvId(id)) {
        const qsizetype pos = qsizetype(id - c_nEnvVarIdBase);
        // The value is looked up by name at each call, so the list's copy from construction serves
        // only for the name.
        return pos < m_oEnvVars.size() ? GetEnvVar(m_oEnvVars[pos].section(QLatin1Char('='), 0, 0)) : QString();
    }
    if (AItem == nullptr || AItem->PropType() == TPropItemType::pitCategory || !IsAppVarId(id))
        return QString();
    const auto kind = TAppVarKind(id);
    // An error becomes the row's text instead of leaving through the grid's callback.
    try {
        return WithVarMngr([&](TAppVarMngr& AMngr) {
            TAppVarValue value;
            if (m_pCtrI != nullptr && AMngr.TryGetAppVarValueForCtr(kind, m_pCtrI, value))
                return value.AsString();
            // Clears whatever the failed attempt for m_pCtrI may have left before the program-wide
            // value is asked for.
            value.Init();
            return AMngr.TryGetAppVarValue(kind, value) ? value.AsString() : QString();
        });
    } catch (...) {
        return ExceptionMessage(std::current_exception());
    }
}

QString TInputVarDlgData::Preview() const
{
    TCtrInfo* pCtrI = m_pCtrI;
    const TAppVarMngr::TAppVarCallback ctrValues = [pCtrI](TAppVarMngr* Sender, TAppVarKind AVar,
                                                           TAppVarValue& VValue) {
        // Answers only while the value is still undefined and a TCtrInfo is given; otherwise it
        // reports false.
        return pCtrI != nullptr && VValue.m_nVar == TAppVarKind::avAppVarUndef &&
               Sender->TryGetAppVarValueForCtr(AVar, pCtrI, VValue);
    };
    try {
        return WithVarMngr([&](TAppVarMngr& AMngr) { return AMngr.ExpandAppVariables(m_sValue, ctrValues); });
    } catch (...) {
        return ExceptionMessage(std::current_exception());
    }
}

bool TInputVarDlgData::InsertVariable(const TPropertyItem* AItem, QString& VText, int ASelStart, int ASelLength,
                                      int& VCaret)
{
    if (AItem == nullptr || AItem->PropType() == TPropItemType::pitCategory)
        return false;
    // The start is limited first because the room for the length depends on it: in a text of 5
    // characters, start 3 and length 9 become 3 and 2. Inserting "%X%" over 2 characters at 1 in
    // "abcde" gives "a%X%de" with the caret at 4.
    const int start = std::clamp(ASelStart, 0, int(VText.size()));
    const int length = std::clamp(ASelLength, 0, int(VText.size()) - start);
    VText.replace(start, length, AItem->Name());
    VCaret = start + int(AItem->Name().size());
    return true;
}

void TInputVarDlgData::SetSearchText(TPropertyGridData& AGrid, const QString& AText)
{
    AGrid.SetFilterValue(true);
    AGrid.SetFilterText(AText);
}

std::vector<uint16_t> TInputVarDlgData::CollapsedIds(TPropertyGridData& AGrid)
{
    std::vector<uint16_t> ids;
    TPropertyItem& root = AGrid.Root();
    // Only the top-level rows are visited, which is where FillGrid puts the categories. Their ids
    // are small enough for 16 bits, unlike a row id in general.
    for (int i = 0; i < root.Count(); ++i) {
        const TPropertyItem* item = root.Items(i);
        if (item->PropType() == TPropItemType::pitCategory && !item->Expanded())
            ids.push_back(uint16_t(PropItemId(item)));
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

QString TInputVarDlgData::MacrosCaption(const QString& ACaption, bool AListShown)
{
    // "Macros<<" keeps its first 6 characters and gets the new arrows. The lower limit of 0
    // matters for captions under two characters, as left() with a negative count returns the whole
    // string.
    return ACaption.left(std::max<qsizetype>(ACaption.size() - 2, 0)) +
           (AListShown ? QStringLiteral("<<") : QStringLiteral(">>"));
}

bool TInputVarDlgData::SavedShowList(const TAppSettings& ASettings) const
{
    return m_nKind == TInputVarDlgKind::ivdOneLine ? ASettings.m_fIEVDlgShowList : ASettings.m_fIMVDlgShowList;
}

int32_t TInputVarDlgData::SavedColWidth(const TAppSettings& ASettings) const
{
    return m_nKind == TInputVarDlgKind::ivdOneLine ? ASettings.m_fIEVDlgColWidth : ASettings.m_fIMVDlgColWidth;
}

TSavePosWin TInputVarDlgData::WindowSlot() const
{
    return m_nKind == TInputVarDlgKind::ivdOneLine ? TSavePosWin::spwInputEditVarDlg : TSavePosWin::spwInputMemoVarDlg;
}

int TInputVarDlgData::HelpContext() const
{
    return m_nKind == TInputVarDlgKind::ivdOneLine ? kOneLineHelp : kMultiLineHelp;
}

void TInputVarDlgData::StoreState(TAppSettings& ASettings, TPropertyGridData& AGrid, bool AShowList,
                                  int32_t AColWidth) const
{
    const bool fOneLine = m_nKind == TInputVarDlgKind::ivdOneLine;
    std::vector<uint16_t>& saved = fOneLine ? ASettings.m_aIEVDlgColls : ASettings.m_aIMVDlgColls;
    const std::vector<uint16_t> collapsed = CollapsedIds(AGrid);
    // Both lists are compared element by element, which is why CollapsedIds sorts; closing with
    // the same folding does not set the modified flag here.
    if (collapsed != saved) {
        saved = collapsed;
        ASettings.SetModifiedFlag(true);
    }
    if (fOneLine)
        ASettings.SetInputEditVarDlgParams(AShowList, AColWidth);
    else
        ASettings.SetInputMemoVarDlgParams(AShowList, AColWidth);
}
