/*
 * Implements Invoke. Each argument getter reparses the call's JSON text and turns a missing key, a
 * bytes payload or a wrong type into the same error texts. resolve, reject and defer share the
 * answered_ flag, so only the first of them reaches the reply. The free functions give the texts
 * the shell answers with itself.
 */
#include "shell/invoke.h"

#include "shell/json_mismatch.h"
#include "shell/lone_surrogates.h"

#include <nlohmann/json.hpp>

#include <utility>

namespace wenu_shell {

namespace {

std::string missing_key(const std::string& command, std::string_view key) {
  return "command " + command + " missing required key " + std::string(key);
}

std::string invalid_args(const std::string& command, std::string_view key,
                         const std::string& description) {
  return "invalid args `" + std::string(key) + "` for command `" + command + "`: " + description;
}

std::string bytes_payload(const std::string& command, std::string_view key) {
  return "command " + command + " expected a value for key " + std::string(key) +
         " but the IPC call used a bytes payload";
}

// The value under key, or the error text for a bytes payload, a non-object or a
// missing key. A lone surrogate escape in a string reads as U+FFFD.
brinn::Result<nlohmann::json> arg_value(const std::string& command, const CallArgs& args,
                                        std::string_view key) {
  if (args.bytes)
    return brinn::fail(bytes_payload(command, key));
  // Parsing without exceptions yields a discarded value on malformed text; that is no object, so
  // bad JSON reads as a missing key rather than throwing.
  nlohmann::json object = nlohmann::json::parse(replace_lone_surrogates(args.json), nullptr, false);
  if (!object.is_object())
    return brinn::fail(missing_key(command, key));
  auto it = object.find(key);
  if (it == object.end())
    return brinn::fail(missing_key(command, key));
  return std::move(*it);
}

}  // namespace

Invoke::Invoke(std::string command, CallArgs args, const StateManager* states, Window window,
               Reply reply)
    : command_(std::move(command)),
      args_(std::move(args)),
      states_(states),
      window_(std::move(window)),
      reply_(std::move(reply)) {}

brinn::Result<std::string> Invoke::text_arg(std::string_view key) const {
  auto value = arg_value(command_, args_, key);
  if (!value)
    return brinn::fail(value.error());
  if (!value->is_string()) {
    return brinn::fail(invalid_args(command_, key, describe_mismatch(*value, "a string")));
  }
  return value->get<std::string>();
}

brinn::Result<std::int64_t> Invoke::int_arg(std::string_view key) const {
  auto value = arg_value(command_, args_, key);
  if (!value)
    return brinn::fail(value.error());
  // The parser stores non-negative integers as unsigned, so this branch takes negative ones; e.g.
  // -3 returns -3.
  if (value->is_number_integer() && !value->is_number_unsigned()) {
    return value->get<std::int64_t>();
  }
  if (value->is_number_unsigned()) {
    auto n = value->get<std::uint64_t>();
    // 9223372036854775807 passes; 9223372036854775808 fails as "invalid value: integer
    // `9223372036854775808`, expected i64". A float such as 1.5 falls through to the type mismatch
    // below.
    if (n <= static_cast<std::uint64_t>(INT64_MAX))
      return static_cast<std::int64_t>(n);
    return brinn::fail(invalid_args(command_, key, describe_out_of_range(*value, "i64")));
  }
  return brinn::fail(invalid_args(command_, key, describe_mismatch(*value, "i64")));
}

brinn::Result<Window> Invoke::window() const {
  if (!window_)
    return brinn::fail("command " + command_ + " has no calling window");
  return window_;
}

void Invoke::resolve(std::string json) {
  // The first answer wins and later resolve or reject calls are dropped. An empty reply_ still
  // marks the call answered, so the shell does not answer it again.
  if (answered_)
    return;
  answered_ = true;
  if (reply_)
    reply_(true, std::move(json));
}

void Invoke::reject(std::string error) {
  if (answered_)
    return;
  answered_ = true;
  if (reply_)
    reply_(false, std::move(error));
}

Reply Invoke::defer() {
  // Marking the call answered before handing the reply over means a later resolve or reject on
  // this call does nothing, and the caller alone owns the answer.
  bool was_answered = std::exchange(answered_, true);
  if (was_answered || !reply_)
    return [](bool, std::string) {};
  return std::move(reply_);
}

std::string Invoke::state_error(std::string_view type_name) const {
  return "state " + std::string(type_name) + " is not managed for command " + command_;
}

std::string not_found_text(std::string_view command) {
  return "command " + std::string(command) + " not found";
}

std::string no_answer_text(std::string_view command) {
  return "command " + std::string(command) + " gave no answer";
}

}  // namespace wenu_shell
