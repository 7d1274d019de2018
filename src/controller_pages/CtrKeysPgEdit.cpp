// The keys page's key editing: the key dialog, delete and clear, clicks on the flag and name cells, the
// cell editor of holders and descriptions, undo, duplicates, the clipboard and cards in reader mode.

#include "controller_pages/CtrKeysPg.h"

#include "app/uApp.h"
#include "controller_pages/ControllerPg.h"
#include "controller_pages/uCtrKeyDlg.h"
#include "controller_pages/uCtrKeyEdit.h"
#include "facility_pages/uFacKeyRules.h"
#include "foundation/uAppSettings.h"
#include "main_window/uPageHost.h"
#include "model/uDbTypesCardsDump.h"
#include "model/uDbTypesCtrFlags.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesFacPeople.h"
#include "model/uDbTypesFacility.h"
#include "ui_kit/uDeskRdInput.h"
#include "ui_kit/uMyToolBar.h"
#include "ui_kit/uQuickSearchPanel.h"
#include "ui_kit/uTableCtrl.h"
#include "ui_kit/uTableMenus.h"

#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>

namespace {

using KpeCol = TCtrKeyColumnId;

// This limit is applied three times: to the text loaded into the cell editor, to what can be typed
// there, and to what is stored.
constexpr int kKpeNameLimit = 64;
constexpr int kKpeDescriptionLimit = 16384;

} // namespace

// Collects the selected view rows in ascending order. The indices are rows of the view, not keys,
// and a selected row may stand for an empty cell, so a caller has to check GetKey for null before
// using a row.
std::vector<int> TfmCtrKeysPg::SelectedRows() const
{
    std::vector<int> a;
    for (int i = 0; i < m_oViewData->GetCount(); ++i)
        if (lvItems->IsRowSelected(i))
            a.push_back(i);
    return a;
}

void TfmCtrKeysPg::AddAppMsg(const QString& AText) const
{
    if (g_pApp != nullptr)
        g_pApp->AddAppMsg(TLogMsgType::lmInfo, CtrInfo().GetDisplayName(), AText);
}

// ---- the key dialog ----

bool TfmCtrKeysPg::DoAddItem()
{
    // The text in an open cell editor is stored first, before the focused row is looked at. The
    // method returns the dialog's answer, and false also when the guarded call ends before fOk is
    // set.
    StopCellEdit(true);
    TCtrKeyViewData& v = *m_oViewData;
    // The preset comes from the focused row, not from the selection. It stays empty outside the
    // cell view and when no valid row is focused, and the dialog then opens without a preset cell.
    const int nRow = lvItems->ItemIndex();
    std::function<void(TCtrKeyDlgData&)> fnPreset;
    if (v.CellView() && nRow >= 0 && nRow < v.GetCount()) {
        // Bank and cell are copied into the lambda by value, so the preset does not depend on the
        // view keeping its rows while the dialog is open.
        const int8_t nBank = v.GetKeyBank(nRow);
        const int32_t nCell = v.GetKeyCell(nRow);
        // A free cell of the exit bank in entry/exit mode is the new key's exit cell.
        if (nBank >= 0 && CtrInfo().GetKeyByCell(uint8_t(nBank), nCell) == nullptr)
            fnPreset = [this, nBank, nCell](TCtrKeyDlgData& AData) {
                // With nBank 1 and nCell 5, for example, OutKeyMode turns the call into
                // PresetCellOut(5), while without that mode it is PresetCell(1, 5).
                if (nBank == 1 && CtrInfo().OutKeyMode())
                    AData.PresetCellOut(nCell);
                else
                    AData.PresetCell(uint8_t(nBank), nCell);
            };
    }
    bool fOk = false;
    Guarded([&] { fOk = ExecCtrKeyDlg(m_rOwner, true, fnPreset, Host().DialogParent(this)); });
    return fOk;
}

bool TfmCtrKeysPg::DoChangeItem()
{
    // A selection made up of empty cells alone gives the dialog nothing to edit, so the method
    // leaves before it touches the cell editor or the marks.
    bool fAnyKey = false;
    for (int nRow : SelectedRows())
        fAnyKey = fAnyKey || m_oViewData->GetKey(nRow) != nullptr;
    if (!fAnyKey)
        return false;
    StopCellEdit(true);
    // The dialog edits the keys carrying marks; a key may still carry the mark of a bank the table
    // does not show (a new key is marked in both), so the marks become what the table shows selected.
    m_oViewData->MarkOnlyRows(SelectedRows());
    bool fOk = false;
    Guarded([&] { fOk = ExecCtrKeyDlg(m_rOwner, false, {}, Host().DialogParent(this)); });
    return fOk;
}

// ---- delete, clear, undo ----

bool TfmCtrKeysPg::DoDeleteItem(bool AForce)
{
    // Returns false just when the user declines the question. A selection without keys counts as
    // done and returns true without asking.
    const std::vector<int> aRows = SelectedRows();
    std::vector<TDKey*> aKeys;
    for (int nRow : aRows)
        if (TDKey* p = m_oViewData->GetKey(nRow))
            aKeys.push_back(p);
    if (aKeys.empty())
        return true;
    if (!ConfirmDelete(CtrKeyDeleteQuestion(CtrInfo(), aKeys), AForce))
        return false;
    // Pending cell text is dropped rather than stored, since the row it belongs to may be about to
    // go. This happens after the confirmation, so declining leaves the cell editor as it was.
    StopCellEdit(false);
    Guarded([&] { DeleteCtrKeyRows(CtrInfo(), *m_oViewData, aRows); });
    return true;
}

bool TfmCtrKeysPg::DoClear(bool AForce)
{
    // A controller without a cards dump and one with an empty key list are treated alike: there is
    // nothing to clear, so the method succeeds without a question.
    const TCardsDump* pDump = CtrInfo().m_oCardsDump.get();
    if (pDump == nullptr || pDump->m_oKeys.Count() == 0)
        return true;
    if (!ConfirmDelete(tr("Really?"), AForce))
        return false;
    StopCellEdit(false);
    // The clearing is given the bank the view shows, not the rows, so the selection plays no part
    // here.
    Guarded([this] { ClearCtrKeys(CtrInfo(), m_oViewData->Bank()); });
    return true;
}

void TfmCtrKeysPg::UndoAllChanges()
{
    // The editor is closed without storing, because a value saved now would belong to the very
    // changes that the reload throws away.
    StopCellEdit(false);
    Guarded([this] { CtrInfo().ReloadCardsDump(); });
}

// ---- clicks and the cell editor ----

bool TfmCtrKeysPg::CellClicked(const QPoint& APos, Qt::KeyboardModifiers AModifiers)
{
    // Returns true when the click has been used up here. The result of HitTest is ignored on
    // purpose: both indices start at -1, so a miss that leaves them alone fails the range check
    // below, as does a click beyond the last row or column.
    int nRow = -1;
    int nCol = -1;
    static_cast<void>(lvItems->HitTest(APos.x(), APos.y(), nRow, nCol, false));
    if (nRow < 0 || nRow >= m_oViewData->GetCount() || nCol < 0 || nCol >= lvItems->ColumnCount())
        return false;
    TDKey* pKey = m_oViewData->GetKey(nRow);
    if (pKey == nullptr)
        return false;
    // The cell is recognised by its column's tag and not by its position, so the cases hold
    // whatever place the column has in the table.
    const KpeCol nTag = KpeCol(lvItems->Column(nCol).m_nTag);
    const bool fCtrl = AModifiers.testFlag(Qt::ControlModifier);
    switch (nTag) {
    case KpeCol::ckciNumber: {
        // Only a Ctrl click follows the link to the facility key. A plain click, or a key without
        // a facility key, returns false and is left to the table's usual handling.
        TFacKey* pFacKey = fCtrl ? CtrInfo().GetFacKey(pKey) : nullptr;
        if (pFacKey == nullptr)
            return false;
        // The editing event is held off before the page is left, so that the same click does not
        // also open a cell editor on this row.
        Editor().PreventEditingEvent(nRow);
        Host().GotoFacKey(pFacKey);
        return true;
    }
    case KpeCol::ckciShort:
    case KpeCol::ckciFunctional:
    case KpeCol::ckciDual:
    case KpeCol::ckciBlocked:
        // The flag columns react to a click with or without Ctrl. The bank of the clicked row goes
        // along with the key, and the callback lets the toggle ask the user through ConfirmFlag.
        Editor().PreventEditingEvent(nRow);
        Guarded([&] {
            ToggleCtrKeyFlag(CtrInfo(), *pKey, nTag, m_oViewData->GetKeyBank(nRow),
                             [this](const QString& AText, TConfirmFlag AFlag) { return ConfirmFlag(AText, AFlag); });
        });
        return true;
    case KpeCol::ckciEmployee:
    case KpeCol::ckciLastName:
    case KpeCol::ckciFirstName:
    case KpeCol::ckciSecondName: {
        // The name columns follow the same pattern as the number: Ctrl and a known holder lead to
        // the employee, anything else returns false, so that a plain click can still start editing
        // the holder.
        TEmployee* pHolder = fCtrl ? CtrInfo().GetEmployee(pKey) : nullptr;
        if (pHolder == nullptr)
            return false;
        Editor().PreventEditingEvent(nRow);
        Host().GotoEmployee(pHolder);
        return true;
    }
    default:
        return false;
    }
}

int TfmCtrKeysPg::EditFind(bool AFindRow, bool APrev, int ARow, int ACol, TMLVEditType& VEditType) const
{
    // The handlers change a key's holder or description: a row of an empty cell has none to change.
    if (ARow < 0 || ARow >= m_oViewData->GetCount() || m_oViewData->GetKey(ARow) == nullptr)
        return -1;
    // Just two columns can be edited: the holder in a single line edit and the description in a
    // memo. The other name columns are left out of the list.
    return FindEditableCell(AFindRow, APrev, ARow, ACol,
                            {{int(KpeCol::ckciEmployee), TMLVEditType::MLVE_EDIT},
                             {int(KpeCol::ckciDescription), TMLVEditType::MLVE_MEMO}},
                            VEditType);
}

void TfmCtrKeysPg::EditUpdate(bool ASave)
{
    // Works in both directions: with ASave false it fills the cell editor from the key, with ASave
    // true it writes the editor's text back. The row is checked again and the key looked up afresh
    // each time, as no key pointer is kept between the two calls.
    TMyListViewEditor& e = Editor();
    if (!e.Editing() || e.Row() < 0 || e.Row() >= m_oViewData->GetCount())
        return;
    TDKey* pKey = m_oViewData->GetKey(e.Row());
    if (pKey == nullptr)
        return;
    // EditFind offers two columns, so a column that is not the holder must be the description.
    const bool fName = ColumnTagAt(*lvItems, e.Col()) == int(KpeCol::ckciEmployee);
    if (!ASave) {
        if (fName) {
            // A key without a holder opens with an empty edit.
            const TEmployee* pHolder = CtrInfo().GetEmployee(pKey);
            e.SetCellEditValue(pHolder != nullptr ? pHolder->GetFullName().left(kKpeNameLimit) : QString());
            if (QLineEdit* pEdit = e.EditCtrl())
                pEdit->setMaxLength(kKpeNameLimit);
        } else {
            // The description is read from the facility key that belongs to this key. Without one
            // the memo starts empty.
            const TFacKey* pFacKey = CtrInfo().GetFacKey(pKey);
            e.SetCellEditValue(pFacKey != nullptr ? pFacKey->Description() : QString());
            LimitCellMemo(kKpeDescriptionLimit);
        }
        // The focused row follows the cell being edited, so that commands which use the focused
        // row, such as paste, refer to the same key.
        lvItems->SetItemIndex(e.Row());
        return;
    }
    // An untouched editor writes nothing. This matters for long names: a full name of 70
    // characters is loaded as its first 64, and storing it unchanged would cut the holder's name.
    if (!e.EditModified())
        return;
    const QString sText = e.GetCellEditValue();
    Guarded([&] {
        // The mode tells SetKeyEmployee which text counts: the name goes into the first text
        // argument, the description into the second, and the others stay empty. The text is cut
        // again here, so the limit does not rest on the edit control alone.
        if (fName)
            CtrInfo().SetKeyEmployee(pKey, ckmEmployee, sText.left(kKpeNameLimit), QString(), QString());
        else
            CtrInfo().SetKeyEmployee(pKey, ckmDescription, QString(), sText.left(kKpeDescriptionLimit), QString());
    });
}

bool TfmCtrKeysPg::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    // Return without modifiers on the table opens the key dialog. While a cell is being edited the
    // key goes on to the base class instead, so that it can finish the edit.
    if (AWatched == lvItems && AEvent->type() == QEvent::KeyPress) {
        auto* pKey = static_cast<QKeyEvent*>(AEvent);
        if ((pKey->key() == Qt::Key_Return || pKey->key() == Qt::Key_Enter) && pKey->modifiers() == Qt::NoModifier &&
            !Editor().Editing()) {
            // The key press is used up even if DoChangeItem finds no key in the selection and
            // returns false.
            DoChangeItem();
            return true;
        }
    }
    return TTableSubPage::eventFilter(AWatched, AEvent);
}

// ---- duplicates ----

void TfmCtrKeysPg::SelectDuplicates()
{
    StopCellEdit(true);
    TCtrKeyDuplicates r;
    // If the guarded search does not complete, r holds no usable result, so the selection, the
    // focus key and the log are left alone.
    if (!Guarded([&] { r = SelectDuplicateKeys(CtrInfo()); }))
        return;
    if (r.m_pFirst != nullptr) {
        ShowFocusKey(r.m_pFirst, false);
    } else {
        // Without duplicates there is no key to move to. The old focus key is dropped and the
        // selection restored and repainted here, which ShowFocusKey does in the other branch.
        m_pFocusKey = nullptr;
        m_oViewData->RestoreSelect(lvItems);
        lvItems->viewport()->update();
    }
    AddAppMsg(DuplicatesMessage(r.m_nCount));
}

// ---- the clipboard ----

void TfmCtrKeysPg::EditCopy()
{
    if (SelectedCount() == 0)
        return;
    // The export picks keys by the select mask of the shown bank and not by the table rows.
    // EditCut deletes with the same mask.
    Guarded([this] {
        Host().SaveClpbrdData(TClpbrdDataType::cdtCtrKeys,
                              CtrInfo().ExportKeysToJson(CtrKeyViewSelectMask(m_oViewData->Bank())));
    });
}

void TfmCtrKeysPg::EditCut()
{
    if (SelectedCount() == 0)
        return;
    // The copy has to come before the deletion, as it reads the marked keys from the controller's
    // data.
    EditCopy();
    StopCellEdit(false);
    Guarded([this] { DeleteCtrKeysWithMarks(CtrInfo(), CtrKeyViewSelectMask(m_oViewData->Bank())); });
}

void TfmCtrKeysPg::EditPaste()
{
    // Keys copied from a controller and keys copied from a facility are both accepted, each with
    // an import of its own. Any other clipboard type is ignored.
    const TClpbrdDataType nType = Host().ClpbrdDataType();
    if (nType != TClpbrdDataType::cdtCtrKeys && nType != TClpbrdDataType::cdtFacKeys)
        return;
    const int nRow = lvItems->ItemIndex();
    // The position is the focused row's key index, which need not equal the row number in the
    // view. Without a valid focused row it is -1.
    const int nPos = nRow >= 0 && nRow < m_oViewData->GetCount() ? m_oViewData->GetKeyIdx(nRow) : -1;
    const std::optional<TJSONValue> oJson = Host().LoadClpbrdData(nType);
    if (!oJson)
        return;
    StopCellEdit(true);
    Guarded([&] {
        if (nType == TClpbrdDataType::cdtFacKeys)
            CtrInfo().ImportFacKeysFromJson(*oJson, nPos);
        else
            CtrInfo().ImportKeysFromJson(*oJson, nPos);
    });
}

// ---- cards in reader mode ----

bool TfmCtrKeysPg::PmInsertCard(const TCardNum& ACard)
{
    // Returns true when the card has been taken for the keys, and false when the settings do not
    // let this page have it.
    if (g_pAppSettings == nullptr || !CtrKeyCardTaken(*g_pAppSettings, true, false))
        return false;
    InsertCardCB(FacKeyNumOfCard(ACard));
    return true;
}

void TfmCtrKeysPg::OnCtrNotify(TCtrNotifs AMsgs)
{
    if (AMsgs.Contains(TCtrNotification::ctrnLastKeyNum))
        LastKeyNumChanged();
}

void TfmCtrKeysPg::LastKeyNumChanged()
{
    // The last key shown in the toolbar is refreshed in any case, before the checks that decide
    // whether the card also changes the keys.
    if (TLastKeyPanel* pPanel = ToolBarHlpr().KeyPanel())
        m_rOwner.UpdateLastKeyEdit(pPanel->Edit());
    const IDeskRdHost* pReader = Host().DeskRdHost();
    const bool fReaderOpen = pReader != nullptr && pReader->UsbReaderOpened();
    const TCtrLink oLink = m_rOwner.Work().Link();
    // The link is tested for existence before its status is read further down. The settings are
    // tested too, because InsertCardCB uses them without a check of its own.
    if (!oLink.Exists() || g_pAppSettings == nullptr || !CtrKeyCardTaken(*g_pAppSettings, false, fReaderOpen))
        return;
    InsertCardCB(oLink.Status().rLastKeyNum);
}

void TfmCtrKeysPg::InsertCardCB(const TKeyNum& ANum)
{
    StopCellEdit(true);
    // Both callers have checked g_pAppSettings. The mode is read once, so the insertion, the
    // scrolling and the focus step below work with the same value.
    const TReaderMode nMode = g_pAppSettings->m_nReaderMode;
    TCtrKeyCardResult r;
    if (!Guarded([&] { r = InsertCtrKeyCard(CtrInfo(), nMode, ANum); }))
        return;
    for (const QString& s : r.m_aMessages)
        AddAppMsg(s);
    // The table scrolls to the key only in search mode. In the other modes the key becomes the
    // focused row but the view stays where it is.
    if (r.m_pKey != nullptr)
        ShowFocusKey(r.m_pKey, nMode == TReaderMode::rmSearch);
    // Remove mode leaves the keyboard focus alone, and so does a page that is not the focus page.
    if (nMode != TReaderMode::rmRemove && IsFocusPage())
        lvItems->setFocus();
}

void TfmCtrKeysPg::ShowFocusKey(TDKey* AKey, bool AScroll)
{
    // The selection is restored first and the current row set after it, so that the restoring
    // cannot move the current row away again. A key that the view does not show leaves the current
    // row as it is, but it is still remembered and the idle work is still requested.
    m_pFocusKey = AKey;
    m_oViewData->RestoreSelect(lvItems);
    const int nRow = m_oViewData->FindItemByKey(AKey);
    if (nRow >= 0) {
        // The focused row moves to the key without touching the selection, so that the idle work that
        // follows the focused row keeps this key.
        lvItems->selectionModel()->setCurrentIndex(lvItems->model()->index(nRow, 0), QItemSelectionModel::NoUpdate);
        if (AScroll)
            lvItems->MakeVisible(nRow);
    }
    RaiseIdle(kIdleShowFocusKey);
}
