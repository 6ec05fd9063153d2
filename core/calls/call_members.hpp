#pragma once

#include <boost/asio/awaitable.hpp>
#include <memory>
#include <string>
#include <vector>

#include "core/calls/call_membership.hpp"
#include "core/client/client_state.hpp"
#include "core/records/call_member.hpp"
#include "core/rpc/core_error.hpp"
#include "core/rpc/listener.hpp"
#include "sdk/client/client.hpp"
#include "sdk/expected.hpp"
#include "sdk/rooms/room_member.hpp"

namespace halvorsine::calls {

using CallMembers = std::vector<records::CallMember>;

// The room's live call members as the local store holds them (no request), with the names and
// avatars of their stored room members, in order of joining (ties in store order).
boost::asio::awaitable<Expected<CallMembers, rpc::CoreError>> call_members(
    std::shared_ptr<sdk::client::Client> client, std::string room_id, OwnIds own);

// The room's call members for the client's own device; `invalidId` / `unknownRoom` for a room
// the client does not know.
boost::asio::awaitable<Expected<CallMembers, rpc::CoreError>> own_call_members(
    std::shared_ptr<sdk::client::Client> client, std::string room_id);

// Whether two lists hold the same members in the same order, every field compared.
bool same_call_members(const CallMembers& a, const CallMembers& b);

// A member's name for people: the display name, with the user id in parentheses when another
// present member shows the same one; the user id when it has none.
std::string member_display_text(const sdk::rooms::RoomMember& member,
                                const std::vector<sdk::rooms::RoomMember>& members);

// The room's call members at the start and again whenever they change: the list is read anew
// on every store change and every 10 seconds (so that memberships that run out go away), and
// sent only when it differs from the last one sent. A room the client does not know, or a list
// that cannot be read, ends the stream with an error-level log line.
boost::asio::awaitable<void> call_members_stream(std::weak_ptr<client::ClientState> state,
                                                 std::string room_id, rpc::Listener listener);

}  // namespace halvorsine::calls
