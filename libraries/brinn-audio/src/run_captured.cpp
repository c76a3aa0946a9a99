/*
 * Runs a program with stdout and stderr on pipes whose read ends do not block, and polls both
 * until each reaches end of file, keeping only stdout. It then waits for the child against the
 * same deadline and returns the output only on exit status 0. Stderr is read and thrown away so
 * that a child writing much to it never stalls on a full pipe.
 */
#include "run_captured.h"

#include <brinn/deadline.h>
#include <brinn/fd.h>
#include <brinn/pipe.h>
#include <brinn/process.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace brinn::audio_detail {
namespace {

using Clock = std::chrono::steady_clock;

// A pipe whose read end does not block.
std::optional<Pipe> reading_pipe() {
  std::optional<Pipe> pipe = make_pipe();
  if (!pipe || ::fcntl(pipe->read.get(), F_SETFL, O_NONBLOCK) != 0)
    return std::nullopt;
  return pipe;
}

}  // namespace

std::optional<std::string> run_captured(const std::vector<std::string>& args,
                                        std::chrono::milliseconds bound, std::size_t max_output) {
  if (args.empty())
    return std::nullopt;
  // The reading loop and the final wait share this one deadline, rather than each getting the full
  // bound.
  const auto deadline = Clock::now() + bound;

  std::optional<Pipe> out_pipe = reading_pipe();
  std::optional<Pipe> err_pipe = reading_pipe();
  if (!out_pipe || !err_pipe)
    return std::nullopt;
  UniqueFd &out_read = out_pipe->read, &out_write = out_pipe->write;
  UniqueFd &err_read = err_pipe->read, &err_write = err_pipe->write;

  // The child runs in a group of its own so a run cut short takes its helpers along.
  SpawnSetup setup(ProcessGroup::own);
  setup.open_to(0, "/dev/null", O_RDONLY);
  setup.dup_to(out_write.get(), 1);
  setup.dup_to(err_write.get(), 2);

  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (const auto& a : args)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  std::optional<pid_t> pid = setup.spawn(argv.data());
  if (!pid)
    return std::nullopt;
  // The child is wrapped right after spawning, before the first return that could leave it
  // running.
  ChildProcess child(*pid, ProcessGroup::own);
  out_write.reset();
  // If the parent kept its copies of the write ends, read would never return 0, and the loop would
  // run until the deadline.
  err_write.reset();

  std::string out;
  char buffer[16384];
  UniqueFd* streams[2] = {&out_read, &err_read};
  while (out_read || err_read) {
    pollfd fds[2];
    for (int i = 0; i < 2; ++i)
      fds[i] = {streams[i]->get(), POLLIN, 0};
    int timeout = millis_until(deadline);
    if (timeout == 0)
      return std::nullopt;  // the owner kills and reaps
    int n = ::poll(fds, 2, timeout);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      return std::nullopt;
    }
    for (int i = 0; i < 2; ++i) {
      // A stream that is already closed is skipped, and poll ignores negative descriptors; a
      // hang-up also sets revents and is turned into end of file by the read.
      if (fds[i].fd < 0 || fds[i].revents == 0)
        continue;
      ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        if (i == 0) {
          // Going over max_output fails the whole run instead of truncating the output; the
          // default 16u << 20 is 16,777,216 bytes.
          if (out.size() + static_cast<std::size_t>(got) > max_output)
            return std::nullopt;
          out.append(buffer, static_cast<std::size_t>(got));
        }
      } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
        // End of file or a real error closes that stream, while EINTR and EAGAIN leave it open for
        // the next poll.
        streams[i]->reset();
      }
    }
  }

  // Both outputs are closed; the child is ending or has ended.
  ChildProcess::Wait ended = child.wait_until(deadline);
  if (ended.state != ChildProcess::State::ended)
    return std::nullopt;
  const int status = ended.status;
  // Death by a signal or any nonzero exit status discards the captured output.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return std::nullopt;
  return out;
}

}  // namespace brinn::audio_detail
