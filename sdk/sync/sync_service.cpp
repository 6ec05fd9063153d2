#include "sdk/sync/sync_service.hpp"

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <nlohmann/json.hpp>

#include "sdk/client/blocking_work.hpp"
#include "sdk/sync/sync_backoff.hpp"
#include "sdk/sync/sync_failure.hpp"
#include "sdk/sync/sync_filter.hpp"
#include "sdk/sync/sync_log.hpp"
#include "sdk/sync/sync_request.hpp"
#include "sdk/sync/sync_response_store.hpp"
#include "sdk/sync/sync_token.hpp"

namespace halvorsine::sdk::sync {
namespace {

namespace asio = boost::asio;

struct PreparedLoop {
  std::optional<std::string> since;
  std::optional<std::string> filter_id;
};

Error store_closed() {
  return Error::local("the store was closed");
}

}  // namespace

// One run of the loop, from a start to its end. Everything but the service's states lives
// here, so that a loop still winding down (a request under way when it was stopped) touches
// nothing of a newer loop, and the service can go away while a request is under way.
struct SyncService::Loop : std::enable_shared_from_this<Loop> {
  Loop(std::weak_ptr<SyncService> owner, const SyncServiceParts& parts)
      : service(std::move(owner)),
        strand(asio::make_strand(parts.executor)),
        timer(strand),
        blocking(parts.blocking_executor),
        api(parts.api),
        rooms(parts.rooms),
        user_id(parts.own_user_id.as_string()),
        settings(parts.settings),
        after_store(parts.after_store),
        backoff(settings.initial_backoff, settings.max_backoff),
        offline_backoff(settings.initial_backoff, settings.max_offline_backoff) {}

  // From any thread. A request under way is cancelled, so that a stopped loop keeps no
  // connection, and through it no client, alive.
  void request_stop() {
    asio::post(strand, [self = shared_from_this()] {
      self->stopped = true;
      self->timer.cancel();
      if (self->cancel_request)
        self->cancel_request->emit(asio::cancellation_type::terminal);
    });
  }

  asio::awaitable<void> run();

 private:
  asio::awaitable<Expected<Unit, Error>> sync_once();
  asio::awaitable<Expected<Unit, Error>> prepare();
  // Answers whether the loop goes on.
  asio::awaitable<bool> handle_failure(const Error& error);

  // Waits until `wait` has passed or the loop is stopped.
  asio::awaitable<void> sleep(std::chrono::milliseconds wait) {
    timer.expires_after(wait);
    boost::system::error_code ignored;
    co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, ignored));
  }

  // Starts the request that `make` makes; its result goes into the slot answered. Not a
  // coroutine: g++ 12 destroys a coroutine's by-value parameter twice when it was moved into a
  // lambda's capture, so `make` goes straight into the spawned lambda.
  template <class Make>
  auto launch(Make make);
  // The request's result, or none when the loop is stopped first: the request then goes on
  // unobserved and its result is dropped.
  template <class Result>
  asio::awaitable<std::optional<Result>> until_stopped(std::shared_ptr<std::optional<Result>> slot);

  template <class Call>
  void with_service(Call&& call) {
    if (auto owner = service.lock())
      call(*owner);
  }

 public:
  const std::weak_ptr<SyncService> service;
  asio::strand<asio::any_io_executor> strand;

 private:
  // Touched on the strand only.
  asio::steady_timer timer;
  // Of the one request under way. Shared with the request, which may outlive the loop while
  // it winds down after a stop, and whose cancellation state lives in the signal.
  std::shared_ptr<asio::cancellation_signal> cancel_request;
  bool stopped = false;
  bool prepared = false;
  bool quick_next = true;    // the next request answers at once instead of long-polling
  bool unreachable = false;  // since the last success
  unsigned failures = 0;
  std::optional<std::string> since;
  std::optional<std::string> filter_id;

  const asio::any_io_executor blocking;
  const std::shared_ptr<const api::ApiClient> api;
  const std::weak_ptr<rooms::RoomStore> rooms;
  const std::string user_id;
  const SyncSettings settings;
  const std::function<asio::awaitable<void>(std::shared_ptr<const rooms::StoreChanges>)>
      after_store;
  SyncBackoff backoff;
  SyncBackoff offline_backoff;
};

template <class Make>
auto SyncService::Loop::launch(Make make) {
  using Result = typename std::invoke_result_t<Make&>::value_type;
  auto slot = std::make_shared<std::optional<Result>>();
  // The request holds the loop only weakly, and a stop cancels it: a stopped loop goes at
  // once, not when a long poll ends.
  cancel_request = std::make_shared<asio::cancellation_signal>();
  auto request = [weak = weak_from_this(), slot, signal = cancel_request,
                  make = std::move(make)]() mutable -> asio::awaitable<void> {
    auto result = co_await make();
    if (auto self = weak.lock()) {
      *slot = std::move(result);
      self->timer.cancel();
    }
  };
  asio::co_spawn(strand, std::move(request),
                 asio::bind_cancellation_slot(cancel_request->slot(), asio::detached));
  return slot;
}

template <class Result>
asio::awaitable<std::optional<Result>> SyncService::Loop::until_stopped(
    std::shared_ptr<std::optional<Result>> slot) {
  while (!*slot && !stopped) {
    timer.expires_at(asio::steady_timer::time_point::max());
    boost::system::error_code ignored;
    co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, ignored));
  }
  if (stopped)
    co_return std::nullopt;
  co_return std::move(*slot);
}

asio::awaitable<void> SyncService::Loop::run() {
  while (!stopped) {
    if (rooms.expired()) {
      // The client closed its store: nothing more can be stored, so nothing is asked for.
      sync_log().info("sync ends: the store was closed");
      with_service([&](SyncService& owner) { owner.enter_error(*this, store_closed()); });
      break;
    }
    auto done = co_await sync_once();
    if (stopped)
      break;
    if (done) {
      failures = 0;
      unreachable = false;
      backoff.reset();
      offline_backoff.reset();
      with_service([&](SyncService& owner) { owner.enter_running(*this); });
      continue;
    }
    if (rooms.expired())
      continue;  // not worth a retry: the check above ends the loop
    if (!co_await handle_failure(done.error()))
      break;
  }
}

// g++ 12 takes the coroutine frame's own operator delete for a mismatch with the frame
// allocator it inlined (a known false positive of -Wmismatched-new-delete with coroutines).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
// Lambdas and awaitables are made in locals before they are awaited: g++ 12 mishandles some
// temporaries that live across a co_await.
asio::awaitable<Expected<Unit, Error>> SyncService::Loop::prepare() {
  const auto filter = sync_filter_definition(settings.timeline_limit);
  auto read = [weak = rooms, user_id = user_id, filter]() -> Expected<PreparedLoop, Error> {
    auto rooms = weak.lock();
    if (!rooms)
      return unexpected(store_closed());
    auto& store = rooms->account_store();
    if (auto ready = prepare_sync_tables(store); !ready)
      return unexpected(std::move(ready.error()));
    auto token = read_sync_token(store);
    if (!token)
      return unexpected(std::move(token.error()));
    auto filter_id = stored_filter_id(store, user_id, filter);
    if (!filter_id)
      return unexpected(std::move(filter_id.error()));
    return PreparedLoop{std::move(*token), std::move(*filter_id)};
  };
  auto stored = co_await client::run_blocking_on(blocking, read);
  if (!stored)
    co_return unexpected(std::move(stored.error()));
  since = std::move(stored->since);
  filter_id = std::move(stored->filter_id);
  if (filter_id) {
    prepared = true;
    co_return Unit{};
  }

  auto upload = [api = api, user_id = user_id, filter] {
    return upload_filter(*api, user_id, filter);
  };
  auto uploading = until_stopped(launch(std::move(upload)));
  auto uploaded = co_await std::move(uploading);
  if (!uploaded)
    co_return Unit{};  // stopped
  if (!*uploaded)
    co_return unexpected(std::move(uploaded->error()));
  filter_id = **uploaded;
  auto keep = [weak = rooms, user_id = user_id, filter,
               id = *filter_id]() -> Expected<Unit, Error> {
    auto rooms = weak.lock();
    if (!rooms)
      return unexpected(store_closed());
    return store_filter_id(rooms->account_store(), user_id, filter, id);
  };
  auto kept = co_await client::run_blocking_on(blocking, keep);
  if (!kept)
    co_return unexpected(std::move(kept.error()));
  prepared = true;
  co_return Unit{};
}

asio::awaitable<Expected<Unit, Error>> SyncService::Loop::sync_once() {
  if (!prepared) {
    auto ready = co_await prepare();
    if (!ready || !prepared)
      co_return ready;
  }
  const auto timeout =
      since && !quick_next ? settings.long_poll_timeout : std::chrono::milliseconds::zero();
  const auto exchange_timeout =
      since ? timeout + settings.answer_margin : settings.initial_sync_timeout;
  auto request = [api = api, request = SyncRequest{since, *filter_id, timeout, exchange_timeout}] {
    return request_sync(*api, request);
  };
  auto requesting = until_stopped(launch(std::move(request)));
  auto response = co_await std::move(requesting);
  if (!response)
    co_return Unit{};  // stopped
  if (!*response)
    co_return unexpected(std::move(response->error()));

  auto store = [weak = rooms, body = std::move(**response), since = since,
                user_id = user_id]() -> Expected<std::optional<StoredSyncResponse>, Error> {
    auto rooms = weak.lock();
    if (!rooms)
      return unexpected(store_closed());
    return store_sync_response(*rooms, body, since, user_id);
  };
  auto stored = co_await client::run_blocking_on(blocking, store);
  if (!stored)
    co_return unexpected(std::move(stored.error()));
  if (!*stored) {
    // Another loop stored a response first: go on from the token it left.
    prepared = false;
    co_return Unit{};
  }
  since = std::move((*stored)->next_batch);
  quick_next = false;
  if (after_store)
    co_await after_store((*stored)->changes);
  co_return Unit{};
}

#pragma GCC diagnostic pop

asio::awaitable<bool> SyncService::Loop::handle_failure(const Error& error) {
  quick_next = true;
  switch (classify_sync_failure(error)) {
    case SyncFailureKind::session_refused:
      sync_log().warn("sync stopped: the homeserver refused the session");
      with_service([&](SyncService& owner) { owner.enter_error(*this, error); });
      co_return false;
    case SyncFailureKind::unreachable: {
      if (!unreachable)
        sync_log().info("sync: the homeserver cannot be reached: {}", error.message());
      unreachable = true;
      with_service([&](SyncService& owner) { owner.enter_offline(*this); });
      co_await sleep(offline_backoff.next_wait());
      co_return !stopped;
    }
    case SyncFailureKind::other:
      break;
  }
  ++failures;
  sync_log().warn("sync failed ({} in a row): {}", failures, error.message());
  if (failures >= settings.failures_before_error) {
    with_service([&](SyncService& owner) { owner.enter_error(*this, error); });
    co_return false;
  }
  auto wait = backoff.next_wait();
  if (const auto* matrix = error.matrix_error(); matrix && matrix->retry_after_ms) {
    wait = std::max(
        wait, std::min(std::chrono::milliseconds(*matrix->retry_after_ms), settings.max_backoff));
  }
  co_await sleep(wait);
  co_return !stopped;
}

std::shared_ptr<SyncService> SyncService::create(SyncServiceParts parts) {
  return std::shared_ptr<SyncService>(new SyncService(std::move(parts)));
}

SyncService::SyncService(SyncServiceParts parts) : parts_(std::move(parts)) {}

SyncService::~SyncService() {
  std::lock_guard lock(mutex_);
  if (loop_)
    loop_->request_stop();
}

void SyncService::start() {
  std::lock_guard lock(mutex_);
  if (loop_ && state_.get() == SyncState::running)
    return;
  if (loop_) {
    // Offline: the loop may be waiting out a back-off or a request that will not come back;
    // a fresh loop tries at once.
    loop_->request_stop();
    loop_.reset();
  }
  start_loop_locked();
}

void SyncService::start_loop_locked() {
  loop_ = std::make_shared<Loop>(weak_from_this(), parts_);
  last_error_.reset();
  state_.set(SyncState::running);
  load_state_.set(load_state_on_start(load_state_.get()));
  sync_log().info("sync started");
  asio::co_spawn(
      loop_->strand, [loop = loop_]() { return loop->run(); }, asio::detached);
}

void SyncService::stop() {
  std::lock_guard lock(mutex_);
  if (!loop_)
    return;
  loop_->request_stop();
  loop_.reset();
  state_.set(SyncState::terminated);
  load_state_.set(load_state_on_end(load_state_.get(), RoomListLoadPhase::terminated));
  sync_log().info("sync stopped");
}

std::optional<Error> SyncService::last_error() const {
  std::lock_guard lock(mutex_);
  return last_error_;
}

void SyncService::enter_running(const Loop& loop) {
  std::lock_guard lock(mutex_);
  if (loop_.get() != &loop)
    return;
  if (state_.get() != SyncState::running) {
    sync_log().info("sync running");
    state_.set(SyncState::running);
  }
  const RoomListLoadState running{RoomListLoadPhase::running, RoomListLoadPhase::initial};
  if (load_state_.get() != running)
    load_state_.set(running);
}

void SyncService::enter_offline(const Loop& loop) {
  std::lock_guard lock(mutex_);
  if (loop_.get() != &loop || state_.get() == SyncState::offline)
    return;
  state_.set(SyncState::offline);
  load_state_.set(load_state_on_end(load_state_.get(), RoomListLoadPhase::error));
}

void SyncService::enter_error(const Loop& loop, const Error& error) {
  std::lock_guard lock(mutex_);
  if (loop_.get() != &loop)
    return;
  loop_.reset();
  last_error_ = error;
  state_.set(SyncState::error);
  load_state_.set(load_state_on_end(load_state_.get(), RoomListLoadPhase::error));
}

}  // namespace halvorsine::sdk::sync
