/*
 * Serves the window icon as a 32 by 32 image of four bytes per pixel, compiled in.
 */
#include "main/window_icon.h"

namespace wenu_main {

namespace {

constexpr unsigned char kPixels[32 * 32 * 4] = {
#include "main/window_icon_rgba.inc"
};

}  // namespace

wenu_shell::WindowIcon window_icon() {
  return {32, 32, kPixels};
}

}  // namespace wenu_main
