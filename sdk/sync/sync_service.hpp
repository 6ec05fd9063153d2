#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "sdk/api/api_client.hpp"
#include "sdk/error.hpp"
#include "sdk/ids/user_id.hpp"
#include "sdk/observable/observable_value.hpp"
#include "sdk/rooms/room_store.hpp"
#include "sdk/sync/room_list_load_state.hpp"
#include "sdk/sync/sync_state.hpp"

namespace halvorsine::sdk::sync {

struct SyncSettings {
  // Events per room in each response.
  unsigned timeline_limit = 20;
  // How long the server may hold a sync open while nothing happens.
  std::chrono::milliseconds long_poll_timeout{20'000};
  // How long a sync's answer may take beyond the long poll before the request is given up.
  std::chrono::milliseconds answer_margin{30'000};
  // How long the first sync of a store may take: the server builds the whole account's state
  // for it, which on a large account takes minutes.
  std::chrono::milliseconds initial_sync_timeout{15 * 60'000};
  // The wait before trying again: doubled after each failure up to the cap.
  std::chrono::milliseconds initial_backoff{500};
  std::chrono::milliseconds max_backoff{30'000};
  // While offline the cap is lower, so that the service notices soon that the server is back.
  std::chrono::milliseconds max_offline_backoff{5'000};
  // Failures in a row (other than an unreachable server) after which the service ends in
  // error.
  unsigned failures_before_error = 5;
};

// What the sync service works with; the client that owns it hands these over.
struct SyncServiceParts {
  boost::asio::any_io_executor executor;           // runs the loop
  boost::asio::any_io_executor blocking_executor;  // runs the store work
  std::shared_ptr<const api::ApiClient> api;       // authenticated as `own_user_id`
  // Held by the client that owns the store; the service holds it only while it stores, so
  // that the client can close the store whether sync runs or not. A loop that finds it closed
  // ends in error.
  std::weak_ptr<rooms::RoomStore> rooms;
  ids::UserId own_user_id;
  SyncSettings settings;
  // Runs after each stored response, before the next request, with what the response changed
  // (the encryption layer's turn: it takes the to-device events and decrypts new events). Its
  // failures are its own to report; none: nothing runs.
  std::function<boost::asio::awaitable<void>(std::shared_ptr<const rooms::StoreChanges>)>
      after_store;
};

// The sync loop of one client: classic `/sync` long-polls with an uploaded filter, each
// response stored with its `next_batch` token in one transaction of the room store and its
// changes published after the commit (see `RoomStore`). One per client; the first request of
// a store without a token is an initial sync, later ones (after a restart too) go on from the
// stored token.
//
// Thread-safe; `start` and `stop` return at once. The loop runs on a strand of the executor;
// the store work on the blocking executor.
class SyncService : public std::enable_shared_from_this<SyncService> {
 public:
  static std::shared_ptr<SyncService> create(SyncServiceParts parts);
  ~SyncService();
  SyncService(const SyncService&) = delete;
  SyncService& operator=(const SyncService&) = delete;

  // Starts the loop: from idle, terminated or error. Running: nothing changes. Offline: the
  // loop is started afresh, trying at once.
  void start();
  // Stops the loop (state terminated): a request under way is cancelled at once; a response
  // being stored is stored whole. A later `start` goes on from the stored token.
  void stop();

  ObservableValue<SyncState>& state() { return state_; }
  ObservableValue<RoomListLoadState>& room_list_load_state() { return load_state_; }
  // The store the service writes into; none once its owner closed it.
  std::shared_ptr<rooms::RoomStore> room_store() const { return parts_.rooms.lock(); }

  // The failure that ended the loop in error; none otherwise.
  std::optional<Error> last_error() const;

 private:
  struct Loop;
  explicit SyncService(SyncServiceParts parts);

  void start_loop_locked();
  // Changes the states only while `loop` is the current loop.
  void enter_running(const Loop& loop);
  void enter_offline(const Loop& loop);
  void enter_error(const Loop& loop, const Error& error);

  const SyncServiceParts parts_;
  mutable std::mutex mutex_;
  std::shared_ptr<Loop> loop_;
  std::optional<Error> last_error_;
  ObservableValue<SyncState> state_{SyncState::idle};
  ObservableValue<RoomListLoadState> load_state_;
};

}  // namespace halvorsine::sdk::sync
