#pragma once

// Last-resort crash reporting for the whole process: fatal signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL,
// SIGABRT) and std::terminate write a report file before the process dies, so that the next start can
// offer it. The report is written with async-signal-safe calls only: the header text is prepared
// beforehand, then the signal's name, the escaping exception's text (std::terminate) and a stack
// trace (backtrace_symbols_fd) follow. The handlers then let the process end as it would have.

#include <QString>

namespace CrashHandler {

// Installs the handlers; AReportFile is where a report is written, AHeader the text it begins with.
void Install(const QString& AReportFile, const QString& AHeader);
// Changes the report file or header (any thread but a signal handler).
void SetReportFile(const QString& AReportFile, const QString& AHeader);
// Restores the previous handlers.
void Uninstall();
bool IsInstalled();

} // namespace CrashHandler
