#pragma once

#include <array>
#include <string_view>

#include "core/records/json_writer.hpp"

namespace halvorsine::records {

// When a room notifies: on every message, only on mentions, or never.
enum class NotificationMode { kAll, kMentions, kMute };

// The wire names, indexed by the enumeration's values in declaration order.
inline constexpr std::array<std::string_view, 3> kNotificationModeNames = {"all", "mentions",
                                                                           "mute"};

void write_json(JsonWriter& writer, NotificationMode mode);

}  // namespace halvorsine::records
