#pragma once

// A group box bound to a check control placed over its frame: the box's children are enabled only
// while that control is checked. The check control is a sibling of the box (a child would be
// disabled with the box and could not be ticked again). Main thread only.

#include "foundation/uException.h"

#include <QGroupBox>
#include <QPointer>

#include <functional>

class TCheckGroupBox : public QGroupBox
{
    Q_OBJECT
public:
    using TEnabledEvent = std::function<void(QObject* Sender, bool Enabled)>;

    explicit TCheckGroupBox(QWidget* AParent = nullptr);
    explicit TCheckGroupBox(const QString& ACaption, QWidget* AParent = nullptr);

    // A button answers with its check state; another control with its "checked" property. Raises
    // Exception "Assigned TCheckGroupBox to itself" for a check group box.
    QWidget* CheckComponent() const { return FCheckComponent; }
    void SetCheckComponent(QWidget* Value);
    bool PositionCheckComponent() const { return FPositionCheckComponent; }
    void SetPositionCheckComponent(bool Value);
    // The box's own caption, shown only while there is no check control.
    const QString& Caption() const { return OldCaption; }
    void SetCaption(const QString& Value);

    // True without a check control.
    bool IsChecked() const;
    // The box's enabled state; its children take Value and IsChecked; then OnEnabled.
    void SetEnabled(bool Value);
    // Caption, placing and the enabled state again (after the check control was changed by code).
    void UpdateState();

    TEnabledEvent OnEnabled;

protected:
    void moveEvent(QMoveEvent* AEvent) override;
    void resizeEvent(QResizeEvent* AEvent) override;

private:
    void PlaceCheckComponent();
    void CheckComponentClick();
    void ShowCaption();

    QString OldCaption;
    bool FPositionCheckComponent = true;
    QPointer<QWidget> FCheckComponent;
    QMetaObject::Connection m_oClickConnection;
};
