#pragma once

#include <optional>
#include <string>

namespace halvorsine::sdk::push {

// What the push rules ask for one event.
struct PushActions {
  bool notify = false;
  // The `highlight` tweak set to true: the event mentions the user.
  bool highlight = false;
  std::optional<std::string> sound;
  friend bool operator==(const PushActions&, const PushActions&) = default;
};

}  // namespace halvorsine::sdk::push
