// The clipboard cache rules with a stand-in in-process clipboard, and the exit
// hand-off; the external programs are stand-in scripts first on PATH.
#include <brinn/input_testing.h>
#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "stand_ins.h"

namespace {

using stand_ins::Programs;
using Events = std::vector<std::string>;

// What the stand-in objects do, and what happened to them.
struct Script {
  // Script::next consumes each deque from the front, one entry per creation or per set. Once a
  // deque is empty, every further call succeeds, so an empty deque means nothing fails.
  std::deque<bool> creates;  // results of the next creations (then: success)
  std::deque<bool> sets;     // results of the next sets (then: success)
  std::optional<std::string> held;
  bool manager = false;
  Events events;
  // Counts only successful creations, so a failed creation takes no id and the next object that is
  // made gets the following number.
  int made = 0;

  static bool next(std::deque<bool>& results) {
    if (results.empty())
      return true;
    bool r = results.front();
    results.pop_front();
    return r;
  }
};

class StandInClipboard : public brinn::InProcessClipboard {
 public:
  StandInClipboard(Script& script, int id) : script_(script), id_(id) {}
  // Recording the destruction shows the replacement order. In ClipboardCache::set_text the old
  // object is destroyed only when the factory's result is assigned, so "destroy#1" comes after
  // "create#2" or "create failed".
  ~StandInClipboard() override { script_.events.push_back("destroy#" + std::to_string(id_)); }
  brinn::Result<void> set_text(std::string_view text) override {
    bool ok = Script::next(script_.sets);
    script_.events.push_back("set#" + std::to_string(id_) + ":" + std::string(text) +
                             (ok ? " ok" : " failed"));
    if (!ok)
      return brinn::fail("stand-in refused");
    return {};
  }
  // Reports script.held whatever was last set, so a case can model another program taking the
  // clipboard by leaving held empty.
  std::optional<std::string> held_text() const override { return script_.held; }
  bool store_with_manager() override {
    script_.events.push_back("store");
    return script_.manager;
  }

 private:
  Script& script_;
  int id_;
};

brinn::ClipboardFactory factory(Script& script) {
  // The lambda captures the Script by reference, so the Script must outlive every cache built from
  // it. The caches' objects record their destruction into it, which is why each test declares the
  // Script before the cache.
  return [&script]() -> brinn::Result<std::unique_ptr<brinn::InProcessClipboard>> {
    if (!Script::next(script.creates)) {
      script.events.push_back("create failed");
      return brinn::fail("stand-in unavailable");
    }
    int id = ++script.made;
    script.events.push_back("create#" + std::to_string(id));
    return std::unique_ptr<brinn::InProcessClipboard>(
        std::make_unique<StandInClipboard>(script, id));
  };
}

class Cache : public ::testing::Test {
 protected:
  // WAYLAND_DISPLAY is unset through wayland_ and xclip is installed, so every fallback in these
  // tests reaches xclip as the first X11 program.
  void SetUp() override { programs_.install("xclip"); }
  brinn::testing::EnvScope wayland_{"WAYLAND_DISPLAY", std::nullopt};
  Programs programs_;
};

struct CacheCase {
  const char* what;
  std::deque<bool> creates, sets;
  Events first;         // events of copying "a"
  bool first_external;  // whether "a" went to the external program
  bool cached_after;    // an object is cached after the first copy
  Events second;        // events of copying "b" next
};

// Third case traced: creates {true, false} and sets {false} give create#1, a refused set, a failed
// re-creation, and then destroy#1 when the null result replaces the object. set_text then returns
// false, so "a" goes to xclip, no object is left, and "b" creates #2. In the fourth case the fresh
// object also refuses and "a" still goes to xclip, but #2 stays cached.
TEST_F(Cache, CreatesSetsAndReplacesTheObject) {
  const std::vector<CacheCase> cases = {
      {"works, then reused", {}, {}, {"create#1", "set#1:a ok"}, false, true, {"set#1:b ok"}},
      {"set fails, a fresh object takes the text and stays",
       {},
       {false},
       {"create#1", "set#1:a failed", "create#2", "destroy#1", "set#2:a ok"},
       false,
       true,
       {"set#2:b ok"}},
      {"set fails, re-creation fails: cache empty, then created anew",
       {true, false},
       {false},
       {"create#1", "set#1:a failed", "create failed", "destroy#1"},
       true,
       false,
       {"create#2", "set#2:b ok"}},
      {"the fresh object fails too: it stays cached",
       {},
       {false, false},
       {"create#1", "set#1:a failed", "create#2", "destroy#1", "set#2:a failed"},
       true,
       true,
       {"set#2:b ok"}},
      {"creation fails: retried on the next copy",
       {false},
       {},
       {"create failed"},
       true,
       false,
       {"create#1", "set#1:b ok"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    programs_.clear_records();
    Script script;
    script.creates = c.creates;
    script.sets = c.sets;
    brinn::ClipboardCache cache(factory(script));

    brinn::Result<void> first = brinn::copy_text(cache, "a");
    EXPECT_TRUE(first.ok()) << first.error();
    EXPECT_EQ(script.events, c.first);
    EXPECT_EQ(programs_.input("xclip"),
              c.first_external ? std::optional<std::string>("a") : std::nullopt);
    EXPECT_EQ(cache.has_object(), c.cached_after);

    programs_.clear_records();
    script.events.clear();
    brinn::Result<void> second = brinn::copy_text(cache, "b");
    EXPECT_TRUE(second.ok()) << second.error();
    EXPECT_EQ(script.events, c.second);
    // Every case leaves an object that accepts text, or creates one on the second copy, so "b"
    // never reaches xclip.
    EXPECT_EQ(programs_.input("xclip"), std::nullopt);
  }
}

// Empty text is not treated as a failure: it goes through set_text like any other text, giving the
// event "set#1: ok".
TEST_F(Cache, AnEmptyTextIsSetInProcess) {
  Script script;
  brinn::ClipboardCache cache(factory(script));
  EXPECT_TRUE(brinn::copy_text(cache, "").ok());
  EXPECT_EQ(script.events, (Events{"create#1", "set#1: ok"}));
  EXPECT_EQ(programs_.input("xclip"), std::nullopt);
}

// Creation fails, xclip is reinstalled to exit 1, and no xsel exists. The error reported is
// therefore the programs' kUnavailable, not the in-process error.
TEST_F(Cache, InProcessFailureReportsTheProgramsResult) {
  Script script;
  script.creates = {false};
  brinn::ClipboardCache cache(factory(script));
  programs_.install("xclip", 1);
  brinn::Result<void> result = brinn::copy_text(cache, "a");
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "brinn-input: clipboard unavailable");
}

// The process cache uses the GTK factory, whose creation fails without a default display, so the
// text reaches xclip. The cache then holds no object, and the exit hand-off returns before
// starting any program.
TEST_F(Cache, WithoutAnOpenDisplayTheProcessClipboardUsesThePrograms) {
  // This test program never opens a GTK display.
  brinn::Result<void> result = brinn::copy_text("from the process");
  EXPECT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(programs_.input("xclip"), std::optional<std::string>("from the process"));

  programs_.clear_records();
  brinn::keep_clipboard_after_exit();
  EXPECT_EQ(programs_.args("xclip"), std::nullopt) << "nothing held in process, nothing to keep";
}

struct KeepCase {
  const char* what;
  bool copied;  // whether a copy made an object first
  std::optional<std::string> held;
  bool manager;
  Events events;
  std::optional<std::string> handed;  // what the external program got
};

TEST_F(Cache, TheExitHandOffKeepsOnlyTextStillHeld) {
  // held_text is read before store_with_manager, so an empty cache or an empty held text produces
  // no "store". The last row holds "t\nu" although "t" was copied, showing that the hand-off
  // passes what held_text reports.
  const std::vector<KeepCase> cases = {
      {"never copied", false, "t", false, {}, std::nullopt},
      {"another program took the clipboard", true, std::nullopt, true, {}, std::nullopt},
      {"a clipboard manager takes it", true, "t", true, {"store"}, std::nullopt},
      {"no manager: the first program that works", true, "t\nu", false, {"store"}, "t\nu"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Script script;
    script.held = c.held;
    script.manager = c.manager;
    brinn::ClipboardCache cache(factory(script));
    if (c.copied) {
      ASSERT_TRUE(brinn::copy_text(cache, "t").ok());
    }
    // Records are cleared after the optional copy, so only the hand-off's events and program input
    // are compared.
    programs_.clear_records();
    script.events.clear();

    brinn::keep_clipboard_after_exit(cache);
    EXPECT_EQ(script.events, c.events);
    EXPECT_EQ(programs_.input("xclip"), c.handed);
  }
}

}  // namespace
