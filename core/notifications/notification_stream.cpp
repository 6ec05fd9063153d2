#include "core/notifications/notification_stream.hpp"

#include <chrono>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "core/notifications/announced_ids.hpp"
#include "core/notifications/build_notification.hpp"
#include "core/notifications/event_timestamp.hpp"
#include "core/notifications/notifications_log.hpp"
#include "core/notifications/pending_encrypted.hpp"
#include "core/room_list/room_services.hpp"
#include "sdk/client/blocking_work.hpp"
#include "sdk/crypto/room_event_decryption.hpp"

namespace halvorsine::notifications {
namespace {

using nlohmann::json;
using sdk::rooms::RoomStore;
using sdk::rooms::TimelineItem;

// One event ready to be judged: its room and its JSON text.
struct Candidate {
  std::string room_id;
  std::string event_json;
};

std::uint64_t now_ms() {
  using namespace std::chrono;
  return static_cast<std::uint64_t>(
      duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

// The events one write appended to the room's cached timeline, oldest first.
std::vector<TimelineItem> appended_items(RoomStore& store, const std::string& room_id,
                                         const sdk::rooms::TimelineAppend& append) {
  const std::size_t count = append.event_count + (append.gap ? 1 : 0);
  if (count == 0)
    return {};
  const auto end =
      append.first_position + static_cast<std::int64_t>(count) * sdk::rooms::kTimelineStride;
  auto items = store.events_before(room_id, end, count);
  if (!items)
    return {};
  std::erase_if(*items, [&](const TimelineItem& item) {
    return item.is_gap() || item.position < append.first_position;
  });
  return std::move(*items);
}

// The decrypted form of each cached event of the room, by id; encrypted ones are left out.
std::map<std::string, std::string> readable_events(RoomStore& store, const std::string& room_id) {
  std::map<std::string, std::string> readable;
  auto items = store.latest_events(room_id, sdk::crypto::kWaitingWindow);
  if (!items)
    return readable;
  for (auto& item : *items) {
    if (item.is_gap())
      continue;
    const auto event = json::parse(item.payload, nullptr, false);
    if (event.is_object() && event.value("type", "") != "m.room.encrypted")
      readable.emplace(item.event_id, std::move(item.payload));
  }
  return readable;
}

// What the stream keeps between writes.
class StreamState {
 public:
  explicit StreamState(std::uint64_t cutoff) : cutoff_(cutoff) {}

  // The candidates of one write, in order: appended messages, then waiting encrypted messages
  // that its rewrites made readable. Queues the encrypted messages it appended. Blocking.
  std::vector<Candidate> candidates_of(RoomStore& store, const sdk::rooms::StoreChanges& changes) {
    std::vector<Candidate> candidates;
    for (const auto& [room_id, append] : changes.timelines) {
      for (auto& item : appended_items(store, room_id, append)) {
        const auto event = json::parse(item.payload, nullptr, false);
        if (!event.is_object())
          continue;
        if (event.value("type", "") == "m.room.encrypted")
          pending_.queue(room_id, event, cutoff_);
        else
          candidates.push_back({room_id, std::move(item.payload)});
      }
    }
    for (const auto& room_id : changes.rewritten_timelines) {
      if (!pending_.waits_in(room_id))
        continue;
      auto readable = readable_events(store, room_id);
      auto decrypted = [&](const std::string& event_id) -> std::optional<std::string> {
        const auto found = readable.find(event_id);
        return found == readable.end() ? std::nullopt : std::optional(found->second);
      };
      for (auto& event_json : pending_.take_decrypted(room_id, decrypted))
        candidates.push_back({room_id, std::move(event_json)});
    }
    return candidates;
  }

  std::uint64_t cutoff() const { return cutoff_; }
  AnnouncedIds& announced() { return announced_; }

 private:
  const std::uint64_t cutoff_;
  PendingEncrypted pending_;
  AnnouncedIds announced_;
};

}  // namespace

boost::asio::awaitable<void> notifications_stream(std::weak_ptr<client::ClientState> weak,
                                                  rpc::Listener listener) {
  // The store only while a write is read: holding it would keep it open after sign-out.
  std::weak_ptr<RoomStore> weak_store;
  std::optional<std::string> own_user_id;
  std::optional<sdk::ValueSubscriber<std::shared_ptr<const sdk::rooms::StoreChanges>>> changes;
  if (auto state = weak.lock()) {
    own_user_id = client::own_user_id(*state);
    if (auto found = room_list::client_room_store(*state)) {
      weak_store = *found;
      changes.emplace((*found)->follow_every_change());
    }
  }
  if (!own_user_id || !changes) {
    notifications_log().info("notification stream ends: no signed-in user or no open store");
    co_return;
  }
  StreamState stream(notification_cutoff(now_ms()));
  // The first value is the write already stored when the watch began: not news.
  if (!co_await changes->next())
    co_return;
  for (;;) {
    auto next = co_await changes->next();
    if (!next)
      co_return;
    if (!*next)
      continue;
    const auto& written = **next;
    auto read = [&] {
      const auto store = weak_store.lock();
      return store ? stream.candidates_of(*store, written) : std::vector<Candidate>{};
    };
    auto candidates = co_await sdk::client::run_blocking(read);
    for (auto& candidate : candidates) {
      auto state = weak.lock();
      if (!state)
        co_return;
      auto notification = co_await build_notification(
          std::move(state), std::nullopt, std::move(candidate.room_id),
          std::move(candidate.event_json), *own_user_id, stream.cutoff());
      if (notification && stream.announced().remember(notification->event_id))
        rpc::emit_event(listener, *notification);
    }
  }
}

}  // namespace halvorsine::notifications
