/*
 * Declares the calls that send to or mark a room, each taking its timeline, or for the last one
 * the client, as its first argument. Apart from the upload and the typing watch they answer
 * SendOutcome: success carries no data, and failure arrives as a CoreError value that the caller
 * has to test. Pointers, strings and records are taken by value, so a coroutine body owns its
 * arguments across suspensions and the caller's own may go away meanwhile. The awaitable must be
 * awaited or spawned, since an Asio coroutine does not start by being called.
 */
#pragma once

// The bodies of the sending methods of `RoomTimeline` (messages, raw events, edits, redactions,
// reactions, retries, typing notices, read markers) and of `HalvorClient.markRoomAsRead`.

#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/records/attachment_options.hpp"
#include "core/records/mentions_input.hpp"
#include "core/records/message_kind.hpp"
#include "core/records/shared_json.hpp"
#include "core/records/uploaded_file.hpp"
#include "core/rpc/core_error.hpp"
#include "core/rpc/listener.hpp"
#include "core/rpc/live_classes.hpp"
#include "core/rpc/request.hpp"
#include "core/rpc/result_encoding.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::rpc {

using SendOutcome = boost::asio::awaitable<Expected<NullResult, CoreError>>;

// An absent html, reply_to or mentions is nullopt, which the type keeps apart from an empty string
// or an empty record.
SendOutcome rpc_room_timeline_send_message(std::shared_ptr<RoomTimeline> timeline,
                                           records::MessageKind kind, std::string body,
                                           std::optional<std::string> html,
                                           std::optional<std::string> reply_to,
                                           std::optional<records::MentionsInput> mentions);
SendOutcome rpc_room_timeline_send_text(std::shared_ptr<RoomTimeline> timeline, std::string body,
                                        std::optional<std::string> reply_to);
// body and html are both plain strings, so swapping them still compiles; body comes first here, as
// in the other senders that take one.
SendOutcome rpc_room_timeline_send_html(std::shared_ptr<RoomTimeline> timeline, std::string body,
                                        std::string html, std::optional<std::string> reply_to);
SendOutcome rpc_room_timeline_send_sticker(std::shared_ptr<RoomTimeline> timeline, std::string body,
                                           std::string url);
SendOutcome rpc_room_timeline_send_location(std::shared_ptr<RoomTimeline> timeline,
                                            std::string body, std::string geo_uri,
                                            std::optional<std::string> description);
// The caller picks the event type and supplies the whole content as JSON, so neither is tied to a
// MessageKind.
SendOutcome rpc_room_timeline_send_event(std::shared_ptr<RoomTimeline> timeline,
                                         std::string event_type, records::SharedJson content);
SendOutcome rpc_room_timeline_retry_send(std::shared_ptr<RoomTimeline> timeline,
                                         std::string item_key);
SendOutcome rpc_room_timeline_edit_text(std::shared_ptr<RoomTimeline> timeline,
                                        std::string item_key, std::string text);
SendOutcome rpc_room_timeline_redact(std::shared_ptr<RoomTimeline> timeline, std::string item_key,
                                     std::optional<std::string> reason);
// item_key selects the timeline item and key the reaction; the two share a type, so only their
// order tells them apart.
SendOutcome rpc_room_timeline_toggle_reaction(std::shared_ptr<RoomTimeline> timeline,
                                              std::string item_key, std::string key);
SendOutcome rpc_room_timeline_set_typing(std::shared_ptr<RoomTimeline> timeline, bool typing);
// private_receipt has three states: true, false and nullopt for a caller that expressed no choice.
SendOutcome rpc_room_timeline_mark_as_read(std::shared_ptr<RoomTimeline> timeline,
                                           std::optional<bool> private_receipt);
// Starts the typing stream of the timeline's room for `listener`.
void rpc_room_timeline_watch_typing(std::shared_ptr<RoomTimeline> timeline, Listener listener);

// Files: in one step, or uploaded first (with progress told to `listener`, whose cancellation
// stops the upload) and sent later.
SendOutcome rpc_room_timeline_send_file(std::shared_ptr<RoomTimeline> timeline, Blob data,
                                        records::AttachmentOptions options);
// Success yields JSON, while rpc_room_timeline_send_uploaded takes an UploadedFile record, so the
// declared types of the two steps differ.
boost::asio::awaitable<Expected<records::SharedJson, CoreError>> rpc_room_timeline_upload_file(
    std::shared_ptr<RoomTimeline> timeline, Blob data, std::string mime_type, Listener listener);
SendOutcome rpc_room_timeline_send_uploaded(std::shared_ptr<RoomTimeline> timeline,
                                            records::UploadedFile file);

// Polls: start, vote, end.
SendOutcome rpc_room_timeline_send_poll(std::shared_ptr<RoomTimeline> timeline,
                                        std::string question, std::vector<std::string> answers,
                                        std::uint32_t max_selections, bool undisclosed);
// Votes are given as answer ids, not as the answer strings that rpc_room_timeline_send_poll takes.
SendOutcome rpc_room_timeline_vote(std::shared_ptr<RoomTimeline> timeline,
                                   std::string poll_start_id, std::vector<std::string> answer_ids);
SendOutcome rpc_room_timeline_end_poll(std::shared_ptr<RoomTimeline> timeline,
                                       std::string poll_start_id);

// Takes a room id on the client, so the caller needs no RoomTimeline for that room.
SendOutcome rpc_client_mark_room_as_read(std::shared_ptr<HalvorClient> client, std::string room_id,
                                         std::optional<bool> private_receipt);

}  // namespace halvorsine::rpc
