/*
 * Makes both pipe ends in one pipe2 call, so both are already close-on-exec.
 */
#include <brinn/pipe.h>
#include <fcntl.h>
#include <unistd.h>

namespace brinn {

std::optional<Pipe> make_pipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0)
    return std::nullopt;
  return Pipe{UniqueFd(fds[0]), UniqueFd(fds[1])};
}

}  // namespace brinn
