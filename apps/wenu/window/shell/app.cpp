// The application: context, builder, windows and the event loop.
#include "shell/app_impl.h"

#include <cstdio>
#include <cstdlib>

namespace wenu_shell {

// Checks run before any toolkit call. The icon must hold exactly width × height × 4 bytes, counted
// in std::size_t, so a 16 × 16 icon needs 1024. Every asset key must start with '/' and have a
// content type, and at least one asset must be text/html. The context keeps a pointer to assets,
// so the table must outlive it.
brinn::Result<Context> make_context(AppConfig config, const AssetTable& assets, WindowIcon icon) {
  if (icon.width <= 0 || icon.height <= 0 ||
      icon.rgba.size() != static_cast<std::size_t>(icon.width) * icon.height * 4) {
    return brinn::fail("the window icon is not " + std::to_string(icon.width) + " x " +
                       std::to_string(icon.height) + " RGBA pixels");
  }
  bool has_document = false;
  for (const Asset& asset : assets.assets) {
    if (asset.key.empty() || asset.key.front() != '/') {
      return brinn::fail("asset key " + std::string(asset.key) + " does not start with /");
    }
    if (asset.content_type.empty()) {
      return brinn::fail("asset " + std::string(asset.key) + " has no content type");
    }
    if (asset.content_type == "text/html")
      has_document = true;
  }
  if (!has_document)
    return brinn::fail("the asset table holds no document");
  if (config.csp.empty())
    return brinn::fail("no content security policy");
  return Context{std::move(config), &assets, icon};
}

Builder& Builder::invoke_handler(CommandHandler handler) {
  handler_ = std::move(handler);
  return *this;
}

Builder& Builder::setup(SetupStep step) {
  setup_ = std::move(step);
  return *this;
}

Builder& Builder::exit_step(ExitStep step) {
  exit_step_ = std::move(step);
  return *this;
}

brinn::Result<std::unique_ptr<App>> Builder::build(Context context) {
  if (!context.assets)
    return brinn::fail("the context holds no asset table");
  // Without a display the process exits with status 1 here instead of returning a failure.
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "%s: cannot start GTK: no display could be opened\n",
                 context.config.package_name.c_str());
    std::exit(1);
  }
  auto impl = std::make_unique<App::Impl>();
  impl->main_thread = std::this_thread::get_id();
  impl->states = std::move(states_);
  impl->handler = std::move(handler_);
  impl->setup = std::move(setup_);
  impl->exit_step = std::move(exit_step_);

  // The pixbuf uses 8 bits per channel with alpha and rows of width × 4 bytes, matching the size
  // check in make_context. No destroy function is passed, so the pixbuf reads the icon's bytes
  // without freeing them.
  auto icon = GObjectPtr<GdkPixbuf>::adopt(gdk_pixbuf_new_from_data(
      const_cast<guchar*>(context.icon.rgba.data()), GDK_COLORSPACE_RGB, TRUE, 8,
      context.icon.width, context.icon.height, context.icon.width * 4, nullptr, nullptr));
  if (!icon)
    return brinn::fail("cannot make the window icon");
  gtk_window_set_default_icon(icon.get());
  // The default icon keeps its own reference, so ours can be dropped.
  icon.reset();

  impl->web_context = GObjectPtr<WebKitWebContext>::adopt(webkit_web_context_new());
  register_asset_scheme(impl->web_context.get(), *context.assets,
                        document_policy(context.config.csp, context.assets->script_sha256));
  impl->context = std::move(context);
  // The follower calls back through a raw pointer to Impl, and ~Impl resets theme explicitly, so
  // the callback cannot run on a destroyed Impl.
  impl->theme = std::make_unique<ThemeFollower>([app = impl.get()] { app->theme_answered(); });
  return std::make_unique<App>(std::move(impl));
}

App::App(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

App::~App() = default;

App::Impl::~Impl() {
  // going is set first so that window_closed returns at once while the windows are destroyed here,
  // instead of quitting the loop.
  going = true;
  for (auto& window : windows)
    window->destroy();
  theme.reset();
}

bool App::Impl::theme_known() const {
  return !theme || theme->answered();
}

void App::Impl::theme_answered() {
  for (const auto& window : windows)
    window->release_theme_waiters();
}

void App::Impl::window_closed() {
  if (going)
    return;
  // Closed windows stay in the list, so the loop quits only when every window ever built is
  // closed.
  for (const auto& window : windows) {
    if (!window->closed())
      return;
  }
  if (loop)
    g_main_loop_quit(loop.get());
}

brinn::Result<Window> App::build_window(const WindowSpec& spec) {
  if (spec.label.empty())
    return brinn::fail("a window needs a label");
  if (open_window(spec.label))
    return brinn::fail("a window labelled " + spec.label + " is open");
  std::string url = spec.url;
  // A URL already on the application origin is kept. Anything else is taken as a path: leading
  // slashes are stripped and one is put back, so "/settings.html" and "settings.html" both become
  // the origin followed by "/settings.html".
  if (url.rfind(std::string(kOrigin) + "/", 0) != 0) {
    while (!url.empty() && url.front() == '/')
      url.erase(0, 1);
    url = std::string(kOrigin) + "/" + url;
  }
  auto window = std::make_shared<ShellWindow>(impl_.get(), spec.label, impl_->main_thread);
  // The window joins the list before it is built; on a failed build it is destroyed but stays in
  // the list.
  impl_->windows.push_back(window);
  if (auto built = window->build(spec, impl_->web_context.get(), url); !built) {
    window->destroy();
    return brinn::fail(built.error());
  }
  return Window(window);
}

Window App::open_window(std::string_view label) const {
  for (const auto& window : impl_->windows) {
    // Only open windows match, so a label can be used again once its window closes.
    if (!window->closed() && window->label() == label)
      return window;
  }
  return nullptr;
}

brinn::Result<void> App::run_setup() {
  if (impl_->setup_done)
    return {};
  // The step is marked done before it runs, so it runs at most once, even if it fails or run_setup
  // is reached again from inside it.
  impl_->setup_done = true;
  if (!impl_->setup)
    return {};
  return impl_->setup(*this);
}

void App::run() {
  // The set-up is queued at high priority, ahead of default-priority sources, and a failure exits
  // with status 1. After the loop quits, the exit step runs and the process ends, so run never
  // returns.
  g_idle_add_full(
      G_PRIORITY_HIGH,
      [](gpointer data) -> gboolean {
        auto* app = static_cast<App*>(data);
        if (auto done = app->run_setup(); !done) {
          std::fprintf(stderr, "%s: the window set-up failed: %s\n",
                       app->impl_->context.config.package_name.c_str(), done.error().c_str());
          std::exit(1);
        }
        return G_SOURCE_REMOVE;
      },
      this, nullptr);
  impl_->loop = GObjectPtr<GMainLoop>::adopt(g_main_loop_new(nullptr, FALSE));
  g_main_loop_run(impl_->loop.get());
  if (impl_->exit_step)
    impl_->exit_step();
  std::exit(0);
}

}  // namespace wenu_shell
