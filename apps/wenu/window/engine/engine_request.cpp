// One request to the engine over its Unix socket, bounded in time and reply length.
#include "engine/engine_link.h"

#include <brinn/deadline.h>
#include <brinn/fd.h>
#include <brinn/path.h>
#include <brinn/utf8.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>

namespace wenu_engine {
namespace {

using Clock = std::chrono::steady_clock;

// Sets the send and receive timeouts to what is left before the deadline; false once it passed.
bool bound_by(int fd, Clock::time_point deadline) {
  const int left = brinn::millis_until(deadline);
  if (left == 0)
    return false;
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(left / 1000);
  tv.tv_usec = static_cast<suseconds_t>(left % 1000) * 1000;
  return ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv) == 0 &&
         ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) == 0;
}

// The first line of the reply (line feed included when one came), or nullopt.
std::optional<std::string> exchange(int fd, const std::string& request,
                                    Clock::time_point deadline) {
  std::string_view rest = request;
  while (!rest.empty()) {
    if (!bound_by(fd, deadline))
      return std::nullopt;
    ssize_t n = ::send(fd, rest.data(), rest.size(), MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      return std::nullopt;
    }
    if (n == 0)
      return std::nullopt;
    rest.remove_prefix(static_cast<std::size_t>(n));
  }

  std::string line;
  char buf[8192];
  for (;;) {
    if (!bound_by(fd, deadline))
      return std::nullopt;
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      return std::nullopt;
    }
    if (n == 0)
      break;
    const char* lf = static_cast<const char*>(std::memchr(buf, '\n', static_cast<std::size_t>(n)));
    std::size_t take = lf ? static_cast<std::size_t>(lf - buf) + 1 : static_cast<std::size_t>(n);
    line.append(buf, take);
    if (line.size() - (lf ? 1 : 0) > kMaxReplyLine)
      return std::nullopt;
    if (lf)
      break;
  }
  return line;
}

}  // namespace

std::optional<Response> engine_request(std::string_view runtime_dir, EngineCommand command) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(kRequestMillis);
  const std::string path = brinn::join_path(runtime_dir, "wenu.sock");

  brinn::UniqueFd sock(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!sock)
    return std::nullopt;

  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.find('\0') != std::string::npos)
    return std::nullopt;
  if (path.size() >= sizeof addr.sun_path)
    return std::nullopt;
  std::memcpy(addr.sun_path, path.data(), path.size());
  const auto addr_len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);

  // A blocking connect on a Unix socket waits at most the send timeout.
  if (!bound_by(sock.get(), deadline))
    return std::nullopt;
  if (::connect(sock.get(), reinterpret_cast<const sockaddr*>(&addr), addr_len) != 0) {
    return std::nullopt;
  }

  std::optional<std::string> line = exchange(sock.get(), engine_request_line(command), deadline);
  sock.reset();
  if (!line || !brinn::is_valid_utf8(*line))
    return std::nullopt;
  return parse_response(*line);
}

}  // namespace wenu_engine
