/*
 * Holds encrypted events back until a caller-supplied check can read them. queue() admits an event
 * once its fields and age pass, and take_decrypted() removes those that have become readable. An
 * event that stays unreadable keeps its place until newer ones push it out.
 */
#include "core/notifications/pending_encrypted.hpp"

#include <nlohmann/json.hpp>

#include "core/notifications/event_timestamp.hpp"

namespace halvorsine::notifications {

bool PendingEncrypted::queue(const std::string& room_id, const nlohmann::json& event,
                             std::uint64_t cutoff) {
  if (!event.is_object())
    return false;
  const auto content = event.find("content");
  if (content == event.end() || !content->is_object())
    return false;
  const auto session = content->find("session_id");
  const auto id = event.find("event_id");
  if (session == content->end() || !session->is_string() || id == event.end() || !id->is_string())
    return false;
  // An event whose timestamp equals the cutoff is still queued.
  if (event_timestamp(event) < cutoff)
    return false;
  // With 200 events held, the 201st drops the front one first.
  if (events_.size() == kCapacity)
    events_.pop_front();
  events_.push_back({session->get<std::string>(), room_id, id->get<std::string>()});
  return true;
}

bool PendingEncrypted::waits_in(const std::string& room_id) const {
  for (const auto& event : events_)
    if (event.room_id == room_id)
      return true;
  return false;
}

std::vector<std::string> PendingEncrypted::take_decrypted(
    const std::string& room_id,
    const std::function<std::optional<std::string>(const std::string& event_id)>& decrypted) {
  std::vector<std::string> taken;
  for (auto it = events_.begin(); it != events_.end();) {
    if (it->room_id == room_id) {
      if (auto readable = decrypted(it->event_id)) {
        taken.push_back(std::move(*readable));
        // erase() answers the iterator after the removed event, so stepping again here would skip
        // one.
        it = events_.erase(it);
        continue;
      }
    }
    ++it;
  }
  return taken;
}

}  // namespace halvorsine::notifications
