/*
 * Builds an action, owned by AOwner, from a kind's icon and configured shortcut.
 */
#include "main_window/uKindAction.h"

#include "foundation/uAppSettings.h"
#include "main_window/uMainActions.h"
#include "ui_kit/uGuiUtils.h"

#include <QAction>

QAction* NewKindAction(QObject* AOwner, const char* AName, const QString& AText, TMyActionKind AKind)
{
    auto* p = new QAction(AText, AOwner);
    p->setObjectName(QString::fromLatin1(AName));
    p->setIcon(TMainActions::KindIcon(AKind, 16));
    // Without settings, or with a key code of 0, the action gets no shortcut.
    if (g_pAppSettings != nullptr)
        if (const uint16_t nKey = g_pAppSettings->m_rShortcuts[AKind].m_nHK; nKey != 0)
            p->setShortcut(ShortCutToKeySequence(nKey));
    // This context takes effect through a widget the action has been added to.
    p->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    return p;
}
