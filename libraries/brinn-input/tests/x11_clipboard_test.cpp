// The real in-process clipboard on an X display (for example Xvfb), read back by
// the real xclip in another process, and the hand-off at exit.
#include <brinn/glib_ptr.h>
#include <brinn/input.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <optional>
#include <string>
#include <vector>

#include "stand_ins.h"

namespace {

using brinn::testing::find_program;
using stand_ins::Programs;

using brinn::GCharPtr;
using brinn::GObjectPtr;

// Shared between read_selection and on_communicated: the callback stores xclip's standard output
// in out and sets done, which ends read_selection's waiting loop.
struct Communicated {
  bool done = false;
  GObjectPtr<GBytes> out;
};

// Any error from the finish call is dropped, so out stays empty when reading failed; done is set
// in every case so the loop in read_selection always ends.
void on_communicated(GObject* source, GAsyncResult* result, gpointer user) {
  auto* c = static_cast<Communicated*>(user);
  g_subprocess_communicate_finish(G_SUBPROCESS(source), result, c->out.out(), nullptr, nullptr);
  c->done = true;
}

// Runs `xclip -o -selection <selection>` while this process's main loop serves the
// selection; its output when it succeeded.
std::optional<std::string> read_selection(const std::string& xclip, const char* selection) {
  // Standard error is silenced so a failed read adds nothing to the test output; a child that
  // cannot be started gives a null object and no text.
  auto child = GObjectPtr<GSubprocess>::adopt(
      g_subprocess_new(static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDOUT_PIPE |
                                                     G_SUBPROCESS_FLAGS_STDERR_SILENCE),
                       nullptr, xclip.c_str(), "-o", "-selection", selection, nullptr));
  if (!child.get())
    return std::nullopt;
  Communicated c;
  g_subprocess_communicate_async(child.get(), nullptr, nullptr, on_communicated, &c);
  // The loop must keep turning while xclip runs, because this same process owns the selection and
  // answers xclip's requests only from inside g_main_context_iteration; a blocking wait here would
  // hang.
  while (!c.done)
    g_main_context_iteration(nullptr, TRUE);
  std::optional<std::string> text;
  // Only a clean exit with status 0 and captured output counts, so a failed xclip gives nothing
  // while an empty clipboard read back gives an empty string.
  if (g_subprocess_get_if_exited(child.get()) && g_subprocess_get_exit_status(child.get()) == 0 &&
      c.out) {
    gsize size = 0;
    const char* data = static_cast<const char*>(g_bytes_get_data(c.out.get(), &size));
    // An empty buffer may come back as a null pointer, hence the empty fallback; the explicit size
    // keeps every byte of the output, including any NUL.
    text = std::string(data ? data : "", size);
  }
  return text;
}

class X11Clipboard : public ::testing::Test {
 protected:
  // Skips rather than fails when no X display is reachable or xclip is missing, then unsets
  // WAYLAND_DISPLAY through env_, so DISPLAY is the only display the environment names.
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
      GTEST_SKIP() << "no DISPLAY: run under xvfb-run";
    if (!gtk_init_check(nullptr, nullptr))
      GTEST_SKIP() << "cannot open the display";
    xclip_ = find_program("xclip");
    if (xclip_.empty())
      GTEST_SKIP() << "xclip is not installed";
    env_.set("WAYLAND_DISPLAY", std::nullopt);
  }

  brinn::testing::EnvScope env_;
  std::string xclip_;
};

TEST_F(X11Clipboard, AnotherProcessPastesWhatWasCopied) {
  const std::vector<std::string> texts = {
      "plain",
      "h\xC3\xA9llo \xE2\x80\x94 \xE4\xB8\x96\xE7\x95\x8C \xF0\x9F\x98\x80",
      "two\nlines\n",
      std::string(300000, 'w'),  // larger than one X request: sent in parts
      "",
  };
  Programs programs;  // stand-ins that must stay unused
  programs.install("xclip");
  programs.install("xsel");
  for (const auto& text : texts) {
    SCOPED_TRACE(text.substr(0, 20));
    brinn::Result<void> copied = brinn::copy_text(text);
    ASSERT_TRUE(copied.ok()) << copied.error();
    EXPECT_EQ(read_selection(xclip_, "clipboard"), std::optional<std::string>(text));
    // Skipped for the empty text, since an empty primary selection would compare equal to it
    // without the copy having touched it.
    if (!text.empty()) {
      EXPECT_NE(read_selection(xclip_, "primary"), std::optional<std::string>(text))
          << "the primary selection is left alone";
    }
    EXPECT_EQ(programs.args("xclip"), std::nullopt);
    EXPECT_EQ(programs.args("xsel"), std::nullopt);
  }
}

// The helper copies text and exits, and the text must still be readable afterwards. PATH is
// narrowed so that the program the helper hands off to at exit is the real xclip.
TEST_F(X11Clipboard, TheTextStaysAfterTheCopyingProcessExits) {
  // No clipboard manager runs here: the hand-off goes to the real xclip.
  const std::string text = "kept after exit \xE2\x9C\x93";
  // Keeps the directory part of xclip_'s path, for example /usr/bin/xclip gives /usr/bin.
  env_.set("PATH", xclip_.substr(0, xclip_.rfind('/')));
  auto helper = GObjectPtr<GSubprocess>::adopt(g_subprocess_new(
      G_SUBPROCESS_FLAGS_STDOUT_SILENCE, nullptr, BRINN_INPUT_HELPER, text.c_str(), nullptr));
  ASSERT_NE(helper.get(), nullptr);
  ASSERT_TRUE(g_subprocess_wait(helper.get(), nullptr, nullptr));
  ASSERT_TRUE(g_subprocess_get_if_exited(helper.get()));
  ASSERT_EQ(g_subprocess_get_exit_status(helper.get()), 0);

  EXPECT_EQ(read_selection(xclip_, "clipboard"), std::optional<std::string>(text));
  // Taking the clipboard back ends the xclip that kept it.
  EXPECT_TRUE(brinn::copy_text("done").ok());
}

struct HandOffCase {
  const char* what;
  bool taken_by_another;
  std::optional<std::string> handed;  // what the stand-in xclip got at the helper's exit
};

TEST_F(X11Clipboard, TheHandOffLeavesAClipboardTakenSince) {
  const std::vector<HandOffCase> cases = {
      {"still held at exit", false, "mine"},
      {"another program copied since", true, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Programs programs;
    programs.install("xclip");
    auto helper = GObjectPtr<GSubprocess>::adopt(
        g_subprocess_new(static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDIN_PIPE |
                                                       G_SUBPROCESS_FLAGS_STDOUT_PIPE),
                         nullptr, BRINN_INPUT_HELPER, "mine", "wait", nullptr));
    ASSERT_NE(helper.get(), nullptr);
    auto lines = GObjectPtr<GDataInputStream>::adopt(
        g_data_input_stream_new(g_subprocess_get_stdout_pipe(helper.get())));
    // Blocks until the helper reports its copy, so the helper owns the clipboard before this
    // process competes for it.
    GCharPtr line(g_data_input_stream_read_line(lines.get(), nullptr, nullptr, nullptr));
    ASSERT_STREQ(line.get(), "copied");

    if (c.taken_by_another) {
      ASSERT_TRUE(brinn::copy_text("theirs").ok());
      ASSERT_EQ(programs.args("xclip"), std::nullopt) << "this copy must stay in process";
    }
    GOutputStream* input = g_subprocess_get_stdin_pipe(helper.get());
    // The newline and closing standard input release the helper, and its exit is what triggers the
    // hand-off.
    ASSERT_TRUE(g_output_stream_write_all(input, "\n", 1, nullptr, nullptr, nullptr));
    ASSERT_TRUE(g_output_stream_close(input, nullptr, nullptr));
    ASSERT_TRUE(g_subprocess_wait(helper.get(), nullptr, nullptr));
    ASSERT_EQ(g_subprocess_get_exit_status(helper.get()), 0);

    EXPECT_EQ(programs.input("xclip"), c.handed);
    if (c.handed) {
      EXPECT_EQ(programs.args("xclip"), std::optional<std::string>("-selection|clipboard|-i|"));
    }
  }
}

}  // namespace
