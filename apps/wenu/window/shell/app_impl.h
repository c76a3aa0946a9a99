// The shell's insides: the application and its windows. Not part of the public face.
#pragma once

#include "shell/gobject_ptr.h"
#include "shell/shell.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace wenu_shell {

class ThemeFollower;

// One window of the shell with its web view.
class ShellWindow : public WindowRequests, public std::enable_shared_from_this<ShellWindow> {
 public:
  ShellWindow(App::Impl* app, std::string label, std::thread::id main_thread);
  ~ShellWindow() override;

  // Builds the toolkit objects and starts loading url (an absolute URL).
  brinn::Result<void> build(const WindowSpec& spec, WebKitWebContext* web_context,
                            const std::string& url);

  const std::string& label() const override { return label_; }
  brinn::Result<void> center() override;
  brinn::Result<void> show() override;
  brinn::Result<void> focus() override;
  brinn::Result<void> close() override;
  brinn::Result<void> post_close() override;
  void when_theme_known(std::function<void()> then) override;
  // The desktop's light or dark answer is in, or the wait for it is over: what
  // waited runs now.
  void release_theme_waiters();

  GtkWindow* gtk_window() const { return GTK_WINDOW(window_.get()); }
  WebKitWebView* web_view() const { return view_.get(); }
  bool closed() const { return closed_; }
  // Destroys the toolkit window (main thread), as when the application goes away.
  void destroy();

 private:
  bool on_main_thread() const { return std::this_thread::get_id() == main_thread_; }
  // Runs op now on the main thread, or posts it there and reports success.
  brinn::Result<void> request(brinn::Result<void> (*op)(ShellWindow&));
  brinn::Result<void> check_open() const;
  static void destroy_cb(GtkWidget* widget, gpointer self);
  static gboolean script_message_cb(WebKitUserContentManager* manager, JSCValue* value,
                                    WebKitScriptMessageReply* reply, gpointer self);
  static void web_process_terminated_cb(WebKitWebView* view,
                                        WebKitWebProcessTerminationReason reason, gpointer self);
  static void load_changed_cb(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static void dark_changed_cb(GtkSettings* settings, GParamSpec*, gpointer self);
  static gboolean theme_wait_over_cb(gpointer self);
  // Paints the background of the theme in use where the page has not drawn yet.
  void follow_theme();

  App::Impl* app_;
  std::string label_;
  std::thread::id main_thread_;
  GObjectPtr<GtkWidget> window_;
  GObjectPtr<WebKitWebView> view_;
  GObjectPtr<WebKitUserContentManager> content_;
  gulong destroy_handler_ = 0;
  gulong message_handler_ = 0;
  gulong terminated_handler_ = 0;
  gulong load_handler_ = 0;
  gulong dark_handler_ = 0;
  // The page's background in the light and the dark theme, when the window was given them.
  std::optional<GdkRGBA> light_background_;
  std::optional<GdkRGBA> dark_background_;
  // When the page last finished loading (monotonic, µs; 0: not yet), and what waits
  // for the desktop's theme, with the timer that bounds the wait.
  gint64 loaded_at_ = 0;
  std::vector<std::function<void()>> theme_waiters_;
  guint theme_timer_ = 0;
  // The page first loaded, and when the web process ended lately (monotonic, µs).
  std::string url_;
  std::deque<gint64> process_ends_;
  bool closed_ = false;
};

struct App::Impl {
  Context context;
  StateManager states;
  CommandHandler handler;
  SetupStep setup;
  ExitStep exit_step;
  bool setup_done = false;
  std::thread::id main_thread;
  GObjectPtr<WebKitWebContext> web_context;
  // Every window built, open or closed, kept until the application goes.
  std::vector<std::shared_ptr<ShellWindow>> windows;
  GObjectPtr<GMainLoop> loop;
  bool going = false;
  std::unique_ptr<ThemeFollower> theme;

  struct PendingCall {
    std::string command;
    CallArgs args;
    Window window;
    Reply reply;
  };
  bool dispatching = false;
  std::deque<PendingCall> pending;

  ~Impl();
  // True once the desktop's light or dark answer is in, or none will come.
  bool theme_known() const;
  void theme_answered();
  // Hands one page call to the command handler, one call at a time, and answers
  // what the handler leaves unanswered.
  void dispatch(PendingCall call);
  void window_closed();
};

// Serves the asset table under the application scheme on one web context.
void register_asset_scheme(WebKitWebContext* web_context, const AssetTable& assets,
                           std::string policy);

// True when uri is on the application origin.
bool on_app_origin(const char* uri);

// Refuses every navigation, frame load and new window that leaves the application origin.
void guard_navigation(WebKitWebView* view);

// Installed in every page before its own scripts: marks bytes payloads.
const char* bridge_user_script();

// Turns one script message into a call: the checks, the command name and the arguments.
void receive_script_message(App::Impl& app, const std::shared_ptr<ShellWindow>& window,
                            JSCValue* value, WebKitScriptMessageReply* reply);

// Follows the desktop's light or dark preference through the settings portal.
class ThemeFollower {
 public:
  // answered runs once, on the main thread, when the first answer is in (after it
  // took effect), or when it is clear that none will come.
  explicit ThemeFollower(std::function<void()> answered);
  bool answered() const;
  ~ThemeFollower();
  ThemeFollower(const ThemeFollower&) = delete;
  ThemeFollower& operator=(const ThemeFollower&) = delete;

 private:
  struct State;
  State* state_;
};

}  // namespace wenu_shell
