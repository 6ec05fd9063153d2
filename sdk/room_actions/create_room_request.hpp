#pragma once

// Room creation in the client-server API: POST /_matrix/client/v3/createRoom.

#include <boost/asio/awaitable.hpp>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "sdk/api/api_client.hpp"
#include "sdk/ids/room_id.hpp"
#include "sdk/ids/user_id.hpp"

namespace halvorsine::sdk::room_actions {

// A JSON value that a request carries unchanged; null stands for none.
using JsonContent = std::shared_ptr<const nlohmann::json>;

// One state event the room is created with.
struct InitialStateEvent {
  std::string type;
  std::string state_key;
  JsonContent content;  // null sends an empty object
};

// The fields of the creation request; a default-made one asks for a private room with nothing
// else set, and the server's defaults apply.
struct CreateRoomRequest {
  bool is_public = false;              // visibility in the server's directory
  std::optional<std::string> preset;   // "public_chat", "private_chat", "trusted_private_chat"
  std::optional<std::string> name;
  std::optional<std::string> topic;
  std::optional<std::string> room_alias_name;  // the local part of the alias
  std::vector<ids::UserId> invite;
  std::optional<std::string> room_version;
  JsonContent creation_content;
  std::vector<InitialStateEvent> initial_state;  // in the order the room gets them
  JsonContent power_level_content_override;
  bool is_direct = false;
};

// The request's JSON body: `visibility` always; the other fields only when set (`is_direct`
// only when true, `invite` only when not empty).
nlohmann::json create_room_body(const CreateRoomRequest& request);

// Creates the room and answers its id.
boost::asio::awaitable<Expected<ids::RoomId, Error>> create_room_request(const api::ApiClient& api,
                                                                         CreateRoomRequest request);

}  // namespace halvorsine::sdk::room_actions
