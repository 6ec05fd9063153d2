#pragma once

#include <array>
#include <string_view>

#include "core/records/json_value.hpp"
#include "core/records/read_result.hpp"
#include "core/records/record_shape.hpp"

namespace halvorsine::records {

// The push rules for mentions: of the user, or of the whole room.
enum class MentionRule { kUser, kRoom };

// The wire names, indexed by the enumeration's values in declaration order.
inline constexpr std::array<std::string_view, 2> kMentionRuleNames = {"user", "room"};

template <>
struct EnumShape<MentionRule> {
  static constexpr const auto& kNames = kMentionRuleNames;
};

// Reads the name, or an object whose single key is the name and whose value is null.
ReadResult<MentionRule> decode_mention_rule(JsonValue value);

}  // namespace halvorsine::records
