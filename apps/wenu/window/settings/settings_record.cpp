// The settings record: defaults, its schema for the strict reader, and loading.
#include "settings/settings.h"

#include "json/record_binding.h"
#include "settings/file_io.h"

#include <brinn/fd.h>
#include <brinn/path.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <exception>

using wenu_json::bind;
using wenu_json::BoundField;
using wenu_json::FieldSchema;
using wenu_json::read_bool;
using wenu_json::read_optional_string;
using wenu_json::read_record;
using wenu_json::read_string;
using wenu_json::read_u16;
using wenu_json::read_u64;
using wenu_json::ReadValue;
using wenu_json::RecordSchema;
using wenu_json::schema_fields;
using wenu_json::take_fields;

namespace wenu_settings {
namespace {

using Shape = FieldSchema::Shape;

constexpr std::array<BoundField<ShortcutConfig>, 3> kShortcutBound{{
    bind<&ShortcutConfig::kind>("kind", read_string),
    bind<&ShortcutConfig::key_code>("key_code", read_u16),
    bind<&ShortcutConfig::modifiers>("modifiers", read_u64),
}};
constexpr auto kShortcutFields = schema_fields(kShortcutBound);
constexpr RecordSchema kShortcutSchema{kShortcutFields, 3};

constexpr std::array<BoundField<HeardEntry>, 2> kHeardBound{{
    bind<&HeardEntry::heard>("heard", read_string),
    bind<&HeardEntry::word>("word", read_string),
}};
constexpr auto kHeardFields = schema_fields(kHeardBound);
constexpr RecordSchema kHeardSchema{kHeardFields, 2};

void take_shortcut(const ReadValue& v, Settings& s) {
  if (v.kind != ReadValue::Kind::absent)
    take_fields(kShortcutBound, v, s.shortcut);
}

void take_heard(const ReadValue& v, Settings& s) {
  if (v.kind == ReadValue::Kind::absent)
    return;
  s.heard.clear();
  for (const ReadValue& item : v.items)
    take_fields(kHeardBound, item, s.heard.emplace_back());
}

constexpr std::array<BoundField<Settings>, 16> kSettingsBound{{
    {{"shortcut", Shape::record, nullptr, &kShortcutSchema}, take_shortcut},
    bind<&Settings::shortcut_mode>("shortcut_mode", read_optional_string),
    bind<&Settings::confirm_cancel>("confirm_cancel", read_bool),
    bind<&Settings::submits>("submits", read_bool),
    bind<&Settings::keeps_history>("keeps_history", read_bool),
    bind<&Settings::polish>("polish", read_bool),
    bind<&Settings::paragraphs>("paragraphs", read_bool),
    bind<&Settings::paragraphs_always>("paragraphs_always", read_string),
    bind<&Settings::paragraphs_never>("paragraphs_never", read_string),
    bind<&Settings::muted>("muted", read_bool),
    bind<&Settings::mic>("mic", read_optional_string),
    bind<&Settings::words>("words", read_string),
    {{"heard", Shape::record_list, nullptr, &kHeardSchema}, take_heard},
    bind<&Settings::pill>("pill", read_string),
    bind<&Settings::updates>("updates", read_bool),
    bind<&Settings::welcomed>("welcomed", read_bool),
}};
constexpr auto kSettingsFields = schema_fields(kSettingsBound);
constexpr RecordSchema kSettingsSchema{kSettingsFields, 0};

}  // namespace

Settings Settings::defaults() {
  Settings s;
  s.shortcut = ShortcutConfig{"modifier", 61, 0};
  s.shortcut_mode = "both";
  s.pill = "bottom";
  return s;
}

std::optional<Settings> parse_settings(std::string_view text) {
  std::optional<ReadValue> read = read_record(text, kSettingsSchema);
  if (!read)
    return std::nullopt;
  Settings s = Settings::defaults();
  take_fields(kSettingsBound, *read, s);
  return s;
}

std::optional<std::string> read_whole_file(const std::string& path, int* error) {
  *error = 0;
  // Non-blocking, so that a FIFO put in the file's place cannot hold the caller.
  brinn::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd) {
    *error = errno;
    return std::nullopt;
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) {
    *error = errno;
    return std::nullopt;
  }
  // Only regular files: a device such as /dev/zero would never end.
  if (!S_ISREG(st.st_mode)) {
    *error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return std::nullopt;
  }
  std::string text;
  try {
    if (st.st_size > 0)
      text.reserve(static_cast<std::size_t>(st.st_size));
    char buf[8192];
    for (;;) {
      ssize_t n = ::read(fd.get(), buf, sizeof buf);
      if (n < 0) {
        if (errno == EINTR)
          continue;
        *error = errno;
        return std::nullopt;
      }
      if (n == 0)
        break;
      text.append(buf, static_cast<std::size_t>(n));
    }
  } catch (const std::exception&) {  // bad_alloc, or length_error past max_size()
    *error = ENOMEM;
    return std::nullopt;
  }
  return text;
}

Settings load_settings(std::string_view config_dir) {
  int error = 0;
  std::optional<std::string> text =
      read_whole_file(brinn::join_path(config_dir, "settings.json"), &error);
  if (!text)
    return Settings::defaults();
  std::optional<Settings> settings = parse_settings(*text);
  return settings ? std::move(*settings) : Settings::defaults();
}

}  // namespace wenu_settings
