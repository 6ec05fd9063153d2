#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

namespace halvorsine::notifications {

// An encrypted message that waits for its room key before it can be judged.
struct PendingEncryptedEvent {
  std::string session_id;
  std::string room_id;
  std::string event_id;
};

// The encrypted messages a notification stream waits on, oldest first, at most `kCapacity`:
// a newer one pushes the oldest out, which is then never announced.
class PendingEncrypted {
 public:
  static constexpr std::size_t kCapacity = 200;

  // Queues the encrypted `event` of `room_id`, unless it has no session id or event id or is
  // older than `cutoff`. Answers whether it was queued.
  bool queue(const std::string& room_id, const nlohmann::json& event, std::uint64_t cutoff);

  bool waits_in(const std::string& room_id) const;

  // Takes out, in queue order, the events of `room_id` that `decrypted` finds readable now
  // (it answers the decrypted event's JSON text, or none while it stays encrypted), and
  // answers them in that order.
  std::vector<std::string> take_decrypted(
      const std::string& room_id,
      const std::function<std::optional<std::string>(const std::string& event_id)>& decrypted);

 private:
  std::deque<PendingEncryptedEvent> events_;
};

}  // namespace halvorsine::notifications
