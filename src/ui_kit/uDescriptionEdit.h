#pragma once

// The description memo of a page: leaving it stores it (unless the focus only went to a menu, or the
// program is closing without saving), Ctrl+Enter stores it at once and Esc puts the stored text back.
// Main thread only.

#include <QString>

#include <functional>

class QPlainTextEdit;

// AStore: stores the memo's text when it was changed; AStored: the text stored now.
void InstallDescriptionKeys(QPlainTextEdit* AEdit, std::function<void()> AStore, std::function<QString()> AStored);
