#pragma once

// The application core's message boxes as QMessageBox over the active window; a queued answer
// (SetNextAnswer in uNextAnswer.h) is taken instead of showing one. Main thread only.

#include "app/uAppMsgBox.h"

// Shows one box and returns the button pressed (closing the box counts as Cancel, or No without one).
TMsgBoxResult ShowAppMsgBox(const QString& AText, TMsgBoxIcon AIcon, TMsgBoxButtons AButtons);
// Installs ShowAppMsgBox as the core's handler.
void InstallAppMsgBoxUi();
