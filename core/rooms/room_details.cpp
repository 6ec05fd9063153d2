/*
 * Gathers a room's details from several reads, one after another, into a single record. Power
 * levels, encryption state, join rule and pins are each read on their own, so one failed read
 * leaves the others standing. The room info comes last and fills the name and the remaining
 * descriptive fields. The helpers reduce a failed read, an absent event and malformed content to
 * the same empty result.
 */
#include "core/rooms/room_details.hpp"

#include <nlohmann/json.hpp>

#include "core/rooms/room_permissions.hpp"
#include "sdk/api/answer_fields.hpp"
#include "sdk/room_actions/room_reads.hpp"
#include "sdk/room_list/display_name.hpp"

namespace halvorsine::rooms {
namespace {

using boost::asio::awaitable;
using nlohmann::json;

// Null for a failed read as well as for an absent event. The callers use the pointer only while
// the event they passed is alive.
const json* content_of(const Expected<std::optional<json>, sdk::Error>& event) {
  if (!event || !*event)
    return nullptr;
  return sdk::api::object_field(**event, "content");
}

// Without a readable rule the room counts as not public, unlike a directory entry in
// public_room_record, where a missing rule means public.
bool has_public_join_rule(const Expected<std::optional<json>, sdk::Error>& event) {
  const json* content = content_of(event);
  const std::string* rule = content ? sdk::api::string_field(*content, "join_rule") : nullptr;
  return rule && *rule == "public";
}

std::vector<std::string> pinned_event_ids(const Expected<std::optional<json>, sdk::Error>& event) {
  std::vector<std::string> ids;
  const json* content = content_of(event);
  if (!content)
    return ids;
  const auto pinned = content->find("pinned");
  if (pinned == content->end() || !pinned->is_array())
    return ids;
  for (const auto& id : *pinned) {
    if (id.is_string())
      ids.push_back(id.get<std::string>());
  }
  return ids;
}

// The own user id goes into the display name's computation. An unknown member count is shown as 0,
// the same as a count of none.
void fill_from_info(records::RoomDetails& details, const sdk::rooms::RoomInfo& info,
                    const std::string& own_user_id) {
  details.name = sdk::room_list::room_display_name(info, own_user_id);
  details.topic = info.topic;
  details.avatar_url = info.avatar_url;
  details.canonical_alias = info.canonical_alias;
  details.is_direct = !info.direct_targets.empty();
  details.is_space = info.room_type == "m.space";
  details.is_favourite = info.is_favourite;
  details.member_count = info.joined_member_count.value_or(0);
}

}  // namespace

awaitable<records::RoomDetails> build_room_details(std::shared_ptr<sdk::client::Client> client,
                                                   sdk::client::Room room) {
  const auto own = client->user_id();
  // Without a signed-in user id the lookups below run with an empty id instead of stopping.
  const std::string own_user_id = own ? own->as_string() : std::string();
  records::RoomDetails details;
  details.id = room.room_id().as_string();

  auto levels = co_await sdk::room_actions::room_power_levels(*client, room);
  if (levels) {
    details.permissions = room_permissions(*levels, own_user_id);
    details.own_power_level = sdk::room_actions::user_level(*levels, own_user_id);
  }
  auto encryption = co_await sdk::room_actions::room_encryption_state(*client, room);
  // A failed read and any state other than `encrypted` both give false.
  details.is_encrypted = encryption && *encryption == sdk::rooms::EncryptionState::encrypted;

  auto join_rules =
      co_await sdk::room_actions::stored_state_event(*client, room, "m.room.join_rules", "");
  details.is_public = has_public_join_rule(join_rules);
  auto pinned =
      co_await sdk::room_actions::stored_state_event(*client, room, "m.room.pinned_events", "");
  details.pinned_event_ids = pinned_event_ids(pinned);
  // Without room info the fields set by fill_from_info keep the record's initial values, while the
  // id and the parts read above remain.
  if (auto info = sdk::room_actions::room_info_of(*client, room))
    fill_from_info(details, *info, own_user_id);
  co_return details;
}

}  // namespace halvorsine::rooms
