/*
 * Puts button glyphs, which are child widgets, over a line edit and keeps its text clear of them.
 * Most changes to a button, the button list or the edit's size end in UpdateButtons, which first
 * places the glyphs and then sets the text margins from the same visible buttons. Mouse input
 * takes the other way: the glyph handles it and either opens the button's menu or calls the
 * button's Click, which passes the edit to OnClick. Between BeginUpdate and EndUpdate the layout
 * is held back and then done once.
 */
#include "ui_kit/ToolEdit.h"

#include "ui_kit/uImageList.h"
#include "ui_kit/uKitLook.h"
#include "ui_kit/uKitSetters.h"

#include <QEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

#include <algorithm>

// ---- TEditToolButton::TGlyph ----

TEditToolButton::TGlyph::TGlyph(TEditToolButton* AButton, QWidget* AEdit) : QWidget(AEdit), FButton(AButton)
{
    // Without a cursor of its own the glyph would show the edit's text cursor.
    setCursor(Qt::ArrowCursor);
    // An explicit hide, so that showing the edit later does not show the glyph along with it.
    setVisible(false);
}

void TEditToolButton::TGlyph::paintEvent(QPaintEvent*)
{
    const TImageList* images = FButton->Edit()->Images();
    if (!images || FButton->ImageIndex() == -1)
        return;
    QPainter p(this);
    images->Draw(p, 0, 0, FButton->ImageIndex(), isEnabled() && FButton->Edit()->isEnabled());
}

void TEditToolButton::TGlyph::SetState(TButtonState AState)
{
    FState = AState;
    update();
}

// Accepting the event for any button keeps it from passing on to the edit, where it would move the
// text cursor or the selection.
void TEditToolButton::TGlyph::mousePressEvent(QMouseEvent* AEvent)
{
    AEvent->accept();
    if (AEvent->button() != Qt::LeftButton)
        return;
    if (QMenu* menu = FButton->DropDownMenu()) {
        const QWidget* edit = FButton->Edit();
        // The menu's corner is given in glyph coordinates, where the edit's lower edge lies at its
        // height less the glyph's top: in an edit 24 high with the glyph at y 4 that is 20.
        menu->popup(mapToGlobal(QPoint(0, edit->height() - y())));
        return;
    }
    SetState(TButtonState::bsPushed);
}

// A click counts only when the left button is let go inside the glyph, so dragging off it cancels
// the click. A button with a menu has already acted on the press. The state is set before Click,
// so that it is up to date when the handler runs.
void TEditToolButton::TGlyph::mouseReleaseEvent(QMouseEvent* AEvent)
{
    AEvent->accept();
    if (AEvent->button() != Qt::LeftButton)
        return;
    const bool click = rect().contains(AEvent->position().toPoint()) && !FButton->DropDownMenu();
    SetState(TButtonState::bsHot);
    if (click)
        FButton->Click();
}

void TEditToolButton::TGlyph::enterEvent(QEnterEvent* AEvent)
{
    SetState(TButtonState::bsHot);
    QWidget::enterEvent(AEvent);
}

void TEditToolButton::TGlyph::leaveEvent(QEvent* AEvent)
{
    SetState(TButtonState::bsNormal);
    QWidget::leaveEvent(AEvent);
}

void TEditToolButton::TGlyph::contextMenuEvent(QContextMenuEvent* AEvent)
{
    // The edit's own menu is for its text; over a button there is none unless the edit has a custom one.
    if (FButton->Edit()->contextMenuPolicy() == Qt::CustomContextMenu)
        QWidget::contextMenuEvent(AEvent);
    else
        AEvent->accept();
}

// ---- TEditToolButton ----

TEditToolButton::TEditToolButton(TCustomToolEdit* AEdit)
    : m_pEdit(AEdit), m_oGlyph(std::make_unique<TGlyph>(this, AEdit))
{
}

TEditToolButton::~TEditToolButton() = default;

void TEditToolButton::SetImageIndex(int Value)
{
    AssignChanged(FImageIndex, Value, [this] { m_pEdit->UpdateButtons(); });
}

bool TEditToolButton::Enabled() const
{
    Q_ASSERT(m_oGlyph);
    return m_oGlyph->isEnabled();
}

void TEditToolButton::SetEnabled(bool Value)
{
    Q_ASSERT(m_oGlyph);
    if (Value == m_oGlyph->isEnabled())
        return;
    m_oGlyph->setEnabled(Value);
    m_oGlyph->update();
}

// The wish is kept in m_fVisible, apart from the glyph's isVisible(), which is false as long as
// the edit itself is not shown; the layout has to count the button even then.
void TEditToolButton::SetVisible(bool Value)
{
    Q_ASSERT(m_oGlyph);
    if (Value == m_fVisible)
        return;
    m_fVisible = Value;
    m_oGlyph->setVisible(Value);
    m_pEdit->UpdateButtons();
}

QString TEditToolButton::Hint() const
{
    Q_ASSERT(m_oGlyph);
    return m_oGlyph->toolTip();
}

void TEditToolButton::SetHint(const QString& Value)
{
    Q_ASSERT(m_oGlyph);
    m_oGlyph->setToolTip(Value);
}

// The image index and visibility are written straight to their fields, not through their setters,
// so that the layout runs once at the end and not once for each property.
void TEditToolButton::Assign(const TEditToolButton& ASource)
{
    FImageIndex = ASource.FImageIndex;
    SetEnabled(ASource.Enabled());
    m_fVisible = ASource.m_fVisible;
    m_oGlyph->setVisible(m_fVisible);
    SetHint(ASource.Hint());
    m_pEdit->UpdateButtons();
}

void TEditToolButton::Click()
{
    if (OnClick)
        OnClick(m_pEdit);
}

// ---- TEditToolButtons ----

TEditToolButton* TEditToolButtons::Items(int AIndex) const
{
    Q_ASSERT_X(AIndex >= 0 && AIndex < Count(), "TEditToolButtons::Items", "index out of range");
    return m_aItems[size_t(AIndex)].get();
}

// The new button goes last, so it becomes the rightmost one unless LeftButtonCount still takes it
// in. The pointer stays good while the list grows, as the list holds pointers to the buttons, and
// ends with Delete, Clear or the edit.
TEditToolButton* TEditToolButtons::Add()
{
    m_aItems.push_back(std::make_unique<TEditToolButton>(m_pEdit));
    m_pEdit->UpdateButtons();
    return m_aItems.back().get();
}

void TEditToolButtons::Delete(int AIndex)
{
    // Called only for its range assertion.
    Items(AIndex);
    // Deletes the button with its glyph and moves the later ones down an index, which can change
    // their side: with LeftButtonCount 1, deleting button 0 makes the former button 1 the left
    // one.
    m_aItems.erase(m_aItems.begin() + AIndex);
    m_pEdit->UpdateButtons();
}

void TEditToolButtons::Clear()
{
    m_aItems.clear();
    m_pEdit->UpdateButtons();
}

// Pairs may be nested: only the outermost call does the layout, and a call without its BeginUpdate
// does nothing.
void TEditToolButtons::EndUpdate()
{
    if (m_nUpdateCount > 0 && --m_nUpdateCount == 0)
        m_pEdit->UpdateButtons();
}

// ---- TCustomToolEdit ----

TCustomToolEdit::TCustomToolEdit(QWidget* AParent)
    : QLineEdit(AParent), m_oButtons(std::make_unique<TEditToolButtons>(this))
{
}

// A glyph is owned by its button and is also a Qt child of the edit. Deleting the buttons here
// takes the glyphs off the child list before the QWidget destructor deletes what is left on it.
// The flag comes first, so that an UpdateButtons call on the way returns at once.
TCustomToolEdit::~TCustomToolEdit()
{
    m_fDestroying = true;
    FImages = nullptr;
    m_oButtons.reset();
}

void TCustomToolEdit::SetImages(TImageList* Value)
{
    if (FImages == Value)
        return;
    FImages = Value;
    UpdateButtons();
}

void TCustomToolEdit::SetLeftButtonCount(int Value)
{
    AssignChanged(FLeftButtonCount, Value, [this] { UpdateButtons(); });
}

void TCustomToolEdit::UpdateButtons()
{
    if (m_fDestroying || !m_oButtons || m_oButtons->UpdateCount() > 0)
        return;
    LayoutButtons();
    UpdateMargins();
}

// Left buttons are placed from the left edge inwards, the others from the right edge inwards. In
// an unstyled framed edit 100 wide, with a frame of 2 and images 16 wide, the first left glyph
// stands at 2 + 1 = 3; right starts at 99 - 4 = 95, so the last button stands at 2 + 79 = 81 and
// the one before it at 65. Without an image list the glyphs get no size.
void TCustomToolEdit::LayoutButtons()
{
    const int w = FImages ? FImages->Width() : 0;
    const int h = FImages ? FImages->Height() : 0;
    // Positions across are taken inside the frame, as in the client area of a framed edit. Upright the
    // glyphs are centred like the text: an edit is taller than a glyph and its frame, and a glyph at
    // the top would lie on the frame's upper edge.
    const int frame = hasFrame() ? style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this) : 0;
    const bool styled = KitStyled();
    // With images 16 high, an edit 24 high gives 4; one 18 high would give 1 and gets the frame
    // width instead if that is larger.
    const int y = std::max(frame, (height() - h) / 2);
    int left = styled ? 0 : 1;
    int right = styled ? width() : width() - 1;
    if (hasFrame())
        right -= 4;
    const int count = m_oButtons->Count();
    // LeftButtonCount may be larger than the number of buttons; all of them are then left ones.
    const int leftCount = std::min(FLeftButtonCount, count);
    for (int i = 0; i < leftCount; ++i) {
        TEditToolButton* button = m_oButtons->Items(i);
        if (button->Visible()) {
            button->Glyph()->setGeometry(frame + left, y, w, h);
            left += w;
        } else
            button->Glyph()->setGeometry(frame + left, y, 0, h);
    }
    for (int i = count - 1; i >= leftCount; --i) {
        TEditToolButton* button = m_oButtons->Items(i);
        if (button->Visible()) {
            right -= w;
            button->Glyph()->setGeometry(frame + right, y, w, h);
        } else
            button->Glyph()->setGeometry(frame + right, y, 0, h);
    }
}

// Has to split the buttons into left and right just as LayoutButtons does. A side with visible
// buttons gets their widths and 2 pixels more, so two buttons 16 wide give 34; a side without them
// gets 0.
void TCustomToolEdit::UpdateMargins()
{
    int leftMargin = 0;
    int rightMargin = 0;
    if (FImages) {
        const int count = m_oButtons->Count();
        const int leftCount = std::min(FLeftButtonCount, count);
        int visibleLeft = 0, visibleRight = 0;
        for (int i = 0; i < count; ++i)
            if (m_oButtons->Items(i)->Visible())
                ++(i < leftCount ? visibleLeft : visibleRight);
        if (visibleLeft > 0)
            leftMargin = visibleLeft * FImages->Width() + 2;
        if (visibleRight > 0)
            rightMargin = visibleRight * FImages->Width() + 2;
    }
    setTextMargins(leftMargin, 0, rightMargin, 0);
    update();
}

void TCustomToolEdit::resizeEvent(QResizeEvent* AEvent)
{
    QLineEdit::resizeEvent(AEvent);
    UpdateButtons();
}

void TCustomToolEdit::changeEvent(QEvent* AEvent)
{
    // The glyphs are drawn by the edit's enabled state too, so a change of it has to repaint them;
    // their places stay the same.
    QLineEdit::changeEvent(AEvent);
    if (AEvent->type() == QEvent::FontChange || AEvent->type() == QEvent::StyleChange)
        UpdateButtons();
    else if (AEvent->type() == QEvent::EnabledChange && m_oButtons)
        for (int i = 0; i < m_oButtons->Count(); ++i)
            m_oButtons->Items(i)->Glyph()->update();
}
