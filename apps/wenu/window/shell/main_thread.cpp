#include "shell/main_thread.h"

#include <glib.h>

namespace wenu_shell {

namespace {

gboolean run_posted_cb(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  return G_SOURCE_REMOVE;
}

void free_posted_cb(gpointer data) {
  delete static_cast<std::function<void()>*>(data);
}

}  // namespace

void post_to_main(std::function<void()> fn) {
  // An idle source on the default context, not g_main_context_invoke: that would run
  // fn on the calling thread whenever the loop's thread is between iterations.
  g_idle_add_full(G_PRIORITY_DEFAULT, run_posted_cb, new std::function<void()>(std::move(fn)),
                  free_posted_cb);
}

}  // namespace wenu_shell
