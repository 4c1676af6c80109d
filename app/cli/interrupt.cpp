#include "interrupt.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>

#include "output.h"

namespace bz {
namespace {

// A process ended by signal s exits with this base plus s, as a shell
// reports a child killed by that signal: 130 for SIGINT, 143 for SIGTERM.
constexpr int kSignalExitBase = 128;

// The interrupt thread: waits for SIGINT or SIGTERM (or for the word to
// stop), waits for the block being written to be complete (a second at most:
// a writer stuck on a full pipe cannot be waited for), flushes stdout, erases
// the progress line, names the index the run was working on and ends the
// process.
void interrupt_thread(int signal_fd, int stop_fd) {
  pollfd fds[2] = {{signal_fd, POLLIN, 0}, {stop_fd, POLLIN, 0}};
  signalfd_siginfo info{};
  for (;;) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents != 0) return;
    if (read(signal_fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) break;
  }
  const int sig = static_cast<int>(info.ssi_signo);
  interrupt_state& s = interrupts();
  const bool locked = s.output.try_lock_for(std::chrono::seconds(1));
  std::string message = interrupt_message(s);
  if (s.out != nullptr) {
    if (locked) std::fflush(s.out);
    if (s.status_shown > 0) message = erasing_text(s.status_shown) + message;
  }
  std::FILE* err = s.err != nullptr ? s.err : stderr;
  std::fwrite(message.data(), 1, message.size(), err);
  std::fflush(err);
  _exit(kSignalExitBase + sig);
}

}  // namespace

std::string interrupt_message(const interrupt_state& s) {
  std::string message = "bernoulli: interrupted";
  if (s.out != nullptr && s.computing_at != 0)
    message += " while computing downward from " + std::to_string(s.computing_top) + ", at index " +
               std::to_string(s.computing_at) + "; no value was written";
  else if (s.out != nullptr)
    message += " at index " + std::to_string(s.next_index);
  return message + "\n";
}

interrupt_state& interrupts() {
  static interrupt_state s;
  return s;
}

interrupt_handler::interrupt_handler() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  if (pthread_sigmask(SIG_BLOCK, &signals, nullptr) != 0) return;
  signal_fd_ = signalfd(-1, &signals, SFD_CLOEXEC);
  if (signal_fd_ < 0 || pipe2(stop_fds_, O_CLOEXEC) != 0) {
    // Without the thread the signals act as they did before.
    pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
    return;
  }
  thread_ = std::thread(interrupt_thread, signal_fd_, stop_fds_[0]);
}

interrupt_handler::~interrupt_handler() {
  if (thread_.joinable()) {
    const char stop = 0;
    while (write(stop_fds_[1], &stop, 1) < 0 && errno == EINTR) {
    }
    thread_.join();
  }
  for (int fd : {signal_fd_, stop_fds_[0], stop_fds_[1]})
    if (fd >= 0) close(fd);
}

}  // namespace bz
