#pragma once

// The application core's message boxes as QMessageBox over the active window. Main thread only.

#include "app/uAppMsgBox.h"

#include <optional>

// Shows one box and returns the button pressed (closing the box counts as Cancel, or No without one).
TMsgBoxResult ShowAppMsgBox(const QString& AText, TMsgBoxIcon AIcon, TMsgBoxButtons AButtons);
// Installs ShowAppMsgBox as the core's handler.
void InstallAppMsgBoxUi();
// The answer the next box takes instead of showing itself (tests); nullopt clears it.
void SetNextAppMsgBoxAnswer(std::optional<TMsgBoxResult> AAnswer);
