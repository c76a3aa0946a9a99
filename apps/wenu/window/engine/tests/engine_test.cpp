// The engine link: the reply parser, and whole requests against the stand-in engine.
#include "engine/engine_link.h"
#include "tests/support/test_engine.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>

#include <functional>
#include <string>

namespace wenu_engine {
namespace {

using wenu_test::EngineReply;
using wenu_test::TempDir;
using wenu_test::TestEngine;

// Unnamed Unix sockets of this process: client ends. The stand-in engine's own ends
// carry the socket path, so they are not counted.
std::size_t open_fds() {
  // Counts by reading /proc/self/fd: entries starting with '.' and the descriptor of the directory
  // listing itself are skipped, and descriptors that are not sockets fail getsockname and are not
  // counted.
  std::size_t n = 0;
  if (DIR* d = ::opendir("/proc/self/fd")) {
    while (dirent* e = ::readdir(d)) {
      int fd = std::atoi(e->d_name);
      if (e->d_name[0] == '.' || fd == ::dirfd(d))
        continue;
      sockaddr_un addr{};
      socklen_t len = sizeof addr;
      // An unnamed Unix socket reports an address no longer than its family field, which is how
      // client ends are told apart from the engine's bound ones.
      if (::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0 &&
          addr.sun_family == AF_UNIX && len <= sizeof(sa_family_t)) {
        ++n;
      }
    }
    ::closedir(d);
  }
  return n;
}

const std::string kFffd = "\xEF\xBF\xBD";  // U+FFFD

// A want of nullopt means the line must be rejected as a whole.
struct ReplyCase {
  const char* name;
  std::string line;
  std::optional<Response> want;
};

// Starts from a default Response with ok set to true and lets `change` fill the rest; with no
// change every optional field stays unset.
Response ok_with(std::function<void(Response&)> change = {}) {
  Response r;
  r.ok = true;
  if (change)
    change(r);
  return r;
}

// The expected result for cases whose extra members must be skipped without touching the known
// fields.
Response idle_ready() {
  return ok_with([](Response& r) {
    r.phase = "idle";
    r.model = "ready";
  });
}

std::vector<ReplyCase> reply_cases() {
  // Cases cover exact types, repeated keys, the array form, whitespace and line endings, skipping
  // unknown members, and how surrogate escapes are decoded.
  return {
      {"ok only", "{\"ok\":true}\n", ok_with()},
      {"ok false is a reply", "{\"ok\":false}\n", Response{}},
      {"every field",
       R"({"update_available":"1.2","version":"1.1","can_paste":false,"hotkey_backend":"linux-x11",)"
       R"("model_percent":255,"model":"loading","phase":"listening","ok":true})",
       ok_with([](Response& r) {
         // Keys are given in reverse table order, so the parser must match by name; 255 is the top
         // of the uint8_t range for model_percent.
         r.phase = "listening";
         r.model = "loading";
         r.model_percent = 255;
         r.hotkey_backend = "linux-x11";
         r.can_paste = false;
         r.version = "1.1";
         r.update_available = "1.2";
       })},
      {"nulls are none", R"({"ok":true,"phase":null,"model_percent":null,"can_paste":null})",
       ok_with()},
      {"percent 0", R"({"ok":true,"model_percent":0})",
       ok_with([](Response& r) { r.model_percent = 0; })},
      {"percent 256", R"({"ok":true,"model_percent":256})", std::nullopt},
      {"percent -1", R"({"ok":true,"model_percent":-1})", std::nullopt},
      {"percent -0", R"({"ok":true,"model_percent":-0})", std::nullopt},
      {"percent 50.0", R"({"ok":true,"model_percent":50.0})", std::nullopt},
      {"percent 1e2", R"({"ok":true,"model_percent":1e2})", std::nullopt},
      {"percent string", R"({"ok":true,"model_percent":"5"})", std::nullopt},
      {"unknown nested member", R"({"x":{"a":[1,{"b":[[]]}]},"ok":true,"phase":"idle"})",
       ok_with([](Response& r) { r.phase = "idle"; })},
      {"repeated ok", R"({"ok":true,"ok":true})", std::nullopt},
      {"phase null then text", R"({"ok":true,"phase":null,"phase":"idle"})", std::nullopt},
      {"OK in capitals", R"({"OK":true})", std::nullopt},
      {"ok null", R"({"ok":null})", std::nullopt},
      {"ok as number", R"({"ok":1})", std::nullopt},
      {"can_paste as text", R"({"ok":true,"can_paste":"yes"})", std::nullopt},
      {"missing ok", R"({"phase":"idle"})", std::nullopt},
      {"array form", R"([true,"busy","ready",100])", ok_with([](Response& r) {
         // Array positions follow the table rows: ok, phase, model, model_percent; positions not
         // given stay unset.
         r.phase = "busy";
         r.model = "ready";
         r.model_percent = 100;
       })},
      {"array of eight", R"([false,null,null,null,null,true,"v",null])",
       std::optional<Response>([] {
         // Eight elements fill every row; ok false with nulls elsewhere is still a reply, while a
         // ninth element is rejected.
         Response r;
         r.can_paste = true;
         r.version = "v";
         return r;
       }())},
      {"array of nine", R"([true,null,null,null,null,null,null,null,null])", std::nullopt},
      {"empty array", "[]", std::nullopt},
      {"array trailing comma", "[true,]", std::nullopt},
      {"object trailing comma", R"({"ok":true,})", std::nullopt},
      {"CR LF", "{\"ok\":true}\r\n", ok_with()},
      {"spaces around", " \t{ \"ok\" : true } \r\n", ok_with()},
      {"two objects", "{\"ok\":true}{\"ok\":true}\n", std::nullopt},
      {"empty line", "\n", std::nullopt},
      {"whitespace line", "  \n", std::nullopt},
      {"byte-order mark", "\xEF\xBB\xBF{\"ok\":true}\n", std::nullopt},
      {"invalid UTF-8 in skipped member", "{\"ok\":true,\"x\":\"\xC3\"}\n", std::nullopt},
      {"NUL after", std::string("{\"ok\":true}\0\n", 13), std::nullopt},
      {"string", "\"ok\"\n", std::nullopt},
      {"escape decoded in key", R"({"\u006fk":true})", ok_with()},
      {"invalid escape", R"({"ok":true,"phase":"\q"})", std::nullopt},
      {"raw control", "{\"ok\":true,\"phase\":\"a\tb\"}", std::nullopt},
      // Skipped members only have to be well-formed JSON.
      {"skipped number over a double",
       R"({"ok":true,"phase":"idle","model":"ready","extra":1e400})", idle_ready()},
      {"skipped huge exponent",
       R"({"extra":-1E+999999999,"ok":true,"phase":"idle","model":"ready"})", idle_ready()},
      {"skipped lone surrogates",
       R"({"ok":true,"a":"\ud800","b":"\udc00","c":"\ud800\u0041","phase":"idle","model":"ready"})",
       idle_ready()},
      {"skipped lone surrogate key",
       R"({"\udbff":[1e400],"ok":true,"phase":"idle","model":"ready"})", idle_ready()},
      {"skipped surrogates and huge numbers deep",
       R"({"x":[{"\ud800":{"y":["\udc00",1e400,[-1e999]]}}],"ok":true,"phase":"idle","model":"ready"})",
       idle_ready()},
      {"skipped deep",
       "{\"x\":" + std::string(100000, '[') + "1e400,\"\\ud800\"" + std::string(100000, ']') +
           ",\"ok\":true,\"phase\":\"idle\",\"model\":\"ready\"}",
       idle_ready()},
      {"skipped malformed number", R"({"ok":true,"x":1e+})", std::nullopt},
      {"skipped short escape", R"({"ok":true,"x":"\ud800\u12"})", std::nullopt},
      {"skipped invalid byte after surrogate", "{\"ok\":true,\"x\":\"\\ud800\xC3\"}", std::nullopt},
      // Fields keep their types.
      {"ok over a double", R"({"ok":1e400})", std::nullopt},
      {"percent over a double", R"({"ok":true,"model_percent":1e400})", std::nullopt},
      {"percent of 400 digits", "{\"ok\":true,\"model_percent\":" + std::string(400, '9') + "}",
       std::nullopt},
      // A surrogate escape that is not half of a pair reads as U+FFFD.
      {"phase with a lone surrogate", R"({"ok":true,"phase":"\ud800"})",
       ok_with([](Response& r) { r.phase = kFffd; })},
      {"version with a lone surrogate", R"({"ok":true,"version":"1\udc00"})",
       ok_with([](Response& r) { r.version = "1" + kFffd; })},
      {"array form text with a lone surrogate", R"([true,"\ud800"])",
       ok_with([](Response& r) { r.phase = kFffd; })},
      {"update cut after a high surrogate", R"({"ok":true,"update_available":"v2 \ud83d"})",
       ok_with([](Response& r) { r.update_available = "v2 " + kFffd; })},
      {"model with a reversed pair", R"({"ok":true,"model":"\ude00\ud83d"})",
       ok_with([](Response& r) { r.model = kFffd + kFffd; })},
      {"backend with a high surrogate before a letter",
       R"({"ok":true,"hotkey_backend":"\ud83d\u0041"})",
       ok_with([](Response& r) { r.hotkey_backend = kFffd + "A"; })},
      {"surrogate bytes in a text", "{\"ok\":true,\"phase\":\"\xED\xA0\x80\"}", std::nullopt},
      {"surrogate pair decoded", R"({"ok":true,"phase":"\ud83d\ude00"})",
       ok_with([](Response& r) { r.phase = "\xF0\x9F\x98\x80"; })},
  };
}

class ParseReply : public ::testing::TestWithParam<ReplyCase> {};

// Compares the whole optional, so both the accept-or-reject outcome and every field must match.
TEST_P(ParseReply, GivesTheResponseOrNone) {
  EXPECT_EQ(parse_response(GetParam().line), GetParam().want);
}

// Test names may hold only letters, digits and underscores, so every other byte becomes '_':
// "percent -1" becomes "percent__1".
std::string case_name(const char* name) {
  std::string n = name;
  for (char& ch : n) {
    if (!std::isalnum(static_cast<unsigned char>(ch)))
      ch = '_';
  }
  return n;
}

INSTANTIATE_TEST_SUITE_P(Cases, ParseReply, ::testing::ValuesIn(reply_cases()),
                         [](const auto& info) { return case_name(info.param.name); });

// Each key, with a value unlike every other field's, lands in the field of its name only.
TEST(ParseReply, EachKeyIsReadIntoTheFieldOfItsName) {
  struct KeyCase {
    const char* key;
    const char* value;
    std::function<void(Response&)> change;
  };
  // Each value differs from every other case's, so a key read into the wrong member shows up as a
  // mismatch; ok comes last to show that key order does not matter.
  const std::vector<KeyCase> cases = {
      {"phase", R"("ph")", [](Response& r) { r.phase = "ph"; }},
      {"model", R"("mo")", [](Response& r) { r.model = "mo"; }},
      {"model_percent", "42", [](Response& r) { r.model_percent = 42; }},
      {"hotkey_backend", R"("hb")", [](Response& r) { r.hotkey_backend = "hb"; }},
      {"can_paste", "false", [](Response& r) { r.can_paste = false; }},
      {"version", R"("v")", [](Response& r) { r.version = "v"; }},
      {"update_available", R"("u")", [](Response& r) { r.update_available = "u"; }},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(parse_response("{\"" + std::string(c.key) + "\":" + c.value + ",\"ok\":true}"),
              ok_with(c.change));
  }
  // ok false is a valid reply equal to a default Response, not a parse failure.
  EXPECT_EQ(parse_response(R"({"ok":false})"), Response{});
}

TEST(EngineCommand, RequestLines) {
  EXPECT_EQ(engine_request_line(EngineCommand::status), "{\"cmd\":\"status\"}\n");
  EXPECT_EQ(engine_request_line(EngineCommand::reload), "{\"cmd\":\"reload\"}\n");
  EXPECT_EQ(engine_request_line(EngineCommand::check_update), "{\"cmd\":\"check-update\"}\n");
  // 17 bytes: the 8 of {"cmd":", the 6 of status, then the closing quote, brace and line feed.
  EXPECT_EQ(engine_request_line(EngineCommand::status).size(), 17u);
  EXPECT_EQ(engine_request_line(EngineCommand::check_update).size(), 23u);
}

// Whole requests: what the engine does on the socket, and what the call gives.
struct ExchangeCase {
  const char* name;
  EngineReply reply;
  std::optional<Response> want;
};

// The phase is kMaxReplyLine minus 40 bytes; with the 20-byte prefix and the 2-byte suffix the
// line is kMaxReplyLine minus 18 before its line feed, just inside the limit.
std::vector<ExchangeCase> exchange_cases() {
  Response idle = ok_with([](Response& r) { r.phase = "idle"; });
  std::string big_phase(kMaxReplyLine - 40, 'p');
  Response big = ok_with([&](Response& r) { r.phase = big_phase; });
  return {
      {"one line", EngineReply::line(R"({"ok":true,"phase":"idle"})"), idle},
      {"in pieces", EngineReply::pieces({R"({"ok":tr)", R"(ue,"pha)", "se\":\"idle\"}\n"}), idle},
      {"no line feed then close", EngineReply::unterminated(R"({"ok":true,"phase":"idle"})"), idle},
      {"incomplete then close", EngineReply::unterminated(R"({"ok":true,"pha)"), std::nullopt},
      {"second line never read", EngineReply::two_lines(R"({"ok":true,"phase":"idle"})", "garbage"),
       idle},
      {"bytes after the line feed in the same send",
       EngineReply::pieces({"{\"ok\":true,\"phase\":\"idle\"}\n\xFF\xFF not json"}), idle},
      {"closes at once", EngineReply::close_at_once(), std::nullopt},
      {"closes without answering", EngineReply::pieces({}), std::nullopt},
      {"empty first line", EngineReply::two_lines("", R"({"ok":true})"), std::nullopt},
      {"invalid UTF-8", EngineReply::line("{\"ok\":true,\"phase\":\"\xE2\x82\"}"), std::nullopt},
      {"silent engine", EngineReply::silent(), std::nullopt},
      {"answers then stays silent",
       [] {
         // The engine keeps the connection open after its line; the reader stops at the line feed,
         // so it does not wait for the deadline.
         EngineReply r = EngineReply::line(R"({"ok":true,"phase":"idle"})");
         r.after = EngineReply::After::hold;
         return r;
       }(),
       idle},
      {"unterminated then silent",
       [] {
         // No line feed arrives and the connection stays open, so the read runs into the deadline
         // and gives nullopt.
         EngineReply r = EngineReply::unterminated(R"({"ok":true})");
         r.after = EngineReply::After::hold;
         return r;
       }(),
       std::nullopt},
      {"long line within the limit",
       EngineReply::pieces({R"({"ok":true,"phase":")", big_phase, "\"}\n"}), big},
      {"skipped number over a double",
       EngineReply::line(R"({"ok":true,"phase":"idle","model":"ready","extra":1e400})"),
       idle_ready()},
      {"skipped lone surrogates at depth",
       EngineReply::line(
           R"({"x":[{"\ud800":["\udc00",1e999999999]}],"ok":true,"phase":"idle","model":"ready"})"),
       idle_ready()},
      {"phase with a lone surrogate", EngineReply::line(R"({"ok":true,"phase":"\ud800"})"),
       ok_with([](Response& r) { r.phase = kFffd; })},
      {"line over the limit",
       EngineReply::line(R"({"ok":true,"x":")" + std::string(kMaxReplyLine, 'x') + "\"}"),
       std::nullopt},
  };
}

class Exchange : public ::testing::TestWithParam<ExchangeCase> {};

// One engine serves all three commands of a case; the descriptor count is taken after the engine
// starts and checked after each request to catch a leaked client socket.
TEST_P(Exchange, GivesTheReplyOrNone) {
  TempDir tmp;
  auto engine = TestEngine::start(tmp / "wenu.sock");
  ASSERT_TRUE(engine.ok()) << engine.error();
  (*engine)->set_reply(GetParam().reply);
  std::size_t fds = open_fds();
  for (EngineCommand cmd :
       {EngineCommand::status, EngineCommand::reload, EngineCommand::check_update}) {
    SCOPED_TRACE(std::string(engine_command_name(cmd)));
    EXPECT_EQ(engine_request(tmp.path(), cmd), GetParam().want);
    EXPECT_EQ(open_fds(), fds) << "a descriptor was left open";
  }
  // Three connections show each command reached the engine, even for replies that drop the
  // connection.
  EXPECT_EQ((*engine)->connections(), 3u);
  if (GetParam().reply.read_request) {
    EXPECT_EQ((*engine)->requests(),
              (std::vector<std::string>{"{\"cmd\":\"status\"}\n", "{\"cmd\":\"reload\"}\n",
                                        "{\"cmd\":\"check-update\"}\n"}));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Exchange, ::testing::ValuesIn(exchange_cases()),
                         [](const auto& info) { return case_name(info.param.name); });

// Without the probe, a count that never saw client sockets would make every leak check pass
// trivially.
TEST(EngineRequest, NoEngineGivesNoResponse) {
  TempDir tmp;
  std::size_t fds = open_fds();
  {
    int probe = ::socket(AF_UNIX, SOCK_STREAM, 0);
    EXPECT_EQ(open_fds(), fds + 1) << "the open-socket count sees no client socket";
    ::close(probe);
  }
  struct NoEngineCase {
    const char* name;
    std::string runtime;
  };
  // A socket file nobody listens on.
  std::string stale = tmp / "stale";
  ::mkdir(stale.c_str(), 0700);
  {
    // Binding and then closing leaves a socket file that nobody listens on, so connect is refused.
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::string path = stale + "/wenu.sock";
    path.copy(addr.sun_path, path.size());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);
  }
  // Each case must give no response and leave no descriptor open; the NUL case is rejected before
  // any connect.
  for (const NoEngineCase& c : std::vector<NoEngineCase>{
           {"no directory", tmp / "missing"},
           {"no socket file", tmp.path()},
           {"nobody listening", stale},
           {"NUL in the path", tmp.path() + std::string("\0x", 2)},
       }) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(engine_request(c.runtime, EngineCommand::status).has_value());
    EXPECT_EQ(open_fds(), fds);
  }
}

// A runtime directory whose socket path has exactly `length` bytes.
std::string runtime_for_length(const TempDir& tmp, std::size_t length) {
  std::string base = tmp.path() + "/";
  std::size_t pad = length - base.size() - std::string("/wenu.sock").size();
  std::string dir = base + std::string(pad, 'r');
  ::mkdir(dir.c_str(), 0700);
  return dir;
}

TEST(EngineRequest, SocketPathLengthLimit) {
  TempDir tmp;
  ASSERT_LT(tmp.path().size(), 80u);
  // 107 bytes: connects.
  std::string dir107 = runtime_for_length(tmp, 107);
  auto engine = TestEngine::start(dir107 + "/wenu.sock");
  ASSERT_TRUE(engine.ok()) << engine.error();
  EXPECT_EQ(engine_request(dir107, EngineCommand::status), ok_with());
  EXPECT_EQ((*engine)->connections(), 1u);

  // 108 bytes: no connect. An engine listens at the path cut to 107 bytes, where a call
  // that truncated the address would land.
  std::string dir108 = runtime_for_length(tmp, 108);
  std::string full = dir108 + "/wenu.sock";
  ASSERT_EQ(full.size(), 108u);
  // An engine at the 107-byte prefix catches a client that cut the address instead of refusing it:
  // zero connections proves the refusal.
  auto cut = TestEngine::start(full.substr(0, 107));
  ASSERT_TRUE(cut.ok()) << cut.error();
  EXPECT_FALSE(engine_request(dir108, EngineCommand::status).has_value());
  EXPECT_EQ((*cut)->connections(), 0u);
  // Adding a slash does not bring the path back under the limit.
  EXPECT_EQ(engine_request(dir108 + "/", EngineCommand::status), std::nullopt);
}

TEST(EngineRequest, RuntimeDirectoryWithTrailingSlash) {
  TempDir tmp;
  auto engine = TestEngine::start(tmp / "wenu.sock");
  ASSERT_TRUE(engine.ok());
  // A trailing slash on the runtime directory still reaches the same socket.
  EXPECT_EQ(engine_request(tmp.path() + "/", EngineCommand::reload), ok_with());
  EXPECT_EQ((*engine)->commands(), std::vector<std::string>{"reload"});
}

// Replies are set per command; check-update has none set and gets the default {"ok":true}.
TEST(TestEngine, AnswersByCommand) {
  TempDir tmp;
  auto engine = TestEngine::start(tmp / "wenu.sock");
  ASSERT_TRUE(engine.ok());
  (*engine)->set_reply_for("status", EngineReply::line(R"({"ok":true,"phase":"idle"})"));
  (*engine)->set_reply_for("reload", EngineReply::close_at_once());
  EXPECT_EQ(engine_request(tmp.path(), EngineCommand::status),
            ok_with([](Response& r) { r.phase = "idle"; }));
  EXPECT_EQ(engine_request(tmp.path(), EngineCommand::reload), std::nullopt);
  // Only ok true comes back, as the default reply carries no other field.
  EXPECT_EQ(engine_request(tmp.path(), EngineCommand::check_update), ok_with());
  EXPECT_EQ((*engine)->commands(), (std::vector<std::string>{"status", "reload", "check-update"}));
}

}  // namespace
}  // namespace wenu_engine

namespace wenu_engine {
namespace {

// An engine that listens but never accepts, with its queue full: connect waits, and the
// call still ends within its bound with no response.
TEST(EngineRequest, FullQueueGivesNoResponse) {
  // A backlog of 0 with non-blocking connects fills the queue until one connect fails;
  // engine_request's blocking connect then waits, and its send timeout ends it before
  // kRequestMillis passes.
  TempDir tmp;
  std::string path = tmp / "wenu.sock";
  int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  path.copy(addr.sun_path, path.size());
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(listener, 0), 0);
  std::vector<int> waiting;
  for (int i = 0; i < 8; ++i) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      ::close(fd);
      break;
    }
    waiting.push_back(fd);
  }
  // If all eight connects were queued, the queue never filled and the test would not exercise a
  // waiting connect.
  ASSERT_LT(waiting.size(), 8u) << "the queue never filled";
  EXPECT_EQ(engine_request(tmp.path(), EngineCommand::status), std::nullopt);
  for (int fd : waiting)
    ::close(fd);
  ::close(listener);
}

}  // namespace
}  // namespace wenu_engine
