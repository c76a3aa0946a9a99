// Every frame of the program's window (the real program, run as a child) from its
// map until its page is drawn, under openbox, with a stand-in settings portal on the
// session bus that answers dark or light, at once or late: no frame shows black or
// the other theme's background.
#include "child_process.h"
#include "harness.h"
#include "main/window_setup.h"
#include "portal_stand_in.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>

#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using PortalAnswer = wenu_test::PortalStandIn::Answer;

constexpr unsigned long kBlack = 0x000000;

int ignore_x_error(Display*, XErrorEvent*) {
  return 0;
}

unsigned long rgb(const char* hex) {
  return std::stoul(std::string(hex).substr(1), nullptr, 16);
}

long window_pid(Display* display, Window window) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long rest = 0;
  unsigned char* data = nullptr;
  long pid = 0;
  if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), 0, 1, False,
                         XA_CARDINAL, &type, &format, &count, &rest, &data) == Success &&
      type == XA_CARDINAL && format == 32 && count == 1)
    pid = *reinterpret_cast<const long*>(data);
  if (data)
    XFree(data);
  return pid;
}

bool titled_wenu(Display* display, Window window) {
  char* name = nullptr;
  const bool match = XFetchName(display, window, &name) && name && std::strcmp(name, "Wenu") == 0;
  if (name)
    XFree(name);
  return match;
}

// The program's window under window, also before it maps (the toolkit's other
// windows of the process have other titles).
Window find_window_of(Display* display, Window window, pid_t pid) {
  if (window_pid(display, window) == pid && titled_wenu(display, window))
    return window;
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, window, &root, &parent, &children, &count))
    return 0;
  Window found = 0;
  for (unsigned int i = 0; i < count && !found; ++i)
    found = find_window_of(display, children[i], pid);
  if (children)
    XFree(children);
  return found;
}

// How one captured frame's pixels split among the colours that matter.
struct Frame {
  std::vector<unsigned long> pixels;
  bool uniform = true;
  double black = 0;  // share of the area
  double other_background = 0;
  double background = 0;
};

std::optional<Frame> capture(Display* display, Window window, unsigned long background,
                             unsigned long other_background) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable)
    return std::nullopt;
  XImage* image = XGetImage(display, window, 0, 0, unsigned(attributes.width),
                            unsigned(attributes.height), AllPlanes, ZPixmap);
  if (!image)
    return std::nullopt;
  Frame frame;
  frame.pixels.reserve(std::size_t(image->width) * image->height);
  std::size_t black = 0;
  std::size_t other = 0;
  std::size_t own = 0;
  for (int y = 0; y < image->height; ++y) {
    for (int x = 0; x < image->width; ++x) {
      unsigned long pixel = XGetPixel(image, x, y) & 0xffffff;
      frame.pixels.push_back(pixel);
      black += pixel == kBlack;
      other += pixel == other_background;
      own += pixel == background;
    }
  }
  XDestroyImage(image);
  const double area = double(frame.pixels.size());
  if (area == 0)
    return std::nullopt;
  for (unsigned long pixel : frame.pixels) {
    if (pixel != frame.pixels.front()) {
      frame.uniform = false;
      break;
    }
  }
  frame.black = black / area;
  frame.other_background = other / area;
  frame.background = own / area;
  return frame;
}

struct Scenario {
  const char* view;      // settings, history or welcome
  const char* argument;  // the program's argument for it, or null
  guint32 scheme;        // what the portal answers: 1 dark, 2 light
  PortalAnswer when;
  bool dark;  // the theme the page must show
};

struct Result {
  int frames = 0;  // distinct frames from map until drawn and a little after
  int black = 0;
  int wrong_theme = 0;
  bool mapped = false;
  bool drawn = false;
  double last_background = 0;  // the last frame's share of the expected background
};

// A late answer comes after the page has reported ready, yet within the wait: the
// program asks at start, before its page loads, and waits until 500 ms after the load.
constexpr guint kLateMs = 400;
// A frame of more than this share of black or of the other theme's background is a flash.
constexpr double kFlashShare = 0.01;
// Frames are still watched this long after the page is drawn (a late theme change).
constexpr auto kAfterDrawn = std::chrono::milliseconds(500);

// Drives the main loop (the portal answers from it) while watching the X display.
Result watch(Display* display, int damage_base, const wenu_test::ChildProcess& program,
             const Scenario& scenario) {
  const unsigned long light = rgb(wenu_main::kLightBackground);
  const unsigned long dark = rgb(wenu_main::kDarkBackground);
  const unsigned long background = scenario.dark ? dark : light;
  const unsigned long other = scenario.dark ? light : dark;
  Result result;
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  Window window = 0;
  Damage damage = 0;
  std::optional<Clock::time_point> drawn_at;
  std::vector<unsigned long> previous;
  while (Clock::now() < deadline && program.alive()) {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    if (!window) {
      window = find_window_of(display, DefaultRootWindow(display), program.pid());
    }
    while (XPending(display)) {
      XEvent event;
      XNextEvent(display, &event);
      if (window && event.type == damage_base + XDamageNotify)
        XDamageSubtract(display, damage, None, None);
    }
    if (window && !damage) {
      XWindowAttributes attributes;
      if (XGetWindowAttributes(display, window, &attributes) &&
          attributes.map_state != IsUnmapped) {
        result.mapped = true;
        damage = XDamageCreate(display, window, XDamageReportNonEmpty);
      }
    }
    // At every damage report and in between: a frame is each change of the pixels.
    if (damage) {
      std::optional<Frame> frame = capture(display, window, background, other);
      if (frame && frame->pixels != previous) {
        ++result.frames;
        result.black += frame->black > kFlashShare;
        result.wrong_theme += frame->other_background > kFlashShare;
        result.last_background = frame->background;
        if (!frame->uniform && !drawn_at)
          drawn_at = Clock::now();
        previous = std::move(frame->pixels);
      }
    }
    if (drawn_at && Clock::now() - *drawn_at > kAfterDrawn) {
      result.drawn = true;
      break;
    }
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    poll(&fd, 1, 1);
  }
  if (damage)
    XDamageDestroy(display, damage);
  return result;
}

TEST(WindowFrames, NoFrameShowsBlackOrTheOtherThemeFromMapUntilThePageIsDrawn) {
  if (!wenu_test::have_display())
    GTEST_SKIP() << "no display";
  const std::string openbox_path = wenu_test::find_openbox();
  if (openbox_path.empty())
    GTEST_SKIP() << "openbox is not installed: the frame test needs it";
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  XSetErrorHandler(ignore_x_error);
  int damage_base = 0;
  int damage_error = 0;
  ASSERT_TRUE(XDamageQueryExtension(display, &damage_base, &damage_error))
      << "the display has no DAMAGE extension";
  ASSERT_FALSE(wenu_test::window_manager_running(display))
      << "another window manager runs on this display";
  wenu_test::ChildProcess openbox(wenu_test::openbox_command(openbox_path));
  ASSERT_TRUE(openbox.started());
  ASSERT_TRUE(wenu_test::wait_managing(openbox, display)) << "openbox ended at start";

  wenu_test::PortalStandIn portal;
  ASSERT_TRUE(portal.registered());
  ASSERT_TRUE(portal.own());

  const Scenario scenarios[] = {
      {"settings", nullptr, 2, PortalAnswer::at_once, false},
      {"settings", nullptr, 1, PortalAnswer::at_once, true},
      {"settings", nullptr, 1, PortalAnswer::late, true},
      {"settings", nullptr, 1, PortalAnswer::never, false},
      {"history", "--history", 2, PortalAnswer::at_once, false},
      {"history", "--history", 1, PortalAnswer::at_once, true},
      {"history", "--history", 1, PortalAnswer::late, true},
      {"welcome", "--welcome", 2, PortalAnswer::at_once, false},
      {"welcome", "--welcome", 1, PortalAnswer::at_once, true},
      {"welcome", "--welcome", 1, PortalAnswer::late, true},
  };
  const char* whens[] = {"at once", "late", "never"};
  for (const Scenario& scenario : scenarios) {
    portal.answer(scenario.scheme, scenario.when, kLateMs);
    std::vector<std::string> argv{WENU_WINDOW_PROGRAM};
    if (scenario.argument)
      argv.push_back(scenario.argument);
    const int reads = portal.reads();
    Result result;
    {
      wenu_test::ChildProcess program(argv);
      ASSERT_TRUE(program.started());
      result = watch(display, damage_base, program, scenario);
    }
    portal.drop_held();
    const std::string name = std::string(scenario.view) + ", " +
                             (scenario.dark ? "dark" : "light") + ", portal answers " +
                             whens[int(scenario.when)];
    std::printf("%-44s %3d frames, %d black, %d of the other theme\n", name.c_str(), result.frames,
                result.black, result.wrong_theme);
    EXPECT_EQ(portal.reads(), reads + 1) << name << ": the program asked the portal once";
    EXPECT_TRUE(result.mapped) << name;
    EXPECT_TRUE(result.drawn) << name << ": the page was never drawn";
    EXPECT_GT(result.frames, 0) << name;
    EXPECT_EQ(result.black, 0) << name;
    EXPECT_EQ(result.wrong_theme, 0) << name;
    // The page itself is in the theme: its background is most of the last frame.
    EXPECT_GT(result.last_background, 0.3) << name;
  }
  XCloseDisplay(display);
}

}  // namespace
