#pragma once

// Radio buttons that can be left with no choice: with AllowUncheck a click on the checked button
// clears it. The buttons are not auto-exclusive; checking one unchecks its sibling radio buttons
// here. TUnRadioGroup is a group box of such buttons, one per item, arranged in columns.
// Main thread only.

#include <QGroupBox>
#include <QRadioButton>
#include <QStringList>

#include <functional>
#include <vector>

class TUnRadioButton : public QRadioButton
{
    Q_OBJECT
public:
    explicit TUnRadioButton(QWidget* AParent = nullptr);
    explicit TUnRadioButton(const QString& AText, QWidget* AParent = nullptr);

    bool AllowUncheck() const { return FAllowUncheck; }
    void SetAllowUncheck(bool Value) { FAllowUncheck = Value; }
    // Checking unchecks the sibling radio buttons.
    void SetChecked(bool Value);

protected:
    void nextCheckState() override;
    virtual bool UncheckAllowed() const { return FAllowUncheck; }

private:
    bool FAllowUncheck = false;
};

class TCustomUnRadioGroup;

class TGroupButton : public TUnRadioButton
{
    Q_OBJECT
public:
    TGroupButton(TCustomUnRadioGroup* AGroup, const QString& AText);

protected:
    void nextCheckState() override;
    bool UncheckAllowed() const override;

private:
    TCustomUnRadioGroup* m_pGroup;
    bool FInClick = false;
};

class TCustomUnRadioGroup : public QGroupBox
{
    Q_OBJECT
public:
    explicit TCustomUnRadioGroup(QWidget* AParent = nullptr);
    ~TCustomUnRadioGroup() override;

    const QStringList& Items() const { return FItems; }
    void SetItems(const QStringList& Value);
    // -1 for none; clamped to -1 .. count - 1.
    int ItemIndex() const { return FItemIndex; }
    void SetItemIndex(int Value);
    // 1 to 16.
    int Columns() const { return FColumns; }
    void SetColumns(int Value);
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool Value);
    bool AllowUncheck() const { return FAllowUncheck; }
    void SetAllowUncheck(bool Value) { FAllowUncheck = Value; }
    int ButtonCount() const { return int(FButtons.size()); }
    TGroupButton* Buttons(int AIndex) const { return FButtons[size_t(AIndex)]; }

    void ArrangeButtons();
    // Where the buttons go: inside the frame, below the title, with the margins a layout would keep.
    QRect ButtonArea() const;
    // Room for every button at its own size hint, in the columns, inside the frame.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // A click changed ItemIndex (OnChange), then the group's click (OnClick).
    std::function<void(QObject* Sender)> OnChange;
    std::function<void(QObject* Sender)> OnClick;

protected:
    void resizeEvent(QResizeEvent* AEvent) override;
    void changeEvent(QEvent* AEvent) override;

private:
    friend class TGroupButton;
    void ButtonClick(TGroupButton* AButton);
    void UpdateButtons();
    void SetButtonCount(int ACount);
    QSize ButtonsSize(bool AMinimum) const;
    QMargins LayoutMargins() const;

    std::vector<TGroupButton*> FButtons; // children of the group
    QStringList FItems;
    int FItemIndex = -1;
    int FColumns = 1;
    bool FUpdating = false;
    bool FWordWrap = false;
    bool FAllowUncheck = false;
};

class TUnRadioGroup : public TCustomUnRadioGroup
{
    Q_OBJECT
public:
    using TCustomUnRadioGroup::TCustomUnRadioGroup;
};
