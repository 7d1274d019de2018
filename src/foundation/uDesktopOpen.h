#pragma once

// Handing a file or folder to the desktop (the default application, or the file manager) and telling
// the operator when that fails. The helper programs' ends are awaited by the event loop, so the window
// stays responsive; a failure (the helper missing, failing to start or ending with an error) goes to the
// handler the window installs, or to the log when none is. Main thread only.

#include <QString>

#include <functional>

using TDesktopOpenFailedHandler = std::function<void(const QString& AText)>;
// Installs the handler; returns the one installed before.
TDesktopOpenFailedHandler SetDesktopOpenFailedHandler(TDesktopOpenFailedHandler AHandler);

// Opens ATarget with its default application. On failure AOnFailed runs first (when given), then the
// handler is told AFailure (empty: "Cannot open "<target>".") followed by the reason.
void OpenWithDesktop(const QString& ATarget, const QString& AFailure = QString(),
                     const std::function<void()>& AOnFailed = {});

// Shows APath selected in the file manager when the desktop offers that service; otherwise opens the
// folder holding it (APath itself when it is a folder). A path that does not exist is reported at once.
void ShowInFileManager(const QString& APath);
