/*
 * Loads a room's joined and invited members, turns them into records and puts them in display
 * order. `room_members` awaits the power levels, then the member list, and hands the filled
 * records to `sort_members`. That builds one `SortKey` per record up front, so `comes_before`
 * compares ready-made keys and no name is lowered again for each comparison.
 */
#include "core/rooms/room_members.hpp"

#include <algorithm>
#include <string>

#include "core/rooms/lower_case.hpp"
#include "core/rpc/error_conversion.hpp"
#include "sdk/room_actions/room_reads.hpp"

namespace halvorsine::rooms {
namespace {

struct SortKey {
  bool is_invite;
  std::optional<std::int64_t> power_level;
  std::string name;
};

SortKey sort_key(const records::Member& member) {
  return {member.is_invite, member.power_level,
          unicode_lower(member.display_name ? *member.display_name : member.user_id)};
}

// Unlimited power (no level) stands above every level.
bool higher_power(const std::optional<std::int64_t>& a, const std::optional<std::int64_t>& b) {
  // Without a level `a` beats a numbered `b` (null over 100), while two nulls count as equal, as a
  // strict ordering needs.
  if (!a)
    return b.has_value();
  return b && *a > *b;
}

bool comes_before(const SortKey& a, const SortKey& b) {
  if (a.is_invite != b.is_invite)
    return !a.is_invite;
  if (higher_power(a.power_level, b.power_level))
    return true;
  // Asked both ways round: when neither is higher the levels are equal, and only then does the
  // name decide.
  if (higher_power(b.power_level, a.power_level))
    return false;
  return a.name < b.name;  // std::string compares bytes, a prefix first
}

}  // namespace

void sort_members(std::vector<records::Member>& members) {
  std::vector<std::pair<SortKey, records::Member>> keyed;
  keyed.reserve(members.size());
  // The key copies what it needs before the record is moved into the pair, so the move can't empty
  // it.
  for (auto& member : members)
    keyed.emplace_back(sort_key(member), std::move(member));
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return comes_before(a.first, b.first); });
  members.clear();
  for (auto& [key, member] : keyed)
    members.push_back(std::move(member));
}

boost::asio::awaitable<Expected<std::vector<records::Member>, rpc::CoreError>> room_members(
    std::shared_ptr<sdk::client::Client> client, sdk::client::Room room) {
  auto levels = co_await sdk::room_actions::room_power_levels(*client, room);
  auto listed = co_await sdk::room_actions::joined_and_invited_members(*client, room);
  // Only a failed member list fails the call; failed levels just leave the records without one.
  if (!listed)
    co_return unexpected(rpc::core_error_from_sdk(listed.error()));
  std::vector<records::Member> members;
  members.reserve(listed->size());
  for (auto& member : *listed) {
    records::Member record;
    record.user_id = std::move(member.user_id);
    record.display_name = std::move(member.display_name);
    record.avatar_url = std::move(member.avatar_url);
    // Reads `record.user_id`, since `member.user_id` has been moved from above.
    if (levels)
      record.power_level = sdk::room_actions::user_level(*levels, record.user_id);
    record.is_invite = member.membership == sdk::rooms::Membership::invite;
    members.push_back(std::move(record));
  }
  sort_members(members);
  co_return members;
}

}  // namespace halvorsine::rooms
