/*
 * Translates a requested room filter into one combined test for the room list. It collects three
 * fixed tests, then adds one each for the kind, the space and the query where the request has
 * them, and joins them so that a room must pass all. Child ids are read from the space service at
 * build time, so the result does not follow later changes of the space.
 */
#include "core/room_list/space_room_filter.hpp"

namespace halvorsine::room_list {
namespace {

namespace rl = sdk::room_list;
using records::RoomKind;

// No value means that the kind adds no test, which is how kAll lets every kind through.
std::optional<rl::RoomListFilter> kind_filter(RoomKind kind) {
  switch (kind) {
    case RoomKind::kAll:
      return std::nullopt;
    case RoomKind::kPeople:
      return rl::people_filter();
    case RoomKind::kGroups:
      return rl::groups_filter();
    case RoomKind::kUnread:
      return rl::unread_filter();
    case RoomKind::kFavourites:
      return rl::favourite_filter();
    case RoomKind::kInvites:
      return rl::invite_filter();
  }
  return std::nullopt;
}

// Unicode white space at both ends (ASCII, no-break space and the other common ones) removed.
std::string trimmed(std::string_view text) {
  // The text is handled as UTF-8 bytes, so a character outside ASCII is listed as its full byte
  // sequence and removed whole.
  static constexpr std::string_view kSpaces[] = {" ",
                                                 "\t",
                                                 "\n",
                                                 "\v",
                                                 "\f",
                                                 "\r",
                                                 "\xC2\x85",
                                                 "\xC2\xA0",
                                                 "\xE1\x9A\x80",
                                                 "\xE2\x80\x80",
                                                 "\xE2\x80\x81",
                                                 "\xE2\x80\x82",
                                                 "\xE2\x80\x83",
                                                 "\xE2\x80\x84",
                                                 "\xE2\x80\x85",
                                                 "\xE2\x80\x86",
                                                 "\xE2\x80\x87",
                                                 "\xE2\x80\x88",
                                                 "\xE2\x80\x89",
                                                 "\xE2\x80\x8A",
                                                 "\xE2\x80\xA8",
                                                 "\xE2\x80\xA9",
                                                 "\xE2\x80\xAF",
                                                 "\xE2\x81\x9F",
                                                 "\xE3\x80\x80"};
  // Passes repeat until one removes nothing, since mixed spaces can come in any order. Two spaces,
  // a and a tab lose one space and the tab in the first pass, the other space in the second, and
  // the third ends the loop.
  for (bool changed = true; changed;) {
    changed = false;
    for (auto space : kSpaces) {
      if (text.starts_with(space)) {
        text.remove_prefix(space.size());
        changed = true;
      }
      // Tested again after the prefix was cut: a text of one space is empty by now, matches
      // nothing and is not shortened twice.
      if (text.ends_with(space)) {
        text.remove_suffix(space.size());
        changed = true;
      }
    }
  }
  return std::string(text);
}

// Without a service, or with an id that is not among the joined spaces, the result is an empty
// list.
std::vector<std::string> children_of(const sdk::spaces::SpaceService* spaces,
                                     const std::string& space_id) {
  if (!spaces)
    return {};
  for (auto& space : spaces->joined_spaces()) {
    if (space.room_id == space_id)
      return std::move(space.child_ids);
  }
  return {};
}

}  // namespace

rl::RoomListFilter room_list_filter_for(const records::RoomFilter& filter,
                                        const sdk::spaces::SpaceService* spaces) {
  std::vector<rl::RoomListFilter> tests = {rl::not_left_filter(), rl::not_superseded_filter(),
                                           rl::no_joined_spaces_filter()};
  if (auto kind = kind_filter(filter.kind))
    tests.push_back(std::move(*kind));
  // The test is added even when the child list is empty, so an unknown space shows no rooms
  // instead of all of them.
  if (filter.space_id)
    tests.push_back(rl::room_ids_filter(children_of(spaces, *filter.space_id)));
  if (filter.query) {
    // A query of nothing but white space trims to empty and adds no test, the same as no query.
    if (auto query = trimmed(*filter.query); !query.empty())
      tests.push_back(rl::name_match_filter(query));
  }
  return rl::all_of(std::move(tests));
}

}  // namespace halvorsine::room_list
