// The act command through dispatch_command: every action id, the error texts, what
// a failed action leaves alone, the history erase and its order, check-updates.

#include "tests/support/test_files.h"
#include "tests/support/test_world.h"
#include "tests/support/write_lock_holder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wenu/history.h>

namespace {

using wenu_settings::Settings;
using wenu_test::TestWorld;
using wenu_test::WriteLockHolder;
namespace fs = std::filesystem;

// A settings record far from the defaults in every field, so that a change of one
// field and the carrying through of the others both show.
Settings unusual() {
  // Starts from Settings::defaults() and overwrites most fields; keeps_history keeps its default,
  // which the other tests show is on, so toggle:keeps_history below turns it off.
  Settings s = Settings::defaults();
  s.shortcut = {"fn", 63, 8};
  s.shortcut_mode = "hold";
  s.confirm_cancel = false;
  s.submits = true;
  s.polish = true;
  s.paragraphs = false;
  // The duplicate is intentional: the tests compare a reload against this record field by field,
  // so duplicates must survive the save unchanged.
  s.paragraphs_always = {"mail", "mail"};
  s.paragraphs_never = {"term"};
  s.muted = true;
  s.mic = "alsa_input.usb-mic";
  s.words = {"Wenu", "pactl"};
  s.heard = {{"when you", "Wenu"}};
  s.pill = "left";
  s.updates = false;
  s.welcomed = true;
  return s;
}

// One action id and the edit that, applied to unusual(), gives the record expected on disk after
// that action.
struct ActionCase {
  std::string action;
  std::function<void(Settings&)> change;
};

TEST(Act, EveryActionChangesItsFieldSavesAndReloads) {
  // Toggles invert unusual()'s values. Only the exact id mic:default clears the microphone;
  // "Default", an empty name and unknown names are stored as given.
  const std::vector<ActionCase> cases = {
      {"mode:tap", [](Settings& s) { s.shortcut_mode = "tap"; }},
      {"mode:both", [](Settings& s) { s.shortcut_mode = "both"; }},
      {"mode:hold", [](Settings& s) { s.shortcut_mode = "hold"; }},
      {"mic:default", [](Settings& s) { s.mic.reset(); }},
      {"mic:Default", [](Settings& s) { s.mic = "Default"; }},
      {"mic:", [](Settings& s) { s.mic = ""; }},
      {"mic:no such source", [](Settings& s) { s.mic = "no such source"; }},
      {"mic:bluez:card:1", [](Settings& s) { s.mic = "bluez:card:1"; }},
      {"toggle:muted", [](Settings& s) { s.muted = false; }},
      {"toggle:submits", [](Settings& s) { s.submits = false; }},
      {"toggle:paragraphs", [](Settings& s) { s.paragraphs = true; }},
      {"toggle:keeps_history", [](Settings& s) { s.keeps_history = false; }},
      {"toggle:confirm_cancel", [](Settings& s) { s.confirm_cancel = true; }},
      {"pill:top", [](Settings& s) { s.pill = "top"; }},
      {"pill:top-right", [](Settings& s) { s.pill = "top-right"; }},
      {"pill:bottom", [](Settings& s) { s.pill = "bottom"; }},
      {"pill:hidden", [](Settings& s) { s.pill = "hidden"; }},
      {"shortcut:right-alt",
       [](Settings& s) {
         s.shortcut = {"modifier", 61, 0};
       }},
      {"shortcut:left-alt",
       [](Settings& s) {
         s.shortcut = {"modifier", 58, 0};
       }},
      {"shortcut:right-ctrl",
       [](Settings& s) {
         s.shortcut = {"modifier", 62, 0};
       }},
      {"shortcut:left-ctrl",
       [](Settings& s) {
         s.shortcut = {"modifier", 59, 0};
       }},
      {"shortcut:right-super",
       [](Settings& s) {
         s.shortcut = {"modifier", 54, 0};
       }},
  };
  // A fresh TestWorld per case, so one action's saved file or engine commands cannot leak into the
  // next case.
  for (const ActionCase& c : cases) {
    SCOPED_TRACE(c.action);
    TestWorld env;
    auto& engine = env.start_engine();
    env.save(unusual());
    // Success is answered with the JSON text null, and the engine gets exactly one reload per
    // saved action.
    auto answer = env.act(c.action);
    EXPECT_TRUE(answer.handled);
    EXPECT_TRUE(answer.ok) << answer.payload;
    EXPECT_EQ(answer.payload, "null");
    Settings expected = unusual();
    c.change(expected);
    EXPECT_EQ(env.load(), expected);
    EXPECT_EQ(engine.commands(), std::vector<std::string>{"reload"});
  }
}

// No engine is started here: toggling still saves. Two muted toggles return to the default, and
// each other toggle flips its default once.
TEST(Act, TogglesFlipBothWays) {
  TestWorld env;
  for (const char* action : {"toggle:muted", "toggle:muted"})
    env.act(action);
  EXPECT_FALSE(env.load().muted);
  env.act("toggle:submits");
  EXPECT_TRUE(env.load().submits);
  env.act("toggle:paragraphs");
  EXPECT_FALSE(env.load().paragraphs);
  env.act("toggle:confirm_cancel");
  EXPECT_FALSE(env.load().confirm_cancel);
}

// inotify on the configuration directory: what the command did to it.
class DirWatch {
 public:
  // Non-blocking, so touched() ends when the queue is drained instead of waiting. IN_OPEN and
  // IN_ACCESS report even a read, so a failed action that merely opens another file still shows.
  explicit DirWatch(const std::string& dir) {
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    inotify_add_watch(fd_, dir.c_str(),
                      IN_OPEN | IN_ACCESS | IN_MODIFY | IN_CREATE | IN_MOVED_TO | IN_DELETE);
  }
  ~DirWatch() { ::close(fd_); }
  // Names of the entries that had any event, in order.
  std::vector<std::string> touched() {
    std::vector<std::string> names;
    // Aligned so the buffer can be read as inotify_event records.
    alignas(inotify_event) char buffer[8192];
    while (true) {
      // With IN_NONBLOCK, read returns -1 once no event is queued, which ends the loop.
      ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n <= 0)
        break;
      // Each record is the fixed header followed by len bytes of padded name. An event on the
      // watched directory itself has len 0 and is recorded as an empty name.
      for (char* p = buffer; p < buffer + n;) {
        auto* event = reinterpret_cast<inotify_event*>(p);
        names.push_back(event->len ? event->name : "");
        p += sizeof(inotify_event) + event->len;
      }
    }
    return names;
  }

 private:
  int fd_ = -1;
};

// An action id and the exact error text it must be answered with.
struct FailCase {
  std::string action;
  std::string error;
};

TEST(Act, UnknownActionsFailAndTouchNothing) {
  // Matching is exact: a trailing space or a capital letter fails. pill: and shortcut: ids report
  // only the value after the colon, while any other id is reported whole as an unknown action.
  const std::vector<FailCase> cases = {
      {"pill:", "unknown pill option: "},
      {"pill:top ", "unknown pill option: top "},
      {"pill:Top", "unknown pill option: Top"},
      {"pill:left", "unknown pill option: left"},
      {"shortcut:", "unknown shortcut: "},
      {"shortcut:Right-Alt", "unknown shortcut: Right-Alt"},
      {"shortcut:right-alt ", "unknown shortcut: right-alt "},
      {"shortcut:left-super", "unknown shortcut: left-super"},
      {"mode:TAP", "unknown action: mode:TAP"},
      {"mode:", "unknown action: mode:"},
      {"toggle:polish", "unknown action: toggle:polish"},
      {"toggle:Muted", "unknown action: toggle:Muted"},
      {"toggle:welcomed", "unknown action: toggle:welcomed"},
      {"mic", "unknown action: mic"},
      {"Mic:x", "unknown action: Mic:x"},
      {"", "unknown action: "},
      {"check-updates ", "unknown action: check-updates "},
      {"About", "unknown action: About"},
  };
  for (const FailCase& c : cases) {
    SCOPED_TRACE(c.action);
    TestWorld env;
    auto& engine = env.start_engine();
    env.save(unusual());
    // Read before the watch starts. The read at 590 happens while watching, which is why
    // settings.json events are allowed at 591.
    const auto before = env.read_settings();
    DirWatch watch(env.dirs().config);
    auto answer = env.act(c.action);
    EXPECT_TRUE(answer.handled);
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.payload, c.error);
    EXPECT_EQ(env.read_settings(), before);
    // Any event on another name, such as a temporary file or a new directory entry, fails the
    // case.
    for (const std::string& name : watch.touched()) {
      EXPECT_EQ(name, "settings.json") << "the failed action created or wrote " << name;
    }
    EXPECT_TRUE(engine.commands().empty());
  }
}

// Defaults with shortcut_mode tap already hold mode tap and pill bottom, so both actions leave the
// record as it was.
TEST(Act, AnActionThatChangesNothingStillRewritesAndReloads) {
  for (const char* action : {"mode:tap", "pill:bottom"}) {
    SCOPED_TRACE(action);
    TestWorld env;
    auto& engine = env.start_engine();
    Settings s = Settings::defaults();
    s.shortcut_mode = "tap";
    env.save(s);
    struct stat before {};
    ASSERT_EQ(::stat(env.settings_path().c_str(), &before), 0);
    EXPECT_EQ(env.act(action).payload, "null");
    struct stat after {};
    ASSERT_EQ(::stat(env.settings_path().c_str(), &after), 0);
    // A new inode under the same name shows the file was written afresh and renamed into place,
    // not edited in place.
    EXPECT_NE(before.st_ino, after.st_ino) << "the file was not replaced";
    EXPECT_EQ(env.load(), s);
    EXPECT_EQ(engine.commands(), std::vector<std::string>{"reload"});
  }
}

// The names in a directory other than settings.json.
std::vector<std::string> other_files(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().filename() != "settings.json")
      names.push_back(entry.path().filename());
  }
  return names;
}

// A file cut in the middle of an emoji is still the user's: the lone half of the pair
// reads as U+FFFD, nothing is set aside, and the next change writes U+FFFD in its place.
TEST(Act, ALoneSurrogateInTheFileKeepsEverySetting) {
  const std::string fffd = "\xEF\xBF\xBD";
  const std::string emoji = "\xF0\x9F\x98\x80";
  const std::string high = "\\ud83d";
  // Replaces the first match only. A missing match fails the check and the text is returned
  // unchanged.
  auto replaced = [](std::string text, const std::string& from, const std::string& to) {
    std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos);
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
  };

  Settings written = unusual();
  written.words = {"Wenu", "cut " + emoji};
  Settings read_back = written;
  read_back.words = {"Wenu", "cut " + fffd};
  // The two-field file loads with every other field at its default and words as the single
  // replacement character.
  Settings brief = Settings::defaults();
  brief.keeps_history = false;
  brief.words = {fffd};
  Settings brief_muted = brief;
  brief_muted.muted = true;

  struct Case {
    const char* name;
    std::string file;
    std::string action;
    Settings loaded;
    std::string saved;
  };
  // The first file holds only two fields, yet the saved text is the full record that settings_text
  // writes, plus a trailing newline. The second differs from writer output only where the emoji's
  // bytes became the lone escape.
  const std::vector<Case> cases = {
      {"two fields", R"({"words":["\ud83d"],"keeps_history":false})", "toggle:muted", brief,
       wenu_settings::settings_text(brief_muted) + "\n"},
      // Every other byte of a file the writer wrote stays as it was.
      {"a written file", replaced(wenu_settings::settings_text(written) + "\n", emoji, high),
       "mode:hold", read_back, wenu_settings::settings_text(read_back) + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestWorld env;
    env.write_settings(c.file);
    EXPECT_EQ(env.load(), c.loaded);
    EXPECT_EQ(env.act(c.action).payload, "null");
    std::string saved = wenu_test::read_text(env.settings_path());
    EXPECT_EQ(saved, c.saved);
    EXPECT_EQ(saved.find("\\u"), std::string::npos) << saved;
    EXPECT_NE(saved.find(fffd), std::string::npos) << saved;
    EXPECT_EQ(other_files(env.dirs().config), std::vector<std::string>{});
  }
}

// Run first with the engine down, which still answers null. In both runs no entry of the
// configuration directory, settings.json included, sees any event.
TEST(Act, CheckUpdatesAsksTheEngineAndNeverReadsTheSettings) {
  TestWorld env;
  env.write_settings("{\"muted\": true}");
  {
    DirWatch watch(env.dirs().config);
    auto answer = env.act("check-updates");  // engine down
    EXPECT_EQ(answer.payload, "null");
    EXPECT_TRUE(watch.touched().empty());
  }
  auto& engine = env.start_engine();
  DirWatch watch(env.dirs().config);
  auto answer = env.act("check-updates");
  EXPECT_TRUE(answer.ok);
  EXPECT_EQ(answer.payload, "null");
  EXPECT_TRUE(watch.touched().empty());
  // The engine command is check-update, singular, unlike the action id.
  EXPECT_EQ(engine.commands(), std::vector<std::string>{"check-update"});
}

TEST(Act, AFailedSaveIsAnsweredWithItsTextAndSendsNoReload) {
  TestWorld env;
  auto& engine = env.start_engine();
  env.make_history({"one", "two"});
  // The configuration directory cannot be made: a file stands in its place.
  fs::create_directories(fs::path(env.dirs().config).parent_path());
  // Writes an empty regular file at the configuration path, so making that directory fails.
  wenu_test::write_script(env.dirs().config, "");
  // keeps_history comes first: if the save fails, the history must not be erased either, so both
  // rows remain at 709.
  for (const char* action : {"toggle:keeps_history", "mode:tap"}) {
    SCOPED_TRACE(action);
    auto answer = env.act(action);
    EXPECT_TRUE(answer.handled);
    EXPECT_FALSE(answer.ok);
    // Only the "(os error " part of the system message is checked, since the rest of the text
    // depends on the OS error.
    EXPECT_NE(answer.payload.find("(os error "), std::string::npos) << answer.payload;
  }
  EXPECT_EQ(env.history_rows(), 2);
  EXPECT_TRUE(engine.commands().empty());
}

// What the engine saw when the reload reached it.
struct ReloadSnapshot {
  std::string request;
  std::optional<std::string> settings;
  std::optional<std::int64_t> rows;
};

// A one-connection engine that looks at the settings file and the history the
// moment the request arrives, then answers {"ok":true}.
class SnapshotEngine {
 public:
  // addr{} zeroes sun_path, and copy stops one byte short, so the path stays NUL-terminated even
  // when truncated.
  explicit SnapshotEngine(const TestWorld& env) : env_(env) {
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::string path = env.socket_path();
    path.copy(addr.sun_path, sizeof addr.sun_path - 1);
    ::unlink(path.c_str());
    // std::abort, because gtest's ASSERT macros cannot stop a constructor.
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, 4)) {
      std::abort();
    }
    // Serving on its own thread lets act connect and block on the reply from the test thread.
    thread_ = std::thread([this] { serve(); });
  }
  ~SnapshotEngine() {
    thread_.join();
    ::close(fd_);
  }
  // Joins serve so seen_ is complete, then gives thread_ an empty thread so the destructor's join
  // still has a joinable thread.
  std::vector<ReloadSnapshot> finish() {
    thread_.join();
    thread_ = std::thread([] {});
    return seen_;
  }

 private:
  void serve() {
    pollfd p{fd_, POLLIN, 0};
    // Waits up to ten seconds for one connection. Without one, seen_ stays empty, and the tests'
    // size check fails.
    if (::poll(&p, 1, 10000) != 1)
      return;
    int conn = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (conn < 0)
      return;
    ReloadSnapshot snap;
    char c;
    // The snapshot is taken as soon as the request line ends and before the reply. act is still
    // waiting then, so it shows the files exactly as they were when the reload was sent.
    while (::read(conn, &c, 1) == 1 && c != '\n')
      snap.request += c;
    snap.settings = env_.read_settings();
    snap.rows = env_.history_rows();
    seen_.push_back(snap);
    const char reply[] = "{\"ok\":true}\n";
    (void)!::write(conn, reply, sizeof reply - 1);
    ::close(conn);
  }
  const TestWorld& env_;
  int fd_ = -1;
  std::thread thread_;
  std::vector<ReloadSnapshot> seen_;
};

TEST(Act, TurningHistoryOffSavesThenErasesThenReloads) {
  TestWorld env;
  env.make_history({"first", "second", "third"});
  SnapshotEngine engine(env);
  auto answer = env.act("toggle:keeps_history");
  EXPECT_EQ(answer.payload, "null");
  auto seen = engine.finish();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].request, "{\"cmd\":\"reload\"}");
  ASSERT_TRUE(seen[0].settings);
  auto saved = wenu_settings::parse_settings(*seen[0].settings);
  ASSERT_TRUE(saved);
  EXPECT_FALSE(saved->keeps_history);
  // The row count taken when the reload arrived proves the order: save, then erase, then reload.
  EXPECT_EQ(seen[0].rows, 0) << "the history was not erased before the reload";
  EXPECT_EQ(env.history_rows(), 0);
}

TEST(Act, AFailedEraseIsAnsweredAfterTheSaveAndTheReload) {
  TestWorld env;
  env.make_history({"first note", "second note", "third note"});
  WriteLockHolder writer(HOLD_WRITE_LOCK, env.history_path());
  ASSERT_EQ(writer.first_line(), "held");
  SnapshotEngine engine(env);

  // The held write lock makes the erase wait out the busy timeout and then fail, while the save
  // and the reload still happen, before the failure is answered.
  auto answer = env.act("toggle:keeps_history");  // waits out the busy timeout
  EXPECT_TRUE(answer.handled);
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.payload, "History not erased: database is locked");
  EXPECT_FALSE(env.load().keeps_history);
  auto seen = engine.finish();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].request, "{\"cmd\":\"reload\"}");
  ASSERT_TRUE(seen[0].settings);
  auto saved = wenu_settings::parse_settings(*seen[0].settings);
  ASSERT_TRUE(saved);
  EXPECT_FALSE(saved->keeps_history) << "the setting was not saved before the reload";
  // The reload arrived while every row still existed.
  EXPECT_EQ(seen[0].rows, 3);
  ASSERT_TRUE(writer.release());

  // Every row is still there and found, and the engine can still record.
  EXPECT_EQ(env.history_rows(), 3);
  wenu::History history(env.history_path());
  auto reader = history.reader();
  ASSERT_TRUE(reader.ok() && reader->has_value());
  // Results come newest row first. Adding a row after the lock is released, and finding it with
  // the same reader, shows the failed erase left the database usable.
  EXPECT_EQ((*reader)->search("note"), (std::vector<std::int64_t>{3, 2, 1}));
  env.make_history({"fourth note"});
  EXPECT_EQ((*reader)->search("fourth"), std::vector<std::int64_t>{4});
}

// What stands in the way of turning history keeping off.
enum class Trouble {
  history_locked,     // the engine holds the write lock
  history_damaged,    // History.sqlite is not a database
  config_is_file,     // a regular file where the configuration directory belongs
  config_under_file,  // the configuration directory's parent is a regular file
};

struct ToldCase {
  Trouble trouble;
  std::string language;
  std::string answer;
};

TEST(Act, AFailedSaveOrEraseIsToldInTheUsersLanguage) {
  const std::vector<ToldCase> cases = {
      {Trouble::history_locked, "en", "History not erased: database is locked"},
      {Trouble::history_locked, "de", "Verlauf nicht gelöscht: database is locked"},
      {Trouble::history_damaged, "en", "History not erased: file is not a database"},
      {Trouble::history_damaged, "fr", "Historique non effacé\u00a0: file is not a database"},
      {Trouble::history_damaged, "zh-Hant", "歷史記錄未清除：file is not a database"},
      {Trouble::config_is_file, "en", "Not saved: File exists (os error 17)"},
      {Trouble::config_is_file, "ja", "保存できませんでした：File exists (os error 17)"},
      {Trouble::config_under_file, "en", "Not saved: Not a directory (os error 20)"},
      {Trouble::config_under_file, "ko", "저장하지 못했습니다: Not a directory (os error 20)"},
  };
  // 4096 bytes of x, which the erase reports as not a database.
  const std::string damaged(4096, 'x');
  for (const ToldCase& c : cases) {
    SCOPED_TRACE(c.language + ": " + c.answer);
    TestWorld env;
    auto& engine = env.start_engine();
    env.make_history({"first note", "second note"});
    // Only the history troubles let the save succeed. The directory troubles stop the action
    // before the save, the reload and the erase.
    const bool saves =
        c.trouble == Trouble::history_locked || c.trouble == Trouble::history_damaged;
    std::string blocker;  // the regular file that keeps the directory from being made
    std::unique_ptr<WriteLockHolder> writer;
    switch (c.trouble) {
      case Trouble::history_locked:
        writer = std::make_unique<WriteLockHolder>(HOLD_WRITE_LOCK, env.history_path());
        ASSERT_EQ(writer->first_line(), "held");
        break;
      case Trouble::history_damaged:
        // Removes the write-ahead side files, so only the overwritten main file is left.
        for (const char* suffix : {"-wal", "-shm"})
          fs::remove(env.history_path() + suffix);
        std::ofstream(env.history_path(), std::ios::binary | std::ios::trunc) << damaged;
        break;
      case Trouble::config_is_file:
        blocker = env.dirs().config;
        break;
      case Trouble::config_under_file:
        blocker = fs::path(env.dirs().config).parent_path();
        break;
    }
    // Whatever stood at the blocker path is removed, and its parent is made, so a regular file
    // takes its place. The config_is_file case gives os error 17 and config_under_file gives os
    // error 20.
    if (!blocker.empty()) {
      fs::remove_all(blocker);
      fs::create_directories(fs::path(blocker).parent_path());
      wenu_test::write_script(blocker, "");
    }
    // Only the blocker's content is kept, so 891 can show the failed action left it byte for byte.
    const auto before = blocker.empty() ? std::nullopt : wenu_test::read_file(blocker);

    // The language goes into the app state passed to call, and only the prefix is translated; the
    // system's text after it stays as given.
    const wenu_window::AppState state = env.state(c.language);
    auto answer = env.call("act", R"({"action":"toggle:keeps_history"})", &state);
    EXPECT_TRUE(answer.handled);
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.payload, c.answer);

    if (saves) {
      // Saved as off and the engine told, then the failure.
      EXPECT_FALSE(env.load().keeps_history);
      EXPECT_EQ(engine.commands(), std::vector<std::string>{"reload"});
    } else {
      EXPECT_EQ(wenu_test::read_file(blocker), before) << "the file in the way was changed";
      EXPECT_FALSE(fs::exists(env.settings_path()));
      EXPECT_TRUE(engine.commands().empty());
    }
    if (writer) {
      ASSERT_TRUE(writer->release());
    }
    // The damaged file is kept byte for byte. In every other case both rows survive.
    if (c.trouble == Trouble::history_damaged) {
      EXPECT_EQ(wenu_test::read_file(env.history_path()), damaged) << "the damaged file is kept";
    } else {
      EXPECT_EQ(env.history_rows(), 2);
    }
  }
}

// Turning history keeping back on saves the change and leaves the recorded row alone.
TEST(Act, TurningHistoryOnErasesNothing) {
  TestWorld env;
  Settings s = Settings::defaults();
  s.keeps_history = false;
  env.save(s);
  env.make_history({"kept"});
  EXPECT_EQ(env.act("toggle:keeps_history").payload, "null");
  EXPECT_TRUE(env.load().keeps_history);
  EXPECT_EQ(env.history_rows(), 1);
}

// No history file exists beforehand. The off toggle must not create one, or even the data
// directory, while still saving and reloading.
TEST(Act, TurningHistoryOffWithoutADatabaseCreatesNone) {
  TestWorld env;
  auto& engine = env.start_engine();
  EXPECT_EQ(env.act("toggle:keeps_history").payload, "null");
  EXPECT_FALSE(env.load().keeps_history);
  EXPECT_FALSE(fs::exists(env.history_path()));
  EXPECT_FALSE(fs::exists(env.dirs().data));
  EXPECT_EQ(engine.commands(), std::vector<std::string>{"reload"});
}

// No engine is listening, yet the action still answers null and the change is saved.
TEST(Act, AnEngineThatIsDownDoesNotFailTheAction) {
  TestWorld env;
  EXPECT_EQ(env.act("toggle:muted").payload, "null");
  EXPECT_TRUE(env.load().muted);
}

}  // namespace
