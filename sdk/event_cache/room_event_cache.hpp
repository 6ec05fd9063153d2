#pragma once

#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "sdk/api/api_client.hpp"
#include "sdk/error.hpp"
#include "sdk/event_cache/cached_event.hpp"
#include "sdk/event_cache/messages_page.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::sdk::rooms {
class RoomStore;
}
namespace halvorsine::sdk::crypto {
class Encryption;
}

namespace halvorsine::sdk::event_cache {

// The cached timeline of one room, over the room store (see `rooms::TimelineItem`): reads runs
// of events and fills gaps and older history from the server (`/messages`, backwards),
// storing what it fetched so that the next reader finds it without a request.
//
// Sync leaves a gap with its `prev_batch` token before the events of a limited response. A run
// of events never crosses a gap: the newest run is what came after the newest gap, and going
// back from a gap first fetches the events the gap stands for.
//
// Events fetched for an encrypted room are decrypted before they are stored, when an
// encryption is given.
//
// Store work runs on the blocking pool. The store and the API must outlive the calls.
class RoomEventCache {
 public:
  RoomEventCache(std::shared_ptr<rooms::RoomStore> store, const api::ApiClient& api,
                 std::string room_id, std::shared_ptr<crypto::Encryption> encryption = nullptr);

  const std::string& room_id() const { return room_id_; }

  // At most `count` of the newest events, back to the newest gap.
  boost::asio::awaitable<Expected<CachedEvents, Error>> latest(std::size_t count);

  // At most `count` events just before `position` (none when a gap stands right before it
  // and the server has nothing for it). Fetches from the server only when the store has no
  // event between `position` and the next gap back.
  boost::asio::awaitable<Expected<CachedEvents, Error>> before(std::int64_t position,
                                                               std::uint16_t count);

  // The events after `position` up to the newest, oldest first, without a hole: a gap among
  // them (sync could carry only the newest events of a busy moment) is filled from the server
  // until it meets what is cached. None when `position` is no longer cached, or when closing the
  // gaps would take more than `max_fetched` events from the server (the caller then reads the
  // newest run afresh). `expected_count` is how many the caller expects, to read little when
  // that is all there is.
  boost::asio::awaitable<Expected<std::optional<std::vector<CachedEvent>>, Error>> after(
      std::int64_t position, std::size_t expected_count, std::size_t max_fetched = 1000);

  // The cached events from `oldest` to `newest` (both included), oldest first, as the store
  // holds them now; gaps are skipped and nothing is fetched.
  boost::asio::awaitable<Expected<std::vector<CachedEvent>, Error>> between(std::int64_t oldest,
                                                                            std::int64_t newest);

 private:
  boost::asio::awaitable<Expected<bool, Error>> fill_gap(std::int64_t gap_position,
                                                         std::string token, std::uint16_t count);
  // Decrypts the page's encrypted events in place.
  boost::asio::awaitable<void> decrypt_page(MessagesPage& page);

  std::shared_ptr<rooms::RoomStore> store_;
  const api::ApiClient& api_;
  std::string room_id_;
  std::shared_ptr<crypto::Encryption> encryption_;
};

}  // namespace halvorsine::sdk::event_cache
