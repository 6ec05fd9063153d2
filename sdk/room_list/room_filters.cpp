/*
 * Builds the tests that decide which rooms a list shows. Each factory returns a closure that owns
 * what it captured and reads nothing but the item handed to it, so a result changes only when the
 * item does. all_of joins several tests into one, and name_match_filter runs both sides through
 * normalize_for_match so that they are folded alike.
 */
#include "sdk/room_list/room_filters.hpp"

#include <algorithm>
#include <cctype>

namespace halvorsine::sdk::room_list {
namespace {

using rooms::Membership;

// Base letters of U+00C0…U+00FF, lower-case; '\0' where the code point is no letter to fold.
constexpr char kLatin1Base[64 + 1] =
    "aaaaaaaceeeeiiii"    // C0–CF
    "dnooooo\0ouuuuyts"   // D0–DF (× kept, Þ→t, ß→s)
    "aaaaaaaceeeeiiii"    // E0–EF
    "dnooooo\0ouuuuyty";  // F0–FF (÷ kept, þ→t)

}  // namespace

std::string normalize_for_match(std::string_view text) {
  std::string folded;
  folded.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      folded.push_back(static_cast<char>(std::tolower(byte)));
      continue;
    }
    // Two-byte sequences of U+00C0…U+00FF start with C3.
    if (byte == 0xC3 && i + 1 < text.size()) {
      const auto next = static_cast<unsigned char>(text[i + 1]);
      if (next >= 0x80 && next <= 0xBF) {
        // The range check keeps the index within 0 to 63. For "É", bytes C3 89, it is 0x89 - 0x80
        // = 9, which gives 'e'; the extra ++i then skips the second byte.
        const char base = kLatin1Base[next - 0x80];
        if (base != '\0') {
          folded.push_back(base);
          ++i;
          continue;
        }
      }
    }
    // Other bytes are copied one at a time: "×" (C3 97) maps to '\0', so C3 is kept here and 97 on
    // the next turn.
    folded.push_back(text[i]);
  }
  return folded;
}

RoomListFilter all_of(std::vector<RoomListFilter> filters) {
  return [filters = std::move(filters)](const RoomListItem& item) {
    // An empty list of filters passes every room.
    return std::all_of(filters.begin(), filters.end(),
                       [&](const RoomListFilter& filter) { return filter(item); });
  };
}

RoomListFilter not_left_filter() {
  return [](const RoomListItem& item) {
    const auto membership = item.info.membership;
    return membership == Membership::join || membership == Membership::invite ||
           membership == Membership::knock;
  };
}

RoomListFilter not_superseded_filter() {
  return [](const RoomListItem& item) {
    // No successor is known to the client, so there is nothing to show in this room's place.
    if (!item.successor_membership)
      return true;
    if (item.info.membership != Membership::join)
      return false;
    const auto successor = *item.successor_membership;
    return successor == Membership::invite || successor == Membership::knock;
  };
}

RoomListFilter no_joined_spaces_filter() {
  return [](const RoomListItem& item) {
    return !item.is_space() || item.info.membership == Membership::invite;
  };
}

RoomListFilter people_filter() {
  return [](const RoomListItem& item) { return item.is_direct(); };
}

RoomListFilter groups_filter() {
  return [](const RoomListItem& item) { return !item.is_direct(); };
}

RoomListFilter unread_filter() {
  return [](const RoomListItem& item) {
    // Messages that notify nobody do not count here, so a room can hold unread messages and still
    // fail.
    return item.unread.notifications != 0 || item.info.marked_unread;
  };
}

RoomListFilter favourite_filter() {
  return [](const RoomListItem& item) { return item.info.is_favourite; };
}

RoomListFilter invite_filter() {
  return [](const RoomListItem& item) { return item.info.membership == Membership::invite; };
}

RoomListFilter room_ids_filter(std::vector<std::string> room_ids) {
  return [room_ids = std::move(room_ids)](const RoomListItem& item) {
    return std::find(room_ids.begin(), room_ids.end(), item.room_id()) != room_ids.end();
  };
}

RoomListFilter name_match_filter(const std::string& query) {
  return [wanted = normalize_for_match(query)](const RoomListItem& item) {
    // The query is folded once, when the filter is built, but the name on every test. An empty
    // query is found in any name, so it passes every room that has one.
    return item.display_name &&
           normalize_for_match(*item.display_name).find(wanted) != std::string::npos;
  };
}

}  // namespace halvorsine::sdk::room_list
