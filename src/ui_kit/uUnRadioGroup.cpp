#include "ui_kit/uUnRadioGroup.h"

#include "ui_kit/uKitSetters.h"

#include <QEvent>

#include <algorithm>

// ---- TUnRadioButton ----

TUnRadioButton::TUnRadioButton(QWidget* AParent) : QRadioButton(AParent)
{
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
    if (Value && parentWidget())
        for (QRadioButton* sibling : parentWidget()->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly))
            if (sibling != this)
                sibling->setChecked(false);
}

void TUnRadioButton::nextCheckState()
{
    SetChecked(UncheckAllowed() ? !isChecked() : true);
}

// ---- TGroupButton ----

TGroupButton::TGroupButton(TCustomUnRadioGroup* AGroup, const QString& AText)
    : TUnRadioButton(AText, AGroup), m_pGroup(AGroup)
{
    setVisible(false);
    setEnabled(AGroup->isEnabled());
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (FInClick)
            return;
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
    return m_pGroup->AllowUncheck();
}

// ---- TCustomUnRadioGroup ----

TCustomUnRadioGroup::TCustomUnRadioGroup(QWidget* AParent) : QGroupBox(AParent) {}

TCustomUnRadioGroup::~TCustomUnRadioGroup()
{
    SetButtonCount(0);
}

void TCustomUnRadioGroup::SetItems(const QStringList& Value)
{
    FItems = Value;
    if (FItemIndex >= FItems.size())
        FItemIndex = int(FItems.size()) - 1;
    UpdateButtons();
}

void TCustomUnRadioGroup::SetItemIndex(int Value)
{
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
    update();
}

void TCustomUnRadioGroup::ArrangeButtons()
{
    if (FButtons.empty())
        return;
    const int count = ButtonCount();
    const int charHeight = fontMetrics().height();
    const int rows = (count + FColumns - 1) / FColumns;
    const int columnWidth = (width() - 10) / FColumns;
    const int freeHeight = height() - charHeight - 5;
    const int buttonHeight = freeHeight / rows;
    const int topMargin = (freeHeight % rows) / 2 + charHeight + 1;
    for (int i = 0; i < count; ++i) {
        int left = (i / rows) * columnWidth + 8;
        if (layoutDirection() == Qt::RightToLeft)
            left = width() - left - columnWidth;
        Buttons(i)->setGeometry(left, (i % rows) * buttonHeight + topMargin, columnWidth, buttonHeight);
        Buttons(i)->setVisible(true);
    }
}

void TCustomUnRadioGroup::resizeEvent(QResizeEvent* AEvent)
{
    QGroupBox::resizeEvent(AEvent);
    ArrangeButtons();
}

void TCustomUnRadioGroup::changeEvent(QEvent* AEvent)
{
    QGroupBox::changeEvent(AEvent);
    if (AEvent->type() == QEvent::FontChange)
        ArrangeButtons();
}
