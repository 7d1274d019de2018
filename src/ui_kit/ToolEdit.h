#pragma once

// A single-line edit with image buttons inside its frame: the first LeftButtonCount buttons at the
// left, the others at the right (the last one rightmost), and the text margins kept clear of the
// visible ones. A button reports its click with the edit as Sender; a button with a drop-down menu
// opens it below the edit on the press. Buttons start hidden. Main thread only.

#include <QLineEdit>
#include <QMenu>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class TCustomToolEdit;
class TImageList;

class TEditToolButton
{
public:
    enum class TButtonState : uint8_t
    {
        bsNormal,
        bsHot,
        bsPushed
    };
    using TNotifyEvent = std::function<void(QObject* Sender)>;

    // The button's child control in the edit.
    class TGlyph : public QWidget
    {
    public:
        TGlyph(TEditToolButton* AButton, QWidget* AEdit);
        TButtonState State() const { return FState; }

    protected:
        void paintEvent(QPaintEvent* AEvent) override;
        void mousePressEvent(QMouseEvent* AEvent) override;
        void mouseReleaseEvent(QMouseEvent* AEvent) override;
        void enterEvent(QEnterEvent* AEvent) override;
        void leaveEvent(QEvent* AEvent) override;
        void contextMenuEvent(QContextMenuEvent* AEvent) override;

    private:
        void SetState(TButtonState AState);

        TEditToolButton* FButton;
        TButtonState FState = TButtonState::bsNormal;
    };

    explicit TEditToolButton(TCustomToolEdit* AEdit);
    ~TEditToolButton();
    TEditToolButton(const TEditToolButton&) = delete;
    TEditToolButton& operator=(const TEditToolButton&) = delete;

    TCustomToolEdit* Edit() const { return m_pEdit; }
    TGlyph* Glyph() const { return m_oGlyph.get(); }
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int Value);
    QMenu* DropDownMenu() const { return FDropDownMenu; }
    void SetDropDownMenu(QMenu* Value) { FDropDownMenu = Value; }
    bool Enabled() const;
    void SetEnabled(bool Value);
    bool Visible() const { return m_fVisible; }
    void SetVisible(bool Value);
    QString Hint() const;
    void SetHint(const QString& Value);
    // Takes image index, enabled, visible and hint; not the drop-down menu or OnClick.
    void Assign(const TEditToolButton& ASource);

    TNotifyEvent OnClick;

private:
    friend class TGlyph;
    void Click();

    TCustomToolEdit* m_pEdit;
    int FImageIndex = -1;
    QPointer<QMenu> FDropDownMenu;
    bool m_fVisible = false;
    std::unique_ptr<TGlyph> m_oGlyph;
};

class TEditToolButtons
{
public:
    explicit TEditToolButtons(TCustomToolEdit* AEdit) : m_pEdit(AEdit) {}

    int Count() const { return int(m_aItems.size()); }
    // Asserts 0 <= AIndex < Count.
    TEditToolButton* Items(int AIndex) const;
    TEditToolButton* operator[](int AIndex) const { return Items(AIndex); }
    TEditToolButton* Add();
    void Delete(int AIndex);
    void Clear();
    TCustomToolEdit* Edit() const { return m_pEdit; }

    void BeginUpdate() { ++m_nUpdateCount; }
    void EndUpdate();
    int UpdateCount() const { return m_nUpdateCount; }

private:
    TCustomToolEdit* m_pEdit;
    std::vector<std::unique_ptr<TEditToolButton>> m_aItems;
    int m_nUpdateCount = 0;
};

class TCustomToolEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit TCustomToolEdit(QWidget* AParent = nullptr);
    ~TCustomToolEdit() override;

    TEditToolButtons& Buttons() { return *m_oButtons; }
    const TEditToolButtons& Buttons() const { return *m_oButtons; }
    // Not owned; the glyphs take its image size.
    TImageList* Images() const { return FImages; }
    void SetImages(TImageList* Value);
    int LeftButtonCount() const { return FLeftButtonCount; }
    void SetLeftButtonCount(int Value);

    // Layout of the glyphs and the text margins.
    void UpdateButtons();

protected:
    void resizeEvent(QResizeEvent* AEvent) override;
    void changeEvent(QEvent* AEvent) override;

private:
    void LayoutButtons();
    void UpdateMargins();

    std::unique_ptr<TEditToolButtons> m_oButtons;
    TImageList* FImages = nullptr;
    int FLeftButtonCount = 0;
    bool m_fDestroying = false;
};

class TToolEdit : public TCustomToolEdit
{
    Q_OBJECT
public:
    using TCustomToolEdit::TCustomToolEdit;
};
