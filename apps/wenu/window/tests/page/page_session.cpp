/*
 * Runs one shared application session for the page tests. It builds the app once under a temporary
 * directory tree, with a fake pactl and a test engine socket, and records every command the page
 * invokes, rejecting any command listed as failing. Tests open the window, then evaluate scripts
 * in the web view or send key and pointer events through GTK's dispatch; each event is followed by
 * a short pump of the main loop, and every wait polls through run_until with a time limit.
 * Callbacks from asynchronous work hold shared references, so a callback that lands after a
 * timed-out wait writes into heap state rather than into a stack frame that has gone. The file
 * also runs child processes with GSubprocess and builds JavaScript string literals.
 */
#include "tests/page/page_session.h"

#include "commands/dispatch.h"
#include "main/app_main.h"
#include "main/window_icon.h"
#include "main/window_setup.h"
#include "shell/gobject_ptr.h"

#include <gtk/gtk.h>
#include <sys/stat.h>
#include <webkit2/webkit2.h>
#include <wenu/history_testing.h>
#include <wenu_page_assets.h>

#include <cairo.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

namespace wenu_page_test {

namespace {

using wenu_shell::GCharPtr;
using wenu_shell::GErrorPtr;
using wenu_shell::GMallocPtr;
using wenu_shell::GObjectPtr;

// Default limit for run_until; a wait that passes it returns false instead of hanging the run.
constexpr auto kWaitLimit = std::chrono::seconds(20);

// Truncates and writes the whole text, throwing std::runtime_error when the write fails; with
// executable set, the file gets mode 0755 so it can be run as a command.
void write_file(const std::string& path, const std::string& text, bool executable = false) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  // Checked after close, so a failure while flushing also throws.
  if (!out)
    throw std::runtime_error("cannot write " + path);
  if (executable)
    ::chmod(path.c_str(), 0755);
}

// Answers `list short sources` and `get-default-source` from files beside itself.
constexpr const char* kFakePactl = R"(#!/bin/sh
here=$(dirname "$0")
case "$*" in
  "list short sources") cat "$here/pactl-sources" ;;
  "get-default-source") cat "$here/pactl-default" ;;
  *) exit 1 ;;
esac
)";

// One script evaluation's outcome. The callback holds its own reference, so an
// evaluation that outlives its caller's wait writes only here, never into a frame
// that has gone; the caller cancels it and stops looking.
struct Eval {
  // Copies are deleted so the caller and the pending callback always share this one object through
  // an EvalRef.
  Eval() = default;
  Eval(const Eval&) = delete;
  Eval& operator=(const Eval&) = delete;
  bool done = false;
  std::string result;
  // Each evaluation has its own cancellable, so a timed-out wait cancels only its own script.
  GObjectPtr<GCancellable> cancellable = GObjectPtr<GCancellable>::adopt(g_cancellable_new());
};
using EvalRef = std::shared_ptr<Eval>;

// A null or undefined value, or one with no JSON form, becomes "null"; anything else becomes
// compact JSON, so a script ending in true gives "true", the exact text wait_for compares against.
std::string value_json(JSCValue* value) {
  if (!value || jsc_value_is_undefined(value))
    return "null";
  GCharPtr json(jsc_value_to_json(value, 0));
  return json ? json.get() : "null";
}

// Stores what a finished script evaluation gave: its value as JSON, or its error.
void store_result(gpointer data, JSCValue* value, GError* error) {
  // Takes ownership of the heap EvalRef made at the call site; freeing it drops the callback's
  // share, and the Eval goes once the caller's share has gone too.
  std::unique_ptr<EvalRef> eval(static_cast<EvalRef*>(data));
  auto held = GObjectPtr<JSCValue>::adopt(value);
  GErrorPtr failed(error);
  // Errors get the same "error: " prefix as eval's own failures such as "error: no window", so
  // callers see one kind of failure text.
  if (error) {
    (*eval)->result = std::string("error: ") + error->message;
  } else {
    (*eval)->result = value_json(value);
  }
  (*eval)->done = true;
}

// Both completion callbacks finish their kind of call and hand the value and error to
// store_result.
void eval_done(GObject* source, GAsyncResult* result, gpointer data) {
  GError* error = nullptr;
  JSCValue* value =
      webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
  store_result(data, value, error);
}

void async_done(GObject* source, GAsyncResult* result, gpointer data) {
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source),
                                                                          result, &error);
  store_result(data, value, error);
}

// Outcome of one snapshot: done once the callback has run, ok only if the PNG was written to path.
struct Snapshot {
  bool done = false;
  bool ok = false;
  std::string path;
};

// A missing surface leaves ok false but still sets done, so the wait in snapshot() ends.
void snapshot_done(GObject* source, GAsyncResult* result, gpointer data) {
  auto* shot = static_cast<Snapshot*>(data);
  GErrorPtr error;
  cairo_surface_t* surface =
      webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, error.out());
  if (surface) {
    shot->ok = cairo_surface_write_to_png(surface, shot->path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
  }
  shot->done = true;
}

// Sends the event from this device through GTK's event dispatch, then frees it.
void deliver(GdkEvent* event, GdkDevice* device) {
  // The device may be null when the display has no default seat; the event is still dispatched.
  if (device)
    gdk_event_set_device(event, device);
  gtk_main_do_event(event);
  gdk_event_free(event);
}

// Checks done before each round, so a condition already true returns at once; otherwise it runs
// one non-blocking main-context iteration and sleeps 2 ms if still not done, returning false once
// the limit has passed.
template <typename Done>
bool run_until(Done done, std::chrono::steady_clock::duration limit = kWaitLimit) {
  auto until = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until)
      return false;
    g_main_context_iteration(nullptr, FALSE);
    if (!done())
      g_usleep(2000);
  }
  return true;
}

}  // namespace

Session*& Session::instance() {
  // The Session is created on the heap and never deleted; finish() only empties it.
  static Session* session = nullptr;  // the application lives until the process ends
  return session;
}

// Created on first use; every test shares this one session.
Session& Session::get() {
  if (!instance())
    instance() = new Session();
  return *instance();
}

void Session::finish() {
  Session* session = instance();
  if (!session)
    return;
  if (auto open = session->window()) {
    (void)open->close();
    run_until([&] { return !session->window_open(); });
  }
  session->engine_->stop();
  session->root_.reset();
  session->bin_.reset();
}

Session::Session() {
  root_ = std::make_unique<wenu_test::TempDir>();
  const std::string root = root_->path();
  // Four directories, data, config, state and runtime, each ending in wenu under the one temporary
  // root.
  dirs_ = brinn::AppDirs{root + "/data/wenu", root + "/config/wenu", root + "/state/wenu",
                         root + "/run/wenu"};
  for (const std::string& dir : {dirs_.data, dirs_.config, dirs_.state, dirs_.runtime}) {
    std::filesystem::create_directories(dir);
  }
  bin_ = std::make_unique<brinn::testing::StandInPath>(brinn::testing::PathUse::first,
                                                       "wenu-page-bin");
  // The fake pactl script and the two files it reads live in this directory.
  bin_dir_ = bin_->dir().string();
  write_file(bin_dir_ + "/pactl", kFakePactl, true);
  // Writes empty source files at once, so the script's cat always finds both files.
  set_sources({}, "");

  // A failure here, like the context and app failures below, throws from the constructor and so
  // from get().
  auto engine = wenu_test::TestEngine::start(dirs_.runtime + "/wenu.sock");
  if (!engine)
    throw std::runtime_error("test engine: " + engine.error());
  engine_ = std::move(*engine);

  wenu_shell::Builder builder;
  builder.manage(wenu_window::AppState{dirs_, brinn::Words::load("wenu", "en")});
  // Each call is recorded with its JSON arguments before anything else, so rejected calls are
  // counted too. A command listed in failing_ is rejected with a fixed message; every other
  // command goes to the app's dispatcher.
  builder.invoke_handler([this](wenu_shell::Invoke& call) {
    calls_.push_back({call.command(), wenu_shell::call_args(call).json});
    if (std::find(failing_.begin(), failing_.end(), call.command()) != failing_.end()) {
      call.reject("failing for the test");
      return true;
    }
    return wenu_window::dispatch_command(call);
  });
  auto context = wenu_shell::make_context(wenu_main::app_config(), wenu_page::assets(),
                                          wenu_main::window_icon());
  if (!context)
    throw std::runtime_error("context: " + context.error());
  auto app = builder.build(std::move(*context));
  if (!app)
    throw std::runtime_error("app: " + app.error());
  app_ = std::move(*app);
}

// One tab-separated line per source, numbered from 1: sources "mic" and "line" give "1\tmic\t…"
// then "2\tline\t…". An empty default name writes an empty default file.
void Session::set_sources(const std::vector<FakeSource>& sources, const std::string& default_name) {
  std::string list;
  int index = 1;
  for (const FakeSource& source : sources) {
    list +=
        std::to_string(index++) + "\t" + source.name + "\tPipeWire\ts16le 2ch 48000Hz\tSUSPENDED\n";
  }
  write_file(bin_dir_ + "/pactl-sources", list);
  write_file(bin_dir_ + "/pactl-default", default_name.empty() ? "" : default_name + "\n");
}

void Session::reset() {
  // Errors go into ec, so files that are already missing are passed over.
  std::error_code ec;
  std::filesystem::remove(settings_path(), ec);
  // The history file and its -wal and -shm companions, removed together so that no stale rows
  // remain.
  for (const char* suffix : {"", "-wal", "-shm"}) {
    std::filesystem::remove(history_path() + suffix, ec);
  }
  set_sources({}, "");
  // Restores the engine's default reply and the replies for status, reload and check-update, then
  // the light theme, and empties both the call record and the failing list.
  engine_->set_reply(wenu_test::EngineReply::line(R"({"ok":true})"));
  for (const char* cmd : {"status", "reload", "check-update"}) {
    engine_->set_reply_for(cmd, wenu_test::EngineReply::line(R"({"ok":true})"));
  }
  prefer_dark(false);
  calls_.clear();
  failing_.clear();
}

// Closes any open window first, then clears the calls so count() sees only this window's. The call
// returns true only once the new page has invoked ready, within the wait limit.
bool Session::open(const wenu_main::StartChoice& choice) {
  if (auto open = window()) {
    (void)open->close();
    if (!run_until([&] { return !window_open(); }))
      return false;
  }
  calls_.clear();
  if (auto built = wenu_main::setup_window(*app_, choice); !built)
    return false;
  return wait_for_calls(1, "ready");
}

// Turns command-line style arguments, such as {"--history"}, into a start choice with the app's
// own choose_start.
bool Session::open_args(std::vector<std::string_view> args) {
  return open(wenu_main::choose_start(args));
}

// Found by the app's window label; null when no window is open.
wenu_shell::Window Session::window() const {
  return wenu_shell::find_window(*app_, wenu_main::kWindowLabel);
}

bool Session::window_open() const {
  return window() != nullptr;
}

// Polls until exactly one child process with this name is live; returns 0 if the count never
// settles at one within the wait limit.
pid_t Session::web_process() {
  std::vector<pid_t> live;
  run_until([&] {
    live = brinn::testing::live_children("WebKitWebProces");
    return live.size() == 1;
  });
  return live.size() == 1 ? live.front() : 0;
}

WebKitWebView* Session::view() const {
  auto open = window();
  return open ? wenu_shell::web_view_of(open) : nullptr;
}

// Returns the script's value as JSON, or a text beginning "error: ". On timeout the script is
// cancelled; the callback still holds its own EvalRef, so a late completion writes only into the
// heap Eval.
std::string Session::eval(std::string_view script, std::chrono::milliseconds timeout) {
  WebKitWebView* web_view = view();
  if (!web_view)
    return "error: no window";
  auto eval = std::make_shared<Eval>();
  std::string text(script);
  webkit_web_view_evaluate_javascript(web_view, text.c_str(), -1, nullptr, nullptr,
                                      eval->cancellable.get(), eval_done, new EvalRef(eval));
  if (!run_until([&] { return eval->done; }, timeout)) {
    g_cancellable_cancel(eval->cancellable.get());
    return "error: no answer";
  }
  return eval->result;
}

// Runs body as the body of an async function with no arguments, so its awaited result is what
// comes back, in the same form as eval.
std::string Session::eval_async(std::string_view body, std::chrono::milliseconds timeout) {
  WebKitWebView* web_view = view();
  if (!web_view)
    return "error: no window";
  auto eval = std::make_shared<Eval>();
  std::string text(body);
  webkit_web_view_call_async_javascript_function(web_view, text.c_str(), -1, nullptr, nullptr,
                                                 nullptr, eval->cancellable.get(), async_done,
                                                 new EvalRef(eval));
  if (!run_until([&] { return eval->done; }, timeout)) {
    g_cancellable_cancel(eval->cancellable.get());
    return "error: no answer";
  }
  return eval->result;
}

bool Session::wait_for(std::string_view condition) {
  // Boolean() makes any truthy result read "true", so
  // "document.querySelectorAll('.wenu-entry').length === 3" and a bare element lookup both work;
  // an error counts as not yet met.
  std::string script = "Boolean(" + std::string(condition) + ")";
  return run_until([&] {
    if (eval(script) == "true")
      return true;
    // A short pump between checks gives the page time to change before the next evaluation.
    pump(std::chrono::milliseconds(20));
    return false;
  });
}

// calls_ grows from the invoke handler, which runs during main-loop iterations, so polling here
// lets new calls arrive.
bool Session::wait_for_calls(std::size_t wanted, std::string_view command) {
  return run_until([&] { return count(command) >= wanted; });
}

void Session::pump(std::chrono::milliseconds time) {
  auto until = std::chrono::steady_clock::now() + time;
  // The limit is twice the time, so the wait reliably ends by its own clock: pump(100ms) iterates
  // until 100 ms have passed, with a 200 ms cap.
  run_until([&] { return std::chrono::steady_clock::now() >= until; }, time * 2);
}

std::size_t Session::count(std::string_view command) const {
  std::size_t n = 0;
  for (const Call& call : calls_)
    n += call.command == command;
  return n;
}

// Shows the toplevel, waits until it is mapped, then presents it and moves focus to the web view.
// It waits for GTK's toplevel focus and then for document.hasFocus() in the page, returning false
// if any step times out.
bool Session::show_focused() {
  WebKitWebView* web_view = view();
  if (!web_view)
    return false;
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(web_view));
  gtk_widget_show(top);
  if (!run_until([&] { return gtk_widget_get_mapped(top) != FALSE; }))
    return false;
  gtk_window_present(GTK_WINDOW(top));
  gtk_widget_grab_focus(GTK_WIDGET(web_view));
  if (!run_until([&] { return gtk_window_has_toplevel_focus(GTK_WINDOW(top)) != FALSE; }))
    return false;
  return wait_for("document.hasFocus()");
}

void Session::key_event(int type, unsigned keyval, unsigned modifiers) {
  WebKitWebView* web_view = view();
  if (!web_view)
    return;
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(web_view));
  GdkWindow* window = gtk_widget_get_window(top);
  GdkDisplay* display = gtk_widget_get_display(top);
  GdkDevice* keyboard = nullptr;
  if (GdkSeat* seat = gdk_display_get_default_seat(display))
    keyboard = gdk_seat_get_keyboard(seat);
  // The first keymap entry for the keyval gives the hardware keycode; it stays 0 when the keymap
  // has none.
  guint16 keycode = 0;
  GMallocPtr<GdkKeymapKey> keys;
  gint n_keys = 0;
  if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, keys.out(),
                                        &n_keys) &&
      n_keys > 0) {
    keycode = static_cast<guint16>(keys.get()[0].keycode);
  }
  GdkEvent* event = gdk_event_new(static_cast<GdkEventType>(type));
  // The window gets its own reference, since gdk_event_free in deliver drops the one an event
  // holds.
  event->key.window = GDK_WINDOW(g_object_ref(window));
  event->key.send_event = FALSE;
  event->key.time = GDK_CURRENT_TIME;
  event->key.state = modifiers;
  event->key.keyval = keyval;
  event->key.hardware_keycode = keycode;
  deliver(event, keyboard);
  // This short pump after each event lets the page handle it before the next step.
  pump(std::chrono::milliseconds(30));
}

// Down then up with the same modifiers, as in press(GDK_KEY_ISO_Left_Tab, GDK_SHIFT_MASK) for
// Shift+Tab.
void Session::press(unsigned keyval, unsigned modifiers) {
  key_down(keyval, modifiers);
  key_up(keyval, modifiers);
}

void Session::key_down(unsigned keyval, unsigned modifiers) {
  key_event(GDK_KEY_PRESS, keyval, modifiers);
}

void Session::key_up(unsigned keyval, unsigned modifiers) {
  key_event(GDK_KEY_RELEASE, keyval, modifiers);
}

// x and y are relative to the web view. A view without its own GdkWindow has its allocation offset
// added, so the point is in its parent window's coordinates; root coordinates add that window's
// origin.
void Session::pointer_event(int type, double x, double y) {
  WebKitWebView* web_view = view();
  if (!web_view)
    return;
  GtkWidget* widget = GTK_WIDGET(web_view);
  GdkWindow* window = gtk_widget_get_window(widget);
  if (!gtk_widget_get_has_window(widget)) {
    GtkAllocation allocation;
    gtk_widget_get_allocation(widget, &allocation);
    x += allocation.x;
    y += allocation.y;
  }
  GdkDevice* pointer = nullptr;
  if (GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(widget)))
    pointer = gdk_seat_get_pointer(seat);
  int origin_x = 0;
  int origin_y = 0;
  gdk_window_get_origin(window, &origin_x, &origin_y);
  GdkEvent* event = gdk_event_new(static_cast<GdkEventType>(type));
  if (type == GDK_MOTION_NOTIFY) {
    event->motion.window = GDK_WINDOW(g_object_ref(window));
    event->motion.time = GDK_CURRENT_TIME;
    event->motion.x = x;
    event->motion.y = y;
    event->motion.x_root = origin_x + x;
    event->motion.y_root = origin_y + y;
  } else {
    event->button.window = GDK_WINDOW(g_object_ref(window));
    event->button.time = GDK_CURRENT_TIME;
    event->button.x = x;
    event->button.y = y;
    event->button.x_root = origin_x + x;
    event->button.y_root = origin_y + y;
    // Only button 1; a release carries the button-1 mask because the button is held as it is
    // released.
    event->button.button = 1;
    event->button.state = type == GDK_BUTTON_RELEASE ? GDK_BUTTON1_MASK : 0;
  }
  deliver(event, pointer);
  pump(std::chrono::milliseconds(30));
}

// button_down sends a motion to the point before the press, so the page sees the pointer arrive
// there first.
void Session::click_at(double x, double y) {
  button_down(x, y);
  button_up(x, y);
}

void Session::button_down(double x, double y) {
  pointer_event(GDK_MOTION_NOTIFY, x, y);
  pointer_event(GDK_BUTTON_PRESS, x, y);
}

void Session::button_up(double x, double y) {
  pointer_event(GDK_BUTTON_RELEASE, x, y);
}

bool Session::snapshot(const std::string& png_path) {
  WebKitWebView* web_view = view();
  if (!web_view)
    return false;
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(web_view));
  // Keep the pointer off the page so that no row shows its hover colour.
  GdkDisplay* display = gtk_widget_get_display(top);
  if (GdkSeat* seat = gdk_display_get_default_seat(display)) {
    if (GdkDevice* pointer = gdk_seat_get_pointer(seat)) {
      gdk_device_warp(pointer, gdk_display_get_default_screen(display), 0, 0);
    }
  }
  gtk_widget_show(top);
  if (!run_until([&] { return gtk_widget_get_mapped(top) != FALSE; }))
    return false;
  // Returns false if there is no window, if it never maps, or if the PNG is not written.
  pump(std::chrono::milliseconds(300));  // let the compositor draw a first frame
  std::filesystem::create_directories(std::filesystem::path(png_path).parent_path());
  Snapshot shot;
  shot.path = png_path;
  webkit_web_view_get_snapshot(web_view, WEBKIT_SNAPSHOT_REGION_VISIBLE,
                               WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr, snapshot_done, &shot);
  return run_until([&] { return shot.done; }) && shot.ok;
}

// A process-wide GTK setting; reset() sets it back to light.
void Session::prefer_dark(bool dark) {
  g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", dark ? TRUE : FALSE,
               nullptr);
}

std::optional<std::string> Session::clipboard_text() {
  // gtk_clipboard_wait_for_text runs the main loop until the clipboard answers; nullopt when it
  // holds no text.
  GCharPtr text(gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD)));
  if (!text)
    return std::nullopt;
  return std::string(text.get());
}

brinn::Result<std::vector<std::int64_t>> write_history(const std::string& path,
                                                       const std::vector<Dictation>& rows) {
  // Ages become absolute times: with now at 1000, an age of 60 seconds is stored as 940.
  const double now = static_cast<double>(std::time(nullptr));
  std::vector<wenu::testing::Dictation> written;
  for (const Dictation& row : rows)
    written.push_back({row.text, row.app, now - row.age_seconds});
  return wenu::testing::write_history(path, written);
}

// What the child's streams and its end have given so far. Every pending read and the
// wait hold a reference, so a read that outlives its caller's wait writes only here.
struct RunningChild::Streams {
  GObjectPtr<GSubprocess> process;
  GObjectPtr<GDataInputStream> out;
  GObjectPtr<GOutputStream> rest;  // what finish() reads after the lines
  GObjectPtr<GOutputStream> err;
  std::string start_error;
  bool reading = false;  // a line read is pending
  // The last line read; cleared before each read and taken out by read_line.
  std::optional<std::string> line;
  bool rest_done = false;
  bool err_done = false;
  // Set by the wait callback once the child has ended.
  bool ended = false;
  // Set by finish(); read_line refuses to read after it.
  bool finished = false;
};

namespace {

using StreamsRef = std::shared_ptr<RunningChild::Streams>;

// Starts reading `from` to its end into `into`; sets `done` when it is read.
void splice_all(const StreamsRef& streams, GInputStream* from, GOutputStream* into,
                bool RunningChild::Streams::*done) {
  // Carries a shared reference and a pointer to one flag, so one callback serves both the rest and
  // err copies.
  struct Splice {
    StreamsRef streams;
    bool RunningChild::Streams::*done;
  };
  // Both streams are closed when the copy ends, and the flag is set whether it succeeded or not,
  // so waits on it always end.
  g_output_stream_splice_async(
      into, from,
      static_cast<GOutputStreamSpliceFlags>(G_OUTPUT_STREAM_SPLICE_CLOSE_SOURCE |
                                            G_OUTPUT_STREAM_SPLICE_CLOSE_TARGET),
      G_PRIORITY_DEFAULT, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Splice> splice(static_cast<Splice*>(data));
        (void)g_output_stream_splice_finish(G_OUTPUT_STREAM(source), result, nullptr);
        (*splice->streams).*(splice->done) = true;
      },
      new Splice{streams, done});
}

// Copies exactly the bytes written, by size, so it does not rely on a terminating NUL.
std::string memory_text(GOutputStream* stream) {
  auto* memory = G_MEMORY_OUTPUT_STREAM(stream);
  return std::string(static_cast<const char*>(g_memory_output_stream_get_data(memory)),
                     g_memory_output_stream_get_data_size(memory));
}

}  // namespace

RunningChild::RunningChild(const std::vector<std::string>& argv)
    : streams_(std::make_shared<Streams>()) {
  // A NUL-terminated array of pointers into argv's strings, built for the g_subprocess_newv call.
  std::vector<const gchar*> args;
  for (const std::string& arg : argv)
    args.push_back(arg.c_str());
  args.push_back(nullptr);
  GErrorPtr error;
  streams_->process = GObjectPtr<GSubprocess>::adopt(g_subprocess_newv(
      args.data(),
      static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDIN_PIPE | G_SUBPROCESS_FLAGS_STDOUT_PIPE |
                                    G_SUBPROCESS_FLAGS_STDERR_PIPE),
      error.out()));
  GSubprocess* process = streams_->process.get();
  // On a start failure only the message is kept: read_line then returns nullopt, and finish
  // returns it as err.
  if (!process) {
    streams_->start_error = error->message;
    return;
  }
  // stdout is wrapped for line reads; rest and err are growable in-memory streams.
  streams_->out = GObjectPtr<GDataInputStream>::adopt(
      g_data_input_stream_new(g_subprocess_get_stdout_pipe(process)));
  streams_->rest = GObjectPtr<GOutputStream>::adopt(g_memory_output_stream_new_resizable());
  streams_->err = GObjectPtr<GOutputStream>::adopt(g_memory_output_stream_new_resizable());
  // Its standard error is read all along, so that the child never waits on it.
  splice_all(streams_, g_subprocess_get_stderr_pipe(process), streams_->err.get(),
             &Streams::err_done);
  // The wait holds its own StreamsRef, so ended can be set even after this RunningChild has gone.
  g_subprocess_wait_async(
      process, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<StreamsRef> held(static_cast<StreamsRef*>(data));
        (void)g_subprocess_wait_finish(G_SUBPROCESS(source), result, nullptr);
        (*held)->ended = true;
      },
      new StreamsRef(streams_));
}

RunningChild::~RunningChild() {
  // Kills a child that is still running; pending callbacks keep Streams alive after this.
  if (streams_->process && !streams_->ended)
    g_subprocess_force_exit(streams_->process.get());
}

std::optional<std::string> RunningChild::read_line() {
  // One read at a time: it returns nullopt if the child never started, a timed-out read is still
  // pending, or finish() has begun.
  if (!streams_->process || streams_->reading || streams_->finished)
    return std::nullopt;
  streams_->reading = true;
  streams_->line.reset();
  g_data_input_stream_read_line_async(
      streams_->out.get(), G_PRIORITY_DEFAULT, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<StreamsRef> held(static_cast<StreamsRef*>(data));
        GCharPtr line(g_data_input_stream_read_line_finish_utf8(G_DATA_INPUT_STREAM(source), result,
                                                                nullptr, nullptr));
        if (line)
          (*held)->line = std::string(line.get());
        (*held)->reading = false;
      },
      new StreamsRef(streams_));
  // On timeout reading stays true, so later calls return nullopt until that read settles; end of
  // output also gives nullopt.
  if (!run_until([&] { return !streams_->reading; }))
    return std::nullopt;
  // Hands the line out and leaves nullopt behind.
  return std::exchange(streams_->line, std::nullopt);
}

// Closing stdin lets the child see end of input. Any pending line read settles first, then the
// rest of stdout is copied to memory. If the streams and exit do not finish within 60 s, the child
// is killed and given 5 s more. status is set only on a normal exit, and out and err only when
// their copies completed. A second call returns just start_error.
ChildResult RunningChild::finish() {
  ChildResult child;
  Streams& streams = *streams_;
  if (!streams.process || streams.finished) {
    child.err = streams.start_error;
    return child;
  }
  streams.finished = true;
  GSubprocess* process = streams.process.get();
  (void)g_output_stream_close(g_subprocess_get_stdin_pipe(process), nullptr, nullptr);
  const auto done = [&] {
    return !streams.reading && streams.rest_done && streams.err_done && streams.ended;
  };
  // A line read still pending (one that timed out) settles before the rest is read.
  if (run_until([&] { return !streams.reading; }, std::chrono::seconds(60))) {
    splice_all(streams_, G_INPUT_STREAM(streams.out.get()), streams.rest.get(),
               &Streams::rest_done);
  }
  child.exited = run_until(done, std::chrono::seconds(60));
  if (!child.exited) {
    g_subprocess_force_exit(process);
    run_until(done, std::chrono::seconds(5));
  } else if (g_subprocess_get_if_exited(process)) {
    child.status = g_subprocess_get_exit_status(process);
  }
  if (streams.rest_done)
    child.out = memory_text(streams.rest.get());
  if (streams.err_done)
    child.err = memory_text(streams.err.get());
  return child;
}

// Starts the child and finishes it at once, so all stdout lands in out.
ChildResult run_child(const std::vector<std::string>& argv) {
  return RunningChild(argv).finish();
}

// Wraps the text in double quotes and escapes quotes, backslashes, newline, return, tab and other
// bytes below 0x20; bytes from 0x80 pass unchanged. For example, say "hi" becomes "say \"hi\"".
std::string js_string(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

}  // namespace wenu_page_test
