/*
 * Builds an application's per-user directory paths purely as strings. The home directory comes
 * from HOME, then USERPROFILE, then "." when neither is usable. The application name is
 * lower-cased. Each directory is its XDG variable, or the home joined with a fixed relative
 * fallback, and is then joined with that name.
 */
#include <brinn/dirs.h>
#include <brinn/env.h>

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace brinn {
namespace {

// An absolute b replaces a; otherwise a, one '/' when a needs it, then b.
std::string join(std::string_view a, std::string_view b) {
  if (!b.empty() && b.front() == '/')
    return std::string(b);
  std::string out(a);
  // An empty a gets no slash, so join("", ".cache") is ".cache" rather than "/.cache". An a that
  // already ends in '/', such as "/home/a/", is not given a second one.
  if (!out.empty() && out.back() != '/')
    out.push_back('/');
  out.append(b);
  return out;
}

// Unicode default lower-casing (root locale, so the final-sigma rule applies).
std::string lower_case(std::string_view name) {
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(
      icu::StringPiece(name.data(), static_cast<int32_t>(name.size())));
  text.toLower(icu::Locale::getRoot());
  std::string out;
  text.toUTF8String(out);
  return out;
}

std::string home_dir() {
  if (auto v = usable_env("HOME"))
    return std::string(*v);
  if (auto v = usable_env("USERPROFILE"))
    return std::string(*v);
  // With neither variable usable, every fallback becomes relative to the working directory, for
  // example "./.config/wenu".
  return ".";
}

}  // namespace

std::string xdg_dir(std::string_view home, std::string_view app, const char* variable,
                    std::string_view default_relative) {
  if (auto v = usable_env(variable))
    return join(*v, app);
  return join(join(home, default_relative), app);
}

AppDirs AppDirs::make(std::string_view app_name) {
  const std::string home = home_dir();
  const std::string app = lower_case(app_name);
  AppDirs dirs;
  dirs.state = xdg_dir(home, app, "XDG_STATE_HOME", ".local/state");
  // Runtime does not fall back to the home: when XDG_RUNTIME_DIR is unusable it copies state,
  // which therefore has to be computed first.
  if (auto v = usable_env("XDG_RUNTIME_DIR")) {
    dirs.runtime = join(*v, app);
  } else {
    dirs.runtime = dirs.state;
  }
  dirs.data = xdg_dir(home, app, "XDG_DATA_HOME", ".local/share");
  dirs.config = xdg_dir(home, app, "XDG_CONFIG_HOME", ".config");
  return dirs;
}

}  // namespace brinn
