/*
 * Implements radio buttons that can be cleared again and a group box that arranges them in
 * columns. A click runs through nextCheckState, where the button checks itself and clears its
 * siblings, and then through clicked to the group's ButtonClick, which derives the item index and
 * calls the callbacks. Changes made in code go the other way, from the index or the items to the
 * buttons, without calling OnChange or OnClick. The group keeps one button per item, and its index
 * must stay within them or be -1.
 */
#include "ui_kit/uUnRadioGroup.h"

#include "ui_kit/uKitSetters.h"

#include <QEvent>
#include <QStyle>

#include <algorithm>

// ---- TUnRadioButton ----

TUnRadioButton::TUnRadioButton(QWidget* AParent) : QRadioButton(AParent)
{
    // Qt refuses to uncheck the checked button of an auto-exclusive set, so exclusivity is
    // switched off and SetChecked clears the siblings instead.
    setAutoExclusive(false);
}

TUnRadioButton::TUnRadioButton(const QString& AText, QWidget* AParent) : QRadioButton(AText, AParent)
{
    setAutoExclusive(false);
}

void TUnRadioButton::SetChecked(bool Value)
{
    if (Value == isChecked())
        return;
    setChecked(Value);
    // Covers every radio button directly under the same parent, whatever its class. Unchecking
    // leaves the siblings alone, which is how a set ends up with no choice.
    if (Value && parentWidget())
        for (QRadioButton* sibling : parentWidget()->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly))
            if (sibling != this)
                sibling->setChecked(false);
}

void TUnRadioButton::nextCheckState()
{
    // Where unchecking isn't allowed, a click on the checked button asks for true again, and
    // SetChecked returns at once.
    SetChecked(UncheckAllowed() ? !isChecked() : true);
}

// ---- TGroupButton ----

TGroupButton::TGroupButton(TCustomUnRadioGroup* AGroup, const QString& AText)
    : TUnRadioButton(AText, AGroup), m_pGroup(AGroup)
{
    // Stays hidden until ArrangeButtons has given it a place.
    setVisible(false);
    setEnabled(AGroup->isEnabled());
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (FInClick)
            return;
        // If a callback clicks this button again, the nested click neither changes the check state
        // nor reaches the group.
        FInClick = true;
        m_pGroup->ButtonClick(this);
        FInClick = false;
    });
}

void TGroupButton::nextCheckState()
{
    if (!FInClick)
        TUnRadioButton::nextCheckState();
}

bool TGroupButton::UncheckAllowed() const
{
    // The group's setting counts; the button's own AllowUncheck has no effect here.
    return m_pGroup->AllowUncheck();
}

// ---- TCustomUnRadioGroup ----

TCustomUnRadioGroup::TCustomUnRadioGroup(QWidget* AParent) : QGroupBox(AParent) {}

TCustomUnRadioGroup::~TCustomUnRadioGroup()
{
    // Deletes the buttons while the group they point to is still whole, before the base destructor
    // would delete them as children.
    SetButtonCount(0);
}

void TCustomUnRadioGroup::SetItems(const QStringList& Value)
{
    FItems = Value;
    // The index must be valid before UpdateButtons uses it: with three items left, 4 becomes 2,
    // and with none it becomes -1.
    if (FItemIndex >= FItems.size())
        FItemIndex = int(FItems.size()) - 1;
    UpdateButtons();
}

void TCustomUnRadioGroup::SetItemIndex(int Value)
{
    // Without buttons both limits are -1, so any value means no choice.
    Value = std::clamp(Value, -1, ButtonCount() - 1);
    if (Value == FItemIndex)
        return;
    FUpdating = true;
    if (FItemIndex >= 0)
        Buttons(FItemIndex)->setChecked(false);
    FItemIndex = Value;
    if (Value >= 0)
        Buttons(Value)->SetChecked(true);
    FUpdating = false;
}

void TCustomUnRadioGroup::SetColumns(int Value)
{
    Value = std::clamp(Value, 1, 16);
    if (Value == FColumns)
        return;
    FColumns = Value;
    ArrangeButtons();
    updateGeometry();
    update();
}

void TCustomUnRadioGroup::SetWordWrap(bool Value)
{
    AssignChanged(FWordWrap, Value, [this] { UpdateButtons(); });
}

void TCustomUnRadioGroup::ButtonClick(TGroupButton* AButton)
{
    if (FUpdating)
        return;
    const auto it = std::find(FButtons.begin(), FButtons.end(), AButton);
    // The button has already switched when clicked arrives, so an unchecked one means that the
    // choice was cleared. The index is set before the callbacks, which can read the new value.
    FItemIndex = AButton->isChecked() ? int(it - FButtons.begin()) : -1;
    if (OnChange)
        OnChange(this);
    if (OnClick)
        OnClick(this);
}

void TCustomUnRadioGroup::SetButtonCount(int ACount)
{
    while (ButtonCount() < ACount)
        FButtons.push_back(new TGroupButton(this, QString()));
    while (ButtonCount() > ACount) {
        delete FButtons.back();
        FButtons.pop_back();
    }
}

void TCustomUnRadioGroup::UpdateButtons()
{
    // The number of buttons is matched first, as the loop and the index below rely on one button
    // per item.
    SetButtonCount(int(FItems.size()));
    for (int i = 0; i < ButtonCount(); ++i) {
        Buttons(i)->setText(FItems[i]);
        Buttons(i)->setChecked(false);
    }
    if (FItemIndex >= 0) {
        FUpdating = true;
        Buttons(FItemIndex)->setChecked(true);
        FUpdating = false;
    }
    ArrangeButtons();
    updateGeometry();
    update();
}

void TCustomUnRadioGroup::ArrangeButtons()
{
    // Also keeps the row count below from being zero, by which the height is divided.
    if (FButtons.empty())
        return;
    const QRect area = ButtonArea();
    const int count = ButtonCount();
    // Rounded up: 7 buttons in 3 columns need (7 + 2) / 3 = 3 rows. They fill column by column, so
    // button 4 goes to column 1, row 1.
    const int rows = (count + FColumns - 1) / FColumns;
    const int columnWidth = area.width() / FColumns;
    const int buttonHeight = area.height() / rows;
    // Half of the height the rows can't share goes above them: 101 pixels in 3 rows give 33 each,
    // and the remaining 2 shift the top by 1.
    const int top = area.top() + (area.height() % rows) / 2;
    for (int i = 0; i < count; ++i) {
        int left = area.left() + (i / rows) * columnWidth;
        // Mirrors the column within the area: with left 10, width 90 and columns of 30, the first
        // moves from 10 to 70.
        if (layoutDirection() == Qt::RightToLeft)
            left = area.left() + area.right() + 1 - left - columnWidth;
        Buttons(i)->setGeometry(left, (i % rows) * buttonHeight + top, columnWidth, buttonHeight);
        Buttons(i)->setVisible(true);
    }
}

QMargins TCustomUnRadioGroup::LayoutMargins() const
{
    const QStyle* pStyle = style();
    return {pStyle->pixelMetric(QStyle::PM_LayoutLeftMargin, nullptr, this),
            pStyle->pixelMetric(QStyle::PM_LayoutTopMargin, nullptr, this),
            pStyle->pixelMetric(QStyle::PM_LayoutRightMargin, nullptr, this),
            pStyle->pixelMetric(QStyle::PM_LayoutBottomMargin, nullptr, this)};
}

QRect TCustomUnRadioGroup::ButtonArea() const
{
    return contentsRect().marginsRemoved(LayoutMargins());
}

QSize TCustomUnRadioGroup::ButtonsSize(bool AMinimum) const
{
    if (FButtons.empty())
        return {};
    QSize cell;
    for (const TGroupButton* p : FButtons)
        cell = cell.expandedTo(AMinimum ? p->minimumSizeHint() : p->sizeHint());
    // Uses the same row count and margins as ArrangeButtons, with the largest button as the cell,
    // so that each fits at the hinted size.
    const int rows = (ButtonCount() + FColumns - 1) / FColumns;
    const QMargins margins = contentsMargins() + LayoutMargins();
    return {cell.width() * FColumns + margins.left() + margins.right(),
            cell.height() * rows + margins.top() + margins.bottom()};
}

QSize TCustomUnRadioGroup::sizeHint() const
{
    return QGroupBox::sizeHint().expandedTo(ButtonsSize(false));
}

QSize TCustomUnRadioGroup::minimumSizeHint() const
{
    return QGroupBox::minimumSizeHint().expandedTo(ButtonsSize(true));
}

void TCustomUnRadioGroup::resizeEvent(QResizeEvent* AEvent)
{
    QGroupBox::resizeEvent(AEvent);
    ArrangeButtons();
}

void TCustomUnRadioGroup::changeEvent(QEvent* AEvent)
{
    QGroupBox::changeEvent(AEvent);
    // Both can change the margins and the button sizes, so the buttons are placed again and the
    // parent layout is told of the new hints.
    if (AEvent->type() == QEvent::FontChange || AEvent->type() == QEvent::StyleChange) {
        ArrangeButtons();
        updateGeometry();
    }
}
