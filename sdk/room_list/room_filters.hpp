#pragma once

#include <functional>
#include <string>
#include <vector>

#include "sdk/room_list/room_list_item.hpp"

namespace halvorsine::sdk::room_list {

// A test over one room of the list; the list shows the rooms that pass.
using RoomListFilter = std::function<bool(const RoomListItem&)>;

// Passes a room when every filter passes, tried in order (the first failure ends the test).
RoomListFilter all_of(std::vector<RoomListFilter> filters);

// Joined, invited and knocked rooms; not left or banned ones.
RoomListFilter not_left_filter();
// Hides a room replaced by a successor the client holds: always when the room itself is not
// joined, else once the successor is joined, left or banned (an invite to it is not enough).
RoomListFilter not_superseded_filter();
// Hides spaces, except invitations to them.
RoomListFilter no_joined_spaces_filter();
// Direct chats / every other room.
RoomListFilter people_filter();
RoomListFilter groups_filter();
// Unread notifications counted by the client, or marked unread.
RoomListFilter unread_filter();
RoomListFilter favourite_filter();
RoomListFilter invite_filter();
// The room's id is one of `room_ids`.
RoomListFilter room_ids_filter(std::vector<std::string> room_ids);
// The room's display name contains `query`, both normalised (case and common accents
// folded). A room without a display name never matches.
RoomListFilter name_match_filter(const std::string& query);

// Lower-cases ASCII and Latin letters and drops the accents of the common Latin ones, so that
// "Émile" and "emile" compare equal.
std::string normalize_for_match(std::string_view text);

}  // namespace halvorsine::sdk::room_list
