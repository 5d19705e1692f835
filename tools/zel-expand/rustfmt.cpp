/*
 * Runs text through the rustfmt command and returns its output, or nothing when a step fails, so
 * that the caller can use another layout; on Windows it returns nothing at once. run_rustfmt()
 * connects two pipes to a child process, feeds and reads it in one poll loop under a deadline,
 * then reaps it. Each side sees the end of its input only once the other side's write end is
 * closed everywhere, which is why the order of the closing calls matters.
 */
#include "zel-expand/rustfmt.h"

#if defined(_WIN32)

namespace zel::expand_tool {

// Without POSIX process control the built-in layout is used.
std::optional<std::string> run_rustfmt(const std::string&, int) { return std::nullopt; }

}  // namespace zel::expand_tool

#else

#include <fcntl.h>
#include <poll.h>
#include <signal.h>  // NOLINT(modernize-deprecated-headers): sigset_t and kill() are POSIX, not <csignal>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

extern char** environ;

namespace zel::expand_tool {
namespace {

// Closes a descriptor once, on every path.
struct Fd {
  int fd = -1;
  Fd() = default;
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }
  // Also called early to end the child's input. Storing -1 keeps the destructor from closing a
  // number that may by then belong to something else.
  void reset() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
};

bool make_pipe(Fd& read_end, Fd& write_end) {
  int fds[2];
  if (::pipe(fds) != 0) return false;
  read_end.fd = fds[0];
  write_end.fd = fds[1];
  // Only the ends the child is given (dup2 clears the flag) survive its exec.
  for (int fd : fds) {
    // Without the flag the child would inherit the write end of its own input and never see it
    // end.
    if (::fcntl(fd, F_SETFD, FD_CLOEXEC) != 0) return false;
  }
  return true;
}

// A ready pipe may have room for less than one write asks for; a blocking write could then stall
// here while the child stalls on its full output.
bool set_nonblocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

// Spawns with the child's standard streams set up; -1 on failure.
pid_t spawn(int in_fd, int out_fd) {
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return -1;
  posix_spawnattr_t attr;
  if (posix_spawnattr_init(&attr) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return -1;
  }
  // The parent ignores SIGPIPE; the child gets the default back.
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  bool ok = posix_spawnattr_setsigdefault(&attr, &defaults) == 0 &&
            posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF) == 0 &&
            posix_spawn_file_actions_adddup2(&actions, in_fd, STDIN_FILENO) == 0 &&
            posix_spawn_file_actions_adddup2(&actions, out_fd, STDOUT_FILENO) == 0 &&
            posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0) == 0;
  pid_t pid = -1;
  if (ok) {
    char arg0[] = "rustfmt";
    char arg1[] = "--edition";
    char arg2[] = "2021";
    char* argv[] = {arg0, arg1, arg2, nullptr};
    // A missing rustfmt shows up here or as a child that exits with 127; both end as no result.
    if (posix_spawnp(&pid, "rustfmt", &actions, &attr, argv, environ) != 0) pid = -1;
  }
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

}  // namespace

std::optional<std::string> run_rustfmt(const std::string& source, int timeout_ms) {
  Fd child_in, to_child, from_child, child_out;
  if (!make_pipe(child_in, to_child) || !make_pipe(from_child, child_out)) return std::nullopt;
  // Writing into a pipe whose reader died must fail, not kill the tool.
  ::signal(SIGPIPE, SIG_IGN);
  const pid_t pid = spawn(child_in.fd, child_out.fd);
  if (pid < 0) return std::nullopt;
  // While this process held the child's output end, reading would never return 0.
  child_in.reset();
  child_out.reset();

  std::string out;
  bool ok = set_nonblocking(to_child.fd) && set_nonblocking(from_child.fd);
  size_t written = 0;
  // The loop closes the input only after writing its last byte, which an empty source does not
  // have.
  if (source.empty()) to_child.reset();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (ok && from_child.fd >= 0) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
            .count();
    // One deadline covers the whole loop: with timeout_ms at 500 and 120 ms gone, poll() waits at
    // most 380.
    if (left <= 0) {
      ok = false;
      break;
    }
    pollfd fds[2];
    nfds_t n = 0;
    fds[n++] = {from_child.fd, POLLIN, 0};
    if (to_child.fd >= 0) fds[n++] = {to_child.fd, POLLOUT, 0};
    const int r = ::poll(fds, n, static_cast<int>(left));
    if (r < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    // An error or hang-up also leads to the write, whose failure then ends the loop.
    if (n == 2 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
      const ssize_t w = ::write(to_child.fd, source.data() + written, source.size() - written);
      if (w > 0) {
        written += static_cast<size_t>(w);
        if (written == source.size()) to_child.reset();
      } else if (w < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        ok = false;  // the child stopped reading
      }
    }
    // After a hang-up unread output may remain, so reading goes on until read() returns 0.
    if (fds[0].revents & (POLLIN | POLLERR | POLLHUP)) {
      char chunk[65536];
      const ssize_t got = ::read(from_child.fd, chunk, sizeof chunk);
      if (got > 0) {
        out.append(chunk, static_cast<size_t>(got));
      } else if (got == 0) {
        from_child.reset();
      } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        ok = false;
      }
    }
  }
  if (written != source.size()) ok = false;  // it stopped reading: do not wait on it
  to_child.reset();
  from_child.reset();
  // The child has not been waited for yet, so the pid still names it.
  if (!ok) ::kill(pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!ok || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  // Empty output for a source that has text counts as a failure.
  if (written != source.size() || (out.empty() && !source.empty())) return std::nullopt;
  return out;
}

}  // namespace zel::expand_tool

#endif  // _WIN32
