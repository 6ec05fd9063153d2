/*
 * Falls through from the stored name to the alias to a text built from the heroes other than the
 * user, where the member count decides between a list of names and the "Empty Room" forms.
 */
#include "sdk/room_list/display_name.hpp"

#include <vector>

namespace halvorsine::sdk::room_list {
namespace {

std::string joined_names(const std::vector<std::string>& names, std::uint64_t others) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Three names and no others give "A, B and C"; when others follow, the final "and" belongs to
    // their number.
    if (i > 0)
      text += (i + 1 == names.size() && others == 0) ? " and " : ", ";
    text += names[i];
  }
  if (others > 0)
    text += " and " + std::to_string(others) + (others == 1 ? " other" : " others");
  return text;
}

}  // namespace

std::optional<std::string> room_display_name(const rooms::RoomInfo& info,
                                             std::string_view own_user_id) {
  if (info.name)
    return info.name;
  if (info.canonical_alias)
    return info.canonical_alias;

  std::vector<std::string> names;
  for (const auto& hero : info.heroes) {
    if (hero.user_id != own_user_id)
      names.push_back(hero.display_name.value_or(hero.user_id));
  }
  if (!info.joined_member_count && !info.invited_member_count && names.empty())
    return std::nullopt;
  // Without counts from the server, the heroes and the user are all the members known.
  const std::uint64_t members =
      info.joined_member_count || info.invited_member_count
          ? info.joined_member_count.value_or(0) + info.invited_member_count.value_or(0)
          : names.size() + 1;
  if (members <= 1) {
    if (names.empty())
      return "Empty Room";
    return "Empty Room (was " + joined_names(names, 0) + ")";
  }
  if (names.empty())
    return "Empty Room";
  // One member is the user: 6 members and 2 heroes leave 3 others. The comparison keeps the
  // unsigned subtraction from wrapping when there are more heroes than counted members.
  const std::uint64_t others = members - 1 > names.size() ? members - 1 - names.size() : 0;
  return joined_names(names, others);
}

}  // namespace halvorsine::sdk::room_list
