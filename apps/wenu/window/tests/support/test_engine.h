// A stand-in dictation engine for tests: a real Unix stream socket served on a thread of
// the test process. It records every request line and answers by a script.
#pragma once

#include "tests/support/temp_dir.h"

#include <brinn/fd.h>
#include <brinn/pipe.h>
#include <brinn/result.h>

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace wenu_test {

// How the engine answers one connection.
struct EngineReply {
  enum class After { close, hold };
  bool read_request = true;        // read the request line (up to its line feed) first
  std::vector<std::string> sends;  // written one send each, in order
  After after = After::close;      // close the connection, or keep it open until stop()

  // The whole line and a line feed, in one send.
  static EngineReply line(std::string json);
  // The given pieces, one send each (add the line feed yourself).
  static EngineReply pieces(std::vector<std::string> parts);
  // The text without a line feed, then the connection closes.
  static EngineReply unterminated(std::string json);
  // Reads the request, never answers, keeps the connection open.
  static EngineReply silent();
  // Closes the connection as soon as it is accepted, reading nothing.
  static EngineReply close_at_once();
  // Two lines in one send.
  static EngineReply two_lines(std::string first, std::string second);
};

class TestEngine {
 public:
  // Listens at `socket_path` (replacing a stale socket file) and serves until stopped.
  // The default reply is {"ok":true}.
  static brinn::Result<std::unique_ptr<TestEngine>> start(std::string socket_path);
  ~TestEngine();
  TestEngine(const TestEngine&) = delete;
  TestEngine& operator=(const TestEngine&) = delete;

  // The reply for every later connection.
  void set_reply(EngineReply reply);
  // The reply for requests whose cmd is `cmd` ("status", "reload", "check-update").
  void set_reply_for(std::string cmd, EngineReply reply);

  // The request lines received so far, in order, line feed included as received.
  std::vector<std::string> requests() const;
  // Their cmd values ("" for a line that holds none).
  std::vector<std::string> commands() const;
  // Connections accepted so far.
  std::size_t connections() const;

  // Stops serving, closes held connections and removes the socket file. Idempotent.
  void stop();
  const std::string& path() const { return path_; }

 private:
  TestEngine() = default;
  void serve();
  void answer(int fd);

  std::string path_;
  brinn::UniqueFd listen_fd_;
  brinn::Pipe wake_;
  std::thread thread_;
  mutable std::mutex mutex_;
  EngineReply reply_;
  std::map<std::string, EngineReply> replies_for_;
  std::vector<std::string> requests_;
  std::size_t connections_ = 0;
  std::vector<int> held_;
};

// The cmd value of a request line such as {"cmd":"status"}, or "" when it holds none.
std::string request_command(std::string_view line);

}  // namespace wenu_test
