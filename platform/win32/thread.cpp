// Threads over CreateThread, SetThreadPriority and WaitForSingleObject.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <new>

#include "platform/thread.h"

namespace {

// Carries both values through CreateThread's single pointer argument: threadCreate allocates it,
// and runThread copies and frees it.
struct Start {
  ThreadEntry entry;
  void* context;
};

// The start record lives only until the new thread has read it.
DWORD WINAPI runThread(void* argument) {
  Start start = *static_cast<Start*>(argument);
  delete static_cast<Start*>(argument);
  start.entry(start.context);
  return 0;
}

HANDLE handleOf(const ThreadHandle& handle) { return reinterpret_cast<HANDLE>(uintptr_t(handle.id)); }

}  // namespace

// On failure exists stays false, which makes threadRaisePriority and threadJoin do nothing with
// the handle.
bool threadCreate(ThreadHandle* handle, ThreadEntry entry, void* context) {
  handle->exists = false;
  handle->id = 0;
  Start* start = new (std::nothrow) Start{entry, context};
  if (!start) return false;
  HANDLE thread = CreateThread(nullptr, 0, runThread, start, 0, nullptr);
  if (!thread) {
    // runThread will not run, so the record is still owned here.
    delete start;
    return false;
  }
  handle->id = uint64_t(reinterpret_cast<uintptr_t>(thread));
  handle->exists = true;
  return true;
}

void threadRaisePriority(const ThreadHandle& handle) {
  if (handle.exists) SetThreadPriority(handleOf(handle), THREAD_PRIORITY_TIME_CRITICAL);
}

void threadJoin(ThreadHandle* handle) {
  if (!handle->exists) return;
  // Cleared before the wait, so a later join on this handle returns at once instead of closing it
  // twice; id stays set for the two calls below.
  handle->exists = false;
  WaitForSingleObject(handleOf(*handle), INFINITE);
  CloseHandle(handleOf(*handle));
}
