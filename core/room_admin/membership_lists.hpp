#pragma once

// The people of a room who are not joined members (banned, knocking, invited, left), and what
// a moderator does about them: lift a ban, let a knock in, turn it away. Also knocking on a
// room oneself.

#include <boost/asio/awaitable.hpp>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/records/member.hpp"
#include "core/rooms/core_result.hpp"
#include "core/rpc/core_error.hpp"
#include "sdk/client/client.hpp"
#include "sdk/ids/room_id.hpp"
#include "sdk/ids/user_id.hpp"

namespace halvorsine::room_admin {

// A room the client holds and a user in it, as a moderation call names them.
struct MemberTarget {
  sdk::ids::RoomId room_id;
  sdk::ids::UserId user_id;
};

// The room is looked up first (`invalidId`, `unknownRoom`), then the user id is checked.
Expected<MemberTarget, rpc::CoreError> member_target(const sdk::client::Client& client,
                                                     const std::string& room_id,
                                                     const std::string& user_id);

// "ban", "knock" and "invite" (exactly so) select themselves; anything else selects "leave".
std::string_view membership_of_filter(std::string_view filter);

// The members in that one state, as the server lists them, with the reason of their current
// membership event. Names and pictures the store knows for a member come first.
boost::asio::awaitable<Expected<std::vector<records::MemberEntry>, rpc::CoreError>>
members_in_state(std::shared_ptr<sdk::client::Client> client, std::string room_id,
                 std::string filter);

// The room is looked up before the user id is checked; the reason goes out as given.
boost::asio::awaitable<rooms::CoreResult> unban(std::shared_ptr<sdk::client::Client> client,
                                                std::string room_id, std::string user_id,
                                                std::optional<std::string> reason);
// Letting a knock in is an invite; turning it away a kick. Neither looks at the membership.
boost::asio::awaitable<rooms::CoreResult> accept_knock(std::shared_ptr<sdk::client::Client> client,
                                                       std::string room_id, std::string user_id);
boost::asio::awaitable<rooms::CoreResult> reject_knock(std::shared_ptr<sdk::client::Client> client,
                                                       std::string room_id, std::string user_id,
                                                       std::optional<std::string> reason);

// Knocks on a room named by id or alias; via entries that are no server names are dropped.
// The room is recorded as knocked in the store at once. Answers the room's id.
boost::asio::awaitable<Expected<std::string, rpc::CoreError>> knock(
    std::shared_ptr<sdk::client::Client> client, std::string target,
    std::optional<std::string> reason, std::vector<std::string> via);

}  // namespace halvorsine::room_admin
