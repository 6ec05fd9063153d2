#pragma once

#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/records/json_value.hpp"
#include "core/records/read_result.hpp"
#include "core/records/record_shape.hpp"

namespace halvorsine::records {

// The users and the room that an outgoing message mentions.
struct MentionsInput {
  std::vector<std::string> user_ids;
  // The whole room is mentioned.
  bool room = false;

  friend bool operator==(const MentionsInput&, const MentionsInput&) = default;
};

template <>
struct RecordShape<MentionsInput> {
  static constexpr std::string_view kName = "MentionsInput";
  static constexpr auto kMembers =
      std::make_tuple(defaulted_member("userIds", &MentionsInput::user_ids),
                      defaulted_member("room", &MentionsInput::room));
};

ReadResult<MentionsInput> decode_mentions_input(JsonValue value);

}  // namespace halvorsine::records
