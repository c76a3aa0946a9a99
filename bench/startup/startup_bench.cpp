// Start of the process to the window's map, map to its first drawn frame, and the
// peak memory of the process tree (window process and its web processes), for
// wenu-window's three views against two bare WebKitGTK windows of the same size (the
// same web settings, a page from a custom scheme, shown when the page posts a
// message): one holding a one-line page, and one per view holding that view's page
// drawn at once, the markup the program drew for the same answers (taken from the
// program's page in this set-up before the runs) under the same style sheet, with no
// script and no commands. The variants run in turns, in private per-user directories
// (the history view over a history of 10,000 dictations). The first frame is the
// first time the window's pixels are not all one colour, checked at every XDamage
// report on it.
//
//   build/dev/bin/wenu-bench-startup [--rounds=N] [--views=settings,history,welcome]
//                                    (needs a display and a session bus)
#include "bare_web.h"
#include "bench_dirs.h"
#include "bench_run.h"
#include "history_fill.h"
#include "main/app_main.h"
#include "program_window.h"
#include "web_drive.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <brinn/dirs.h>
#include <brinn/process.h>
#include <dirent.h>
#include <gtk/gtk.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <webkit2/webkit2.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace wenu_bench;

// --- the bare windows, run as children of this program ---------------------------

// A bare window with `page` at the given inner size, as the view it is compared with.
int run_bare(const char* page, int width, int height) {
  gtk_init(nullptr, nullptr);
  const BareWindow bare = make_bare_window(page, true, width, height);
  gtk_window_set_position(GTK_WINDOW(bare.window), GTK_WIN_POS_CENTER);
  g_signal_connect(bare.window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_main();
  return 0;
}

int run_bare_window(int width, int height) {
  static const char page[] =
      "<!doctype html><p>bare</p><script>webkit.messageHandlers.r.postMessage('')</script>";
  return run_bare(page, width, height);
}

// The bare page the file holds.
int run_bare_page(const char* file, int width, int height) {
  std::ifstream in(file, std::ios::binary);
  const std::string page((std::istreambuf_iterator<char>(in)), {});
  if (page.empty()) {
    std::fprintf(stderr, "wenu-bench-startup: no page in %s\n", file);
    return 1;
  }
  return run_bare(page.c_str(), width, height);
}

// --- the bare pages' markup, taken from the program's page -----------------------

// In the program's page, once its view has drawn every part and three frames have
// passed: the document as it stands, its scripts and style sheet link replaced by the
// style sheet's text (`style`) and a script that, as the program's page does before it
// shows, lays the page out, waits for its fonts, lays it out again and posts to "r".
constexpr const char* kTakePage = R"js(
const frame = () => new Promise((done) => requestAnimationFrame(done));
for (let k = 0; k < 3; ++k) await frame();
const page = document.documentElement.cloneNode(true);
for (const node of page.querySelectorAll("script, link")) node.remove();
const sheet = document.createElement("style");
sheet.textContent = style;
page.querySelector("head").append(sheet);
const shown = document.createElement("script");
shown.textContent =
  "document.body.offsetHeight;" +
  "document.fonts.ready.then(() => { document.body.offsetHeight; " +
  "webkit.messageHandlers.r.postMessage(''); });";
page.querySelector("body").append(shown);
return "<!doctype html>\n" + page.outerHTML;)js";

// wenu-bench-startup --markup VIEW FILE: runs the program's window for the view in
// this process and writes its bare page to FILE.
int take_markup(int, char** argv) {
  const std::string view = argv[2];
  ProgramWindow program;
  WebKitWebView* page = program.open(view == "settings" ? "" : "--" + view);
  const std::string taken = eval_async(
      page, "const style = " + nlohmann::json(page_style(page)).dump() + ";\n" + kTakePage);
  if (taken.empty() || taken[0] != '"')
    fail("cannot take the " + view + " page: " + taken);
  std::ofstream out(argv[3], std::ios::binary);
  out << nlohmann::json::parse(taken).get<std::string>();
  if (!out.flush())
    fail(std::string("cannot write ") + argv[3]);
  program.close();
  return 0;
}

// The bare page of `view` as the program draws it in this set-up, written to `file`
// by a child of this program.
void write_bare_page(const std::string& self, const std::string& view, const std::string& file) {
  std::vector<std::string> argv = {self, "--markup", view, file};
  std::vector<char*> args;
  for (std::string& a : argv)
    args.push_back(a.data());
  args.push_back(nullptr);
  brinn::SpawnSetup setup;
  const std::optional<pid_t> pid = setup.spawn(args.data());
  if (!pid)
    fail("cannot start " + self);
  brinn::ChildProcess child(*pid);
  const auto ended = child.wait_until(Clock::now() + std::chrono::seconds(60));
  if (ended.state != brinn::ChildProcess::State::ended || !WIFEXITED(ended.status) ||
      WEXITSTATUS(ended.status) != 0)
    fail("no bare page for the " + view + " view");
}

// --- measuring -------------------------------------------------------------------

std::string program_dir() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0)
    return ".";
  path[n] = '\0';
  const std::string text = path;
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

// pid and every process whose parent chain reaches it (the web and network processes).
std::vector<pid_t> process_tree(pid_t pid) {
  std::vector<std::pair<pid_t, pid_t>> parents;
  if (DIR* dir = opendir("/proc")) {
    while (dirent* entry = readdir(dir)) {
      const pid_t p = std::atoi(entry->d_name);
      if (p <= 0)
        continue;
      std::ifstream in("/proc/" + std::to_string(p) + "/stat");
      const std::string stat((std::istreambuf_iterator<char>(in)), {});
      const auto close = stat.rfind(')');
      if (close == std::string::npos)
        continue;
      std::istringstream rest(stat.substr(close + 2));
      char state = 0;
      pid_t ppid = 0;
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
  return out;
}

bool is_wenu_window(Display* display, Window window) {
  char* name = nullptr;
  const bool match = XFetchName(display, window, &name) && name && std::strcmp(name, "Wenu") == 0;
  if (name)
    XFree(name);
  return match;
}

int ignore_x_error(Display*, XErrorEvent*) {
  return 0;
}

// True when the window's pixels hold more than one colour.
bool drawn(Display* display, Window window) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable)
    return false;
  XImage* image = XGetImage(display, window, 0, 0, unsigned(attributes.width),
                            unsigned(attributes.height), AllPlanes, ZPixmap);
  if (!image)
    return false;
  const unsigned long first = XGetPixel(image, 0, 0);
  bool varied = false;
  for (int y = 0; y < image->height && !varied; y += 2) {
    for (int x = 0; x < image->width; x += 2) {
      if (XGetPixel(image, x, y) != first) {
        varied = true;
        break;
      }
    }
  }
  XDestroyImage(image);
  return varied;
}

struct Sample {
  double visible_ms = -1;  // start to map
  double frame_ms = -1;    // map to first drawn frame
  double memory_mib = 0;   // sum of VmHWM over the process tree
};

Sample measure(Display* display, int damage_base, const std::vector<std::string>& argv) {
  Sample sample;
  XSync(display, True);
  const auto start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> args;
    for (const auto& a : argv)
      args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  const auto deadline = start + std::chrono::seconds(15);
  Window window = 0;
  Damage damage = 0;
  Clock::time_point mapped;
  auto last_check = Clock::now();
  while (Clock::now() < deadline && sample.frame_ms < 0) {
    bool check = false;
    while (XPending(display)) {
      XEvent event;
      XNextEvent(display, &event);
      if (!window && event.type == MapNotify && is_wenu_window(display, event.xmap.window)) {
        mapped = Clock::now();
        sample.visible_ms = std::chrono::duration<double, std::milli>(mapped - start).count();
        window = event.xmap.window;
        damage = XDamageCreate(display, window, XDamageReportNonEmpty);
        check = true;
      } else if (window && event.type == damage_base + XDamageNotify) {
        XDamageSubtract(display, damage, None, None);
        check = true;
      }
    }
    // Every damage report, and every 20 ms in case one was missed.
    if (window && (check || Clock::now() - last_check > std::chrono::milliseconds(20))) {
      last_check = Clock::now();
      if (drawn(display, window))
        sample.frame_ms = std::chrono::duration<double, std::milli>(Clock::now() - mapped).count();
    }
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    poll(&fd, 1, 2);
  }
  if (damage)
    XDamageDestroy(display, damage);
  usleep(300 * 1000);  // let the first frame settle before reading the peaks
  long kib = 0;
  for (pid_t p : process_tree(pid))
    kib += peak_kib(p);
  sample.memory_mib = double(kib) / 1024.0;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  usleep(100 * 1000);  // the web processes follow their parent out
  return sample;
}

// Takes --views=A,B out of the arguments: the views to measure (all when absent).
std::vector<std::string> take_views(std::vector<char*>& args) {
  std::vector<std::string> views;
  for (auto it = args.begin(); it != args.end();) {
    if (std::strncmp(*it, "--views=", 8) != 0) {
      ++it;
      continue;
    }
    std::istringstream list(*it + 8);
    for (std::string name; std::getline(list, name, ',');) {
      if (name != "settings" && name != "history" && name != "welcome")
        fail("unknown view " + name + " (settings, history or welcome)");
      views.push_back(name);
    }
    it = args.erase(it);
  }
  return views;
}

int run(int argc, char** argv) {
  std::vector<char*> args(argv, argv + argc);
  const std::vector<std::string> views = take_views(args);
  const Options options = parse_options(int(args.size()), args.data(), 7, {});
  Display* display = XOpenDisplay(nullptr);
  if (!display)
    fail("needs a display");
  XSetErrorHandler(ignore_x_error);
  int damage_base = 0;
  int damage_error = 0;
  if (!XDamageQueryExtension(display, &damage_base, &damage_error))
    fail("the display has no DAMAGE extension");
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);

  PrivateDirs dirs;
  const brinn::AppDirs app = brinn::AppDirs::make("Wenu");
  std::filesystem::create_directories(app.data);
  fill_history(app.data + "/History.sqlite", 10000, make_vocabulary(1), 7);

  const std::string dir = program_dir();
  const std::string window = dir + "/wenu-window";
  // Each view is compared with a bare window of its own size, and with its bare page.
  struct Variant {
    std::string name;
    std::vector<std::string> argv;
    bool view = false;     // one of wenu-window's views
    std::size_t bare = 0;  // for a view: the bare window it is compared with
    std::size_t page = 0;  // and its bare page
  };
  const std::string bare_program = dir + "/wenu-bench-startup";
  std::vector<Variant> variants = {
      {"bare 380x560", {bare_program, "--bare-window", "380", "560"}},
      {"bare 460x590", {bare_program, "--bare-window", "460", "590"}},
  };
  const struct {
    const char* name;
    const char* arg;  // the program's argument for the view
    std::size_t bare;
  } kViews[] = {{"settings", nullptr, 0}, {"history", "--history", 0}, {"welcome", "--welcome", 1}};
  std::vector<Variant> measured;
  for (const auto& v : kViews) {
    if (!views.empty() && std::find(views.begin(), views.end(), v.name) == views.end())
      continue;
    const std::string file = dirs.root() + "/bare-" + v.name + ".html";
    write_bare_page(bare_program, v.name, file);
    const std::string_view args[] = {v.arg ? v.arg : ""};
    const wenu_main::StartChoice size = wenu_main::choose_start(args);
    variants.push_back({std::string("bare ") + v.name + " page",
                        {bare_program, "--bare-page", file, std::to_string(int(size.width)),
                         std::to_string(int(size.height))}});
    Variant view{v.name, {window}, true, v.bare, variants.size() - 1};
    if (v.arg)
      view.argv.push_back(v.arg);
    measured.push_back(std::move(view));
  }
  variants.insert(variants.end(), measured.begin(), measured.end());
  std::vector<std::vector<Sample>> samples(variants.size());
  for (const Variant& v : variants)
    measure(display, damage_base, v.argv);  // warm-up: caches, fonts, the session bus
  for (int round = 0; round < options.rounds; ++round) {
    for (std::size_t k = 0; k < variants.size(); ++k)
      samples[k].push_back(measure(display, damage_base, variants[k].argv));
  }
  XCloseDisplay(display);

  auto column = [&](std::size_t k, double Sample::*field) {
    std::vector<double> out;
    for (const Sample& s : samples[k]) {
      if (s.*field >= 0)
        out.push_back(s.*field);
    }
    return out;
  };
  std::printf(
      "wenu-window's views against a bare WebKitGTK window of the same size, %d rounds "
      "in turns\n",
      options.rounds);
  std::printf(
      "  bare window: a one-line page; bare page: the view's markup as the program drew it,\n"
      "  the same style sheet, drawn at once\n");
  print_row_header("view", "wenu-window", {"bare window", "bare page"});
  for (std::size_t k = 0; k < variants.size(); ++k) {
    const Variant& v = variants[k];
    if (!v.view)
      continue;
    const struct {
      const char* what;
      double Sample::*field;
      const char* unit;
    } rows[] = {{": start to visible", &Sample::visible_ms, "ms"},
                {": first frame after map", &Sample::frame_ms, "ms"},
                {": peak memory", &Sample::memory_mib, "MiB"}};
    for (const auto& row : rows) {
      const std::vector<double> mine = column(k, row.field);
      const std::vector<double> bare = column(v.bare, row.field);
      const std::vector<double> page = column(v.page, row.field);
      print_row(v.name + row.what, mine, {&bare, &page}, row.unit);
    }
  }
  for (std::size_t k = 0; k < variants.size(); ++k) {
    const std::size_t missing = std::count_if(samples[k].begin(), samples[k].end(),
                                              [](const Sample& s) { return s.frame_ms < 0; });
    if (missing)
      std::printf("  %s: %zu runs without a drawn frame\n", variants[k].name.c_str(), missing);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 4 && std::strcmp(argv[1], "--bare-window") == 0)
    return run_bare_window(std::atoi(argv[2]), std::atoi(argv[3]));
  if (argc >= 5 && std::strcmp(argv[1], "--bare-page") == 0)
    return run_bare_page(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
  if (argc >= 4 && std::strcmp(argv[1], "--markup") == 0)
    return wenu_bench::run_main("wenu-bench-startup", take_markup, argc, argv);
  return wenu_bench::run_main("wenu-bench-startup", run, argc, argv);
}
