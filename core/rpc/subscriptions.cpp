#include "core/rpc/subscriptions.hpp"

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "core/calls/call_members.hpp"
#include "core/calls/call_session_task.hpp"
#include "core/calls/incoming_calls.hpp"
#include "core/client/sync_streams.hpp"
#include "core/encryption/encryption_status.hpp"
#include "core/encryption/own_devices.hpp"
#include "core/encryption/verification.hpp"
#include "core/notifications/notification_stream.hpp"
#include "core/room_admin/room_account_data_stream.hpp"
#include "core/room_admin/state_changes_stream.hpp"
#include "core/rpc/result_encoding.hpp"
#include "core/sections/room_sections_stream.hpp"
#include "core/settings/account_data_stream.hpp"
#include "core/trust/identity_trust.hpp"
#include "core/widgets/widgets_stream.hpp"

namespace halvorsine::rpc {
namespace {

using boost::asio::awaitable;

// The stand-in of a stream whose module has not landed: it keeps its object alive, sends
// nothing, and ends only when its listener task is cancelled.
awaitable<void> stream_not_built_yet([[maybe_unused]] std::shared_ptr<RpcObject> owner) {
  // The latest time point the clock can express serves as the expiry, so in practice the timer
  // does not fire. It is bound to the executor this coroutine runs on.
  boost::asio::steady_timer never(co_await boost::asio::this_coro::executor,
                                  boost::asio::steady_timer::time_point::max());
  // The coroutine stays suspended here with owner in its frame; the object is released when the
  // frame is destroyed.
  co_await never.async_wait(boost::asio::use_awaitable);
}

// Takes the base type RpcObject, so a pointer to any live class derived from it can be passed.
void spawn_stand_in(std::shared_ptr<RpcObject> owner, const Listener& listener) {
  spawn_listener_task(listener, stream_not_built_yet(std::move(owner)));
}

// Starts one of the client's own streams, each item sent as an event of `listener`. An object
// without an account has no stream to watch: it ends at once.
template <class Item, class Stream>
void spawn_client_stream(const HalvorClient& client, const Listener& listener, Stream stream) {
  // The listener is captured by copy because the callback is used after this function, and the
  // caller's own listener, are gone. Item cannot be deduced from the arguments, so callers name
  // it, while Stream is deduced from the function they pass.
  auto send = [listener](Item item) { emit_event(listener, item); };
  spawn_listener_task(listener, stream(client.weak_state(), std::move(send)));
}

}  // namespace

void rpc_client_watch_sync_state(std::shared_ptr<HalvorClient> client, Listener listener) {
  // The named item type has to suit what the stream sends, as it becomes the parameter of the
  // callback: here each SyncState becomes one event.
  spawn_client_stream<records::SyncState>(*client, listener, client::sync_state_stream);
}

void rpc_client_watch_load_state(std::shared_ptr<HalvorClient> client, Listener listener) {
  spawn_client_stream<records::LoadState>(*client, listener, client::load_state_stream);
}

void rpc_client_watch_session(std::shared_ptr<HalvorClient> client, Listener listener) {
  spawn_client_stream<records::SessionEvent>(*client, listener, client::session_stream);
}

void rpc_client_watch_room_sections(std::shared_ptr<HalvorClient> client, Listener listener) {
  // listener is used in both arguments and is copied, not moved: C++ leaves the order in which
  // arguments are evaluated unspecified, so a move in one could empty it before the other reads
  // it. This stream receives the listener itself, with no callback between.
  spawn_listener_task(listener, sections::room_sections_stream(client->weak_state(), listener));
}

void rpc_client_watch_room_account_data(std::shared_ptr<HalvorClient> client,
                                        std::string event_type, Listener listener) {
  // event_type is moved into the stream because this body returns long before the stream ends.
  spawn_listener_task(listener, room_admin::room_account_data_stream(
                                    client->weak_state(), std::move(event_type), listener));
}

void rpc_client_watch_state_changes(std::shared_ptr<HalvorClient> client, Listener listener) {
  spawn_listener_task(listener, room_admin::state_changes_stream(client->weak_state(), listener));
}

void rpc_client_watch_account_data(std::shared_ptr<HalvorClient> client, std::string event_type,
                                   Listener listener) {
  spawn_listener_task(listener, settings::account_data_stream(client->weak_state(),
                                                              std::move(event_type), listener));
}

void rpc_client_watch_notifications(std::shared_ptr<HalvorClient> client, Listener listener) {
  spawn_listener_task(listener,
                      notifications::notifications_stream(client->weak_state(), listener));
}

void rpc_client_watch_own_devices(std::shared_ptr<HalvorClient> client, Listener listener) {
  // Each change is one null event: the page reads the list again.
  auto changed = [listener] { emit_event(listener, NullResult{}); };
  // The callback takes no argument, so the stream reports only that something changed, and the
  // device list itself is not sent.
  spawn_listener_task(listener,
                      encryption::own_devices_stream(client->weak_state(), std::move(changed)));
}

void rpc_client_watch_widgets(std::shared_ptr<HalvorClient> client, std::string room_id,
                              Listener listener) {
  spawn_listener_task(listener,
                      widgets::widgets_stream(client->weak_state(), std::move(room_id), listener));
}

void rpc_client_watch_encryption_status(std::shared_ptr<HalvorClient> client, Listener listener) {
  spawn_client_stream<records::EncryptionStatus>(*client, listener,
                                                 encryption::encryption_status_stream);
}

void rpc_client_watch_identity_changes(std::shared_ptr<HalvorClient> client, std::string room_id,
                                       Listener listener) {
  // A batch goes out whole: three identity changes in one batch make one event holding a list of
  // three, not three events.
  auto send = [listener](std::vector<records::IdentityChange> batch) {
    emit_event(listener, batch);
  };
  spawn_listener_task(listener, trust::identity_changes_stream(
                                    client->weak_state(), std::move(room_id), std::move(send)));
}

void rpc_client_watch_trust_changes(std::shared_ptr<HalvorClient> client, Listener listener) {
  // The client pointer itself is moved into the task, so this subscription keeps the client alive
  // for as long as it stays open.
  spawn_stand_in(std::move(client), listener);
}

void rpc_client_watch_verification_requests(std::shared_ptr<HalvorClient> client,
                                            Listener listener) {
  // Each event carries a live VerificationFlow object, the type that rpc_verification_flow_watch
  // takes to follow its status.
  auto send = [listener](std::shared_ptr<VerificationFlow> flow) { emit_event(listener, flow); };
  spawn_listener_task(
      listener, encryption::verification_requests_stream(client->weak_state(), std::move(send)));
}

void rpc_client_watch_call_members(std::shared_ptr<HalvorClient> client, std::string room_id,
                                   Listener listener) {
  spawn_listener_task(
      listener, calls::call_members_stream(client->weak_state(), std::move(room_id), listener));
}

void rpc_client_watch_incoming_calls(std::shared_ptr<HalvorClient> client, Listener listener) {
  spawn_listener_task(listener, calls::incoming_calls_stream(client->weak_state(), listener));
}

void rpc_verification_flow_watch(std::shared_ptr<VerificationFlow> flow, Listener listener) {
  auto send = [listener](records::VerificationStatus status) { emit_event(listener, status); };
  // The flow pointer is handed over to the stream in full, since no client is passed here through
  // which the flow could be found again.
  spawn_listener_task(listener,
                      encryption::verification_flow_watch(std::move(flow), std::move(send)));
}

void rpc_call_session_run(std::shared_ptr<CallSession> call, Listener listener) {
  // The session pointer moves into the task, so the call's run belongs to the listener's task and
  // not to the request that started it.
  spawn_listener_task(listener, calls::run_call_session(std::move(call), listener));
}

}  // namespace halvorsine::rpc
