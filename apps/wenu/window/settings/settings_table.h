// Internal to the settings store: the table of each record, read by parse_settings and written
// by settings_text. Row order is key order in the written file and position order in the array
// form.
#pragma once

#include "json/record_binding.h"
#include "settings/settings.h"

#include <cstddef>
#include <tuple>

template <>
struct wenu_json::RecordTable<wenu_settings::ShortcutConfig> {
  using R = wenu_settings::ShortcutConfig;
  static constexpr auto rows = std::tuple{
      field<&R::kind>("kind"),
      field<&R::key_code>("key_code"),
      field<&R::modifiers>("modifiers"),
  };
  static constexpr std::size_t required = 3;
};

template <>
struct wenu_json::RecordTable<wenu_settings::HeardEntry> {
  using R = wenu_settings::HeardEntry;
  static constexpr auto rows = std::tuple{
      field<&R::heard>("heard"),
      field<&R::word>("word"),
  };
  static constexpr std::size_t required = 2;
};

template <>
struct wenu_json::RecordTable<wenu_settings::Settings> {
  using R = wenu_settings::Settings;
  static constexpr auto rows = std::tuple{
      field<&R::shortcut>("shortcut"),
      field<&R::shortcut_mode>("shortcut_mode"),
      field<&R::confirm_cancel>("confirm_cancel"),
      field<&R::submits>("submits"),
      field<&R::keeps_history>("keeps_history"),
      field<&R::polish>("polish"),
      field<&R::paragraphs>("paragraphs"),
      field<&R::paragraphs_always>("paragraphs_always"),
      field<&R::paragraphs_never>("paragraphs_never"),
      field<&R::muted>("muted"),
      field<&R::mic>("mic"),
      field<&R::words>("words"),
      field<&R::heard>("heard"),
      field<&R::pill>("pill"),
      field<&R::updates>("updates"),
      field<&R::welcomed>("welcomed"),
  };
  static constexpr std::size_t required = 0;
};
