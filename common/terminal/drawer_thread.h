// A thread that draws on the operator's terminal (the progress, the fetch
// line) leaves every signal to the threads of whoever handles them: the
// host's in the library, the command's main thread in the command.
#ifndef VQRVFY_COMMON_TERMINAL_DRAWER_THREAD_H_
#define VQRVFY_COMMON_TERMINAL_DRAWER_THREAD_H_

#include <pthread.h>
#include <signal.h>

namespace vqrvfy {

// Called first on a drawing thread: blocks every signal there.
inline void LeaveSignalsToOtherThreads() {
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);
}

}  // namespace vqrvfy

#endif  // VQRVFY_COMMON_TERMINAL_DRAWER_THREAD_H_
