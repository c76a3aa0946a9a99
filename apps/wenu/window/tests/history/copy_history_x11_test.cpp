// Under an X display (Xvfb when the test command runs): text copied through
// copy_history can still be pasted by another process after the copying process
// has exited, whether it went through the toolkit's clipboard, as in the window,
// or straight to xclip.
#include "tests/support/test_world.h"

#include <brinn/input.h>
#include <gtk/gtk.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using brinn::testing::find_program;
using wenu_test::ChildRun;
using wenu_test::Dictation;
using wenu_test::now_seconds;
using wenu_test::TestWorld;

class CopyHistoryX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
      GTEST_SKIP() << "no DISPLAY: run under xvfb-run";
    xclip_ = find_program("xclip");
    if (xclip_.empty())
      GTEST_SKIP() << "xclip is not installed";
  }

  // Takes the clipboard back in this process, which ends an xclip left serving it.
  static void TearDownTestSuite() {
    const char* display = std::getenv("DISPLAY");
    if (display && *display && gtk_init_check(nullptr, nullptr))
      (void)brinn::copy_text("");
  }

  // What another process pastes now.
  std::string paste(const TestWorld& world) const {
    ChildRun run = world.run({xclip_, "-o", "-selection", "clipboard"});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    return run.out;
  }

  std::string xclip_;
};

TEST_F(CopyHistoryX11, TheCopiedTextStaysAfterTheCopyingProcessHasEnded) {
  TestWorld world;
  const double at = now_seconds() - 120;
  const std::vector<std::int64_t> ids = world.add({
      {"copied by the toolkit \xE2\x9C\x93", "Editor", at},
      {"copied through xclip \xE4\xB8\x96", "Editor", at},
      {"two\nlines\n", std::nullopt, at},
  });
  // The real xclip alone on PATH, as on a desktop without wl-copy; X11 all the same.
  const std::string path = xclip_.substr(0, xclip_.rfind('/'));
  const std::vector<std::string> env = {"PATH=" + path, "WAYLAND_DISPLAY=", "GDK_BACKEND=x11",
                                        "NO_AT_BRIDGE=1"};
  struct Case {
    const char* what;
    std::vector<std::string> argv;
    std::string text;
  };
  auto args = [](std::int64_t id) { return "{\"id\":" + std::to_string(id) + "}"; };
  const std::vector<Case> cases = {
      {"the toolkit's clipboard, as in the window",
       {COPY_HELPER, args(ids[0])},
       "copied by the toolkit \xE2\x9C\x93"},
      {"wenu-invoke, with no toolkit display",
       {WENU_INVOKE, "copy_history", args(ids[1])},
       "copied through xclip \xE4\xB8\x96"},
      {"the toolkit again, after xclip held it", {COPY_HELPER, args(ids[2])}, "two\nlines\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ChildRun copy = world.run(c.argv, env);
    ASSERT_EQ(copy.exit_code, 0) << copy.err;
    EXPECT_EQ(copy.out, "null\n");
    EXPECT_EQ(paste(world), c.text);
  }
}

TEST_F(CopyHistoryX11, AFailedCopyLeavesTheClipboardAlone) {
  TestWorld world;
  const std::int64_t id = world.add(Dictation{"the one kept", "Editor", now_seconds()});
  const std::string path = xclip_.substr(0, xclip_.rfind('/'));
  const std::vector<std::string> env = {"PATH=" + path, "WAYLAND_DISPLAY=", "GDK_BACKEND=x11",
                                        "NO_AT_BRIDGE=1"};
  ChildRun copy = world.run({COPY_HELPER, "{\"id\":" + std::to_string(id) + "}"}, env);
  ASSERT_EQ(copy.exit_code, 0) << copy.err;
  ChildRun missing = world.run({COPY_HELPER, "{\"id\":" + std::to_string(id + 1) + "}"}, env);
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_EQ(missing.out, "entry not found\n");
  EXPECT_EQ(paste(world), "the one kept");
}

}  // namespace
