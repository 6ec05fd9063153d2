#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace halvorsine::sdk::rooms {

// The newest receipt of one user, of one type ("m.read", "m.read.private"), in one thread ("" for
// an unthreaded receipt, "main" for the main timeline, else the thread root's event id).
struct Receipt {
  std::string receipt_type;
  std::string thread_id;
  std::string user_id;
  std::string event_id;
  std::optional<std::uint64_t> ts;
  friend bool operator==(const Receipt&, const Receipt&) = default;
};

}  // namespace halvorsine::sdk::rooms
