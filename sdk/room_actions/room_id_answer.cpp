/*
 * Turns the `room_id` text of a server answer into a checked id, reporting a missing field and an
 * unparsable id as separate malformed-answer errors, the latter with the parser's own message.
 */
#include "sdk/room_actions/room_id_answer.hpp"

#include <nlohmann/json.hpp>

#include "sdk/api/answer_fields.hpp"

namespace halvorsine::sdk::room_actions {

Expected<ids::RoomId, Error> answered_room_id(const nlohmann::json& answer,
                                              std::string_view endpoint) {
  const std::string* room_id = api::string_field(answer, "room_id");
  if (!room_id)
    return unexpected(api::malformed_answer(endpoint, "`room_id` is missing"));
  auto parsed = ids::parse_room_id(*room_id);
  if (!parsed)
    return unexpected(api::malformed_answer(endpoint, "`room_id` is invalid: " + parsed.error()));
  return std::move(*parsed);
}

}  // namespace halvorsine::sdk::room_actions
