/*
 * Writes one room-list entry as a flat JSON object. Keys come out in the order of the calls, which
 * follows the order of the fields in the struct, so a new field is easiest to check when it takes
 * the same place in both.
 */
#include "core/records/room_summary.hpp"

#include "core/records/write_json.hpp"

namespace halvorsine::records {

void write_json(JsonWriter& writer, const RoomSummary& summary) {
  writer.begin_object();
  write_member(writer, "id", summary.id);
  write_member(writer, "name", summary.name);
  write_member(writer, "avatarUrl", summary.avatar_url);
  write_member(writer, "isDirect", summary.is_direct);
  write_member(writer, "isInvite", summary.is_invite);
  write_member(writer, "isFavourite", summary.is_favourite);
  write_member(writer, "unreadMessages", summary.unread_messages);
  write_member(writer, "unreadMentions", summary.unread_mentions);
  write_member(writer, "unreadNotifications", summary.unread_notifications);
  write_member(writer, "markedUnread", summary.marked_unread);
  write_member(writer, "isVoice", summary.is_voice);
  write_member(writer, "isLowPriority", summary.is_low_priority);
  write_member(writer, "isTombstoned", summary.is_tombstoned);
  write_member(writer, "isEncrypted", summary.is_encrypted);
  write_member(writer, "dmUserId", summary.dm_user_id);
  write_member(writer, "topic", summary.topic);
  write_member(writer, "canonicalAlias", summary.canonical_alias);
  write_member(writer, "memberCount", summary.member_count);
  // Absent is a state of its own here: it says that the user chose no mode, so it must not be
  // replaced by a default mode.
  write_member(writer, "notificationMode", summary.notification_mode);
  write_member(writer, "callParticipants", summary.call_participants);
  // Optional, so that a room without a known activity differs from one whose value is 0.
  write_member(writer, "lastActivity", summary.last_activity);
  write_member(writer, "isSpace", summary.is_space);
  write_member(writer, "isKnocked", summary.is_knocked);
  write_member(writer, "dmUserName", summary.dm_user_name);
  write_member(writer, "dmUserAvatar", summary.dm_user_avatar);
  writer.end_object();
}

}  // namespace halvorsine::records
