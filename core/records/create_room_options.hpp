#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/records/json_value.hpp"
#include "core/records/read_result.hpp"
#include "core/records/record_shape.hpp"
#include "core/records/shared_json.hpp"

namespace halvorsine::records {

// The room or space to create; the defaults ask for a private room.
struct CreateRoomOptions {
  // A blank name sets none.
  std::string name;
  std::optional<std::string> topic;
  // Listed in the server's directory.
  bool is_public = false;
  // The local part of the room's alias, used for a public room.
  std::optional<std::string> alias;
  bool is_space = false;
  bool is_voice = false;
  // The space that the new room is placed in.
  std::optional<std::string> parent_space_id;
  // User ids to invite.
  std::vector<std::string> invite;
  // False turns end-to-end encryption off; absent leaves the default.
  std::optional<bool> encrypted;
  // False keeps the room to the own homeserver.
  std::optional<bool> federate;
  // The join rule asked for ("knock" or "restricted").
  std::optional<std::string> access;
  // User ids of further creators of the room.
  std::vector<std::string> founders;
  std::optional<std::string> room_version;
  // A power-level content that replaces the default one.
  std::optional<SharedJson> power_levels;
  // Further state events to create the room with.
  std::vector<SharedJson> initial_state;

  friend bool operator==(const CreateRoomOptions&, const CreateRoomOptions&) = default;
};

template <>
struct RecordShape<CreateRoomOptions> {
  using R = CreateRoomOptions;
  static constexpr std::string_view kName = "CreateRoomOptions";
  static constexpr auto kMembers = std::make_tuple(
      defaulted_member("name", &R::name), defaulted_member("topic", &R::topic),
      defaulted_member("isPublic", &R::is_public), defaulted_member("alias", &R::alias),
      defaulted_member("isSpace", &R::is_space), defaulted_member("isVoice", &R::is_voice),
      defaulted_member("parentSpaceId", &R::parent_space_id),
      defaulted_member("invite", &R::invite), defaulted_member("encrypted", &R::encrypted),
      defaulted_member("federate", &R::federate), defaulted_member("access", &R::access),
      defaulted_member("founders", &R::founders), defaulted_member("roomVersion", &R::room_version),
      defaulted_member("powerLevels", &R::power_levels),
      defaulted_member("initialState", &R::initial_state));
};

ReadResult<CreateRoomOptions> decode_create_room_options(JsonValue value);

}  // namespace halvorsine::records
