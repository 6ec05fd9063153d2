/*
 * Carries out calls on events, media, threads and pins by going through the client's state. The
 * client calls fetch that state first and return its error if there is none; they then await a
 * function from timeline, rooms or room_admin. Some of those functions need the state itself and
 * others only the client inside it. The pin calls start from a RoomTimeline instead and share one
 * helper. Results that callers have no use for are reduced to NullResult by null_or_error.
 */
#include "core/rpc/room_event_bodies.hpp"

#include <nlohmann/json.hpp>

#include "core/client/client_state.hpp"
#include "core/room_admin/raw_room_events.hpp"
#include "core/rooms/pinned_events.hpp"
#include "core/rooms/upgraded_room.hpp"
#include "core/timeline/link_preview.hpp"
#include "core/timeline/media_download.hpp"
#include "core/timeline/room_timeline.hpp"
#include "core/timeline/thread_list.hpp"

namespace halvorsine::rpc {
namespace {

using StateOf = Expected<std::shared_ptr<client::ClientState>, CoreError>;

// Keeps the error and drops the success value, whatever its type, so that calls with different
// results can share one return type. For example, an Expected holding a string becomes a plain
// NullResult, while one holding a CoreError passes that same error on.
template <class T>
Expected<NullResult, CoreError> null_or_error(Expected<T, CoreError> done) {
  if (!done)
    return unexpected(std::move(done.error()));
  return NullResult{};
}

// Takes the timeline and event id by reference although it is a coroutine, so both must outlive
// it. The two callers ensure this by awaiting it at once while their own frames hold the shared
// pointer and the string; spawning it detached would leave the references dangling.
BodyOutcome<NullResult> set_pinned(const RoomTimeline& timeline, const std::string& event_id,
                                   bool pin) {
  // The state has to be tested first, because the call below goes through it to reach the client.
  // A timeline without one gives an error and not a crash.
  if (!timeline.state())
    co_return unexpected(CoreError::sdk("this timeline has no room"));
  co_return null_or_error(
      co_await rooms::set_pinned(*timeline.state()->client, timeline.room_id(), event_id, pin));
}

}  // namespace

BodyOutcome<Blob> rpc_client_thumbnail(std::shared_ptr<HalvorClient> client, std::string url,
                                       std::uint32_t width, std::uint32_t height,
                                       std::optional<bool> crop) {
  auto state = client->state();
  if (!state)
    co_return unexpected(std::move(state.error()));
  // A missing crop counts as false, so only an explicit true asks for cropping. Width and height
  // are passed on without a range check.
  co_return co_await timeline::media_thumbnail(**state, url, width, height, crop.value_or(false));
}

BodyOutcome<NullResult> rpc_room_timeline_pin(std::shared_ptr<RoomTimeline> timeline,
                                              std::string event_id) {
  // The true here is the only difference from unpinning, which passes false.
  co_return co_await set_pinned(*timeline, event_id, true);
}

BodyOutcome<NullResult> rpc_room_timeline_unpin(std::shared_ptr<RoomTimeline> timeline,
                                                std::string event_id) {
  co_return co_await set_pinned(*timeline, event_id, false);
}

// The token is optional and handed on unchanged, so a caller may ask for a page without having
// one.
BodyOutcome<records::ThreadPage> rpc_client_threads(std::shared_ptr<HalvorClient> client,
                                                    std::string room_id, bool participated_only,
                                                    std::optional<std::string> token) {
  auto state = client->state();
  if (!state)
    co_return unexpected(std::move(state.error()));
  co_return co_await timeline::thread_page(**state, room_id, participated_only, token);
}

// Has three outcomes: an error, success with no preview, and success with one. Callers need to
// check the Expected and then the optional inside it.
BodyOutcome<std::optional<records::UrlPreview>> rpc_client_url_preview(
    std::shared_ptr<HalvorClient> client, std::string url) {
  auto state = client->state();
  if (!state)
    co_return unexpected(std::move(state.error()));
  co_return co_await timeline::fetch_url_preview(**state, url);
}

BodyOutcome<std::string> rpc_client_join_upgraded_room(std::shared_ptr<HalvorClient> client,
                                                       std::string room_id) {
  auto state = client->state();
  if (!state)
    co_return unexpected(std::move(state.error()));
  // The client handle itself is passed here, not the object it points to as in the calls below
  // that use room_admin.
  co_return co_await rooms::join_upgraded_room((*state)->client, std::move(room_id));
}

BodyOutcome<std::optional<records::SharedJson>> rpc_client_state_event(
    std::shared_ptr<HalvorClient> client, std::string room_id, std::string event_type,
    std::string state_key) {
  auto state = client->state();
  if (!state)
    co_return unexpected(std::move(state.error()));
  // The state stays in a local for the whole await, so the client reached through it by reference
  // does not depend on a temporary.
  auto content =
      co_await room_admin::fetch_state_event(*(*state)->client, room_id, event_type, state_key);
  // Two layers are unwrapped in order. The outer test catches a failed fetch; only after it may
  // the inner value be looked at.
  if (!content)
    co_return unexpected(std::move(content.error()));
  // No such event is a success with an empty optional, not an error. So a fetch that finds
  // {"name":"Lobby"} returns that JSON wrapped, one that finds nothing returns an empty optional,
  // and a failed one returns its CoreError.
  if (!*content)
    co_return std::optional<records::SharedJson>();
  co_return std::optional<records::SharedJson>(records::SharedJson(std::move(**content)));
}

BodyOutcome<std::vector<std::pair<std::string, records::SharedJson>>>
rpc_client_state_events_of_type(std::shared_ptr<HalvorClient> client, std::string room_id,
                                std::string event_type) {
  auto state = client->state();
  if (!state)
    co_return unexpected(std::move(state.error()));
  auto pairs =
      co_await room_admin::fetch_state_events_of_type(*(*state)->client, room_id, event_type);
  if (!pairs)
    co_return unexpected(std::move(pairs.error()));
  // The fetched pairs are rebuilt because their contents must become SharedJson. Order and
  // repeated keys are kept: three pairs give a list of three, and none give an empty list, which
  // is still a success.
  std::vector<std::pair<std::string, records::SharedJson>> list;
  list.reserve(pairs->size());
  // The binding is a non-const reference so that keys and contents can be moved out and not
  // copied; pairs must not be read after this loop.
  for (auto& [key, content] : *pairs)
    list.emplace_back(std::move(key), records::SharedJson(std::move(content)));
  co_return list;
}

BodyOutcome<NullResult> rpc_client_set_state_event(std::shared_ptr<HalvorClient> client,
                                                   std::string room_id, std::string event_type,
                                                   std::string state_key,
                                                   records::SharedJson content) {
  auto state = client->state();
  if (!state)
    co_return unexpected(std::move(state.error()));
  // Whatever a successful send returns is dropped here, whereas rpc_client_send_event hands its
  // string back to the caller.
  co_return null_or_error(co_await room_admin::send_state_event(*(*state)->client, room_id,
                                                                event_type, state_key, *content));
}

BodyOutcome<std::string> rpc_client_send_event(std::shared_ptr<HalvorClient> client,
                                               std::string room_id, std::string event_type,
                                               records::SharedJson content) {
  auto state = client->state();
  if (!state)
    co_return unexpected(std::move(state.error()));
  // The SharedJson is dereferenced to pass the JSON it holds; the parameter lives in this frame
  // until the send is done.
  co_return co_await room_admin::send_room_event(*(*state)->client, room_id, event_type, *content);
}

BodyOutcome<std::string> rpc_client_upload_media(std::shared_ptr<HalvorClient> client, Blob data,
                                                 std::string mime_type) {
  auto state = client->state();
  if (!state)
    co_return unexpected(std::move(state.error()));
  // The data is moved because a blob may be large, so it cannot be read again after this call.
  co_return co_await room_admin::upload_media(*(*state)->client, std::move(data), mime_type);
}

BodyOutcome<records::EventSource> rpc_client_event_source(std::shared_ptr<HalvorClient> client,
                                                          std::string room_id,
                                                          std::string event_id) {
  auto state = client->state();
  if (!state)
    co_return unexpected(std::move(state.error()));
  co_return co_await room_admin::fetch_event_source(*(*state)->client, room_id, event_id);
}

BodyOutcome<NullResult> rpc_client_forward_event(std::shared_ptr<HalvorClient> client,
                                                 std::string room_id, std::string event_id,
                                                 std::string target_room_id) {
  auto state = client->state();
  if (!state)
    co_return unexpected(std::move(state.error()));
  // The source room comes first and the target last; with the event id between them, all three are
  // strings and a mix-up would compile.
  co_return null_or_error(
      co_await room_admin::forward_event(*(*state)->client, room_id, event_id, target_room_id));
}

}  // namespace halvorsine::rpc
