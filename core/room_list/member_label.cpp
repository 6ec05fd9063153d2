/*
 * Chooses the text a room member is shown by, and offers look-ups by JSON Pointer and by user id
 * that answer none when nothing matches.
 */
#include "core/room_list/member_label.hpp"

#include <nlohmann/json.hpp>

namespace halvorsine::room_list {
namespace {

using sdk::rooms::Membership;

// "@anna:example.org" gives "anna"; a text without a colon is kept to its end.
std::string localpart(std::string_view user_id) {
  if (user_id.starts_with('@'))
    user_id.remove_prefix(1);
  return std::string(user_id.substr(0, user_id.find(':')));
}

bool present(const sdk::rooms::RoomMember& member) {
  return member.membership == Membership::join || member.membership == Membership::invite;
}

}  // namespace

std::string member_display_label(const sdk::rooms::RoomMember& member,
                                 const std::vector<sdk::rooms::RoomMember>& members) {
  if (!member.display_name || member.display_name->empty())
    return localpart(member.user_id);
  for (const auto& other : members) {
    // The member itself may be in the list and is passed over by its id. People who have left do
    // not count, so their old names need no suffix.
    if (other.user_id != member.user_id && present(other) &&
        other.display_name == member.display_name)
      return *member.display_name + " (" + member.user_id + ")";
  }
  return *member.display_name;
}

std::optional<std::string> json_pointer_str(const nlohmann::json& value, std::string_view pointer) {
  if (!pointer.empty() && !pointer.starts_with('/'))
    return std::nullopt;
  try {
    const nlohmann::json::json_pointer path{std::string(pointer)};
    // Asking first keeps a plain missing key from costing an exception; the catch is left for
    // pointers that cannot be used at all.
    if (!value.contains(path))
      return std::nullopt;
    const auto& found = value.at(path);
    if (!found.is_string())
      return std::nullopt;
    return found.get<std::string>();
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;  // a malformed pointer, or an array index that is no number
  }
}

// The pointer leads into `members`, so it holds only as long as that vector lives and is not
// changed.
const sdk::rooms::RoomMember* find_member(const std::vector<sdk::rooms::RoomMember>& members,
                                          std::string_view user_id) {
  for (const auto& member : members)
    if (member.user_id == user_id)
      return &member;
  return nullptr;
}

}  // namespace halvorsine::room_list
