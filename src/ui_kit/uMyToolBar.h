#pragma once

// The tool bar of the main window and the pages: a row (or rows) of tool buttons, separators,
// panels and stretch labels. Unlike QToolBar it wraps where a button asks for it and lets panels and
// stretch labels share the free width of their row: panels with a minimum width first (up to their
// maximum), then the stretch labels. The widths are a pure function (StretchRowWidths) run once per
// rebuild (posted) and on every resize. Main thread only.

#include <QPointer>
#include <QSize>
#include <QWidget>

#include <vector>

class QAction;
class QLabel;
class QToolButton;

// One control of a row as the stretch layout sees it.
struct TStretchItem
{
    enum TKind
    {
        sikFixed,       // a button, separator or panel of fixed width: m_nWidth
        sikConstrained, // a control with a minimum width (and a maximum when above the minimum)
        sikStretch      // a stretch label: 8 pixels plus its share (up to a maximum above 8)
    };
    TKind m_nKind = sikFixed;
    int m_nWidth = 0;
    int m_nMinWidth = 0;
    int m_nMaxWidth = 0;
};

// The width of every control of a row whose client width (less the indent) is AWidth.
std::vector<int> StretchRowWidths(const std::vector<TStretchItem>& ARow, int AWidth);
// The rows of a tool bar: a row ends after each control that wraps (and at the end).
std::vector<std::pair<int, int>> ToolBarRows(const std::vector<bool>& AWraps);

class TMyToolBar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int c_nStretchTag = 1;        // the "tag" of a stretch label
    static constexpr int c_nSeparatorWidth = 8;

    explicit TMyToolBar(QWidget* AParent = nullptr);
    ~TMyToolBar() override;

    // While updates are held the tool bar neither lays out nor stretches; the last EndUpdate posts one
    // layout.
    void BeginUpdate();
    void EndUpdate();
    int UpdateLock() const { return m_nUpdateLock; }

    // Frees every button and control.
    void Clear();
    QToolButton* AddButton(QAction* AAction);
    QWidget* AddSeparator(int AWidth = c_nSeparatorWidth);
    QLabel* AddStretchLabel();
    // A control that keeps its width (AMinWidth 0) or takes a share of the free width from AMinWidth up
    // to AMaxWidth (no limit when AMaxWidth is not above AMinWidth).
    void AddControl(QWidget* AControl, int AMinWidth = 0, int AMaxWidth = 0);
    // The control at AIndex ends its row.
    void SetWrap(int AIndex, bool AWrap = true);
    bool Wraps(int AIndex) const;

    int ItemCount() const { return int(m_aItems.size()); }
    QWidget* Item(int AIndex) const;
    int IndexOf(const QWidget* AControl) const;
    bool IsButton(int AIndex) const;

    QSize ImageSize() const { return m_oImageSize; }
    void SetImageSize(const QSize& ASize);
    int Indent() const { return m_nIndent; }
    void SetIndent(int AIndent);
    // Without hints the buttons show no tool tips.
    bool ShowHints() const { return m_fShowHints; }
    void SetShowHints(bool AShow) { m_fShowHints = AShow; }
    // Where the owner places the tool bar: at the bottom instead of the top.
    bool AlignBottom() const { return m_fAlignBottom; }
    void SetAlignBottom(bool ABottom);

    // Lays the controls out now; the number of layouts run so far (for tests and benchmarks).
    void UpdateStretchControls();
    int LayoutCount() const { return m_nLayoutCount; }
    // Posts one layout (several requests before it runs give one).
    void PostStretchLayout();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void ContextMenuAt(const QPoint& AGlobalPos);
    void DoubleClicked();
    void AlignChanged();

protected:
    void resizeEvent(QResizeEvent* AEvent) override;
    void contextMenuEvent(QContextMenuEvent* AEvent) override;
    void mouseDoubleClickEvent(QMouseEvent* AEvent) override;
    bool event(QEvent* AEvent) override;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    struct TItem
    {
        QPointer<QWidget> m_pControl;
        TStretchItem::TKind m_nKind = TStretchItem::sikFixed;
        int m_nMinWidth = 0;
        int m_nMaxWidth = 0;
        int m_nFixedWidth = 0; // separators and dividers: their width; 0 = the control's size hint
        bool m_fButton = false;
        bool m_fWrap = false;
    };
    void Append(const TItem& AItem);
    int RowHeight(int AFirst, int ALast) const;
    int ItemWidth(const TItem& AItem) const;

    std::vector<TItem> m_aItems;
    QSize m_oImageSize{16, 16};
    int m_nIndent = 0;
    int m_nUpdateLock = 0;
    int m_nLayoutCount = 0;
    bool m_fLayoutPosted = false;
    int m_nHeight = 0;
    bool m_fShowHints = true;
    bool m_fAlignBottom = false;
};
