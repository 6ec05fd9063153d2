/*
 * Builds the record of one room from the list item and, when given, its extras. Extras take
 * precedence field by field for the partner and the last activity, and as a pair for the
 * notification and mention counts; the other shared fields come from the item.
 */
#include "core/room_list/room_summary.hpp"

namespace halvorsine::room_list {
namespace {

using sdk::push::RoomNotificationMode;

// No mode stays no mode, so a room without a setting differs from one set to all messages.
std::optional<records::NotificationMode> wire_mode(std::optional<RoomNotificationMode> mode) {
  if (!mode)
    return std::nullopt;
  switch (*mode) {
    case RoomNotificationMode::all_messages:
      return records::NotificationMode::kAll;
    case RoomNotificationMode::mentions_and_keywords:
      return records::NotificationMode::kMentions;
    case RoomNotificationMode::mute:
      return records::NotificationMode::kMute;
  }
  return std::nullopt;
}

// The room's own avatar; for a direct chat without one, the avatar of the hero who is the first
// direct target, else of the first hero.
std::optional<std::string> avatar_of(const sdk::rooms::RoomInfo& info) {
  if (info.avatar_url)
    return info.avatar_url;
  if (info.direct_targets.empty() || info.heroes.empty())
    return std::nullopt;
  // With target b and heroes c, b this returns b's avatar, even if b has none; the first hero
  // serves only when no hero matches.
  for (const auto& hero : info.heroes)
    if (hero.user_id == info.direct_targets.front())
      return hero.avatar_url;
  return info.heroes.front().avatar_url;
}

}  // namespace

bool room_is_muted(const sdk::room_list::RoomListItem& room) {
  // A room with no mode set compares unequal to mute and counts as not muted.
  return room.notification_mode == RoomNotificationMode::mute;
}

records::RoomSummary room_summary(const sdk::room_list::RoomListItem& room,
                                  const RoomListExtras* extras) {
  const auto& info = room.info;
  records::RoomSummary summary;
  if (extras && extras->dm_user_id)
    summary.dm_user_id = extras->dm_user_id;
  else if (!info.direct_targets.empty())
    summary.dm_user_id = info.direct_targets.front();
  // Derived after both sources were tried, so a partner known only from the extras also makes the
  // room direct. The avatar still goes by the room's own targets.
  summary.is_direct = summary.dm_user_id.has_value();
  summary.id = info.room_id;
  summary.name = room.display_name;
  summary.avatar_url = avatar_of(info);
  summary.is_invite = info.membership == sdk::rooms::Membership::invite;
  summary.is_knocked = info.membership == sdk::rooms::Membership::knock;
  summary.is_favourite = info.is_favourite;
  summary.is_low_priority = info.is_low_priority;
  summary.unread_messages = room.unread.messages;
  // The flag decides, not the values: with it set, a count of 0 replaces a room count of 3.
  if (extras && extras->counts_set) {
    summary.unread_notifications = extras->notification_count;
    summary.unread_mentions = extras->mention_count;
  } else {
    summary.unread_notifications = room.unread.notifications;
    summary.unread_mentions = room.unread.mentions;
  }
  summary.marked_unread = info.marked_unread;
  summary.is_tombstoned = info.tombstoned;
  summary.is_encrypted = info.encryption == sdk::rooms::EncryptionState::encrypted;
  summary.topic = info.topic;
  summary.canonical_alias = info.canonical_alias;
  // An unknown member count is sent as 0.
  summary.member_count = info.joined_member_count.value_or(0);
  summary.notification_mode = wire_mode(room.notification_mode);
  // The whole type must match; a longer type with this prefix is not voice.
  summary.is_voice = info.room_type == "org.matrix.msc3417.call";
  summary.call_participants = info.call_participants;
  summary.last_activity =
      extras && extras->latest_activity ? extras->latest_activity : info.latest_event_ts;
  summary.is_space = info.room_type == "m.space";
  if (extras) {
    summary.dm_user_name = extras->dm_user_name;
    summary.dm_user_avatar = extras->dm_user_avatar;
  }
  return summary;
}

}  // namespace halvorsine::room_list
