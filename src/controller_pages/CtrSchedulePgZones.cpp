// The schedule page's zone work: the dialog, resets, copies, the clipboard, files, in-cell editing, and
// the tables' mouse, keys and drags.
#include "controller_pages/CtrSchedulePg.h"

#include "app/uAppMsgBox.h"
#include "controller_work/uCtrTabWork.h"
#include "controller_pages/ControllerPg.h"
#include "controller_pages/uTimezoneDlg.h"
#include "foundation/uAppSettings.h"
#include "main_window/uPageHost.h"
#include "model/uDbTypesCtrIO.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesTzExchange.h"
#include "ui_kit/Zyb.WinApp.h"
#include "ui_kit/uErrorGuard.h"
#include "ui_kit/uGuiUtils.h"
#include "ui_kit/uListViewEditor.h"
#include "ui_kit/uPathDialog.h"
#include "ui_kit/uTableCtrl.h"
#include "ui_kit/uTableMenus.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimeEdit>

namespace {

using SchC = TCtrTzColumnId;
// ListOf and DragSource both walk this array, so a list left out of it would get no event handling
// here and could not be the source of a row drag.
constexpr std::array<TTzListId, 3> c_aSchZoneLists = {TTzListId::TzListIdInOut, TTzListId::TzListIdOut,
                                                  TTzListId::TzListIdMode};
constexpr int kSchTimeEditWidth = 80;

// The enum value is itself the index, so m_aMenus has to be laid out in the order of the TTzListId
// values.
size_t SchZoneIx(TTzListId AId)
{
    return size_t(AId);
}

// Columns are told apart by their tag, not by their position; callers cast the result to SchC.
int SchColumnTag(const TListView* AList, int ACol)
{
    return ColumnTagAt(*AList, ACol);
}

} // namespace

// ---- zones -----------------------------------------------------------------------------------------------

void TfmCtrSchedulePg::SelectTzView(TTzListId AId)
{
    // Without the editor nothing is switched, not even m_nCurTzViewId.
    if (m_oTzLvEditor == nullptr)
        return;
    // The edit ends while the editor still holds the old list. TzLvEditorEditUpdate takes the
    // list, row and column from the editor, so rebinding it first would point a pending edit at
    // the wrong table.
    m_oTzLvEditor->StopCellEdit(true);
    m_nCurTzViewId = AId;
    UpdateTzViewSelState();
    m_oTzLvEditor->SetListView(GetListViewById(AId));
    if (IsPageFocused() && Host().StatusBarActive())
        UpdateMainStatusBar();
    UpdateActions();
}

// Works on the selected rows of the list; an empty selection gives mask 0, and then the dialog
// isn't opened and the result is false.
bool TfmCtrSchedulePg::DoChangeTz(TTzListId AId)
{
    const uint32_t nMask = TzRowsMask(SelectedRows(AId));
    return nMask != 0 && DoChangeTz(AId, nMask);
}

bool TfmCtrSchedulePg::DoChangeTz(TTzListId AId, uint32_t AMask)
{
    // Starts as false, so a dialog call that ends before it returns an answer is not reported as a
    // change.
    bool fOk = false;
    Guarded([&] { fOk = ShowTimezoneDlg(m_rOwner, AId, AMask); });
    return fOk;
}

void TfmCtrSchedulePg::DoToggleTz(TTzListId AId, int AIdx)
{
    Guarded([&] { ToggleScheduleTz(CtrI(), AId, AIdx); });
}

void TfmCtrSchedulePg::ResetTz(TTzListId AId)
{
    Guarded([&] { ResetScheduleTzs(CtrI(), AId, SelectedRows(AId)); });
}

void TfmCtrSchedulePg::CheckAll(TTzListId AId, bool AEnable)
{
    Guarded([&] { EnableAllScheduleTzs(CtrI(), AId, AEnable); });
}

void TfmCtrSchedulePg::CopySelTzTo(TTzListId ASrc, TTzListId ADest, int ADestIdx)
{
    // Checked before SelectedRows is asked for the rows of that list.
    if (GetListViewById(ASrc) == nullptr)
        return;
    Guarded([&] { CopyScheduleTzs(CtrI(), ASrc, SelectedRows(ASrc), ADest, ADestIdx); });
}

// The export is an argument of the save, so it runs first: if it throws, the clipboard data is not
// touched.
void TfmCtrSchedulePg::DoCopy()
{
    const uint32_t nMask = TzRowsMask(SelectedRows(m_nCurTzViewId));
    Guarded([&] { Host().SaveClpbrdData(TClpbrdDataType::cdtTimeZones, CtrI().ExportTZsToJson(m_nCurTzViewId, nMask)); });
}

void TfmCtrSchedulePg::DoPaste()
{
    // Clipboard data of another kind is left alone without a message.
    if (Host().ClpbrdDataType() != TClpbrdDataType::cdtTimeZones)
        return;
    // Pasting begins at the current row. With no current row the index is negative and the paste
    // begins at the top: -1 gives 0, while 3 stays 3.
    const int nStart = std::max(0, GetListViewById(m_nCurTzViewId)->ItemIndex());
    Guarded([&] {
        // The kind check above does not promise a value; an empty result imports nothing.
        const std::optional<TJSONValue> oJson = Host().LoadClpbrdData(TClpbrdDataType::cdtTimeZones);
        if (oJson)
            CtrI().ImportTZsFromJson(*oJson, m_nCurTzViewId, nStart);
    });
}

bool TfmCtrSchedulePg::DoImport(TTzFileKind AKind)
{
    // Shift held at the call means the import does not clear first. The keys are read before the
    // path dialog opens, so what is pressed inside the dialog has no effect.
    const bool fClear = !QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
    TPathDialogRequest r;
    r.nKind = TFileDialogKind::dkOpen;
    switch (AKind) {
    case TTzFileKind::tfkCsv:
        r.sFilter = tr("CSV files (*.csv)|*.csv");
        break;
    case TTzFileKind::tfkExcel:
        r.sFilter = tr("Excel files (*.xls;*.xlsx)|*.xls;*.xlsx|All files|*.*");
        break;
    default:
        r.sFilter = tr("LibreOffice Calc files|*.ods;*.xls|All files|*.*");
        break;
    }
    const QString sFile = ExecutePathDialogForOne(Host().DialogParent(this), r);
    // False stands for a cancelled dialog. The true at the end says that a file was picked, not
    // that its import succeeded.
    if (sFile.isEmpty())
        return false;
    Guarded([&] {
        if (AKind == TTzFileKind::tfkCsv)
            CtrI().ImportTZsFromCsv(m_nCurTzViewId, sFile, fClear);
        else if (AKind == TTzFileKind::tfkExcel)
            CtrI().ImportTZsFromMsExcel(m_nCurTzViewId, sFile, fClear);
        else
            CtrI().ImportTZsFromOOCalc(m_nCurTzViewId, sFile, fClear);
    });
    return true;
}

namespace {

// Gives the column tags in the order in which the user sees the columns, so an exported file
// follows the table on screen. With a column order of 2, 0, 1 the result holds the tag of column 2
// first, then those of 0 and 1.
std::vector<TCtrTzColumnId> SchShownColumns(const TListView* AList)
{
    std::vector<int> aOrder;
    ListViewGetColumnOrder(AList, aOrder);
    std::vector<TCtrTzColumnId> a;
    for (int n : aOrder)
        a.push_back(TCtrTzColumnId(AList->Column(n).m_nTag));
    return a;
}

} // namespace

bool TfmCtrSchedulePg::DoExportToCsv()
{
    const TListView* pList = GetListViewById(m_nCurTzViewId);
    QString sFile;
    // The list is tested first, so without a list the save dialog does not appear.
    if (pList == nullptr || !ExecuteSaveCsvDialog(sFile, this))
        return false;
    Guarded([&] { CtrI().ExportTZsToCsv(m_nCurTzViewId, sFile, SchShownColumns(pList)); });
    return true;
}

void TfmCtrSchedulePg::DoExportToSheet(TTzFileKind AKind, const QString& AFileName)
{
    const TListView* pList = GetListViewById(m_nCurTzViewId);
    if (pList == nullptr)
        return;
    Guarded([&] {
        if (AKind == TTzFileKind::tfkExcel)
            CtrI().ExportTZsToMsExcel(m_nCurTzViewId, AFileName, false, SchShownColumns(pList));
        else
            CtrI().ExportTZsToOoCalc(m_nCurTzViewId, AFileName, SchShownColumns(pList));
    });
}

void TfmCtrSchedulePg::DropFiles(TTzListId AId, const QStringList& AFiles, bool AShift)
{
    // The running edit is ended before the import can replace the zone under it. DoImport and
    // EditTableMode differ: the one leaves the editor alone, the other stops it with true.
    if (m_oTzLvEditor)
        m_oTzLvEditor->StopCellEdit(false);
    // Shift has the same sense as in DoImport: held, it turns the last argument to false.
    Guarded([&] { ImportDroppedTzFiles(CtrI(), AId, AFiles, !AShift); });
}

// Acts as a switch: a running edit is stopped, otherwise one is started on the current row. The
// result is true for a stop as well, and false when there is no current row or the editor refuses.
bool TfmCtrSchedulePg::EditTableMode()
{
    if (m_oTzLvEditor->Editing()) {
        m_oTzLvEditor->StopCellEdit(true);
        return true;
    }
    const int nRow = GetListViewById(m_nCurTzViewId)->ItemIndex();
    return nRow >= 0 && m_oTzLvEditor->TryStartCellEdit(nRow, -1);
}

// The flag passed to DoSyncTimeZones gives the direction: false here to read, true in
// DoWriteTimeZones.
void TfmCtrSchedulePg::DoReadTimeZones()
{
    Guarded([&] { m_rOwner.Work().DoSyncTimeZones(false); });
}

void TfmCtrSchedulePg::DoWriteTimeZones()
{
    Guarded([&] { m_rOwner.Work().DoSyncTimeZones(true); });
}

// ---- in-cell editing --------------------------------------------------------------------------------

int TfmCtrSchedulePg::TzLvEditorEditFind(bool AFindRow, bool APrev, int ARow, int ACol,
                                         TMLVEditType& VEditType) const
{
    // Answers the editor's two questions: whether a given row can be edited in a fixed column, and
    // which column is the nearest editable one. Either way -1 means no, and VEditType receives the
    // kind of control for the cell.
    const TListView* pList = m_oTzLvEditor->ListView();
    if (pList == nullptr)
        return -1;
    // Begin, end and description are the editable columns; every other tag gives MLVE_UNDEF, which
    // both branches below treat as not editable.
    const auto typeOf = [&](int ACollCol) {
        switch (SchC(SchColumnTag(pList, ACollCol))) {
        case SchC::ctzciFrom:
        case SchC::ctzciTo:
            return TMLVEditType::MLVE_TIME;
        case SchC::ctzciDescription:
            return TMLVEditType::MLVE_MEMO;
        default:
            return TMLVEditType::MLVE_UNDEF;
        }
    };
    if (AFindRow) {
        VEditType = typeOf(ACol);
        if (ARow < 0 || ARow >= pList->GetItemCount() || VEditType == TMLVEditType::MLVE_UNDEF)
            return -1;
        return ARow;
    }
    // The search includes ACol itself and does not wrap round. If column 1 is not editable and
    // column 2 is the begin time, a forward search from 1 returns 2, while a backward one tries 1
    // and 0 and then leaves the loop.
    for (int c = ACol; c >= 0 && c < pList->ColumnCount(); c += APrev ? -1 : 1) {
        VEditType = typeOf(c);
        if (VEditType != TMLVEditType::MLVE_UNDEF)
            return c;
    }
    return -1;
}

// Moves a value between the zone and the cell editor: with ASave false from the zone into the
// control, with true back into the zone. The zone is looked up anew on each call, so no pointer to
// it is held while the user types.
void TfmCtrSchedulePg::TzLvEditorEditUpdate(bool ASave)
{
    TMyListViewEditor& ed = *m_oTzLvEditor;
    TListView* pList = ed.ListView();
    if (!ed.Editing() || pList == nullptr)
        return;
    // The list's own tag names the zone table, so the edit belongs to the list being edited even
    // if m_nCurTzViewId differs.
    const TTzListId id = TTzListId(pList->property("tag").toInt());
    const TDbTimeZone* pZone = ScheduleTz(CtrI(), id, ed.Row());
    const SchC nCol = SchC(SchColumnTag(pList, ed.Col()));
    if (pZone == nullptr || (nCol != SchC::ctzciFrom && nCol != SchC::ctzciTo && nCol != SchC::ctzciDescription))
        return;
    const bool fEnd = nCol == SchC::ctzciTo;
    if (!ASave) {
        if (nCol == SchC::ctzciDescription) {
            NameDescCells::Load(ed, false, pZone->m_sDescription);
        } else if (QTimeEdit* pTime = ed.TimeCtrl()) {
            pTime->setDisplayFormat(QStringLiteral("HH:mm"));
            pTime->setFont(GetListViewById(TTzListId::TzListIdInOut)->font());
            pTime->resize(kSchTimeEditWidth, pTime->height());
            // QTime rejects an hour of 24, so a zone ending at 24:00 fails isValid and the control
            // keeps the time it had.
            const QTime t(fEnd ? pZone->m_nEndHour : pZone->m_nBeginHour, fEnd ? pZone->m_nEndMinute : pZone->m_nBeginMinute);
            if (t.isValid())
                pTime->setTime(t);
            // Setting the time above must not count as the user's edit, or the save branch would
            // write back a value nobody changed.
            ed.SetEditModified(false);
            pList->SelectRows({ed.Row()}, ed.Row());
        }
        return;
    }
    // Entering a cell and leaving it unchanged writes nothing to the zone.
    if (!ed.EditModified())
        return;
    Guarded([&] {
        if (nCol == SchC::ctzciDescription) {
            // An empty optional means there is no description to store, which differs from an
            // empty string: that one is written.
            if (const std::optional<QString> s = NameDescCells::Edited(ed, false))
                SetScheduleTzDescription(CtrI(), id, ed.Row(), *s);
        } else if (const QTimeEdit* pTime = ed.TimeCtrl()) {
            SetScheduleTzTime(CtrI(), id, ed.Row(), fEnd, pTime->time().hour(), pTime->time().minute());
        }
    });
}

void TfmCtrSchedulePg::CellHintShow(TTzListId AId, int ARow, int AColumn, bool& VCanShow, THintInfo& VInfo)
{
    const TDbTimeZone* pZone = ScheduleTz(CtrI(), AId, ARow);
    TListView* pList = GetListViewById(AId);
    const int nTag = SchColumnTag(pList, AColumn);
    // On each of these conditions VCanShow and VInfo stay as the caller set them.
    if (pZone == nullptr || nTag != int(SchC::ctzciDescription) || pZone->m_sDescription.isEmpty() ||
        !g_pAppSettings->m_fShowCommentHint)
        return;
    VCanShow = CellImageCommentHint(pList, ARow, AColumn, nTag, pZone->m_sDescription, VInfo);
}

// ---- mouse, keys, drags ---------------------------------------------------------------------------------

std::optional<TTzListId> TfmCtrSchedulePg::ListOf(const QObject* AWatched) const
{
    // A table delivers its events through three objects: keys and focus come to the view, mouse
    // and drops to its viewport, and header clicks to the header. All three lead to the same list
    // id.
    for (TTzListId id : c_aSchZoneLists) {
        const TListView* p = GetListViewById(id);
        if (p != nullptr && (AWatched == p || AWatched == p->viewport() || AWatched == p->header()))
            return id;
    }
    return std::nullopt;
}

// Handles a press on the two columns that act like buttons. True means the press is used up; false
// lets it go on to select rows.
bool TfmCtrSchedulePg::ListClicked(TTzListId AId, const QPoint& APos)
{
    TListView* pList = GetListViewById(AId);
    int nRow = -1;
    int nCol = -1;
    const THitTests hit = pList->HitTest(APos.x(), APos.y(), nRow, nCol, false);
    if (nRow < 0 || nCol < 0 || nCol >= pList->ColumnCount())
        return false;
    const SchC nTag = SchC(pList->Column(nCol).m_nTag);
    // The hit must be on the icon itself; a press beside it in the same column is an ordinary row
    // click.
    if (nTag == SchC::ctzciEnabled && hit.Contains(THitTest::htOnStateIcon)) {
        m_oTzLvEditor->PreventEditingEvent(nRow);
        DoToggleTz(AId, nRow);
        return true;
    }
    if (nTag == SchC::ctzciEdit) {
        m_oTzLvEditor->PreventEditingEvent(nRow);
        // The mask names the clicked row alone, whatever else is selected: row 3 gives 1 << 3 = 8.
        // The row has to be below 32 to fit the mask.
        DoChangeTz(AId, 1u << nRow);
        return true;
    }
    return false;
}

// Ties a drag to this page object as well as to the list: a page at address 0x1f40 and a list id
// of 2 give "1f40:2". Two pages alive in one process have different addresses, so their payloads
// differ.
QByteArray TfmCtrSchedulePg::DragPayload(TTzListId AId) const
{
    return QByteArray::number(quintptr(this), 16) + ':' + QByteArray::number(int(AId));
}

void TfmCtrSchedulePg::StartRowsDrag(TTzListId AId)
{
    auto* pData = new QMimeData;
    pData->setData(QLatin1String(c_sDragMimeType), DragPayload(AId));
    // QDrag takes over the mime data, and the list is the parent of the drag object. The exec call
    // below returns when the drag has ended.
    auto* pDrag = new QDrag(GetListViewById(AId));
    pDrag->setMimeData(pData);
    pDrag->exec(Qt::CopyAction, Qt::CopyAction);
}

std::optional<TTzListId> TfmCtrSchedulePg::DragSource(const QMimeData* AData) const
{
    if (AData == nullptr || !AData->hasFormat(QLatin1String(c_sDragMimeType)))
        return std::nullopt;
    // The payload is compared with the strings this page would produce; the address in it is not
    // turned back into a pointer. Rows dragged from another page therefore match nothing.
    const QByteArray a = AData->data(QLatin1String(c_sDragMimeType));
    for (TTzListId id : c_aSchZoneLists)
        if (a == DragPayload(id))
            return id;
    return std::nullopt;
}

// Returns true when the event is used up here and false when the watched widget should still
// process it. The first switch covers events of the list, its header and its viewport; the second
// one covers the viewport alone.
bool TfmCtrSchedulePg::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    if (AWatched == labPcTimeVal) {
        if (AEvent->type() == QEvent::MouseButtonDblClick) {
            OpenDateTimeSettings();
            return true;
        }
        return QWidget::eventFilter(AWatched, AEvent);
    }
    const std::optional<TTzListId> oId = ListOf(AWatched);
    if (!oId || m_oTzLvEditor == nullptr)
        return QWidget::eventFilter(AWatched, AEvent);
    const TTzListId id = *oId;
    TListView* pList = GetListViewById(id);
    switch (AEvent->type()) {
    case QEvent::FocusIn:
        // False is returned even after the switch, so the list still does its own focus handling.
        if (AWatched == pList && id != m_nCurTzViewId)
            SelectTzView(id);
        return false;
    case QEvent::ContextMenu: {
        const auto* e = static_cast<QContextMenuEvent*>(AEvent);
        if (AWatched == pList->header()) {
            const TListColumns columns = pList->GetColumns();
            Host().ShowColumnsMenu(TzListToTableId(id), e->globalPos(), &columns, false);
        } else {
            // The menu commands work on m_nCurTzViewId, so the list under the mouse has to become
            // the current one before the menu opens.
            if (id != m_nCurTzViewId)
                SelectTzView(id);
            // Needed also when the list was current already, since then SelectTzView, which
            // refreshes the actions, was not called.
            UpdateActions();
            m_aMenus[SchZoneIx(id)]->popup(e->globalPos());
        }
        return true;
    }
    case QEvent::KeyPress:
        if (AWatched == pList) {
            const auto* e = static_cast<QKeyEvent*>(AEvent);
            // While a cell is being edited, Enter is left to the normal handling and does not open
            // the dialog.
            if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && e->modifiers() == Qt::NoModifier &&
                !m_oTzLvEditor->Editing()) {
                DoChangeTz(id);
                return true;
            }
        }
        return false;
    default:
        break;
    }
    // The positions used below are viewport coordinates, as HitTest and indexAt expect.
    if (AWatched != pList->viewport())
        return QWidget::eventFilter(AWatched, AEvent);
    switch (AEvent->type()) {
    case QEvent::MouseButtonPress: {
        const auto* e = static_cast<QMouseEvent*>(AEvent);
        // Each press, with whatever button, drops what an earlier press left behind.
        m_pDragList = nullptr;
        m_nDeferredClickRow = -1;
        if (e->button() != Qt::LeftButton)
            return false;
        if (id != m_nCurTzViewId)
            SelectTzView(id);
        // Ctrl and Shift presses skip the button columns and go on to extend the selection.
        if (e->modifiers() == Qt::NoModifier && ListClicked(id, e->position().toPoint()))
            return true;
        const QModelIndex i = pList->indexAt(e->position().toPoint());
        if (i.isValid() && pList->IsRowSelected(i.row()) && e->modifiers() == Qt::NoModifier) {
            // A press on a selected row may start a drag: the selection stays until the button is released.
            m_pDragList = pList;
            m_ptDragStart = e->position().toPoint();
            // With one selected row the table may handle the press, as that leaves the selection
            // the same. With several, the press is withheld and its row remembered, and the
            // release then narrows the selection to it.
            if (SelectedRows(id).size() > 1) {
                m_nDeferredClickRow = i.row();
                return true;
            }
        }
        return false;
    }
    case QEvent::MouseMove: {
        const auto* e = static_cast<QMouseEvent*>(AEvent);
        // The drag starts once the horizontal and vertical travel together reach the system
        // distance. With a distance of 10, a move from (50,50) to (56,53) makes 9 and is still a
        // click; (56,54) makes 10 and starts it.
        if (m_pDragList != pList || !(e->buttons() & Qt::LeftButton) ||
            (e->position().toPoint() - m_ptDragStart).manhattanLength() < QApplication::startDragDistance())
            return false;
        // Cleared before the drag, which runs until the drop: a later release must not narrow the
        // selection that was dragged.
        m_pDragList = nullptr;
        m_nDeferredClickRow = -1;
        StartRowsDrag(id);
        return true;
    }
    case QEvent::MouseButtonRelease:
        m_pDragList = nullptr;
        // The button came up without a drag, so the click withheld at the press takes effect now.
        if (m_nDeferredClickRow >= 0) {
            const int nRow = std::exchange(m_nDeferredClickRow, -1);
            pList->SelectRows({nRow}, nRow);
        }
        return false;
    case QEvent::MouseButtonDblClick: {
        const auto* e = static_cast<QMouseEvent*>(AEvent);
        if (e->button() == Qt::LeftButton) {
            // Opens the dialog for the selection; with no row selected nothing opens, but the
            // event is still used up.
            DoChangeTz(id);
            return true;
        }
        return false;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both event types.
        auto* e = static_cast<QDragMoveEvent*>(AEvent);
        if (!e->mimeData()->hasFormat(QLatin1String(c_sDragMimeType)))
            return false;
        // Our format with a payload of another page is refused here, while other formats were
        // passed on to the list above.
        if (DragSource(e->mimeData()))
            e->acceptProposedAction();
        else
            e->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto* e = static_cast<QDropEvent*>(AEvent);
        if (!e->mimeData()->hasFormat(QLatin1String(c_sDragMimeType)))
            return false;
        const std::optional<TTzListId> oSrc = DragSource(e->mimeData());
        if (!oSrc) {
            e->ignore();
            return true;
        }
        e->acceptProposedAction();
        // A drop below the last row copies nothing.
        const QModelIndex i = pList->indexAt(e->position().toPoint());
        // The payload carries no rows: the ones copied are those selected in the source list at
        // the moment of the drop. This is why a press on a selection must not change it.
        if (i.isValid())
            CopySelTzTo(*oSrc, id, i.row());
        return true;
    }
    default:
        return QWidget::eventFilter(AWatched, AEvent);
    }
}
