// The stand-in engine: one thread that accepts, reads a request line and answers by script.
#include "tests/support/test_engine.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

namespace wenu_test {
namespace {

std::string errno_text(const char* what) {
  return std::string(what) + ": " + std::strerror(errno);
}

// Waits for `fd` to become readable, or for the wake pipe; false on wake or after 10 s.
bool wait_readable(int fd, int wake) {
  // The wake pipe is watched as well, so that stop() can end a wait in serve() or in answer().
  pollfd fds[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
  for (;;) {
    int n = ::poll(fds, 2, 10000);
    if (n < 0 && errno == EINTR)
      continue;
    // POLLHUP and POLLERR count as readable, so a peer that has closed lets recv return 0 and end
    // the read loop. A timeout (n == 0) gives false, the same as a wake.
    return n > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) && !(fds[1].revents & POLLIN);
  }
}

void send_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // With MSG_NOSIGNAL, a send to a closed peer fails with EPIPE instead of raising SIGPIPE in
    // the test process.
    ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR)
      continue;
    // Any error other than EINTR, or a zero return, silently drops the rest of the reply.
    if (n <= 0)
      return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace

EngineReply EngineReply::line(std::string json) {
  return pieces({std::move(json) + "\n"});
}

EngineReply EngineReply::pieces(std::vector<std::string> parts) {
  EngineReply r;
  r.sends = std::move(parts);
  return r;
}

EngineReply EngineReply::unterminated(std::string json) {
  return pieces({std::move(json)});
}

EngineReply EngineReply::silent() {
  EngineReply r;
  r.after = After::hold;
  return r;
}

EngineReply EngineReply::close_at_once() {
  EngineReply r;
  r.read_request = false;
  return r;
}

EngineReply EngineReply::two_lines(std::string first, std::string second) {
  return pieces({std::move(first) + "\n" + std::move(second) + "\n"});
}

// This matches only when the line starts exactly with {"cmd":". For example {"cmd":"status","x":1}
// gives "status", but { "cmd":"status"} or a line with no closing quote gives "".
std::string request_command(std::string_view line) {
  constexpr std::string_view prefix = "{\"cmd\":\"";
  if (line.substr(0, prefix.size()) != prefix)
    return {};
  line.remove_prefix(prefix.size());
  std::size_t quote = line.find('"');
  return quote == std::string_view::npos ? std::string() : std::string(line.substr(0, quote));
}

brinn::Result<std::unique_ptr<TestEngine>> TestEngine::start(std::string socket_path) {
  // The constructor is private, so make_unique cannot be used here.
  std::unique_ptr<TestEngine> engine(new TestEngine());
  engine->path_ = std::move(socket_path);
  engine->reply_ = EngineReply::line(R"({"ok":true})");

  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // Using >= leaves at least one zero byte after the path in the zeroed sun_path.
  if (engine->path_.size() >= sizeof addr.sun_path)
    return brinn::fail("socket path too long");
  std::memcpy(addr.sun_path, engine->path_.data(), engine->path_.size());

  engine->listen_fd_.reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!engine->listen_fd_)
    return brinn::fail(errno_text("socket"));
  ::unlink(engine->path_.c_str());
  // The length counts the path's terminating zero byte.
  auto len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + engine->path_.size() + 1);
  if (::bind(engine->listen_fd_.get(), reinterpret_cast<const sockaddr*>(&addr), len) != 0) {
    return brinn::fail(errno_text("bind"));
  }
  if (::listen(engine->listen_fd_.get(), 16) != 0)
    return brinn::fail(errno_text("listen"));
  std::optional<brinn::Pipe> wake = brinn::make_pipe();
  if (!wake)
    return brinn::fail(errno_text("pipe"));
  engine->wake_ = std::move(*wake);
  // The thread holds a raw pointer, which stays valid because the engine lives on the heap and
  // stop() in the destructor joins the thread before the members go.
  engine->thread_ = std::thread([e = engine.get()] { e->serve(); });
  return engine;
}

TestEngine::~TestEngine() {
  stop();
}

void TestEngine::set_reply(EngineReply reply) {
  std::lock_guard lock(mutex_);
  reply_ = std::move(reply);
}

void TestEngine::set_reply_for(std::string cmd, EngineReply reply) {
  std::lock_guard lock(mutex_);
  replies_for_[std::move(cmd)] = std::move(reply);
}

std::vector<std::string> TestEngine::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::vector<std::string> TestEngine::commands() const {
  std::vector<std::string> out;
  for (const std::string& line : requests())
    out.push_back(request_command(line));
  return out;
}

std::size_t TestEngine::connections() const {
  std::lock_guard lock(mutex_);
  return connections_;
}

void TestEngine::stop() {
  if (thread_.joinable()) {
    char b = 1;
    // The byte is never read, so the pipe stays readable: a request read in progress stops, and
    // serve() sees the wake and returns.
    while (::write(wake_.write.get(), &b, 1) < 0 && errno == EINTR) {
    }
    // The socket file is removed only after the thread has stopped accepting.
    thread_.join();
    ::unlink(path_.c_str());
  }
  std::lock_guard lock(mutex_);
  // Held connections are closed only here, after the serving thread has ended.
  for (int fd : held_)
    ::close(fd);
  held_.clear();
}

void TestEngine::serve() {
  for (;;) {
    // false means either a wake or a 10 s timeout; a zero-timeout poll on the pipe tells the two
    // apart, and on a timeout the loop simply waits again.
    if (!wait_readable(listen_fd_.get(), wake_.read.get())) {
      pollfd wake{wake_.read.get(), POLLIN, 0};
      if (::poll(&wake, 1, 0) > 0)
        return;
      continue;
    }
    int fd = ::accept4(listen_fd_.get(), nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0)
      continue;
    {
      std::lock_guard lock(mutex_);
      ++connections_;
    }
    // Connections are served one at a time on this thread, so a client that never sends a line
    // feed delays the next accept by up to 10 s for each wait.
    answer(fd);
  }
}

void TestEngine::answer(int fd) {
  EngineReply reply;
  {
    std::lock_guard lock(mutex_);
    // The default reply is copied under the lock, and the lock is released while reading, so
    // set_reply can run meanwhile.
    reply = reply_;
  }
  if (reply.read_request) {
    std::string line;
    char buf[512];
    // Reading stops at the first chunk that holds a line feed; bytes after it in that chunk stay
    // in the recorded line. A line cut short by close or timeout is still recorded.
    while (line.find('\n') == std::string::npos && wait_readable(fd, wake_.read.get())) {
      ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n < 0 && errno == EINTR)
        continue;
      if (n <= 0)
        break;
      line.append(buf, static_cast<std::size_t>(n));
    }
    std::lock_guard lock(mutex_);
    requests_.push_back(line);
    // The per-command reply is looked up only after reading, so its read_request flag has no
    // effect; the default reply's flag decides whether the request is read.
    auto it = replies_for_.find(request_command(line));
    if (it != replies_for_.end())
      reply = it->second;
  }
  for (const std::string& part : reply.sends)
    send_all(fd, part);
  if (reply.after == EngineReply::After::hold) {
    std::lock_guard lock(mutex_);
    // A held descriptor stays open until stop() closes it.
    held_.push_back(fd);
  } else {
    ::close(fd);
  }
}

}  // namespace wenu_test
