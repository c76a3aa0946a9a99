/*
 * Builds the single application window hidden and starts a detached thread that shows it after six
 * seconds unless the page has already done so. The thread and the page's ready command share the
 * wenu_window::window_shown flag, and whichever exchanges it to true first is the one that shows
 * the window. The thread owns a heap copy of the window handle and deletes it when it is done.
 */
#include "main/window_setup.h"

#include "commands/ready.h"

#include <pthread.h>
#include <time.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace wenu_main {

namespace {

constexpr time_t kFallbackSeconds = 6;

void* fallback_thread(void* data) {
  auto* window = static_cast<wenu_shell::Window*>(data);
  show_window_fallback(*window);
  delete window;
  return nullptr;
}

}  // namespace

brinn::Result<void> setup_window(wenu_shell::App& app, const StartChoice& choice) {
  wenu_shell::WindowSpec spec;
  spec.label = std::string(kWindowLabel);
  spec.url = choice.url;
  spec.title = "Wenu";
  spec.width = choice.width;
  spec.height = choice.height;
  spec.min_width = 320;
  spec.min_height = 420;
  spec.maximizable = false;
  // Kept hidden so that the page is not seen before it has drawn; ready or the fallback shows it.
  spec.visible = false;
  spec.centered = true;
  spec.light_background = kLightBackground;
  spec.dark_background = kDarkBackground;
  auto window = app.build_window(spec);
  if (!window)
    return brinn::fail(window.error());

  pthread_t thread;
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  auto* handle = new wenu_shell::Window(*window);
  int error = pthread_create(&thread, &attributes, fallback_thread, handle);
  pthread_attr_destroy(&attributes);
  if (error != 0) {
    std::fprintf(stderr, "failed to spawn thread: %s\n", std::strerror(error));
    // Without this thread, nothing would show the window if the page never reports ready, so the
    // process exits instead.
    std::exit(101);
  }
  return {};
}

void show_window_fallback(const wenu_shell::Window& window) {
  timespec until{};
  clock_gettime(CLOCK_MONOTONIC, &until);
  // An absolute deadline keeps the total wait at six seconds, even when a signal interrupts the
  // sleep and the loop restarts it.
  until.tv_sec += kFallbackSeconds;
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
  if (!wenu_window::window_shown.exchange(true))
    (void)window->show();
}

}  // namespace wenu_main
