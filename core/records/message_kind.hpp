#pragma once

#include <array>
#include <string_view>

#include "core/records/json_value.hpp"
#include "core/records/read_result.hpp"
#include "core/records/record_shape.hpp"

namespace halvorsine::records {

// The message type of an outgoing text message: m.text, m.emote or m.notice.
enum class MessageKind { kText, kEmote, kNotice };

// The wire names, indexed by the enumeration's values in declaration order.
inline constexpr std::array<std::string_view, 3> kMessageKindNames = {"text", "emote", "notice"};

template <>
struct EnumShape<MessageKind> {
  static constexpr const auto& kNames = kMessageKindNames;
};

// Reads the name, or an object whose single key is the name and whose value is null.
ReadResult<MessageKind> decode_message_kind(JsonValue value);

}  // namespace halvorsine::records
