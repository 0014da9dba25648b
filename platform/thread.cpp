// Threads over POSIX threads. Both backends share it.
#include "platform/thread.h"

#include <pthread.h>
#include <sched.h>

#include <new>

static_assert(sizeof(pthread_t) <= sizeof(uint64_t), "a thread identifier must fit the handle");

namespace {

struct Start {
  ThreadEntry entry;
  void* context;
};

// The thread's start record lives only until the thread has read it; one thread is started
// at a time by its owner, so one record suffices per creating call.
void* runThread(void* argument) {
  Start start = *static_cast<Start*>(argument);
  delete static_cast<Start*>(argument);
  start.entry(start.context);
  return nullptr;
}

}  // namespace

bool threadCreate(ThreadHandle* handle, ThreadEntry entry, void* context) {
  handle->exists = false;
  handle->id = 0;
  Start* start = new (std::nothrow) Start{entry, context};
  if (!start) return false;
  pthread_t thread;
  if (pthread_create(&thread, nullptr, runThread, start) != 0) {
    delete start;
    return false;
  }
  handle->id = uint64_t(thread);
  handle->exists = true;
  return true;
}

void threadRaisePriority(const ThreadHandle& handle) {
  if (!handle.exists) return;
  sched_param parameter{};
  parameter.sched_priority = sched_get_priority_max(SCHED_FIFO);
  if (pthread_setschedparam(pthread_t(handle.id), SCHED_FIFO, &parameter) == 0) return;
  // Without the right to real-time scheduling, the best the ordinary policy offers.
  parameter.sched_priority = sched_get_priority_max(SCHED_OTHER);
  pthread_setschedparam(pthread_t(handle.id), SCHED_OTHER, &parameter);
}

void threadJoin(ThreadHandle* handle) {
  if (!handle->exists) return;
  handle->exists = false;
  pthread_join(pthread_t(handle->id), nullptr);
}
