#pragma once

// Editing table cells in place: a single-line edit, a memo or a time picker laid over a cell of a
// table list view, loaded and stored through the page's callbacks. The page says which cells are
// editable (OnEditFind); the editor opens on a click on a selected row, moves between cells with the
// arrow keys and closes with Enter, Esc or when it loses the focus.

#include "ui_kit/uTableCtrl.h"

#include <QLineEdit>
#include <QObject>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimeEdit>

#include <functional>
#include <optional>

enum class TMLVEditType : uint8_t
{
    MLVE_UNDEF,
    MLVE_EDIT,
    MLVE_MEMO,
    MLVE_TIME
};

class TMyListViewEditor : public QObject
{
    Q_OBJECT
public:
    // AFindRow false: the editable column of row ARow from ACol (collection index) on, backwards when
    // APrev; true: ARow itself when it exists and its cell in ACol is editable. -1 when none.
    using TMLVEditFindEvent = std::function<int(TMyListViewEditor* Sender, bool AFindRow, bool APrev, int ARow,
                                                int ACol, TMLVEditType& VEditType)>;
    // Save_ false: load the cell into the editor; true: store the editor's value.
    using TMLVEditUpdateEvent = std::function<void(TMyListViewEditor* Sender, bool Save_)>;

    TMyListViewEditor();
    ~TMyListViewEditor() override;

    TListView* ListView() const { return FListView; }
    void SetListView(TListView* Value);

    TMLVEditFindEvent OnEditFind;
    TMLVEditUpdateEvent OnEditUpdate;

    int Row() const { return m_nRow; }
    int Col() const { return m_nCol; }
    bool Editing() const { return m_fEditing; }
    TMLVEditType EditType() const { return m_nEditType; }
    QLineEdit* EditCtrl() const { return m_oEdit; }
    QPlainTextEdit* MemoCtrl() const { return m_oMemo; }
    QTimeEdit* TimeCtrl() const { return m_oTimeCtrl; }
    QWidget* CurrentEditor() const { return m_pCurrEdit; }
    bool EditModified() const;
    void SetEditModified(bool Value);

    bool TryStartCellEdit(int ARow, int ACol);
    void StartCellEdit(int ARow, int ACol, TMLVEditType AType);
    void StopCellEdit(bool ASave);
    QString GetCellEditValue() const;
    void SetCellEditValue(const QString& Value);
    QString _GetLvCellText(int ARow, int ACol) const;
    void _SetLvCellText(int ARow, int ACol, const QString& Value);
    // A click on row ARow must not open an editor.
    void PreventEditingEvent(int ARow);

    void ListViewEditing(TListView* Sender, int AItem, bool& AllowEdit);
    void ListViewResize(TListView* Sender);

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    QWidget* EditorParent() const;
    void PlaceEditor();
    bool EditKeyDown(int AKey);
    void MoveToColumn(bool APrev);
    void MoveToRow(bool APrev);

    QPointer<TListView> FListView;
    uint32_t m_nListViewEvents = 0; // bit 0 editing handler installed, bit 1 resize handler
    int m_nRow = -1;
    int m_nCol = -1;
    bool m_fEditing = false;
    bool m_fStopping = false;
    TMLVEditType m_nEditType = TMLVEditType::MLVE_UNDEF;
    // The editor control of a kind, made hidden on first use with ASetUp(control), watched by the editor.
    template <class TEditor, class FSetUp> TEditor* EnsureEditor(QPointer<TEditor>& VEditor, FSetUp&& ASetUp);

    QPointer<QLineEdit> m_oEdit;
    QPointer<QPlainTextEdit> m_oMemo;
    QPointer<QTimeEdit> m_oTimeCtrl;
    QPointer<QWidget> m_pCurrEdit;
    const QMetaObject* m_pCurrEditClass = nullptr;
    bool m_fEditModified = false;
};

// Tables whose name and description cells are edited in place (name: one line of at most 128
// characters; description: a memo of at most 16384).
namespace NameDescCells {
constexpr int kNameLimit = 128;
constexpr int kDescriptionLimit = 16384;
// The editable column from ACol (collection index) on, backwards with APrev, as OnEditFind asks for a
// column: the one whose tag is ANameTag (an edit) or ADescTag (a memo); -1 when none.
int FindColumn(const TListView* AList, int ACol, bool APrev, int ANameTag, int ADescTag, TMLVEditType& VEditType);
// Whether the cell of column ACol is one of the two, with its edit type.
bool IsColumn(const TListView* AList, int ACol, int ANameTag, int ADescTag, TMLVEditType& VEditType);
// Whether the editor's column is the name's (else the description's).
bool EditsName(const TMyListViewEditor& AEditor, int ANameTag);
// Loads the text into the editor, cut to the limit of its kind, and makes the edited row the only
// selected one.
void Load(TMyListViewEditor& AEditor, bool AName, const QString& AText);
// The edited text, cut to the limit of its kind; nothing when the user did not change it.
std::optional<QString> Edited(const TMyListViewEditor& AEditor, bool AName);
} // namespace NameDescCells
