/*
 * Declares coroutine bodies that take decoded arguments and answer with a value or a `CoreError`.
 * The live object arrives as a `shared_ptr` and the other arguments by value, so the coroutine's
 * frame owns what it needs while it is suspended. Calls with nothing to report answer
 * `NullResult`, which keeps one outcome shape for reads and writes alike.
 */
#pragma once

// The bodies of the methods that read and write a room's events beyond sending messages: media
// thumbnails, pins, thread lists, link previews, upgraded rooms, and raw state and events.

#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/records/event_source.hpp"
#include "core/records/shared_json.hpp"
#include "core/records/thread_page.hpp"
#include "core/records/url_preview.hpp"
#include "core/rpc/core_error.hpp"
#include "core/rpc/live_classes.hpp"
#include "core/rpc/request.hpp"
#include "core/rpc/result_encoding.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::rpc {

// An awaitable runs only once it is awaited or spawned, so a call whose result is dropped does
// nothing. The caller must test the `Expected` before it reads the value.
template <class T>
using BodyOutcome = boost::asio::awaitable<Expected<T, CoreError>>;

// An absent `crop` is distinct from false, so the body can tell an open choice from a refusal.
BodyOutcome<Blob> rpc_client_thumbnail(std::shared_ptr<HalvorClient> client, std::string url,
                                       std::uint32_t width, std::uint32_t height,
                                       std::optional<bool> crop);

BodyOutcome<NullResult> rpc_room_timeline_pin(std::shared_ptr<RoomTimeline> timeline,
                                              std::string event_id);
BodyOutcome<NullResult> rpc_room_timeline_unpin(std::shared_ptr<RoomTimeline> timeline,
                                                std::string event_id);

// `token` may be absent, which is a different input from an empty string.
BodyOutcome<records::ThreadPage> rpc_client_threads(std::shared_ptr<HalvorClient> client,
                                                    std::string room_id, bool participated_only,
                                                    std::optional<std::string> token);
// Two kinds of absence: a `CoreError` is a failed call, while an empty optional is a successful
// call without a preview.
BodyOutcome<std::optional<records::UrlPreview>> rpc_client_url_preview(
    std::shared_ptr<HalvorClient> client, std::string url);
BodyOutcome<std::string> rpc_client_join_upgraded_room(std::shared_ptr<HalvorClient> client,
                                                       std::string room_id);

// `state_key` is not optional because in Matrix the empty string is itself a key, used for example
// by `m.room.name`. As with the preview, an empty optional is a success.
BodyOutcome<std::optional<records::SharedJson>> rpc_client_state_event(
    std::shared_ptr<HalvorClient> client, std::string room_id, std::string event_type,
    std::string state_key);
BodyOutcome<std::vector<std::pair<std::string, records::SharedJson>>>
rpc_client_state_events_of_type(std::shared_ptr<HalvorClient> client, std::string room_id,
                                std::string event_type);
BodyOutcome<NullResult> rpc_client_set_state_event(std::shared_ptr<HalvorClient> client,
                                                   std::string room_id, std::string event_type,
                                                   std::string state_key,
                                                   records::SharedJson content);
// Takes no state key: in Matrix that is what separates an ordinary event from a state event.
BodyOutcome<std::string> rpc_client_send_event(std::shared_ptr<HalvorClient> client,
                                               std::string room_id, std::string event_type,
                                               records::SharedJson content);
// `data` is held by value until the coroutine ends, so move large blobs in.
BodyOutcome<std::string> rpc_client_upload_media(std::shared_ptr<HalvorClient> client, Blob data,
                                                 std::string mime_type);
BodyOutcome<records::EventSource> rpc_client_event_source(std::shared_ptr<HalvorClient> client,
                                                          std::string room_id,
                                                          std::string event_id);
// Both room ids are plain strings, so swapping them compiles: the event's room comes first, the
// target last.
BodyOutcome<NullResult> rpc_client_forward_event(std::shared_ptr<HalvorClient> client,
                                                 std::string room_id, std::string event_id,
                                                 std::string target_room_id);

}  // namespace halvorsine::rpc
