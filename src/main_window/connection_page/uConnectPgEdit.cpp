// The connection page's tables at work: clicks by row kind and column, keys, double and middle
// clicks, the context menus, in-cell editing of names and descriptions, and dragging controllers
// and groups into groups (a Qt drag of the page's private data type, accepted only from its own two
// tables).

#include "main_window/connection_page/ConnectPg.h"

#include "foundation/uAppSettings.h"
#include "main_window/connection_page/uConnectPgGroups.h"
#include "model/uDbTypesCtrGroup.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesCvtInfo.h"
#include "storage/uDbDoc.h"
#include "ui_kit/Zyb.WinApp.h"
#include "ui_kit/uListViewEditor.h"
#include "ui_kit/uTableCtrl.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>

namespace {

using DC = TDevColumnId;
using CC = TCtrColumnId;

// Returns 0 for an index outside the table's columns, so a click that hits no column matches none
// of the column cases the callers test.
int ColumnTag(const TListView* AList, int ANativeIdx)
{
    return ANativeIdx >= 0 && ANativeIdx < AList->ColumnCount() ? AList->Column(ANativeIdx).m_nTag : 0;
}

// Controller rows take edits in any state. A converter row takes them once its model is known, and
// a port row has no converter or controller to rename, so it gives false.
bool DevRowEditable(const TDevViewData::TDvdRec& ARec)
{
    if (ARec.Ctr())
        return true;
    const TCvtInfo* pCvt = ARec.Cvt();
    return pCvt && pCvt->m_nModel != TCvtModel::CvtModelUndef;
}

} // namespace

// ---- clicks and keys -------------------------------------------------------------------------------

void TfmConnectPg::lvDevicesClick(const QPoint& APos, Qt::KeyboardModifiers)
{
    // Both indexes start at -1, and a click that leaves either one there, or lands on a row past
    // the view data's count, is dropped before any record is read.
    int nRow = -1, nCol = -1;
    const THitTests hit = m_pLvDevices->HitTest(APos.x(), APos.y(), nRow, nCol, false);
    if (nRow < 0 || nCol < 0 || nRow >= m_oDevVD.GetCount())
        return;
    // Here the call comes before the row or column is examined, so it covers each click on a valid
    // row. lvCtrsClick makes it only in the branches that act.
    m_oLvEditor->PreventEditingEvent(nRow);
    const TDevViewData::TDvdRec& r = m_oDevVD.GetRec(nRow);
    const DC nTag = DC(ColumnTag(m_pLvDevices, nCol));
    if (TCvtInfo* pCvt = r.Cvt()) {
        // The expand button is tested before the column tag, so a click on it folds the row and
        // leaves the flag of the column it lies in alone.
        if (hit.Contains(THitTest::htOnButton))
            pCvt->SetDevCollapseFlag(!pCvt->DevCollapsed());
        else if (nTag == DC::dciAutoConnect)
            pCvt->SetAutoConnectFlag(!pCvt->AutoConnect());
        else if (nTag == DC::dciAlwaysPresent) {
            // Always-present belongs to the port, not the converter, so a converter without a
            // current port ignores this click. The setter takes speed and flag together, hence the
            // unchanged speed handed back.
            if (TCvtPortInfo* pPort = pCvt->CurrentPort())
                pPort->SetSpeedAndAlwaysPresentFlag(pPort->m_nSpeed, !pPort->AlwaysPresent());
        } else if (nTag == DC::dciHidden)
            pCvt->SetProperties(pCvt->m_sName, pCvt->m_sDescription, !pCvt->Hidden(), pCvt->UseNormalMode(),
                                pCvt->m_nFwType, pCvt->m_nAuthKey, pCvt->m_nCtrScanMethod, pCvt->m_nCtrsScanTypes);
    } else if (TCvtPortInfo* pPort = r.Port()) {
        // A port row answers in the same order as a converter row, button first, but has no case
        // for the hidden column.
        if (hit.Contains(THitTest::htOnButton))
            pPort->SetDevCollapseFlag(!pPort->DevCollapsed());
        else if (nTag == DC::dciAutoConnect)
            pPort->SetAutoConnectFlag(!pPort->AutoConnect());
        else if (nTag == DC::dciAlwaysPresent)
            pPort->SetSpeedAndAlwaysPresentFlag(pPort->m_nSpeed, !pPort->AlwaysPresent());
    } else if (TCtrInfo* pCtr = r.Ctr()) {
        if (nTag == DC::dciAutoConnect)
            pCtr->SetAutoConnectFlag(!pCtr->AutoConnect());
        else if (nTag == DC::dciAlwaysPresent || nTag == DC::dciHidden) {
            // SetProperties takes both flags at once, so the clicked one is inverted and the other
            // is read back as it is. With always-present true and hidden false, a click in the
            // hidden column gives true and true.
            const bool fAlways = nTag == DC::dciAlwaysPresent ? !pCtr->AlwaysPresent() : pCtr->AlwaysPresent();
            const bool fHidden = nTag == DC::dciHidden ? !pCtr->Hidden() : pCtr->Hidden();
            // All other properties are passed back with their present values, so that the click
            // changes one flag and nothing else.
            pCtr->SetProperties(pCtr->m_sName, pCtr->m_sDescription, pCtr->m_pInArea, pCtr->m_pOutArea, fHidden,
                                fAlways, pCtr->EventLog(), pCtr->QuickEvent(), pCtr->m_nFwType);
        }
    }
}

// Runs on the release of the left button, from TableEventFilter. The flag columns react to a click
// anywhere in the cell, while the jumps to a port, converter or area need Ctrl and a hit on the
// cell's own content.
void TfmConnectPg::lvCtrsClick(const QPoint& APos, Qt::KeyboardModifiers AModifiers)
{
    int nRow = -1, nCol = -1;
    const THitTests hit = m_pLvCtrs->HitTest(APos.x(), APos.y(), nRow, nCol, false);
    if (nRow < 0 || nCol < 0 || nRow >= m_oCtrVD.GetCount())
        return;
    // A group row has no controller and ends here; groups are folded by double click or by the
    // arrow keys.
    TCtrInfo* pCtr = m_oCtrVD.GetRec(nRow).Ctr();
    if (!pCtr)
        return;
    const CC nTag = CC(ColumnTag(m_pLvCtrs, nCol));
    const bool fCtrl = AModifiers & Qt::ControlModifier;
    const bool fOnText = hit.Contains(THitTest::htOnLabel) || hit.Contains(THitTest::htOnItem);
    switch (nTag) {
    case CC::cciPort:
        // A controller without a port has nowhere to jump to.
        if (fCtrl && fOnText && pCtr->m_pPort) {
            m_oLvEditor->PreventEditingEvent(nRow);
            TCvtPortInfo* pPort = pCtr->m_pPort;
            // The parent converter is expanded before the port's row is looked up, because a port
            // under a collapsed converter is not on view. If the lookup still gives a negative
            // row, GoToDevRow does nothing.
            if (pPort->m_pCvtInfo && pPort->m_pCvtInfo->DevCollapsed())
                pPort->m_pCvtInfo->SetDevCollapseFlag(false);
            GoToDevRow(m_oDevVD.FindPort(pPort));
        }
        break;
    case CC::cciConverter:
        if (fOnText && pCtr->m_pPort && pCtr->m_pPort->m_pCvtInfo) {
            // Ctrl jumps to the converter's row and Alt toggles the converter. Ctrl is tested
            // first, so it wins when both are held, and a click with neither does nothing here.
            if (fCtrl) {
                m_oLvEditor->PreventEditingEvent(nRow);
                GoToDevRow(m_oDevVD.FindCvt(pCtr->m_pPort->m_pCvtInfo));
            } else if (AModifiers & Qt::AltModifier) {
                m_oLvEditor->PreventEditingEvent(nRow);
                m_oDevWork.ToggleCvt(pCtr->m_pPort->m_pCvtInfo, false);
            }
        }
        break;
    case CC::cciInnerArea:
    case CC::cciOuterArea:
        if (fCtrl && fOnText) {
            // Both area columns share this branch and the tag picks the area. An empty area leaves
            // the click without effect.
            TArea* pArea = nTag == CC::cciInnerArea ? pCtr->m_pInArea : pCtr->m_pOutArea;
            if (pArea) {
                m_oLvEditor->PreventEditingEvent(nRow);
                Host().GotoArea(pArea);
            }
        }
        break;
    case CC::cciQuickEvent:
        // This and the next three cases need no modifier: a plain click inverts the controller's
        // flag through its setter.
        m_oLvEditor->PreventEditingEvent(nRow);
        pCtr->SetQuickEventPolling(!pCtr->QuickEvent());
        break;
    case CC::cciEventLog:
        m_oLvEditor->PreventEditingEvent(nRow);
        pCtr->EnableEventLog(!pCtr->EventLog());
        break;
    case CC::cciAutoSyncClock:
        m_oLvEditor->PreventEditingEvent(nRow);
        pCtr->EnableAutoSyncClock(!pCtr->AutoSyncClock());
        break;
    case CC::cciAutoConnect:
        m_oLvEditor->PreventEditingEvent(nRow);
        pCtr->SetAutoConnectFlag(!pCtr->AutoConnect());
        break;
    default:
        break;
    }
}

// Accepts the result of a row search directly: a negative row means not found and leaves the
// tables as they are.
void TfmConnectPg::GoToDevRow(int ARow)
{
    if (ARow < 0)
        return;
    // The layout goes back to normal and the device table becomes current before the row is
    // selected and centred, so that the row is brought up in a table the user can see.
    if (g_pAppSettings->m_nCtrTableState == TCtrTableState::ctsMaximized)
        SetCtrTableState(TCtrTableState::ctsNormal);
    SelectTable(TTableId::tiDevs, false);
    ListViewSelectAndCenter(m_pLvDevices, ARow, true);
}

// The result is what the event filter returns to Qt: true consumes the key, false lets the list
// handle it in its own way.
bool TfmConnectPg::TableKeyDown(TListView* AList, int AKey, Qt::KeyboardModifiers AModifiers)
{
    // Keys with a modifier go to the list, so Shift+arrow and the like keep their usual meaning.
    // The keypad modifier is not in this mask, which lets Enter on the numeric keypad through.
    if (AModifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const int nRow = AList->ItemIndex();
    if (AKey == Qt::Key_Return || AKey == Qt::Key_Enter) {
        if (AList == m_pLvDevices)
            DevConnectItem(false, true);
        else
            CtrConnectItem(false, true);
        // Enter is consumed whether or not a row is focused.
        return true;
    }
    // ItemIndex is negative without a focused row, and then the arrows have nothing to fold.
    if ((AKey != Qt::Key_Left && AKey != Qt::Key_Right) || nRow < 0)
        return false;
    const bool fCollapse = AKey == Qt::Key_Left;
    if (AList == m_pLvDevices && nRow < m_oDevVD.GetCount()) {
        const TDevViewData::TDvdRec& r = m_oDevVD.GetRec(nRow);
        if (TCvtInfo* pCvt = r.Cvt()) {
            // The setter is called only when the state really changes, but the key is consumed
            // either way: Left on a converter that is already collapsed does not reach the list.
            if (pCvt->DevCollapsed() != fCollapse)
                pCvt->SetDevCollapseFlag(fCollapse);
            return true;
        }
        if (TCvtPortInfo* pPort = r.Port()) {
            if (pPort->DevCollapsed() != fCollapse)
                pPort->SetDevCollapseFlag(fCollapse);
            return true;
        }
    } else if (AList == m_pLvCtrs && nRow < m_oCtrVD.GetCount()) {
        if (TCtrGroup* pGroup = m_oCtrVD.GetRec(nRow).Group()) {
            if (pGroup->Collapsed() != fCollapse)
                pGroup->SetCollapseFlag(fCollapse);
            return true;
        }
    }
    // Controller rows of both tables end up here, so Left and Right keep the list's own behaviour
    // on them.
    return false;
}

// In the device table every row kind goes to DevToggleItem. In the controller table a group folds
// or unfolds, and a controller is toggled.
void TfmConnectPg::TableDblClick(TListView* AList, const QPoint& APos)
{
    const QModelIndex i = AList->indexAt(APos);
    if (!i.isValid())
        return;
    m_oLvEditor->PreventEditingEvent(i.row());
    if (AList == m_pLvDevices) {
        DevToggleItem(i.row(), false);
        return;
    }
    // The index comes from the list, so it is checked against the view data's own count before a
    // record is read.
    if (i.row() >= m_oCtrVD.GetCount())
        return;
    if (TCtrGroup* pGroup = m_oCtrVD.GetRec(i.row()).Group())
        pGroup->SetCollapseFlag(!pGroup->Collapsed());
    else
        CtrToggleItem(i.row(), false);
}

// Connects or disconnects the row under the pointer, whatever was selected before, by handing the
// record's own object to the device work.
void TfmConnectPg::TableMiddleClick(TListView* AList, const QPoint& APos)
{
    const QModelIndex i = AList->indexAt(APos);
    if (!i.isValid())
        return;
    const int nRow = i.row();
    // The filter swallows the middle press, so the list does not select the row itself; it is made
    // the only selected and focused row here.
    AList->SelectRows({nRow}, nRow);
    if (AList == m_pLvDevices && nRow < m_oDevVD.GetCount()) {
        const TDevViewData::TDvdRec& r = m_oDevVD.GetRec(nRow);
        if (TCvtInfo* pCvt = r.Cvt())
            m_oDevWork.ToggleCvt(pCvt, false);
        else if (TCvtPortInfo* pPort = r.Port())
            m_oDevWork.TogglePort(pPort, false);
        else if (TCtrInfo* pCtr = r.Ctr())
            m_oDevWork.ToggleCtr(pCtr, false, false);
    } else if (AList == m_pLvCtrs && nRow < m_oCtrVD.GetCount()) {
        // A group row has no controller, so a middle click on it only selects it.
        if (TCtrInfo* pCtr = m_oCtrVD.GetRec(nRow).Ctr())
            m_oDevWork.ToggleCtr(pCtr, false, true);
    }
}

// ---- the event filter of both tables ---------------------------------------------------------------

bool TfmConnectPg::TableEventFilter(QObject* AWatched, QEvent* AEvent)
{
    // Serves both tables at three levels: the list receives the keys, its viewport the mouse and
    // drag events, and its header only matters for the context menu. The loop finds which table
    // the watched object belongs to.
    TListView* pList = nullptr;
    bool fHeader = false;
    for (TListView* p : {m_pLvDevices, m_pLvCtrs}) {
        // Events can arrive while a table pointer is still null; such a table is passed over.
        if (!p)
            continue;
        if (AWatched == p->viewport() || AWatched == p)
            pList = p;
        else if (AWatched == p->header()) {
            pList = p;
            fHeader = true;
        }
    }
    // The click handlers use the editor without testing it, so nothing is handled until it exists.
    if (!pList || !m_oLvEditor)
        return false;
    switch (AEvent->type()) {
    case QEvent::ContextMenu: {
        const auto* e = static_cast<QContextMenuEvent*>(AEvent);
        ShowTableContextMenu(pList, e->globalPos(), fHeader);
        return true;
    }
    case QEvent::KeyPress:
        // A key press that arrives at the header or the viewport is left alone, so one key is not
        // handled twice.
        if (AWatched == pList) {
            const auto* e = static_cast<QKeyEvent*>(AEvent);
            return TableKeyDown(pList, e->key(), e->modifiers());
        }
        return false;
    default:
        break;
    }
    if (AWatched != pList->viewport())
        return false;
    switch (AEvent->type()) {
    case QEvent::MouseButtonPress: {
        const auto* e = static_cast<QMouseEvent*>(AEvent);
        const QPoint pt = e->position().toPoint();
        // buttons() must equal the middle button alone, so a middle press while the left button is
        // held does not count: the set then holds both buttons and the comparison fails.
        if (e->button() == Qt::MiddleButton && e->buttons() == Qt::MiddleButton && e->modifiers() == Qt::NoModifier) {
            TableMiddleClick(pList, pt);
            return true;
        }
        // Any other press first drops what an earlier one left behind, so an old drag start or
        // deferred row cannot act on this one.
        m_pDragList = nullptr;
        m_nDeferredClickRow = -1;
        // With Ctrl or Shift held the list extends or changes the selection itself, and no drag is
        // prepared.
        if (e->button() != Qt::LeftButton || e->modifiers() != Qt::NoModifier)
            return false;
        const QModelIndex i = pList->indexAt(pt);
        if (!i.isValid() || !pList->IsRowSelected(i.row()))
            return false;
        // A press on a selected row may start a drag: the selection stays until the button is released.
        m_pDragList = pList;
        m_ptDragStart = pt;
        // With several rows selected the press is kept from the list, which would otherwise reduce
        // the selection to the pressed row before a drag could take them all. With one row
        // selected nothing can be lost, so the press goes through.
        if (pList->selectionModel()->selectedRows().size() > 1) {
            m_nDeferredClickRow = i.row();
            return true;
        }
        return false;
    }
    case QEvent::MouseMove: {
        const auto* e = static_cast<QMouseEvent*>(AEvent);
        if (m_pDragList != pList || !(e->buttons() & Qt::LeftButton))
            return false;
        // Small movements are consumed, so the list does not start selecting under the pointer.
        // The length is |dx| + |dy|: with a start distance of 10, a move by 6 and 3 still waits,
        // and one by 6 and 4 starts the drag.
        if ((e->position().toPoint() - m_ptDragStart).manhattanLength() < QApplication::startDragDistance())
            return true;
        // Both are cleared before the drag begins, because the drag runs an event loop of its own,
        // and a release arriving later must not reduce the selection to one row.
        m_pDragList = nullptr;
        m_nDeferredClickRow = -1;
        StartTableDrag(pList);
        return true;
    }
    case QEvent::MouseButtonRelease: {
        const auto* e = static_cast<QMouseEvent*>(AEvent);
        m_pDragList = nullptr;
        if (e->button() != Qt::LeftButton)
            return false;
        // No drag came of the press, so the single selection that was held back then is made now,
        // before the click handler runs.
        if (m_nDeferredClickRow >= 0) {
            const int nRow = m_nDeferredClickRow;
            m_nDeferredClickRow = -1;
            pList->SelectRows({nRow}, nRow);
        }
        // Clicks act on release rather than on press. Presses with Ctrl or Alt also end here,
        // which is how the jumps of lvCtrsClick get their modifiers.
        if (pList == m_pLvDevices)
            lvDevicesClick(e->position().toPoint(), e->modifiers());
        else
            lvCtrsClick(e->position().toPoint(), e->modifiers());
        return false;
    }
    case QEvent::MouseButtonDblClick: {
        const auto* e = static_cast<QMouseEvent*>(AEvent);
        if (e->button() == Qt::LeftButton)
            TableDblClick(pList, e->position().toPoint());
        // The list also receives the double click, as it does the release above.
        return false;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both events.
        auto* e = static_cast<QDragMoveEvent*>(AEvent);
        // Only the controller table is a target. The data type is tested first, then whether the
        // source and the position allow a drop.
        const bool fOk = pList == m_pLvCtrs && e->mimeData()->hasFormat(QLatin1String(c_sDragMimeType)) &&
                         lvCtrsDragOver(e->source(), e->position().toPoint());
        if (fOk)
            e->acceptProposedAction();
        else
            e->ignore();
        // Consumed even when refused, so that the list's own drag handling cannot change the
        // answer.
        return true;
    }
    case QEvent::Drop: {
        auto* e = static_cast<QDropEvent*>(AEvent);
        // The tests of the drag move are repeated at the drop position, so the drop does not rely
        // on an earlier answer.
        if (pList == m_pLvCtrs && e->mimeData()->hasFormat(QLatin1String(c_sDragMimeType)) &&
            lvCtrsDragOver(e->source(), e->position().toPoint())) {
            e->acceptProposedAction();
            lvCtrsDragDrop(e->source(), e->position().toPoint());
        } else {
            e->ignore();
        }
        return true;
    }
    default:
        return false;
    }
}

// ---- drag and drop -----------------------------------------------------------------------------------

void TfmConnectPg::StartTableDrag(TListView* AList)
{
    // Recorded once at the start for lvCtrsDragOver. A drag from the device table leaves the old
    // value, which is read only when the controller table is the source.
    if (AList == m_pLvCtrs)
        m_fDragGroup = CtrSelectionHasGroupRows(m_oCtrVD);
    auto* pData = new QMimeData;
    // The data serves as a marker for the format test; the rows themselves are taken from the
    // source table's view data at the drop.
    pData->setData(QLatin1String(c_sDragMimeType), AList == m_pLvDevices ? "devices" : "controllers");
    auto* pDrag = new QDrag(AList);
    pDrag->setMimeData(pData);
    // exec returns only when the drag has ended, and the drag object owns the data given to it.
    pDrag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
}

bool TfmConnectPg::lvCtrsDragOver(QObject* ASource, const QPoint& APos)
{
    // A drag that includes group rows may be dropped anywhere in the table, even on empty space.
    // Controllers alone need a row that belongs to a group.
    if (ASource == m_pLvCtrs && m_fDragGroup)
        return true;
    if (ASource != m_pLvCtrs && ASource != m_pLvDevices)
        return false;
    const QModelIndex i = m_pLvCtrs->indexAt(APos);
    return i.isValid() && m_oCtrVD.GetGroup(i.row()) != nullptr;
}

void TfmConnectPg::lvCtrsDragDrop(QObject* ASource, const QPoint& APos)
{
    const QModelIndex i = m_pLvCtrs->indexAt(APos);
    // The target is null over empty space or a row without a group. lvCtrsDragOver lets that
    // through only for a drag with group rows.
    TCtrGroup* pTarget = i.isValid() ? m_oCtrVD.GetGroup(i.row()) : nullptr;
    if (ASource == m_pLvDevices)
        DropDevRowsOnGroup(m_oDevVD, pTarget);
    else if (ASource == m_pLvCtrs)
        DropCtrRowsOnGroup(m_oCtrVD, pTarget);
}

// ---- in-cell editing ---------------------------------------------------------------------------------

void TfmConnectPg::BindLvEditor()
{
    // One editor serves both tables. The list and the search callback are chosen from the current
    // table at the time of the call, so this has to run again when the current table changes.
    if (!m_oLvEditor)
        return;
    const bool fDevs = m_nCurrTableId == TTableId::tiDevs;
    m_oLvEditor->SetListView(fDevs ? m_pLvDevices : m_pLvCtrs);
    if (fDevs)
        m_oLvEditor->OnEditFind = [this](TMyListViewEditor*, bool AFindRow, bool APrev, int ARow, int ACol,
                                         TMLVEditType& VType) {
            return DevEditFind(AFindRow, APrev, ARow, ACol, VType);
        };
    else
        m_oLvEditor->OnEditFind = [this](TMyListViewEditor*, bool AFindRow, bool APrev, int ARow, int ACol,
                                         TMLVEditType& VType) {
            return CtrEditFind(AFindRow, APrev, ARow, ACol, VType);
        };
    // The same callback suits both tables, since LvEditorEditUpdate asks the editor which list it
    // is on.
    m_oLvEditor->OnEditUpdate = [this](TMyListViewEditor*, bool ASave) { LvEditorEditUpdate(ASave); };
}

// Answers two questions of the editor: with AFindRow the result is a row, otherwise a column, and
// -1 means there is none. VEditType is filled by the column helpers.
int TfmConnectPg::DevEditFind(bool AFindRow, bool APrev, int ARow, int ACol, TMLVEditType& VEditType)
{
    const int nCount = m_oDevVD.GetCount();
    const int nName = int(DC::dciName), nDesc = int(DC::dciDescription);
    if (AFindRow) {
        // The search starts at ARow itself and skips rows that cannot be edited. From a port at
        // row 1, with a controller at row 2, going down gives 2; going up gives row 0 if that is a
        // converter of known model.
        for (int r = ARow; r >= 0 && r < nCount; r += APrev ? -1 : 1)
            if (DevRowEditable(m_oDevVD.GetRec(r)))
                return NameDescCells::IsColumn(m_pLvDevices, ACol, nName, nDesc, VEditType) ? r : -1;
        return -1;
    }
    if (ARow < 0 || ARow >= nCount || !DevRowEditable(m_oDevVD.GetRec(ARow)))
        return -1;
    return NameDescCells::FindColumn(m_pLvDevices, ACol, APrev, nName, nDesc, VEditType);
}

// Unlike in the device table no row is skipped, since groups and controllers both have a name and
// a description. The row question therefore needs no walk, and APrev matters only for columns.
int TfmConnectPg::CtrEditFind(bool AFindRow, bool APrev, int ARow, int ACol, TMLVEditType& VEditType)
{
    if (ARow < 0 || ARow >= m_oCtrVD.GetCount())
        return -1;
    const int nName = int(CC::cciName), nDesc = int(CC::cciDescription);
    if (AFindRow)
        return NameDescCells::IsColumn(m_pLvCtrs, ACol, nName, nDesc, VEditType) ? ARow : -1;
    return NameDescCells::FindColumn(m_pLvCtrs, ACol, APrev, nName, nDesc, VEditType);
}

// Works in both directions: without ASave it fills the editor from the record, with ASave it
// writes the edited text back through the record's setter.
void TfmConnectPg::LvEditorEditUpdate(bool ASave)
{
    TMyListViewEditor& e = *m_oLvEditor;
    TListView* pList = e.ListView();
    if (!e.Editing() || !pList)
        return;
    const int nRow = e.Row();
    const bool fDevs = pList == m_pLvDevices;
    // The editor counts columns in display order, so the position is translated to the native
    // index before its tag is read. Without this, moved columns would mix up name and description.
    const int nTag = ColumnTag(pList, pList->GetColumnOrder(e.Col()));
    const bool fName = nTag == (fDevs ? int(DC::dciName) : int(CC::cciName));
    TCvtInfo* pCvt = nullptr;
    TCtrInfo* pCtr = nullptr;
    TCtrGroup* pGroup = nullptr;
    if (fDevs && nRow >= 0 && nRow < m_oDevVD.GetCount()) {
        pCvt = m_oDevVD.GetRec(nRow).Cvt();
        pCtr = m_oDevVD.GetRec(nRow).Ctr();
    } else if (!fDevs && nRow >= 0 && nRow < m_oCtrVD.GetCount()) {
        pGroup = m_oCtrVD.GetRec(nRow).Group();
        pCtr = m_oCtrVD.GetRec(nRow).Ctr();
    }
    // A port row, or a row that is gone by now, leaves all three pointers null. Past this point
    // exactly one kind applies, so the last branch of each choice below can use the group
    // untested.
    if (!pCvt && !pCtr && !pGroup)
        return;
    if (!ASave) {
        const QString s = pCvt   ? (fName ? pCvt->m_sName : pCvt->m_sDescription)
                          : pCtr ? (fName ? pCtr->m_sName : pCtr->m_sDescription)
                                 : (fName ? pGroup->m_sName : pGroup->m_sDescription);
        NameDescCells::Load(e, fName, s);
        return;
    }
    // No value means there is nothing to store, and the record stays untouched.
    const std::optional<QString> oEdited = NameDescCells::Edited(e, fName);
    if (!oEdited)
        return;
    const QString& s = *oEdited;
    if (pCvt)
        fName ? pCvt->SetCvtName(s) : pCvt->SetDescription(s);
    else if (pCtr)
        fName ? pCtr->SetCtrName(s) : pCtr->SetDescription(s);
    else
        fName ? pGroup->SetTitle(s) : pGroup->SetDescription(s);
}
