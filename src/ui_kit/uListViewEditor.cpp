/*
 * Edits table cells in place by laying a line edit, memo or time edit over the cell. A click
 * reaches the table's OnEditing hook, which finds the cell and starts the edit; the text is loaded
 * either by OnEditUpdate or straight from the row, and is stored the same way when the edit stops.
 * An event filter on the control ends the edit on focus loss, Enter or Escape and moves it to
 * neighbouring cells with the arrow keys. The current row, column and editor type are shared by
 * these steps and must be set before a value is read or written.
 */
#include "ui_kit/uListViewEditor.h"

#include "foundation/uAppSettings.h"
#include "foundation/uTextUtils.h"
#include "ui_kit/uTableCtrl.h"
#include "ui_kit/uTableViewData.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTimeEdit>

namespace {

// Bits of m_nListViewEvents: which of the table's handlers this editor installed and so has to
// remove.
constexpr uint32_t c_nHookedEditing = 1;
constexpr uint32_t c_nHookedResize = 2;

} // namespace

TMyListViewEditor::TMyListViewEditor() = default;

TMyListViewEditor::~TMyListViewEditor()
{
    // The controls lose the focus while they go: an edit still open is dropped, not stored.
    m_fEditing = false;
    // Takes the handlers that capture this object off the table before the object is gone.
    SetListView(nullptr);
    // The controls are children of the table's parent and may have been destroyed with it; the
    // guarded pointers are then null and the delete does nothing.
    delete m_oEdit.data();
    delete m_oMemo.data();
    delete m_oTimeCtrl.data();
}

void TMyListViewEditor::SetListView(TListView* Value)
{
    if (FListView == Value)
        return;
    if (FListView) {
        // Only handlers set by this editor are cleared; one that the form had put there stays.
        if (m_nListViewEvents & c_nHookedEditing)
            FListView->OnEditing = nullptr;
        if (m_nListViewEvents & c_nHookedResize)
            FListView->OnResize = nullptr;
    }
    m_nListViewEvents = 0;
    FListView = Value;
    if (!FListView)
        return;
    FListView->setEditTriggers(QAbstractItemView::SelectedClicked);
    if (!FListView->OnEditing) {
        FListView->OnEditing = [this](TListView* s, int i, bool& a) { ListViewEditing(s, i, a); };
        m_nListViewEvents |= c_nHookedEditing;
    }
    if (!FListView->OnResize) {
        FListView->OnResize = [this](TListView* s) { ListViewResize(s); };
        m_nListViewEvents |= c_nHookedResize;
    }
}

bool TMyListViewEditor::EditModified() const
{
    switch (m_nEditType) {
    case TMLVEditType::MLVE_EDIT:
        return m_oEdit && m_oEdit->isModified();
    case TMLVEditType::MLVE_MEMO:
        return m_oMemo && m_oMemo->document()->isModified();
    case TMLVEditType::MLVE_TIME:
        // A time edit keeps no modified flag of its own, so the timeChanged connection made in
        // StartCellEdit raises this one.
        return m_fEditModified;
    default:
        return false;
    }
}

void TMyListViewEditor::SetEditModified(bool Value)
{
    switch (m_nEditType) {
    case TMLVEditType::MLVE_EDIT:
        if (m_oEdit)
            m_oEdit->setModified(Value);
        break;
    case TMLVEditType::MLVE_MEMO:
        if (m_oMemo)
            m_oMemo->document()->setModified(Value);
        break;
    case TMLVEditType::MLVE_TIME:
        m_fEditModified = Value;
        break;
    default:
        break;
    }
}

void TMyListViewEditor::ListViewEditing(TListView*, int, bool& AllowEdit)
{
    // Refused in every case, so the table does not open its own editor; the control started below
    // takes its place.
    AllowEdit = false;
    if (g_nLockCtrlEvents > 0 || (g_pAppSettings && !g_pAppSettings->m_fEditableCells) || !FListView)
        return;
    // The event names no column, so the cell is looked up from the last mouse position.
    const QPoint pt = FListView->LastMousePos();
    int nRow = -1, nOrder = -1;
    const THitTests ht = FListView->HitTest(pt.x(), pt.y(), nRow, nOrder, false);
    if (!ht.IsEmpty() && nRow >= 0 && nOrder >= 0)
        TryStartCellEdit(nRow, FListView->GetColumnByOrder(nOrder));
}

void TMyListViewEditor::ListViewResize(TListView*)
{
    if (m_fEditing)
        PlaceEditor();
}

// Starts an edit in ACol, or in the column last used when ACol is -1. Returns false when that
// cell, or for -1 the row, offers nothing to edit. ACol is remembered even when the edit is
// refused.
bool TMyListViewEditor::TryStartCellEdit(int ARow, int ACol)
{
    if (!FListView)
        return false;
    const int nCount = FListView->ColumnCount();
    TMLVEditType nType = TMLVEditType::MLVE_EDIT;
    int nCol = -1;
    // Without a finder any existing column can be edited, as a single line.
    if (!OnEditFind) {
        if (ACol != -1)
            m_nCol = ACol;
        if (m_nCol < 0 || m_nCol >= nCount)
            return false;
        nCol = m_nCol;
    } else {
        if (ACol != -1)
            m_nCol = ACol;
        // The inner max keeps the upper bound from falling below the lower one in a table without
        // columns, which std::clamp does not allow.
        m_nCol = std::clamp(m_nCol, 0, std::max(nCount - 1, 0));
        // Searches onwards from the wanted column, then backwards from the one before it. From
        // column 2 the second search thus starts at 1.
        nCol = OnEditFind(this, false, false, ARow, m_nCol, nType);
        if (nCol == -1 && m_nCol > 0)
            nCol = OnEditFind(this, false, true, ARow, m_nCol - 1, nType);
        // A column asked for by number must be the one found: a click on column 2 does not open an
        // edit in column 3.
        if (nCol == -1 || (ACol != -1 && nCol != ACol))
            return false;
    }
    StartCellEdit(ARow, nCol, nType);
    return true;
}

// The controls lie beside the table, not inside it, unless the table has no parent. Needs a table
// to be set.
QWidget* TMyListViewEditor::EditorParent() const
{
    return FListView->parentWidget() ? FListView->parentWidget() : FListView.data();
}

// Creates the control on first use, and again if it was destroyed along with its parent. ASetUp
// runs once per control, before the event filter is attached.
template <class TEditor, class FSetUp>
TEditor* TMyListViewEditor::EnsureEditor(QPointer<TEditor>& VEditor, FSetUp&& ASetUp)
{
    if (!VEditor) {
        VEditor = new TEditor(EditorParent());
        VEditor->hide();
        ASetUp(*VEditor);
        VEditor->installEventFilter(this);
    }
    return VEditor;
}

void TMyListViewEditor::StartCellEdit(int ARow, int ACol, TMLVEditType AType)
{
    if (!FListView)
        return;
    // Scrolls first, because PlaceEditor later asks for the cell's rectangle as it then lies on
    // screen.
    FListView->MakeVisible(ARow);
    QWidget* pEditor = nullptr;
    switch (AType) {
    case TMLVEditType::MLVE_EDIT:
        pEditor = EnsureEditor(m_oEdit, [](QLineEdit& e) {
            e.setFrame(false);
            e.resize(150, e.sizeHint().height());
        });
        break;
    case TMLVEditType::MLVE_MEMO:
        pEditor = EnsureEditor(m_oMemo, [](QPlainTextEdit& e) {
            e.resize(150, 150);
            e.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        });
        break;
    case TMLVEditType::MLVE_TIME:
        pEditor = EnsureEditor(m_oTimeCtrl, [this](QTimeEdit& e) {
            e.setDisplayFormat(LocaleLongTimeFormat());
            e.setMinimumWidth(50);
            e.resize(150, e.sizeHint().height());
            connect(&e, &QTimeEdit::timeChanged, this, [this] { m_fEditModified = true; });
        });
        break;
    default:
        return;
    }
    // The controls are made under the first table edited; another table may lie in another pane.
    if (pEditor->parentWidget() != EditorParent())
        pEditor->setParent(EditorParent());
    pEditor->setFont(FListView->font());
    m_pCurrEdit = pEditor;
    // Kept so that eventFilter can tell a live control from one being destroyed, whose meta object
    // is already that of a base class.
    m_pCurrEditClass = pEditor->metaObject();
    // Set before the text is loaded: OnEditUpdate may ask for the row and column, and the value
    // methods choose their control by the type.
    m_nCol = ACol;
    m_nRow = ARow;
    m_fEditing = true;
    m_nEditType = AType;
    if (OnEditUpdate)
        OnEditUpdate(this, false);
    else
        SetCellEditValue(_GetLvCellText(ARow, ACol));
    // Loading can itself raise the flag, as setting a time fires timeChanged; only what the user
    // does from here on counts as a change.
    SetEditModified(false);
    PlaceEditor();
    // Also needed after a change of parent, since setParent hides a widget.
    pEditor->show();
    pEditor->raise();
    pEditor->setFocus();
}

// Lays the control over the cell's label; called at the start of an edit and again when the table
// is resized. If the cell has no rectangle the control stays where it was.
void TMyListViewEditor::PlaceEditor()
{
    if (!m_pCurrEdit || !FListView || m_pCurrEdit->parentWidget() != EditorParent())
        return;
    QRect r;
    if (!FListView->GetSubItemRect(m_nRow, FListView->GetColumnOrder(m_nCol), TDisplayCode::drLabel, r))
        return;
    const QPoint topLeft = FListView->viewport()->mapTo(m_pCurrEdit->parentWidget(), r.topLeft());
    const int h = m_nEditType == TMLVEditType::MLVE_MEMO ? 150 : r.height();
    // The control may be wider than its column: a time edit with its minimum width of 50 over a 30
    // pixel column takes 50.
    m_pCurrEdit->setGeometry(QRect(topLeft, QSize(std::max(r.width(), m_pCurrEdit->minimumWidth()), h)));
}

// Ends the edit, storing the text first if ASave is set. Does nothing when no edit is open, so
// callers need not check.
void TMyListViewEditor::StopCellEdit(bool ASave)
{
    // A store that shows a message takes the focus from the editor: that must not store again.
    if (!m_fEditing || m_fStopping)
        return;
    m_fStopping = true;
    try {
        // OnEditUpdate is called even for unchanged text and decides for itself what to store; the
        // direct way writes only modified text.
        if (ASave) {
            if (OnEditUpdate)
                OnEditUpdate(this, true);
            else if (EditModified())
                _SetLvCellText(m_nRow, m_nCol, GetCellEditValue());
        }
    } catch (...) {
        // The edit stays open with its text when storing throws, and can be stopped again.
        m_fStopping = false;
        throw;
    }
    // Cleared before the control is hidden: hiding takes the focus away, and the event filter
    // would otherwise treat that as another request to store.
    m_fEditing = false;
    m_fStopping = false;
    QWidget* pEditor = m_pCurrEdit;
    if (pEditor)
        pEditor->hide();
    if (FListView && FListView->focusPolicy() != Qt::NoFocus && FListView->isVisible())
        FListView->setFocus();
}

QString TMyListViewEditor::GetCellEditValue() const
{
    switch (m_nEditType) {
    case TMLVEditType::MLVE_EDIT:
        return m_oEdit ? m_oEdit->text() : QString();
    case TMLVEditType::MLVE_MEMO:
        return m_oMemo ? MemoTextToStored(m_oMemo->toPlainText()) : QString();
    case TMLVEditType::MLVE_TIME:
        return m_oTimeCtrl ? QLocale().toString(m_oTimeCtrl->time(), LocaleLongTimeFormat()) : QString();
    default:
        return {};
    }
}

void TMyListViewEditor::SetCellEditValue(const QString& Value)
{
    switch (m_nEditType) {
    case TMLVEditType::MLVE_EDIT:
        if (m_oEdit)
            m_oEdit->setText(Value);
        break;
    case TMLVEditType::MLVE_MEMO:
        if (m_oMemo)
            m_oMemo->setPlainText(MemoTextFromStored(Value));
        break;
    case TMLVEditType::MLVE_TIME:
        if (m_oTimeCtrl) {
            // Tries the long format that GetCellEditValue writes, then the locale's short one.
            // Text that fits neither leaves the control's time as it is.
            QTime t = QLocale().toTime(Value, LocaleLongTimeFormat());
            if (!t.isValid())
                t = QLocale().toTime(Value, QLocale::ShortFormat);
            if (t.isValid())
                m_oTimeCtrl->setTime(t);
        }
        break;
    default:
        break;
    }
    SetEditModified(false);
}

QString TMyListViewEditor::_GetLvCellText(int ARow, int ACol) const
{
    if (!FListView || ACol < 0)
        return {};
    return FListView->FetchRow(ARow).CellText(FListView->GetColumnOrder(ACol));
}

void TMyListViewEditor::_SetLvCellText(int ARow, int ACol, const QString& Value)
{
    if (!FListView || ACol < 0)
        return;
    TListItem item = FListView->FetchRow(ARow);
    const int nOrder = FListView->GetColumnOrder(ACol);
    if (nOrder == 0) {
        item.Caption = Value;
    } else {
        // Fills the gap with empty texts so that the index exists: for order 3 in a row with one
        // sub-item, two are added and the one at 2 is set.
        while (item.SubItems.size() < nOrder)
            item.SubItems.append(QString());
        item.SubItems[nOrder - 1] = Value;
    }
    // The changes were made to a local item; this call hands them to the table.
    FListView->SetItemData(item);
}

void TMyListViewEditor::PreventEditingEvent(int ARow)
{
    if (!FListView)
        return;
    // Held until the method returns, so it covers the whole EditCaption call.
    TLockCtrlEvents lock;
    FListView->EditCaption(ARow);
}

// ---------------------------------------------------------------------------------------------
// Keys and focus of the editor controls

bool TMyListViewEditor::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    if (AWatched != m_pCurrEdit || !m_fEditing)
        return QObject::eventFilter(AWatched, AEvent);
    if (AWatched->metaObject() != m_pCurrEditClass) {
        // Only a control half destroyed (with its window) has lost its own class: its text is
        // gone, so the edit ends without storing anything.
        m_fEditing = false;
        return false;
    }
    if (AEvent->type() == QEvent::FocusOut) {
        auto* e = static_cast<QFocusEvent*>(AEvent);
        // A popup, such as the control's own context menu, takes the focus only for a while and
        // must not end the edit.
        if (e->reason() != Qt::PopupFocusReason)
            StopCellEdit(true);
    } else if (AEvent->type() == QEvent::KeyPress) {
        auto* e = static_cast<QKeyEvent*>(AEvent);
        // The time edit needs the arrow keys for itself, so only Enter and Escape are handled
        // here.
        if (m_nEditType == TMLVEditType::MLVE_TIME) {
            if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
                StopCellEdit(true);
                return true;
            }
            if (e->key() == Qt::Key_Escape) {
                StopCellEdit(false);
                return true;
            }
        } else if ((e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == 0) {
            return EditKeyDown(e->key());
        }
    }
    return QObject::eventFilter(AWatched, AEvent);
}

// True means the key is used up and the control does not see it. An arrow key leaves the cell only
// where the caret could go no further; before that it moves the caret as usual.
bool TMyListViewEditor::EditKeyDown(int AKey)
{
    const bool fMemo = m_nEditType == TMLVEditType::MLVE_MEMO;
    switch (AKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        StopCellEdit(true);
        return true;
    case Qt::Key_Escape:
        StopCellEdit(false);
        return true;
    case Qt::Key_Left: {
        if (!OnEditFind)
            return false;
        // A selection keeps the key in the control, where Left first collapses it.
        const bool fAtStart = fMemo ? m_oMemo->textCursor().position() == 0 && !m_oMemo->textCursor().hasSelection()
                                    : m_oEdit->cursorPosition() == 0 && !m_oEdit->hasSelectedText();
        if (!fAtStart)
            return false;
        MoveToColumn(true);
        return true;
    }
    case Qt::Key_Right: {
        if (!OnEditFind)
            return false;
        const bool fAtEnd = fMemo ? m_oMemo->textCursor().atEnd() : m_oEdit->cursorPosition() == m_oEdit->text().size();
        if (!fAtEnd)
            return false;
        MoveToColumn(false);
        return true;
    }
    case Qt::Key_Up: {
        if (!OnEditFind || m_nRow <= 0)
            return false;
        if (fMemo) {
            // The cursor is a copy, so trying the move does not shift the visible caret. It
            // succeeds while there is a line above, and the key then stays with the memo.
            QTextCursor c = m_oMemo->textCursor();
            if (c.movePosition(QTextCursor::Up))
                return false;
        }
        MoveToRow(true);
        return true;
    }
    case Qt::Key_Down: {
        if (!OnEditFind)
            return false;
        if (fMemo) {
            QTextCursor c = m_oMemo->textCursor();
            if (c.movePosition(QTextCursor::Down))
                return false;
        }
        MoveToRow(false);
        return true;
    }
    default:
        return false;
    }
}

void TMyListViewEditor::MoveToColumn(bool APrev)
{
    TMLVEditType nType = m_nEditType;
    // Searched while the edit is still open: if there is no further column, the edit goes on
    // undisturbed. From column 0 backwards the search starts at -1.
    const int nCol = OnEditFind(this, false, APrev, m_nRow, APrev ? m_nCol - 1 : m_nCol + 1, nType);
    if (nCol == -1)
        return;
    // Copied before the store, which can run handlers from outside.
    const int nRow = m_nRow;
    StopCellEdit(true);
    StartCellEdit(nRow, nCol, nType);
}

void TMyListViewEditor::MoveToRow(bool APrev)
{
    const int nCol = m_nCol;
    // Unlike MoveToColumn this stores before searching, so at the last row the edit ends and no
    // new one opens.
    StopCellEdit(true);
    TMLVEditType nType = m_nEditType;
    // With the second argument true the finder walks rows and returns a row; the column stays the
    // same.
    const int nRow = OnEditFind(this, true, APrev, APrev ? m_nRow - 1 : m_nRow + 1, nCol, nType);
    if (nRow != -1)
        StartCellEdit(nRow, nCol, nType);
}

// ---- name and description cells ----

namespace {

// The tag of column ACol; 0 when the column does not exist, the same as for a column without a
// tag.
int ColumnTagOf(const TListView* AList, int ACol)
{
    const int nOrder = ACol >= 0 && ACol < AList->ColumnCount() ? AList->GetColumnOrder(ACol) : -1;
    return nOrder >= 0 && nOrder < AList->ColumnCount() ? AList->Column(nOrder).m_nTag : 0;
}

} // namespace

// Walks from ACol itself in the given direction to the first name or description column: 3, 2, 1,
// 0 for APrev from 3. A start outside the table gives -1 at once.
int NameDescCells::FindColumn(const TListView* AList, int ACol, bool APrev, int ANameTag, int ADescTag,
                              TMLVEditType& VEditType)
{
    for (int c = ACol; c >= 0 && c < AList->ColumnCount(); c += APrev ? -1 : 1)
        if (IsColumn(AList, c, ANameTag, ADescTag, VEditType))
            return c;
    return -1;
}

bool NameDescCells::IsColumn(const TListView* AList, int ACol, int ANameTag, int ADescTag, TMLVEditType& VEditType)
{
    const int nTag = ColumnTagOf(AList, ACol);
    // Tag 0 is ruled out first, so a caller that passes 0 for a tag it lacks does not match
    // untagged columns.
    if (nTag == 0 || (nTag != ANameTag && nTag != ADescTag))
        return false;
    VEditType = nTag == ANameTag ? TMLVEditType::MLVE_EDIT : TMLVEditType::MLVE_MEMO;
    return true;
}

bool NameDescCells::EditsName(const TMyListViewEditor& AEditor, int ANameTag)
{
    return AEditor.ListView() != nullptr && ColumnTagOf(AEditor.ListView(), AEditor.Col()) == ANameTag;
}

void NameDescCells::Load(TMyListViewEditor& AEditor, bool AName, const QString& AText)
{
    // The limit is set before the text so that typing is held to it as well. A memo has no such
    // limit, so Edited cuts the description when it is read back.
    if (AName && AEditor.EditCtrl() != nullptr)
        AEditor.EditCtrl()->setMaxLength(kNameLimit);
    AEditor.SetCellEditValue(AText.left(AName ? kNameLimit : kDescriptionLimit));
    AEditor.SetEditModified(false);
    TListView* pList = AEditor.ListView();
    // Brings the table's selection along when the edit has moved to another row.
    if (pList != nullptr && pList->ItemIndex() != AEditor.Row())
        pList->SetItemIndex(AEditor.Row());
}

// No value means the text was not changed, which differs from an empty string: that one means the
// user cleared it.
std::optional<QString> NameDescCells::Edited(const TMyListViewEditor& AEditor, bool AName)
{
    if (!AEditor.EditModified())
        return std::nullopt;
    return AEditor.GetCellEditValue().left(AName ? kNameLimit : kDescriptionLimit);
}
