/*
 * Writes a report file when the process dies from a fatal signal or an unhandled exception, then
 * lets it die. Install and SetReportFile prepare the path and header in static buffers beforehand,
 * since a signal handler must not allocate. OnFatalSignal and OnTerminate both end in WriteReport,
 * which lets one report through. Uninstall puts back the signal actions and terminate handler that
 * Install saved.
 */
#include "platform/uCrashHandler.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <exception>
#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr std::size_t kSignalCount = sizeof(kSignals) / sizeof(kSignals[0]);

// Prepared outside the handler: plain buffers that a signal handler may read.
struct TPrepared
{
    char m_szFile[4096] = {};
    char m_szHeader[2048] = {};
};
// Prepare fills the slot not in use and then switches g_nCurrent, so a crash meanwhile finds
// complete texts. Calls to Prepare must not overlap, as both would fill the same slot.
TPrepared g_aPrepared[2];
std::atomic<int> g_nCurrent{0};
std::atomic<bool> g_fInstalled{false};
// Set by the first report and cleared by Install when it sets the handlers up anew.
std::atomic<bool> g_fWriting{false};
// Same order as kSignals; Uninstall relies on the matching index.
struct sigaction g_aOldActions[kSignalCount];
std::terminate_handler g_fnOldTerminate = nullptr;
// After a stack overflow the normal stack has no room for a handler. sigaltstack applies to the
// calling thread, here the one that runs Install.
char g_aAltStack[64 * 1024];

void WriteStr(int fd, const char* s)
{
    std::size_t n = std::strlen(s);
    // write() may take part of the text or be interrupted; any other failure drops the rest, as
    // there is nowhere to report it.
    while (n > 0) {
        const ssize_t k = ::write(fd, s, n);
        if (k <= 0) {
            if (k < 0 && errno == EINTR)
                continue;
            return;
        }
        s += k;
        n -= static_cast<std::size_t>(k);
    }
}

// "YYYY-MM-DDTHH:MM:SSZ" of ATime (UTC) into ABuf (21 bytes), by arithmetic only: the C library's
// time conversions may take locks and are not safe in a signal handler.
void FormatUtcTime(time_t ATime, char* ABuf)
{
    const long long nSecs = static_cast<long long>(ATime);
    long long nDays = nSecs / 86400;
    long long nRest = nSecs % 86400;
    // Division rounds toward zero, so times before 1970 need a shift: -1 becomes day -1, second
    // 86399, which is 23:59:59.
    if (nRest < 0) {
        nRest += 86400;
        --nDays;
    }
    // Civil date from days since 1970-01-01 (proleptic Gregorian calendar).
    const long long z = nDays + 719468;
    // Counts in 400-year eras of 146097 days, with years starting in March so that the leap day
    // comes last. Day 0 gives z 719468, era 4, doe 135080, yoe 369, doy 306 and mp 10: January 1,
    // and as m <= 2 adds a year, 1970.
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    const long long d = doy - (153 * mp + 2) / 5 + 1;
    const long long m = mp < 10 ? mp + 3 : mp - 9;
    const long long y = yoe + era * 400 + (m <= 2 ? 1 : 0);
    const long long aFields[] = {y, m, d, nRest / 3600, nRest / 60 % 60, nRest % 60};
    const int aWidths[] = {4, 2, 2, 2, 2, 2};
    const char aAfter[] = {'-', '-', 'T', ':', ':', 'Z'};
    char* p = ABuf;
    for (int i = 0; i < 6; ++i) {
        long long v = aFields[i];
        // Filled from the right, which pads with zeros: 7 becomes "07".
        for (int k = aWidths[i] - 1; k >= 0; --k) {
            p[k] = static_cast<char>('0' + v % 10);
            v /= 10;
        }
        p += aWidths[i];
        *p++ = aAfter[i];
    }
    *p = '\0';
}

const char* SignalName(int ASignal)
{
    switch (ASignal) {
    case SIGSEGV:
        return "SIGSEGV (invalid memory access)";
    case SIGBUS:
        return "SIGBUS (bus error)";
    case SIGFPE:
        return "SIGFPE (arithmetic error)";
    case SIGILL:
        return "SIGILL (illegal instruction)";
    case SIGABRT:
        return "SIGABRT (aborted)";
    default:
        return "fatal signal";
    }
}

// Writes the whole report once; a crash inside the writing (or a second thread) writes nothing more.
void WriteReport(const char* AReason, const char* AText)
{
    if (g_fWriting.exchange(true))
        return;
    const TPrepared& r = g_aPrepared[g_nCurrent.load()];
    if (r.m_szFile[0] == '\0')
        return;
    const int fd = ::open(r.m_szFile, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    WriteStr(fd, r.m_szHeader);
    // The header was prepared at the start; the time is the crash's own.
    char szTime[32];
    FormatUtcTime(::time(nullptr), szTime);
    WriteStr(fd, "\nDate: ");
    WriteStr(fd, szTime);
    WriteStr(fd, "\nReason: ");
    WriteStr(fd, AReason);
    WriteStr(fd, "\n");
    if (AText != nullptr && *AText != '\0') {
        WriteStr(fd, "Exception: ");
        WriteStr(fd, AText);
        WriteStr(fd, "\n");
    }
    WriteStr(fd, "\nStack:\n");
    // Deeper stacks are cut at 64 frames. backtrace_symbols_fd writes straight to the file, where
    // backtrace_symbols would allocate.
    void* aFrames[64];
    const int nFrames = ::backtrace(aFrames, 64);
    ::backtrace_symbols_fd(aFrames, nFrames, fd);
    ::fsync(fd);
    ::close(fd);
}

// The signal is blocked while its handler runs, so the raised one strikes on return and the parent
// process sees the true cause of death.
void OnFatalSignal(int ASignal)
{
    WriteReport(SignalName(ASignal), nullptr);
    // Die as the signal would have: the default action, raised again.
    ::signal(ASignal, SIG_DFL);
    ::raise(ASignal);
}

void OnTerminate()
{
    const char* pText = "unknown exception";
    // The copy outlives the exception object. Being static it starts zeroed, and strncpy leaves
    // the last byte alone, so the text is always terminated.
    thread_local char szText[1024];
    if (std::exception_ptr p = std::current_exception()) {
        try {
            std::rethrow_exception(p);
        } catch (const std::exception& e) {
            std::strncpy(szText, e.what(), sizeof(szText) - 1);
            pText = szText;
        } catch (...) {
        }
    } else {
        // Happens, for example, when a joinable std::thread is destroyed.
        pText = "std::terminate called without an exception";
    }
    // SIGABRT goes back to its default after this, so that abort() does not enter OnFatalSignal.
    WriteReport("unhandled exception", pText);
    ::signal(SIGABRT, SIG_DFL);
    std::abort();
}

void Prepare(const QString& AReportFile, const QString& AHeader)
{
    const int nNext = 1 - g_nCurrent.load();
    TPrepared& r = g_aPrepared[nNext];
    const QByteArray aFile = AReportFile.toLocal8Bit();
    const QByteArray aHeader = AHeader.toUtf8();
    // Clearing the slot keeps the last byte of each buffer zero; longer texts are cut.
    r = TPrepared{};
    std::strncpy(r.m_szFile, aFile.constData(), sizeof(r.m_szFile) - 1);
    std::strncpy(r.m_szHeader, aHeader.constData(), sizeof(r.m_szHeader) - 1);
    g_nCurrent.store(nNext);
}

} // namespace

void CrashHandler::Install(const QString& AReportFile, const QString& AHeader)
{
    Prepare(AReportFile, AHeader);
    // A repeated call changes the texts only. Saving the actions again would record our own
    // handlers as the old ones.
    if (g_fInstalled.exchange(true))
        return;
    g_fWriting = false;
    // Load the unwinder now: backtrace() may allocate on its first call, which a handler must not.
    void* aFrames[1];
    ::backtrace(aFrames, 1);

    stack_t ss{};
    ss.ss_sp = g_aAltStack;
    ss.ss_size = sizeof(g_aAltStack);
    ::sigaltstack(&ss, nullptr);
    struct sigaction sa
    {
    };
    sa.sa_handler = &OnFatalSignal;
    sigemptyset(&sa.sa_mask);
    // SA_RESETHAND restores the default action on entry, so a second signal of the same kind does
    // not run the handler again.
    sa.sa_flags = SA_ONSTACK | SA_RESETHAND;
    for (std::size_t i = 0; i < kSignalCount; ++i)
        ::sigaction(kSignals[i], &sa, &g_aOldActions[i]);
    g_fnOldTerminate = std::set_terminate(&OnTerminate);
}

void CrashHandler::SetReportFile(const QString& AReportFile, const QString& AHeader)
{
    // Leaves the handlers alone, so it may also come before Install.
    Prepare(AReportFile, AHeader);
}

void CrashHandler::Uninstall()
{
    // Without a prior Install the saved actions and terminate handler are empty and must not be
    // put in place.
    if (!g_fInstalled.exchange(false))
        return;
    for (std::size_t i = 0; i < kSignalCount; ++i)
        ::sigaction(kSignals[i], &g_aOldActions[i], nullptr);
    std::set_terminate(g_fnOldTerminate);
}

bool CrashHandler::IsInstalled()
{
    return g_fInstalled.load();
}
