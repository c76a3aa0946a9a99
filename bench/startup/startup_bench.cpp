// Prints the time from process start to the window becoming visible, for
// wenu-window's three views and for a bare WebKitGTK window that loads a one-line
// page from a custom scheme and shows itself when the page posts a script message,
// with the peak memory of the window process (and of its web processes).
//
//   startup_bench [runs]          (needs a display; wenu-window beside this program)
#include <X11/Xlib.h>
#include <gtk/gtk.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <dirent.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// --- the bare window, run as a child of this program ---------------------------

void bare_scheme_cb(WebKitURISchemeRequest* request, gpointer) {
  static const char page[] =
      "<!doctype html><p>bare</p><script>webkit.messageHandlers.r.postMessage('')</script>";
  GInputStream* stream = g_memory_input_stream_new_from_data(page, sizeof page - 1, nullptr);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, sizeof page - 1);
  webkit_uri_scheme_response_set_content_type(response, "text/html");
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

void bare_ready_cb(WebKitUserContentManager*, JSCValue*, gpointer window) {
  gtk_widget_show(GTK_WIDGET(window));
}

int run_bare(bool never) {
  gtk_init(nullptr, nullptr);
  WebKitWebContext* context = webkit_web_context_new();
  webkit_web_context_register_uri_scheme(context, "bare", bare_scheme_cb, nullptr, nullptr);
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler(content, "r");
  WebKitSettings* settings = webkit_settings_new();
  if (never) {
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Wenu");
  gtk_window_set_default_size(GTK_WINDOW(window), 380, 560);
  GtkWidget* view =
      GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                              content, "settings", settings, nullptr));
  g_signal_connect(content, "script-message-received::r", G_CALLBACK(bare_ready_cb), window);
  gtk_container_add(GTK_CONTAINER(window), view);
  gtk_widget_show(view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "bare://localhost/index.html");
  gtk_main();
  return 0;
}

// --- measuring -------------------------------------------------------------------

std::string program_dir() {
  char path[4096];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0)
    return ".";
  path[n] = '\0';
  std::string text = path;
  return text.substr(0, text.rfind('/'));
}

long peak_kib(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("VmHWM:", 0) == 0)
      return std::atol(line.c_str() + 6);
  }
  return 0;
}

// Every process whose parent chain reaches pid (the web and network processes).
std::vector<pid_t> descendants(pid_t pid) {
  std::vector<std::pair<pid_t, pid_t>> parents;
  if (DIR* dir = opendir("/proc")) {
    while (dirent* entry = readdir(dir)) {
      pid_t p = std::atoi(entry->d_name);
      if (p <= 0)
        continue;
      std::ifstream in("/proc/" + std::to_string(p) + "/stat");
      std::string stat((std::istreambuf_iterator<char>(in)), {});
      auto close = stat.rfind(')');
      if (close == std::string::npos)
        continue;
      std::istringstream rest(stat.substr(close + 2));
      char state;
      pid_t ppid;
      rest >> state >> ppid;
      parents.emplace_back(p, ppid);
    }
    closedir(dir);
  }
  std::vector<pid_t> out{pid};
  for (std::size_t i = 0; i < out.size(); ++i) {
    for (auto [p, ppid] : parents) {
      if (ppid == out[i])
        out.push_back(p);
    }
  }
  out.erase(out.begin());
  return out;
}

bool is_wenu_window(Display* display, Window window) {
  char* name = nullptr;
  bool match = XFetchName(display, window, &name) && name && std::strcmp(name, "Wenu") == 0;
  if (name)
    XFree(name);
  return match;
}

struct Sample {
  double ms = -1;
  long main_kib = 0;
  long children_kib = 0;
};

Sample measure(Display* display, const std::vector<std::string>& argv) {
  Sample sample;
  XSync(display, True);
  auto start = Clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> args;
    for (const auto& a : argv)
      args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  auto deadline = start + std::chrono::seconds(15);
  while (Clock::now() < deadline && sample.ms < 0) {
    while (XPending(display)) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == MapNotify && is_wenu_window(display, event.xmap.window)) {
        sample.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      }
    }
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    poll(&fd, 1, 5);
  }
  usleep(300 * 1000);  // let the first frame settle before reading the peaks
  sample.main_kib = peak_kib(pid);
  for (pid_t child : descendants(pid))
    sample.children_kib += peak_kib(child);
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  return sample;
}

void report(const char* name, std::vector<Sample> samples) {
  std::vector<double> times;
  long main_kib = 0;
  long children_kib = 0;
  for (const Sample& s : samples) {
    if (s.ms >= 0)
      times.push_back(s.ms);
    main_kib = std::max(main_kib, s.main_kib);
    children_kib = std::max(children_kib, s.children_kib);
  }
  std::sort(times.begin(), times.end());
  if (times.empty()) {
    std::printf("%-28s never became visible\n", name);
    return;
  }
  std::printf(
      "%-28s visible after %7.1f ms median (%7.1f min, %7.1f max, %zu runs); peak "
      "memory %6.1f MiB window process, %6.1f MiB its children\n",
      name, times[times.size() / 2], times.front(), times.back(), times.size(), main_kib / 1024.0,
      children_kib / 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--bare-window") == 0) {
    return run_bare(argc >= 3 && std::strcmp(argv[2], "never") == 0);
  }
  int runs = argc >= 2 ? std::max(1, std::atoi(argv[1])) : 5;
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "startup_bench: needs a display\n");
    return 1;
  }
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);

  std::string dir = program_dir();
  std::string self = dir + "/startup_bench";
  std::string window = dir + "/wenu-window";
  struct Variant {
    const char* name;
    std::vector<std::string> argv;
  } variants[] = {
      {"wenu-window (settings)", {window}},
      {"wenu-window --history", {window, "--history"}},
      {"wenu-window --welcome", {window, "--welcome"}},
      {"bare WebKitGTK (default)", {self, "--bare-window"}},
      {"bare WebKitGTK (no GPU)", {self, "--bare-window", "never"}},
  };
  for (const Variant& v : variants) {
    std::vector<Sample> samples;
    for (int i = 0; i < runs; ++i)
      samples.push_back(measure(display, v.argv));
    report(v.name, samples);
  }
  XCloseDisplay(display);
  return 0;
}
