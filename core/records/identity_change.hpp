#pragma once

#include <array>
#include <string>
#include <string_view>

#include "core/records/json_writer.hpp"

namespace halvorsine::records {

// The trust state of a member's identity.
enum class IdentityState { kVerified, kPinned, kPinViolation, kVerificationViolation };

inline constexpr std::array<std::string_view, 4> kIdentityStateNames = {
    "verified", "pinned", "pinViolation", "verificationViolation"};

// The new trust state of one member's identity.
struct IdentityChange {
  std::string user_id{};
  IdentityState state = IdentityState::kPinned;
};

void write_json(JsonWriter& writer, IdentityState state);
void write_json(JsonWriter& writer, const IdentityChange& change);

}  // namespace halvorsine::records
