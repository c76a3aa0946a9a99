// The settings record: defaults, its schema for the strict reader, and loading.
#include "settings/settings.h"

#include "record/record_reader.h"
#include "settings/file_io.h"

#include <brinn/fd.h>
#include <brinn/path.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <exception>

namespace wenu_window {
namespace {

using Shape = FieldSchema::Shape;

constexpr std::array<FieldSchema, 3> kShortcutFields{{
    {"kind", Shape::scalar, read_string, nullptr},
    {"key_code", Shape::scalar, read_u16, nullptr},
    {"modifiers", Shape::scalar, read_u64, nullptr},
}};
constexpr RecordSchema kShortcutSchema{kShortcutFields, 3};

constexpr std::array<FieldSchema, 2> kHeardFields{{
    {"heard", Shape::scalar, read_string, nullptr},
    {"word", Shape::scalar, read_string, nullptr},
}};
constexpr RecordSchema kHeardSchema{kHeardFields, 2};

constexpr std::array<FieldSchema, 16> kSettingsFields{{
    {"shortcut", Shape::record, nullptr, &kShortcutSchema},
    {"shortcut_mode", Shape::scalar, read_optional_string, nullptr},
    {"confirm_cancel", Shape::scalar, read_bool, nullptr},
    {"submits", Shape::scalar, read_bool, nullptr},
    {"keeps_history", Shape::scalar, read_bool, nullptr},
    {"polish", Shape::scalar, read_bool, nullptr},
    {"paragraphs", Shape::scalar, read_bool, nullptr},
    {"paragraphs_always", Shape::list, read_string, nullptr},
    {"paragraphs_never", Shape::list, read_string, nullptr},
    {"muted", Shape::scalar, read_bool, nullptr},
    {"mic", Shape::scalar, read_optional_string, nullptr},
    {"words", Shape::list, read_string, nullptr},
    {"heard", Shape::record_list, nullptr, &kHeardSchema},
    {"pill", Shape::scalar, read_string, nullptr},
    {"updates", Shape::scalar, read_bool, nullptr},
    {"welcomed", Shape::scalar, read_bool, nullptr},
}};
constexpr RecordSchema kSettingsSchema{kSettingsFields, 0};

bool given(const ReadValue& v) {
  return v.kind != ReadValue::Kind::absent;
}

void take(const ReadValue& v, bool& out) {
  if (given(v))
    out = v.boolean;
}
void take(const ReadValue& v, std::string& out) {
  if (given(v))
    out = v.text;
}
void take(const ReadValue& v, std::optional<std::string>& out) {
  if (!given(v))
    return;
  if (v.kind == ReadValue::Kind::null) {
    out.reset();
  } else {
    out = v.text;
  }
}
void take(const ReadValue& v, std::vector<std::string>& out) {
  if (!given(v))
    return;
  out.clear();
  out.reserve(v.items.size());
  for (const ReadValue& item : v.items)
    out.push_back(item.text);
}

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
  const std::vector<ReadValue>& f = read->items;
  Settings s = Settings::defaults();
  if (given(f[0])) {
    const std::vector<ReadValue>& k = f[0].items;
    s.shortcut.kind = k[0].text;
    s.shortcut.key_code = static_cast<std::uint16_t>(k[1].number);
    s.shortcut.modifiers = k[2].number;
  }
  take(f[1], s.shortcut_mode);
  take(f[2], s.confirm_cancel);
  take(f[3], s.submits);
  take(f[4], s.keeps_history);
  take(f[5], s.polish);
  take(f[6], s.paragraphs);
  take(f[7], s.paragraphs_always);
  take(f[8], s.paragraphs_never);
  take(f[9], s.muted);
  take(f[10], s.mic);
  take(f[11], s.words);
  if (given(f[12])) {
    for (const ReadValue& e : f[12].items)
      s.heard.push_back({e.items[0].text, e.items[1].text});
  }
  take(f[13], s.pill);
  take(f[14], s.updates);
  take(f[15], s.welcomed);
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

}  // namespace wenu_window
