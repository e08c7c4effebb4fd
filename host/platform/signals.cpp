// Signals: a progress line cleared before a signal ends the tool, every
// signal from outside held while a file is written over in place or a new
// image takes its name, and the test stop.
#include <errno.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "host/platform/platform.h"

namespace platform {

namespace {

volatile sig_atomic_t gProgressShown = 0;

// The signals whose default action ends the process, but SIGKILL and
// SIGSTOP, which cannot be caught, and SIGXFSZ, which is ignored instead.
const int kEndingSignals[] = {
    SIGHUP,
    SIGINT,
    SIGQUIT,
    SIGUSR1,
    SIGUSR2,
    SIGPIPE,
    SIGALRM,
    SIGTERM,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
    SIGXCPU,
    SIGVTALRM,
    SIGPROF,
    SIGIO,
#ifdef SIGPWR
    SIGPWR,
#endif
    // Faults: raised by the process itself they end it even while held; sent
    // from outside (kill, timeout -s, a watchdog) they wait as the others.
    SIGILL,
    SIGTRAP,
    SIGABRT,
    SIGBUS,
    SIGFPE,
    SIGSEGV,
    SIGSYS,
};

// Only async-signal-safe calls: write, signal, raise. The signal is
// blocked while its handler runs, so the raise takes effect, with the
// default action, as the handler returns.
extern "C" void onEndingSignal(int signalNumber) {
  const int saved = errno;
  if (gProgressShown) {
    static const char kClear[] = "\r\033[K";
    const ssize_t ignored = write(STDERR_FILENO, kClear, sizeof kClear - 1);
    (void)ignored;
    gProgressShown = 0;
  }
  signal(signalNumber, SIG_DFL);
  raise(signalNumber);
  errno = saved;
}

// A signal the tool was started with ignored (nohup, a background job)
// stays ignored.
void handle(int signalNumber) {
  struct sigaction old;
  if (sigaction(signalNumber, nullptr, &old) != 0 || old.sa_handler == SIG_IGN)
    return;
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = onEndingSignal;
  sigfillset(&action.sa_mask);
  sigaction(signalNumber, &action, nullptr);
}

sigset_t gHeldMask;
int gHoldDepth = 0;

} // namespace

void installSignalHandlers() {
  // A file-size limit makes a write fail with EFBIG, reported as any
  // failed write is, rather than ending the process.
  signal(SIGXFSZ, SIG_IGN);
  for (int signalNumber : kEndingSignals)
    handle(signalNumber);
  for (int signalNumber = SIGRTMIN; signalNumber <= SIGRTMAX; ++signalNumber)
    handle(signalNumber);
}

void holdSignals() {
  if (gHoldDepth++ > 0)
    return;
  sigset_t all;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &gHeldMask);
}

void releaseSignals() {
  if (gHoldDepth == 0 || --gHoldDepth > 0)
    return;
  sigprocmask(SIG_SETMASK, &gHeldMask, nullptr);
}

void progressShown(bool shown) {
  gProgressShown = shown ? 1 : 0;
}

void testStop(const char *phase) {
  static const char *const wanted = getenv("XBM_TEST_STOP_AT");
  if (wanted != nullptr && strcmp(wanted, phase) == 0)
    raise(SIGSTOP);
}

} // namespace platform
