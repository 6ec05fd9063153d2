#pragma once

#include <string>
#include <vector>

#include "core/records/json_writer.hpp"
#include "core/records/notification_mode.hpp"

namespace halvorsine::records {

// The account's notification preferences, read from its push rules.
struct NotificationPrefs {
  // The default modes of direct chats and of group rooms.
  NotificationMode direct_chats = NotificationMode::kAll;
  NotificationMode group_chats = NotificationMode::kAll;
  bool user_mentions = false;
  bool room_mentions = false;
  std::vector<std::string> keywords{};
};

void write_json(JsonWriter& writer, const NotificationPrefs& prefs);

}  // namespace halvorsine::records
