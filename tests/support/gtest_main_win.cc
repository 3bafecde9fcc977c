// main() of the Windows test programs: GoogleTest's, and before it returns it waits until
// every thread of the process has finished starting.
//
// GoogleTest starts a helper thread the first time a thread uses its per-thread state
// (a SCOPED_TRACE, a failure). A case that ends a millisecond later ends the program while
// that thread may still be starting, and under 32-bit Wine an exit at that moment kills
// the whole process with SIGSEGV after every test passed (its core shows the new thread
// in its first server call). A minimal program that starts one thread and returns crashed
// 10 of 1,400 times on a busy machine, and 0 of 900 with this wait.
//
// A thread has finished starting once the loader has run its thread-attach callbacks; the
// process's threads are counted from a snapshot and compared with the attach count.
#include <windows.h>
// after windows.h, which it needs
#include <tlhelp32.h>

#include <atomic>

#include "gtest/gtest.h"

namespace {

std::atomic<long> g_attached{0};
std::atomic<long> g_detached{0};

void NTAPI OnThreadEvent(PVOID, DWORD reason, PVOID) {
  if (reason == DLL_THREAD_ATTACH) g_attached.fetch_add(1);
  if (reason == DLL_THREAD_DETACH) g_detached.fetch_add(1);
}

// The loader calls every callback between the C run time's TLS markers.
extern "C" __attribute__((section(".CRT$XLB"), used))
const PIMAGE_TLS_CALLBACK xb_thread_event_callback = OnThreadEvent;

// Threads of this process that exist for the system; -1 when no snapshot can be taken.
long ThreadsOfThisProcess() {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return -1;
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  long count = 0;
  const DWORD self = GetCurrentProcessId();
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
    count += entry.th32OwnerProcessID == self;
  CloseHandle(snapshot);
  return count;
}

// Waits while a thread exists that has not attached yet (or has detached and not yet
// gone). A thread that never attaches must not hold the program forever: after ten
// seconds it ends as it would have without the wait.
void WaitForStartingThreads() {
  const ULONGLONG limit = GetTickCount64() + 10000;
  for (;;) {
    const long threads = ThreadsOfThisProcess();
    if (threads < 0 || threads <= 1 + g_attached.load() - g_detached.load()) return;
    if (GetTickCount64() > limit) return;
    Sleep(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  WaitForStartingThreads();
  return result;
}
