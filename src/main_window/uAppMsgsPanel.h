#pragma once

// The program-messages panel at the bottom of the main window: the program messages newest first with
// an icon per type, resizable by dragging its top edge, docked above the status bar or floating over
// the bottom of the window (popup mode). TAMPViewData is its table's data source. Main thread only.

#include "ui_kit/uCachedViewData.h"

#include <QWidget>
#include <memory>
#include <vector>

class QMenu;
class TApp;
class TImageList;
class TListView;
class TSimpleNotifier;

// The cells of one message row by column id (index 0 unused), the type's icon and the message.
struct TAMPViewItem : TViewCells<3>
{
    int m_nRecN = -1;
};

class TAMPViewData : public TCachedViewData<TAMPViewItem>
{
public:
    enum TAmpColumn : int
    {
        ampcTime = 1,
        ampcSource = 2,
        ampcMessage = 3
    };
    static constexpr int kColumnCount = 3;
    using TViewItem = TAMPViewItem;

    explicit TAMPViewData(const TApp& AApp) : m_rApp(AApp) {}

    int GetCount() override;
    void GetData(TListItem& AItem) override;
    // The selection lives in the list only: messages carry no selected flag.
    void DataStateChange(TCustomListView*, int, int, TItemStates, TItemStates) override {}
    void RestoreSelect(TCustomListView*) override {}
    void UpdateAllView() override;
    // The message index of row AIdx (newest first).
    int GetAppMsgIdx(int AIdx);
    // Image per message type: error 0, warning 1, information 2, else none.
    static int ImageOfType(TLogMsgType AType);

protected:
    TMyTableId TableId() const override { return TMyTableId::mtiAppMsg; }
    // The message type's icon goes into the first column.
    TMyColumnOptions ColumnOptions(int AColId, int AIndex) const override;
    QString ColumnCaption(int AColId) const override;
    void FillRowItem(int ARow, TViewItem& VItem) override;

private:
    const TApp& m_rApp;
};

class TfmAppMsgsPanel : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMinHeight = 50;
    // The docked panel leaves this much of the client area above it.
    static constexpr int kDockedGap = 200;

    explicit TfmAppMsgsPanel(QWidget* AParent);
    ~TfmAppMsgsPanel() override;

    TListView* List() const { return m_pList; }
    TAMPViewData* ViewData() const { return m_oViewData.get(); }
    QMenu* ListMenu() const { return m_pMenu; }
    void UpdateView();
    void SaveSettings();
    // The selected rows as text: one line per row (CR LF after each), cells in display order
    // separated by tabs.
    QString SelectedRowsText() const;
    // Height limits while the user drags the top edge (by the main window's client area).
    std::function<int()> MaxHeight;

Q_SIGNALS:
    // The user dragged the top edge to a new height.
    void HeightDragged(int AHeight);
    // A double click on the row of program message AMsgIdx (position in the application's list).
    void MessageDoubleClicked(int AMsgIdx);
    // "Settings..." of the list's menu (enabled while something answers it).
    void SettingsRequested();

protected:
    void showEvent(QShowEvent* AEvent) override;
    void hideEvent(QHideEvent* AEvent) override;
    void mousePressEvent(QMouseEvent* AEvent) override;
    void mouseMoveEvent(QMouseEvent* AEvent) override;
    void mouseReleaseEvent(QMouseEvent* AEvent) override;
    void focusInEvent(QFocusEvent* AEvent) override;

private:
    void OnSettingsChange(TSimpleNotifier* ASender);
    void ShowListMenu(const QPoint& APos);

    TListView* m_pList = nullptr;
    QMenu* m_pMenu = nullptr;
    std::unique_ptr<TAMPViewData> m_oViewData;
    std::unique_ptr<TImageList> m_oImages;
    bool m_fDragging = false;
    QPoint m_ptOldPos;
    int m_nOldHeight = 0;
    bool m_fReady = false;
};
