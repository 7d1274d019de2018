/*
 * Builds the small controls and images that settings pages share. The control builders set an
 * object name, by which a control can be found, and hand ownership to the Qt parent, so callers
 * need not delete the result.
 */
#include "settings_dialogs/uSettingsPageKit.h"

#include "app/uAppMsgBox.h"
#include "settings_dialogs/uSettingsTab.h"
#include "ui_kit/uSpinEditDouble.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QStyleOptionButton>
#include <QSpinBox>

QCheckBox* NewCheckBox(QWidget* AParent, const char* AName, const QString& ACaption)
{
    auto* box = new QCheckBox(ACaption, AParent);
    box->setObjectName(QLatin1String(AName));
    return box;
}

QAction* NewMenuAction(QMenu* AMenu, const char* AName, const QString& ACaption)
{
    QAction* action = AMenu->addAction(ACaption);
    action->setObjectName(QLatin1String(AName));
    return action;
}

QLabel* NewLinkLabel(QWidget* AParent, const char* AName, const QString& ACaption)
{
    auto* label = new QLabel(ACaption, AParent);
    label->setObjectName(QLatin1String(AName));
    label->setTextFormat(Qt::RichText);
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    return label;
}

QLabel* NewAdvancedLink(QWidget* AParent, ISettingsDlg& ADlg, uint8_t AGroup)
{
    QLabel* label = NewLinkLabel(AParent, "labAdvanced",
                                 QStringLiteral("<a href=\"advanced\">%1</a>")
                                     .arg(QCoreApplication::translate("TSettingsPage", "Advanced")));
    // The parent is the connection's context, so the link stops working once it is destroyed; ADlg
    // is held by reference and must live as long. Passing true lets the page in view refuse to be
    // left.
    QObject::connect(label, &QLabel::linkActivated, AParent, [&ADlg, AGroup] { ADlg.SelectAdvancedPage(AGroup, true); });
    return label;
}

TSpinEditDouble* NewSecondsEdit(QWidget* AParent, const char* AName)
{
    auto* edit = new TSpinEditDouble(AParent);
    edit->setObjectName(QLatin1String(AName));
    edit->SetMinValue(0.001);
    edit->SetMaxValue(2147483647);
    edit->SetIncrement(0.1);
    // The typing limit is tighter than the range: seven characters allow 9999999 at most, though
    // the maximum has ten digits.
    edit->Edit()->setMaxLength(7);
    return edit;
}

QSpinBox* NewSpinEdit(QWidget* AParent, const char* AName, int AMin, int AMax)
{
    auto* edit = new QSpinBox(AParent);
    edit->setObjectName(QLatin1String(AName));
    edit->setRange(AMin, AMax);
    return edit;
}

QIcon SettingsActionIcon(const char* AName)
{
    const QString sPath = QStringLiteral(":/actions/16/%1.png").arg(QLatin1String(AName));
    // Checking first gives a plainly null icon for an unknown name.
    return QFile::exists(sPath) ? QIcon(sPath) : QIcon();
}

// Catches everything, so no exception escapes into the caller; what AStep did before raising is
// not undone.
void RunPageStep(const std::function<void()>& AStep)
{
    try {
        AStep();
    } catch (...) {
        ShowAppException(std::current_exception());
    }
}

QIcon SettingsCheckImage(QWidget* AWidget, bool AChecked)
{
    QPixmap pixmap(16, 16);
    // A new pixmap has undefined content, and the style may not paint every pixel.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    QStyleOptionButton option;
    option.initFrom(AWidget);
    option.rect = QRect(0, 0, 16, 16);
    // Replaces the state taken from the widget, so a disabled or hovered list does not alter the
    // image.
    option.state = QStyle::State_Enabled | (AChecked ? QStyle::State_On : QStyle::State_Off);
    AWidget->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter, AWidget);
    return QIcon(pixmap);
}
