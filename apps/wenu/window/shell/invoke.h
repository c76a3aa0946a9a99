// One page command call as the shell hands it to the command handler, the
// application state keyed by type, and the requests a command may make on its window.
// Nothing here needs GTK: test tools build calls of their own.
#pragma once

#include <brinn/result.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>

namespace wenu_shell {

// Requests on one window. Made on the main thread they take effect at once; made
// from another thread they are posted to the main loop and performed there.
class WindowRequests {
 public:
  virtual ~WindowRequests() = default;
  virtual const std::string& label() const = 0;
  virtual brinn::Result<void> center() = 0;
  virtual brinn::Result<void> show() = 0;
  virtual brinn::Result<void> focus() = 0;
  virtual brinn::Result<void> close() = 0;
  // Closes the window from the main loop once the current call has returned.
  virtual brinn::Result<void> post_close() = 0;
  // Runs then on the main thread once the window's page can show in the desktop's
  // light or dark theme: when the desktop has answered (or cannot), and at the latest
  // shortly after the page has loaded. At once when there is nothing to wait for.
  virtual void when_theme_known(std::function<void()> then) { then(); }
};
using Window = std::shared_ptr<WindowRequests>;

// Application-wide state, one value per type, registered once before the loop runs.
class StateManager {
 public:
  // Returns false (and keeps the first value) when T is already managed.
  template <typename T>
  bool manage(T value) {
    return values_.try_emplace(std::type_index(typeid(T)), std::make_shared<T>(std::move(value)))
        .second;
  }
  template <typename T>
  const T* get() const {
    auto it = values_.find(std::type_index(typeid(T)));
    return it == values_.end() ? nullptr : static_cast<const T*>(it->second.get());
  }

 private:
  std::unordered_map<std::type_index, std::shared_ptr<const void>> values_;
};

// The argument object of a call: JSON text, or a raw bytes payload.
struct CallArgs {
  std::string json = "{}";
  bool bytes = false;
};

// How a call is answered: ok with the JSON text of the value, or not ok with an error text.
using Reply = std::function<void(bool ok, std::string payload)>;

// One call. The handler answers it at most once; the shell answers what is left unanswered.
class Invoke {
 public:
  Invoke(std::string command, CallArgs args, const StateManager* states, Window window,
         Reply reply);
  Invoke(const Invoke&) = delete;
  Invoke& operator=(const Invoke&) = delete;

  const std::string& command() const { return command_; }

  // The managed value of type T, or the shell's error text when none is managed.
  template <typename T>
  brinn::Result<const T*> state(std::string_view type_name) const {
    const T* value = states_ ? states_->get<T>() : nullptr;
    if (!value)
      return brinn::fail(state_error(type_name));
    return value;
  }
  // A named argument, or the shell's error text ("command {} missing required key {}", ...).
  brinn::Result<std::string> text_arg(std::string_view key) const;
  brinn::Result<std::int64_t> int_arg(std::string_view key) const;
  // The window whose page made the call.
  brinn::Result<Window> window() const;

  void resolve(std::string json);  // success with a JSON value, given as its text
  void resolve_null() { resolve("null"); }
  void reject(std::string error);
  // Hands the answer over, to be given later and once; the call counts as answered
  // from now on. A call already answered gives a reply that does nothing.
  Reply defer();
  bool answered() const { return answered_; }

 private:
  friend const CallArgs& call_args(const Invoke& call);

  std::string state_error(std::string_view type_name) const;

  std::string command_;
  CallArgs args_;
  const StateManager* states_;
  Window window_;
  Reply reply_;
  bool answered_ = false;
};

// The one handler of every page command: true when it took (and answered) the call.
using CommandHandler = std::function<bool(Invoke&)>;

// The shell's answers to a call the handler did not take, or took and left unanswered.
std::string not_found_text(std::string_view command);
std::string no_answer_text(std::string_view command);

}  // namespace wenu_shell
