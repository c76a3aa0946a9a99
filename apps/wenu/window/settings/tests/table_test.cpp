// The settings tables drive the writer as well as the reader: every member a table reads is
// written, so a row added to a table is read and written at once.
#include "settings/settings.h"
#include "settings/settings_table.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

namespace wenu_settings {
namespace {

using Change = std::function<void(Settings&)>;

// A record that differs from another in one member the tables name.
struct OneMember {
  std::string path;  // "shortcut.kind", "heard[0].word"
  Change base;       // makes the record the change starts from out of the defaults
  Change change;     // changes that member alone
};

// Any other value of the member's type.
template <typename V>
void alter(V& value) {
  if constexpr (std::is_same_v<V, bool>) {
    value = !value;
  } else if constexpr (std::is_integral_v<V>) {
    value = static_cast<V>(value + 1);
  } else if constexpr (std::is_same_v<V, std::string>) {
    value += "+";
  } else if constexpr (std::is_same_v<V, std::optional<std::string>>) {
    if (value)
      value.reset();
    else
      value = "+";
  } else if constexpr (std::is_same_v<V, std::vector<std::string>>) {
    value.push_back("+");
  } else {
    static_assert(wenu_json::kNoRuleFor<V>,
                  "a settings member of a type these tests cannot change");
  }
}

// Every one-member change of the value of type V that `at` reaches in a record made by `base`.
template <typename V>
void add_changes(std::vector<OneMember>& out, const std::string& path,
                 std::function<V&(Settings&)> at, const Change& base) {
  if constexpr (wenu_json::TableRecord<V>) {
    wenu_json::for_each_row<V>([&](const auto& row) {
      using Row = std::remove_cvref_t<decltype(row)>;
      using M = typename Row::Value;
      constexpr auto member = Row::member;
      add_changes<M>(
          out, (path.empty() ? "" : path + ".") + std::string(row.key),
          [at](Settings& s) -> M& { return at(s).*member; }, base);
    });
  } else if constexpr (wenu_json::TableRecordList<V>) {
    using E = typename wenu_json::ListOf<V>::Element;
    // One more element, and each member of a first element.
    out.push_back({path + " entry added", base, [at](Settings& s) { at(s).emplace_back(); }});
    Change with_one = [base, at](Settings& s) {
      base(s);
      at(s).emplace_back();
    };
    add_changes<E>(
        out, path + "[0]", [at](Settings& s) -> E& { return at(s).front(); }, with_one);
  } else {
    out.push_back({path, base, [at](Settings& s) { alter(at(s)); }});
  }
}

std::vector<OneMember> one_member_changes() {
  std::vector<OneMember> changes;
  add_changes<Settings>(
      changes, "", [](Settings& s) -> Settings& { return s; }, [](Settings&) {});
  return changes;
}

std::string saved_text(const Settings& settings, const wenu_test::TempDir& dir) {
  EXPECT_TRUE(save_settings(settings, dir.path()).ok());
  return wenu_test::read_text(dir / "settings.json");
}

TEST(SettingsTable, WritesEveryMemberItReads) {
  const std::vector<OneMember> changes = one_member_changes();
  // At least one for each row; the shortcut's rows and those of a heard entry add more.
  EXPECT_GT(changes.size(), std::tuple_size_v<decltype(wenu_json::RecordTable<Settings>::rows)>);
  wenu_test::TempDir tmp;
  for (const OneMember& c : changes) {
    SCOPED_TRACE(c.path);
    Settings base = Settings::defaults();
    c.base(base);
    Settings changed = base;
    c.change(changed);
    ASSERT_NE(changed, base);
    const std::string base_text = saved_text(base, tmp);
    EXPECT_EQ(load_settings(tmp.path()), base);
    EXPECT_NE(saved_text(changed, tmp), base_text);
    EXPECT_EQ(load_settings(tmp.path()), changed);
  }
}

// The written keys, at each level, are the rows of the record's table in order.
template <typename R>
void expect_table_keys(const nlohmann::ordered_json& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items())
    keys.push_back(key);
  std::vector<std::string> rows;
  wenu_json::for_each_row<R>([&](const auto& row) { rows.emplace_back(row.key); });
  EXPECT_EQ(keys, rows);
}

TEST(SettingsTable, WritesTheKeysInTableOrder) {
  Settings s = Settings::defaults();
  s.heard = {{"a", "b"}};
  const nlohmann::ordered_json written = nlohmann::ordered_json::parse(settings_text(s));
  expect_table_keys<Settings>(written);
  expect_table_keys<ShortcutConfig>(written.at("shortcut"));
  expect_table_keys<HeardEntry>(written.at("heard").at(0));
}

}  // namespace
}  // namespace wenu_settings
