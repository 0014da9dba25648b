// Threads: create one, raise it to the highest priority the system grants, wait for its
// end. Called by the thread that owns the new thread (the player's caller thread).
#pragma once
#include <cstdint>

using ThreadEntry = void (*)(void* context);

struct ThreadHandle {
  uint64_t id;  // the system's thread identifier
  bool exists;
};

// Starts entry(context) on a new thread. False (and handle->exists false) on failure.
bool threadCreate(ThreadHandle* handle, ThreadEntry entry, void* context);
// Gives the thread the highest scheduling priority the system allows this process; a
// refusal is ignored.
void threadRaisePriority(const ThreadHandle& handle);
// Waits without a time limit for the thread to end and releases it; handle->exists is
// false afterwards. Harmless on a handle that does not exist.
void threadJoin(ThreadHandle* handle);
