#pragma once

// The program's own icon, drawn at the sizes the window and the tray ask for.

#include <QIcon>

QIcon AppMainIcon();
