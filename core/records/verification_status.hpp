#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/records/json_writer.hpp"

namespace halvorsine::records {

// One emoji of an emoji comparison: the emoji itself and its name.
struct VerificationEmoji {
  std::string symbol{};
  std::string description{};
};

// The state of one verification flow after a change.
struct VerificationStatus {
  // A request has been made and waits for the other side.
  struct Requested {
    static constexpr std::string_view kTag = "requested";
  };
  // A request came in; `is_self` when it comes from another device of the same account.
  struct Incoming {
    static constexpr std::string_view kTag = "incoming";
    std::string other_user{};
    bool is_self = false;
  };
  // Both sides accepted the request; the emoji comparison can start.
  struct Ready {
    static constexpr std::string_view kTag = "ready";
  };
  // The other side started an emoji comparison, waiting to be accepted.
  struct SasIncoming {
    static constexpr std::string_view kTag = "sasIncoming";
  };
  // An emoji comparison is under way; its emojis have not arrived yet.
  struct SasStarted {
    static constexpr std::string_view kTag = "sasStarted";
  };
  // The emojis to compare, in order, and the three numbers of the same comparison.
  struct Emojis {
    static constexpr std::string_view kTag = "emojis";
    std::vector<VerificationEmoji> emojis{};
    std::array<std::uint16_t, 3> decimals{};
  };
  // This side confirmed that the emojis match and waits for the other side.
  struct Confirmed {
    static constexpr std::string_view kTag = "confirmed";
  };
  struct Done {
    static constexpr std::string_view kTag = "done";
  };
  // The flow ended without success.
  struct Cancelled {
    static constexpr std::string_view kTag = "cancelled";
    std::string reason{};
    bool by_us = false;
  };

  std::variant<Requested, Incoming, Ready, SasIncoming, SasStarted, Emojis, Confirmed, Done,
               Cancelled>
      value;
};

void write_json(JsonWriter& writer, const VerificationEmoji& emoji);
void write_json(JsonWriter& writer, const VerificationStatus& status);

}  // namespace halvorsine::records
