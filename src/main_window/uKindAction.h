#pragma once

// An action of a dialog that stands for one of the main window's action kinds: the kind's icon and
// the shortcut the settings give that kind, in force while the focus is inside the action's widget.
// Main thread only.

#include "foundation/uGuiTypes.h"

#include <QString>

class QAction;
class QObject;

QAction* NewKindAction(QObject* AOwner, const char* AName, const QString& AText, TMyActionKind AKind);
