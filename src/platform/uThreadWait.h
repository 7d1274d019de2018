#pragma once

// Where a thread of this process waits, as the kernel tells it (/proc/self/task/<tid>): the system
// call it is blocked in, with the file its descriptor names, or "running". For reports on a thread
// that stopped answering; any thread may ask about any other.

#include <QString>

#include <sys/types.h>

// The calling thread's kernel id.
pid_t CurrentThreadId();

// "read (fd 7: /proc/kmsg)", "poll", "futex", "running", "system call 999"; empty when the kernel
// tells nothing (the thread is gone, or /proc is not mounted).
QString DescribeThreadWait(pid_t ATid);
