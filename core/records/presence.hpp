#pragma once

#include <array>
#include <string_view>

#include "core/records/json_writer.hpp"

namespace halvorsine::records {

// A Matrix presence state: published by the user, and reported for other users.
enum class Presence { kOnline, kUnavailable, kOffline };

// The wire names, indexed by the enumeration's values in declaration order.
inline constexpr std::array<std::string_view, 3> kPresenceNames = {"online", "unavailable",
                                                                   "offline"};

void write_json(JsonWriter& writer, Presence presence);

}  // namespace halvorsine::records
