/*
 * Keeps a group box's title, the place of its check control and the enabled state of its children
 * in step with that control. A button's toggled signal runs through CheckComponentClick to
 * SetEnabled; a control that is not a button gets no connection. Moving or resizing the box places
 * the control again.
 */
#include "ui_kit/uCheckGroupBox.h"

#include <QAbstractButton>
#include <QVariant>

TCheckGroupBox::TCheckGroupBox(QWidget* AParent) : QGroupBox(AParent) {}

TCheckGroupBox::TCheckGroupBox(const QString& ACaption, QWidget* AParent) : QGroupBox(AParent)
{
    SetCaption(ACaption);
}

void TCheckGroupBox::SetCheckComponent(QWidget* Value)
{
    if (qobject_cast<TCheckGroupBox*>(Value))
        throw Exception(QStringLiteral("Assigned TCheckGroupBox to itself"));
    if (FCheckComponent)
        disconnect(m_oClickConnection);
    FCheckComponent = Value;
    if (Value) {
        Value->raise();
        // toggled comes before the control's clicked, so the box reacts before the control's own handler.
        if (auto* button = qobject_cast<QAbstractButton*>(Value))
            m_oClickConnection = connect(button, &QAbstractButton::toggled, this, [this] { CheckComponentClick(); });
        UpdateState();
    } else
        ShowCaption();
}

void TCheckGroupBox::SetPositionCheckComponent(bool Value)
{
    FPositionCheckComponent = Value;
    PlaceCheckComponent();
}

void TCheckGroupBox::SetCaption(const QString& Value)
{
    // An empty Value leaves the stored caption as it was.
    if (!Value.isEmpty())
        OldCaption = Value;
    ShowCaption();
    PlaceCheckComponent();
}

void TCheckGroupBox::ShowCaption()
{
    setTitle(FCheckComponent ? QString() : OldCaption);
}

bool TCheckGroupBox::IsChecked() const
{
    if (!FCheckComponent)
        return true;
    if (auto* button = qobject_cast<QAbstractButton*>(FCheckComponent.data()))
        return button->isChecked();
    return FCheckComponent->property("checked").toBool();
}

void TCheckGroupBox::SetEnabled(bool Value)
{
    setEnabled(Value);
    const bool checked = IsChecked();
    // Direct children only, since deeper widgets follow their parents. With Value true and the
    // control unticked, the box stays enabled and its children do not.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child != FCheckComponent)
            child->setEnabled(Value && checked);
    if (OnEnabled)
        OnEnabled(this, Value);
}

void TCheckGroupBox::UpdateState()
{
    ShowCaption();
    PlaceCheckComponent();
    SetEnabled(isEnabled() && IsChecked());
}

void TCheckGroupBox::PlaceCheckComponent()
{
    if (!FPositionCheckComponent || !FCheckComponent)
        return;
    QString caption;
    if (auto* button = qobject_cast<QAbstractButton*>(FCheckComponent.data()))
        caption = button->text();
    // Geometry counts from the parent's origin, so a sibling needs the box's position added: for a
    // box at (10, 20) and a text 60 pixels wide it lands at (18, 17), 81 wide.
    const QPoint at = FCheckComponent->parentWidget() == parentWidget() ? pos() : QPoint();
    FCheckComponent->setGeometry(at.x() + 8, at.y() - 3, fontMetrics().horizontalAdvance(caption) + 21,
                                 FCheckComponent->height());
}

void TCheckGroupBox::CheckComponentClick()
{
    // The check state is passed without isEnabled(): unticking has disabled the box itself, and
    // ticking must enable it again.
    SetEnabled(IsChecked());
}

void TCheckGroupBox::moveEvent(QMoveEvent* AEvent)
{
    QGroupBox::moveEvent(AEvent);
    PlaceCheckComponent();
}

void TCheckGroupBox::resizeEvent(QResizeEvent* AEvent)
{
    QGroupBox::resizeEvent(AEvent);
    PlaceCheckComponent();
}
