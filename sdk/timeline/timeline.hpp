#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/strand.hpp>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "sdk/error.hpp"
#include "sdk/event_cache/cached_event.hpp"
#include "sdk/expected.hpp"
#include "sdk/observable/observable_value.hpp"
#include "sdk/observable/observable_vector.hpp"
#include "sdk/send_queue/local_echo.hpp"
#include "sdk/timeline/echo_relations.hpp"
#include "sdk/timeline/event_filter.hpp"
#include "sdk/timeline/item_builder.hpp"
#include "sdk/timeline/item_layout.hpp"
#include "sdk/timeline/item_sources.hpp"
#include "sdk/timeline/timeline_focus.hpp"
#include "sdk/timeline/timeline_item.hpp"

namespace halvorsine::sdk::client {
class Client;
}
namespace halvorsine::sdk::rooms {
struct StoreChanges;
}

namespace halvorsine::sdk::timeline {

struct TimelineSetup {
  std::shared_ptr<client::Client> client;
  std::string room_id;
  TimelineFocus focus;
  EventFilter filter = default_event_filter;
  // The room's local echoes from the send queue, shown after the remote items; none for a
  // focus that shows none.
  std::shared_ptr<ObservableVector<send_queue::LocalEcho>> echoes;
};

// One timeline of one room: its items, kept current from the store's cached timeline (which
// sync fills), the send queue's echoes and what it fetched itself. Items change as one batch
// of diffs per change (see `ObservableVector`).
//
// Thread-safe. It stops following its sources when the last holder lets go of it.
class Timeline : public std::enable_shared_from_this<Timeline> {
 public:
  // Loads the first items for the focus and starts following its sources. Fails when the
  // focus's events cannot be loaded (for an event focus, the event and its context).
  static boost::asio::awaitable<Expected<std::shared_ptr<Timeline>, Error>> build(
      TimelineSetup setup);

  ~Timeline();
  Timeline(const Timeline&) = delete;
  Timeline& operator=(const Timeline&) = delete;

  ObservableVector<TimelineItem>& items() { return items_; }
  const TimelineFocus& focus() const { return setup_.focus; }

  // Loads up to `count` earlier events; answers whether the start has been reached. Fails
  // with "Pagination type not supported in this focus mode" for the pinned events.
  boost::asio::awaitable<Expected<bool, Error>> paginate_back(std::uint16_t count);
  // Loads up to `count` later events around a focused event; answers whether the newest event
  // has been reached. The live timeline is always at its end; threads and pinned events fail.
  boost::asio::awaitable<Expected<bool, Error>> paginate_forward(std::uint16_t count);

  // Loads the event that the reply `event_id` answers, when its details are neither loaded
  // nor loading. Fails with "Event not found in timeline: <id>" when no remote item has that
  // event id; a failed load is no failure (the details say so).
  boost::asio::awaitable<Expected<Unit, Error>> fetch_reply_details(std::string event_id);

  // The own reaction with `key` on the event `event_id`, as the loaded events and the queued
  // echoes hold it now; none when the user has no such reaction.
  std::optional<OwnReaction> own_reaction(std::string_view event_id, std::string_view key) const;

 private:
  struct Following;
  explicit Timeline(TimelineSetup setup);

  boost::asio::awaitable<Expected<Unit, Error>> load_first();
  boost::asio::awaitable<Expected<Unit, Error>> load_thread();
  boost::asio::awaitable<Expected<Unit, Error>> load_room_extras();
  boost::asio::awaitable<Expected<Unit, Error>> load_pinned();
  boost::asio::awaitable<Expected<Unit, Error>> reload_live();
  // Takes what sync added to the room after the live timeline's newest event, `expected_count`
  // events as announced; `rewritten` when cached events were rewritten in place.
  boost::asio::awaitable<void> take_newer_live(std::size_t expected_count, bool rewritten);
  // Puts the rewritten texts of `held` in place of the loaded events they differ from. Called
  // with the lock held.
  void take_rewritten(const std::vector<event_cache::CachedEvent>& held);
  // `events` (JSON texts loaded from the server) with the encrypted ones decrypted where the
  // keys allow; unchanged when the client has no encryption.
  boost::asio::awaitable<std::vector<std::string>> readable(std::vector<std::string> events);
  // Decrypts again the loaded events of a focus outside the cached timeline that are still
  // encrypted (a key may have come since).
  boost::asio::awaitable<bool> decrypt_loaded_again();
  using StoreSubscriber = ValueSubscriber<std::shared_ptr<const rooms::StoreChanges>>;
  using EchoSubscriber = VectorSubscriber<send_queue::LocalEcho>;
  // Each following task holds `following`: its cancellation signal must outlive the task.
  // `read_up_to`: the sequence of the last store write before the timeline's first read.
  static boost::asio::awaitable<void> follow_store(std::weak_ptr<Timeline> weak,
                                                   StoreSubscriber changes,
                                                   std::uint64_t read_up_to,
                                                   std::shared_ptr<Following> following);
  static boost::asio::awaitable<void> follow_echoes(std::weak_ptr<Timeline> weak,
                                                    EchoSubscriber echoes,
                                                    std::shared_ptr<Following> following);
  // Takes what one store write changed for the room; `missed` when writes were skipped.
  boost::asio::awaitable<void> take_store_change(const rooms::StoreChanges& change, bool missed);
  void start_following(std::optional<StoreSubscriber> store_changes, std::uint64_t read_up_to);
  // Builds the items from the sources as they stand and publishes the difference.
  void publish();
  // Publishes what `changes` changed, touching only the items concerned when it can.
  void publish(const ItemChanges& changes);
  // Called with the lock held.
  void publish_all();
  // The sources, for a change that the item layout cannot follow: the next publish builds
  // every item. Called with the lock held.
  ItemSources& rebuilt_sources();
  boost::asio::awaitable<Expected<Unit, Error>> load_room_extras(bool profiles, bool receipts,
                                                                 bool fully_read);

  const TimelineSetup setup_;
  const ItemSelection selection_;
  ObservableVector<TimelineItem> items_;
  std::shared_ptr<Following> following_;

  mutable std::mutex mutex_;
  ItemSources sources_;
  // Where the last build put the items; none until a build makes one (see `ItemLayout`).
  std::optional<ItemLayout> layout_;
  // The live timeline's cached run: positions of its oldest and newest events.
  std::optional<std::int64_t> oldest_position_;
  std::optional<std::int64_t> newest_position_;
  // Counts the live timeline's fresh starts from the newest events.
  std::uint64_t live_run_ = 0;
  // Tokens for going on from the loaded events (threads and event focus).
  std::optional<std::string> back_token_;
  std::optional<std::string> forward_token_;
};

}  // namespace halvorsine::sdk::timeline
