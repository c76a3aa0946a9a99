// One window with its web view, and the requests made on it.
#include "shell/app_impl.h"
#include "shell/main_thread.h"

#include <algorithm>
#include <cmath>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace wenu_shell {

namespace {

constexpr const char* kHandlerName = "wenu";
// A page whose web process ends more often than this is given up.
constexpr std::size_t kReloadsPerMinute = 3;
constexpr gint64 kMinute = 60 * G_USEC_PER_SEC;
// How long after its page has loaded (or after the request, when it has not loaded
// yet) a window waits for the desktop's theme.
constexpr gint64 kThemeWait = 500 * 1000;

void remove_maximize_cb(GtkWidget* widget, gpointer resizable) {
  GdkWindow* gdk_window = gtk_widget_get_window(widget);
  if (!gdk_window)
    return;
  // Listed one by one: some window managers ignore the "all but maximize" form.
  int functions = GDK_FUNC_MOVE | GDK_FUNC_MINIMIZE | GDK_FUNC_CLOSE;
  if (GPOINTER_TO_INT(resizable))
    functions |= GDK_FUNC_RESIZE;
  gdk_window_set_functions(gdk_window, static_cast<GdkWMFunction>(functions));
}

// Openbox, for one, still maximizes a resizable window whose hints leave maximize
// out: undo it, so the window keeps its size.
gboolean refuse_maximize_cb(GtkWidget* widget, GdkEventWindowState* event, gpointer) {
  if ((event->changed_mask & GDK_WINDOW_STATE_MAXIMIZED) &&
      (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED))
    gtk_window_unmaximize(GTK_WINDOW(widget));
  return FALSE;
}

int logical(double pixels) {
  return static_cast<int>(std::lround(pixels));
}

// A background colour given for the window: none when empty, an error when it is not
// a CSS colour.
brinn::Result<std::optional<GdkRGBA>> spec_colour(const std::string& text,
                                                  const std::string& label) {
  if (text.empty())
    return std::optional<GdkRGBA>();
  GdkRGBA colour;
  if (!gdk_rgba_parse(&colour, text.c_str()))
    return brinn::fail("the background " + text + " of window " + label + " is not a colour");
  return std::optional<GdkRGBA>(colour);
}

gboolean prefers_dark() {
  gboolean dark = FALSE;
  g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
  return dark;
}

}  // namespace

ShellWindow::ShellWindow(App::Impl* app, std::string label, std::thread::id main_thread)
    : app_(app), label_(std::move(label)), main_thread_(main_thread) {}

ShellWindow::~ShellWindow() {
  if (dark_handler_)
    g_signal_handler_disconnect(gtk_settings_get_default(), dark_handler_);
  if (on_main_thread()) {
    if (theme_timer_)
      g_source_remove(theme_timer_);
    return;
  }
  // The last handle went on another thread: let the toolkit objects go on the main one
  // (the content manager first, then the view, then the window).
  struct Toolkit {
    GObjectPtr<GtkWidget> window;
    GObjectPtr<WebKitWebView> view;
    GObjectPtr<WebKitUserContentManager> content;
  };
  auto toolkit =
      std::make_shared<Toolkit>(Toolkit{std::move(window_), std::move(view_), std::move(content_)});
  post_to_main([toolkit = std::move(toolkit)]() mutable {
    toolkit->content.reset();
    toolkit->view.reset();
    toolkit->window.reset();
  });
}

brinn::Result<void> ShellWindow::build(const WindowSpec& spec, WebKitWebContext* web_context,
                                       const std::string& url) {
  window_ = GObjectPtr<GtkWidget>::ref(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  if (!window_)
    return brinn::fail("cannot create the window " + label_);
  auto light = spec_colour(spec.light_background, label_);
  if (!light)
    return brinn::fail(light.error());
  auto dark = spec_colour(spec.dark_background, label_);
  if (!dark)
    return brinn::fail(dark.error());
  light_background_ = *light;
  dark_background_ = *dark;
  GtkWindow* window = gtk_window();
  gtk_window_set_title(window, spec.title.c_str());
  gtk_window_set_default_size(window, logical(spec.width), logical(spec.height));
  gtk_window_set_resizable(window, spec.resizable);
  if (spec.min_width > 0 || spec.min_height > 0) {
    GdkGeometry geometry{};
    geometry.min_width = logical(spec.min_width);
    geometry.min_height = logical(spec.min_height);
    gtk_window_set_geometry_hints(window, nullptr, &geometry, GDK_HINT_MIN_SIZE);
  }
  if (spec.centered)
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  if (!spec.maximizable) {
    g_signal_connect_after(window_.get(), "realize", G_CALLBACK(remove_maximize_cb),
                           GINT_TO_POINTER(spec.resizable ? 1 : 0));
    g_signal_connect(window_.get(), "window-state-event", G_CALLBACK(refuse_maximize_cb), nullptr);
  }

  content_ = GObjectPtr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
  if (!webkit_user_content_manager_register_script_message_handler_with_reply(
          content_.get(), kHandlerName, nullptr)) {
    return brinn::fail("cannot register the script bridge");
  }
  auto marker = GObjectPtr<WebKitUserScript>::adopt(
      webkit_user_script_new(bridge_user_script(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
  webkit_user_content_manager_add_script(content_.get(), marker.get());
  marker.reset();
  message_handler_ = g_signal_connect(content_.get(), "script-message-with-reply-received::wenu",
                                      G_CALLBACK(script_message_cb), this);

  auto settings = GObjectPtr<WebKitSettings>::adopt(webkit_settings_new());
  webkit_settings_set_hardware_acceleration_policy(settings.get(),
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  webkit_settings_set_javascript_can_open_windows_automatically(settings.get(), FALSE);
  webkit_settings_set_enable_developer_extras(settings.get(), FALSE);
  {
#if defined(__SANITIZE_ADDRESS__)
    // The engine keeps a few blocks that it makes while building the view past the
    // view's end; its frames there carry no names, so no suppression can name them.
    __lsan::ScopedDisabler engine_blocks;
#endif
    view_ = GObjectPtr<WebKitWebView>::ref(WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context, "user-content-manager",
                     content_.get(), "settings", settings.get(), nullptr)));
  }
  settings.reset();
  guard_navigation(view_.get());
  url_ = url;
  terminated_handler_ = g_signal_connect(view_.get(), "web-process-terminated",
                                         G_CALLBACK(web_process_terminated_cb), this);
  load_handler_ = g_signal_connect(view_.get(), "load-changed", G_CALLBACK(load_changed_cb), this);

  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view_.get()));
  gtk_widget_show(GTK_WIDGET(view_.get()));
  destroy_handler_ = g_signal_connect(window_.get(), "destroy", G_CALLBACK(destroy_cb), this);
  dark_handler_ =
      g_signal_connect(gtk_settings_get_default(), "notify::gtk-application-prefer-dark-theme",
                       G_CALLBACK(dark_changed_cb), this);
  gtk_widget_realize(window_.get());
  follow_theme();

  webkit_web_view_load_uri(view_.get(), url.c_str());
  if (spec.visible)
    gtk_widget_show(window_.get());
  return {};
}

void ShellWindow::destroy_cb(GtkWidget*, gpointer data) {
  auto* self = static_cast<ShellWindow*>(data);
  self->closed_ = true;
  if (self->message_handler_) {
    g_signal_handler_disconnect(self->content_.get(), self->message_handler_);
    self->message_handler_ = 0;
  }
  if (self->terminated_handler_) {
    g_signal_handler_disconnect(self->view_.get(), self->terminated_handler_);
    self->terminated_handler_ = 0;
  }
  if (self->load_handler_) {
    g_signal_handler_disconnect(self->view_.get(), self->load_handler_);
    self->load_handler_ = 0;
  }
  if (self->dark_handler_) {
    g_signal_handler_disconnect(gtk_settings_get_default(), self->dark_handler_);
    self->dark_handler_ = 0;
  }
  self->destroy_handler_ = 0;
  // What waited for the theme learns that the window is gone.
  self->release_theme_waiters();
  App::Impl* app = std::exchange(self->app_, nullptr);
  if (app)
    app->window_closed();
}

void ShellWindow::web_process_terminated_cb(WebKitWebView* view,
                                            WebKitWebProcessTerminationReason reason,
                                            gpointer data) {
  auto* self = static_cast<ShellWindow*>(data);
  // Whoever ends the process through the API decides what comes next.
  if (self->closed_ || reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API)
    return;
  gint64 now = g_get_monotonic_time();
  auto& ends = self->process_ends_;
  while (!ends.empty() && now - ends.front() >= kMinute)
    ends.pop_front();
  if (ends.size() >= kReloadsPerMinute) {
    // The page keeps ending its process: close, as the user would.
    gtk_window_close(self->gtk_window());
    return;
  }
  ends.push_back(now);
  // The same page again, so the user gets the same view back.
  const char* current = webkit_web_view_get_uri(view);
  std::string uri = current && on_app_origin(current) ? current : self->url_;
  webkit_web_view_load_uri(view, uri.c_str());
}

void ShellWindow::load_changed_cb(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event == WEBKIT_LOAD_FINISHED)
    static_cast<ShellWindow*>(data)->loaded_at_ = g_get_monotonic_time();
}

void ShellWindow::dark_changed_cb(GtkSettings*, GParamSpec*, gpointer data) {
  static_cast<ShellWindow*>(data)->follow_theme();
}

void ShellWindow::follow_theme() {
  const std::optional<GdkRGBA>& colour = prefers_dark() ? dark_background_ : light_background_;
  if (!colour)
    return;
  if (view_)
    webkit_web_view_set_background_color(view_.get(), &*colour);
  // The window system fills a window with its own background the moment it maps,
  // before the toolkit draws: by default that is black.
  GdkWindow* gdk_window = window_ ? gtk_widget_get_window(window_.get()) : nullptr;
  if (gdk_window) {
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gdk_window_set_background_rgba(gdk_window, &*colour);
    G_GNUC_END_IGNORE_DEPRECATIONS
  }
}

void ShellWindow::when_theme_known(std::function<void()> then) {
  if (!on_main_thread()) {
    post_to_main([self = shared_from_this(), then = std::move(then)]() mutable {
      self->when_theme_known(std::move(then));
    });
    return;
  }
  gint64 now = g_get_monotonic_time();
  // Loaded a while ago: the page has waited long enough.
  if (closed_ || !app_ || app_->theme_known() || (loaded_at_ && now - loaded_at_ >= kThemeWait)) {
    then();
    return;
  }
  theme_waiters_.push_back(std::move(then));
  if (theme_timer_)
    return;
  gint64 left = (loaded_at_ ? loaded_at_ : now) + kThemeWait - now;
  theme_timer_ = g_timeout_add_full(
      G_PRIORITY_DEFAULT, guint((left + 999) / 1000), theme_wait_over_cb,
      new std::weak_ptr<ShellWindow>(weak_from_this()),
      [](gpointer weak) { delete static_cast<std::weak_ptr<ShellWindow>*>(weak); });
}

gboolean ShellWindow::theme_wait_over_cb(gpointer data) {
  if (auto self = static_cast<std::weak_ptr<ShellWindow>*>(data)->lock()) {
    self->theme_timer_ = 0;
    self->release_theme_waiters();
  }
  return G_SOURCE_REMOVE;
}

void ShellWindow::release_theme_waiters() {
  if (theme_timer_)
    g_source_remove(std::exchange(theme_timer_, 0));
  auto waiting = std::move(theme_waiters_);
  theme_waiters_.clear();
  for (auto& then : waiting)
    then();
}

gboolean ShellWindow::script_message_cb(WebKitUserContentManager*, JSCValue* value,
                                        WebKitScriptMessageReply* reply, gpointer data) {
  auto* self = static_cast<ShellWindow*>(data);
  if (!self->app_) {
    webkit_script_message_reply_return_error_message(reply, "the window is closed");
    return TRUE;
  }
  receive_script_message(*self->app_, self->shared_from_this(), value, reply);
  return TRUE;
}

void ShellWindow::destroy() {
  if (!closed_ && window_)
    gtk_widget_destroy(window_.get());
  // Also when the build failed before the destroy handler was connected: the label
  // is free again and no request reaches the half-built window.
  closed_ = true;
}

brinn::Result<void> ShellWindow::check_open() const {
  if (closed_ || !window_)
    return brinn::fail("window " + label_ + " is closed");
  return {};
}

brinn::Result<void> ShellWindow::request(brinn::Result<void> (*op)(ShellWindow&)) {
  if (on_main_thread())
    return op(*this);
  post_to_main([self = shared_from_this(), op] { (void)op(*self); });
  return {};
}

brinn::Result<void> ShellWindow::center() {
  return request([](ShellWindow& self) -> brinn::Result<void> {
    if (auto open = self.check_open(); !open)
      return open;
    GtkWidget* widget = self.window_.get();
    GdkDisplay* display = gtk_widget_get_display(widget);
    GdkWindow* gdk_window = gtk_widget_get_window(widget);
    GdkMonitor* monitor = nullptr;
    if (gdk_window)
      monitor = gdk_display_get_monitor_at_window(display, gdk_window);
    if (!monitor)
      monitor = gdk_display_get_primary_monitor(display);
    if (!monitor)
      monitor = gdk_display_get_monitor(display, 0);
    if (!monitor)
      return brinn::fail("no monitor to centre window " + self.label_ + " on");
    GdkRectangle area;
    gdk_monitor_get_workarea(monitor, &area);
    int width = 0;
    int height = 0;
    gtk_window_get_size(self.gtk_window(), &width, &height);
    // Never above or left of the work area, so the title bar stays reachable.
    int x = area.x + std::max(0, (area.width - width) / 2);
    int y = area.y + std::max(0, (area.height - height) / 2);
    gtk_window_move(self.gtk_window(), x, y);
    return {};
  });
}

brinn::Result<void> ShellWindow::show() {
  return request([](ShellWindow& self) -> brinn::Result<void> {
    if (auto open = self.check_open(); !open)
      return open;
    gtk_widget_show(self.window_.get());
    return {};
  });
}

brinn::Result<void> ShellWindow::focus() {
  return request([](ShellWindow& self) -> brinn::Result<void> {
    if (auto open = self.check_open(); !open)
      return open;
    gtk_window_present(self.gtk_window());
    gtk_widget_grab_focus(GTK_WIDGET(self.view_.get()));
    return {};
  });
}

brinn::Result<void> ShellWindow::close() {
  return request([](ShellWindow& self) -> brinn::Result<void> {
    if (auto open = self.check_open(); !open)
      return open;
    gtk_window_close(self.gtk_window());
    return {};
  });
}

brinn::Result<void> ShellWindow::post_close() {
  if (on_main_thread()) {
    if (auto open = check_open(); !open)
      return open;
  }
  post_to_main([self = shared_from_this()] {
    if (self->check_open())
      gtk_window_close(self->gtk_window());
  });
  return {};
}

}  // namespace wenu_shell
