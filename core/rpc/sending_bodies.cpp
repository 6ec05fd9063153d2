/*
 * Carries out the page's requests to send, edit, retry and mark as read, mostly on a
 * `RoomTimeline`. A typical send checks its ids, builds JSON content, checks that where needed and
 * hands it to the timeline through `send_plain` or `send_message_content`. Files are uploaded
 * first, since the message must carry the resulting source. Failures from the layers below are
 * turned into `CoreError`, and most successes are reduced to `NullResult`, so the page learns that
 * a call succeeded but not what the lower layer returned.
 */
#include "core/rpc/sending_bodies.hpp"

#include <chrono>
#include <nlohmann/json.hpp>

#include "core/client/client_state.hpp"
#include "core/client/find_room.hpp"
#include "core/records/upload_progress.hpp"
#include "core/rooms/required_name.hpp"
#include "core/rpc/cancellable_progress.hpp"
#include "core/rpc/error_conversion.hpp"
#include "core/rpc/subscriptions.hpp"
#include "core/sending/content_schema.hpp"
#include "core/sending/media_message_content.hpp"
#include "core/sending/message_content.hpp"
#include "core/sending/poll_content.hpp"
#include "core/sending/room_upload.hpp"
#include "core/sending/timeline_send.hpp"
#include "core/sending/typing_stream.hpp"
#include "core/timeline/message_changes.hpp"
#include "sdk/client/blocking_work.hpp"
#include "sdk/ids/event_id.hpp"
#include "sdk/media/media_upload.hpp"
#include "sdk/receipts/mark_read.hpp"
#include "sdk/rooms/event_cache_table.hpp"
#include "sdk/rooms/room_store.hpp"
#include "sdk/send_queue/send_queue.hpp"
#include "sdk/typing/typing_notices.hpp"

namespace halvorsine::rpc {
namespace {

using boost::asio::awaitable;
using nlohmann::json;

// Matrix event ids begin with `$`, so this prefix cannot be mistaken for the start of one.
constexpr std::string_view kTransactionPrefix = "txn:";

// Reports the parser's complaint as an `invalid_id` error, so callers can pass it on unchanged.
Expected<sdk::ids::EventId, CoreError> parse_event_id(const std::string& text) {
  auto id = sdk::ids::parse_event_id(text);
  if (!id)
    return unexpected(CoreError::invalid_id(std::move(id.error())));
  return std::move(*id);
}

// Wall-clock milliseconds since the Unix epoch. The system clock can be set back, so successive
// values may decrease.
std::int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Returns a counted reference, which keeps the client state alive across the caller's suspension
// points.
Expected<std::shared_ptr<client::ClientState>, CoreError> state_of(const RoomTimeline& timeline) {
  if (!timeline.state())
    return unexpected(CoreError::sdk("this timeline has no room"));
  return timeline.state();
}

// Message content without relation, sent as it is or as a reply.
SendOutcome send_message_content(const RoomTimeline& timeline, json content,
                                 const std::optional<std::string>& reply_to) {
  // The parsed id serves only as a check, and the original text is passed on. Parsing first means
  // that a malformed id fails before anything is sent.
  if (reply_to) {
    auto replied = parse_event_id(*reply_to);
    if (!replied)
      co_return unexpected(std::move(replied.error()));
    auto sent = co_await sending::send_reply_on_timeline(timeline, std::move(content), *reply_to);
    if (!sent)
      co_return unexpected(std::move(sent.error()));
    co_return NullResult{};
  }
  auto sent = co_await sending::send_on_timeline(timeline, "m.room.message", std::move(content));
  if (!sent)
    co_return unexpected(std::move(sent.error()));
  co_return NullResult{};
}

// For content that needs no reply handling. The caller must already have done any checks on it, as
// none happen here.
SendOutcome send_plain(const RoomTimeline& timeline, std::string event_type, json content) {
  auto sent =
      co_await sending::send_on_timeline(timeline, std::move(event_type), std::move(content));
  if (!sent)
    co_return unexpected(std::move(sent.error()));
  co_return NullResult{};
}

// A "txn:" key names a queued echo; any other text must be an event id.
struct ItemKey {
  // `parse_item_key` sets exactly one of the two fields, so a caller that finds `event_id` empty
  // may dereference `transaction_id`.
  std::optional<std::string> transaction_id;
  std::optional<std::string> event_id;
};

// For example, "txn:abc" gives the transaction id "abc", while "$abc" goes to the event id parser.
// A bare "txn:" gives an empty transaction id rather than an error here.
Expected<ItemKey, CoreError> parse_item_key(const std::string& key) {
  if (key.starts_with(kTransactionPrefix))
    return ItemKey{key.substr(kTransactionPrefix.size()), std::nullopt};
  auto id = parse_event_id(key);
  if (!id)
    return unexpected(std::move(id.error()));
  return ItemKey{std::nullopt, id->as_string()};
}

// Whether an event id names an event the server has for this room: an accepted echo, or an
// event in the room's cache.
boost::asio::awaitable<bool> is_known_event(const client::ClientState& state,
                                            const std::string& room_id,
                                            const std::string& event_id) {
  // The echoes are searched first, because a match there saves the trip to the store.
  if (state.send_queue) {
    for (const auto& echo : state.send_queue->echoes(room_id)->get()) {
      if (echo.event_id == event_id)
        co_return true;
    }
  }
  auto rooms = state.client->room_store();
  if (!rooms)
    co_return false;
  // Captures by reference, which holds because this coroutine's frame stays in place while it
  // awaits the blocking work. The transaction's callback can return only `Unit`, so the answer
  // leaves it through `found`.
  auto look = [&]() -> Expected<bool, sdk::Error> {
    bool found = false;
    auto read = rooms->account_store().transaction(
        [&](sdk::store::StoreTransaction& tx) -> Expected<Unit, sdk::Error> {
          auto cached = sdk::rooms::has_cached_event(tx, room_id, event_id);
          if (!cached)
            return unexpected(std::move(cached.error()));
          found = *cached;
          return Unit{};
        });
    if (!read)
      return unexpected(std::move(read.error()));
    return found;
  };
  // The store read is run through `run_blocking` rather than directly in the coroutine. A failed
  // read counts as "not known", so `rpc_room_timeline_retry_send` then answers "no such message"
  // instead of a store error.
  auto found = co_await sdk::client::run_blocking(look);
  co_return found&&* found;
}

// An absent choice means a public receipt; only an explicit true makes it private.
sdk::receipts::ReceiptKind receipt_kind(std::optional<bool> private_receipt) {
  return private_receipt.value_or(false) ? sdk::receipts::ReceiptKind::private_receipt
                                         : sdk::receipts::ReceiptKind::public_receipt;
}

// Shared by the timeline and the client calls. A thread root selects the thread's receipt, and its
// absence the room's.
SendOutcome mark_read(const client::ClientState& state, const std::string& room_id,
                      const std::optional<std::string>& thread_root,
                      sdk::receipts::ReceiptKind kind) {
  // The receipt is made in the name of the account's own user, so without a user id the call ends
  // before any receipt work starts.
  auto own = client::own_user_id(state);
  if (!own)
    co_return unexpected(CoreError::not_signed_in());
  const sdk::receipts::Reader reader{state.client->api(), state.client->room_store(),
                                     std::move(*own)};
  Expected<Unit, sdk::Error> marked = Unit{};
  if (thread_root)
    marked = co_await sdk::receipts::mark_thread_read(reader, room_id, *thread_root, kind);
  else
    marked = co_await sdk::receipts::mark_room_read(reader, room_id, kind);
  if (!marked)
    co_return unexpected(core_error_from_sdk(marked.error()));
  co_return NullResult{};
}

}  // namespace

// With `html`, `body` goes in beside it as given; without it, `body` is read as Markdown.
SendOutcome rpc_room_timeline_send_message(std::shared_ptr<RoomTimeline> timeline,
                                           records::MessageKind kind, std::string body,
                                           std::optional<std::string> html,
                                           std::optional<std::string> reply_to,
                                           std::optional<records::MentionsInput> mentions) {
  json content =
      html ? sending::html_content(kind, body, *html) : sending::markdown_text_content(kind, body);
  // Set after the content is built, so the page's mentions replace any the builder put there.
  // Without them, the builder's content stays as it is.
  if (mentions)
    content["m.mentions"] = sending::mentions_from_input(*mentions);
  co_return co_await send_message_content(*timeline, std::move(content), reply_to);
}

SendOutcome rpc_room_timeline_send_text(std::shared_ptr<RoomTimeline> timeline, std::string body,
                                        std::optional<std::string> reply_to) {
  json content = sending::markdown_text_content(records::MessageKind::kText, body);
  co_return co_await send_message_content(*timeline, std::move(content), reply_to);
}

SendOutcome rpc_room_timeline_send_html(std::shared_ptr<RoomTimeline> timeline, std::string body,
                                        std::string html, std::optional<std::string> reply_to) {
  json content = sending::html_content(records::MessageKind::kText, body, html);
  co_return co_await send_message_content(*timeline, std::move(content), reply_to);
}

// A sticker is an event type of its own, not a kind of `m.room.message`, so it is checked and sent
// under "m.sticker".
SendOutcome rpc_room_timeline_send_sticker(std::shared_ptr<RoomTimeline> timeline, std::string body,
                                           std::string url) {
  json content = sending::sticker_content(body, url);
  if (auto checked = sending::check_content("m.sticker", content); !checked)
    co_return unexpected(CoreError::sdk(std::move(checked.error())));
  co_return co_await send_plain(*timeline, "m.sticker", std::move(content));
}

SendOutcome rpc_room_timeline_send_location(std::shared_ptr<RoomTimeline> timeline,
                                            std::string body, std::string geo_uri,
                                            std::optional<std::string> description) {
  // A view into `description`, which lives in the coroutine's frame and so outlasts the building
  // of the content.
  std::optional<std::string_view> described;
  if (description)
    described = *description;
  json content = sending::location_content(body, geo_uri, described, now_ms());
  co_return co_await send_plain(*timeline, "m.room.message", std::move(content));
}

SendOutcome rpc_room_timeline_send_event(std::shared_ptr<RoomTimeline> timeline,
                                         std::string event_type, records::SharedJson content) {
  if (auto named = rooms::required_name(event_type, "event type"); !named)
    co_return unexpected(std::move(named.error()));
  const json& value = *content;
  std::string text;
  // `dump` throws on strings that are not valid UTF-8. Doing it before the branch turns that into
  // an ordinary error for edits and other events alike; only the edit then uses the text.
  try {
    text = value.dump();
  } catch (const json::exception& failure) {
    co_return unexpected(CoreError::sdk(failure.what()));
  }
  // Only slashes separate the steps of a JSON pointer, so "m.relates_to" is one key despite its
  // dot. `contains` is false when either step is missing, which keeps `at` from throwing, and a
  // `rel_type` that is not a string simply compares unequal.
  const json::json_pointer rel_type("/m.relates_to/rel_type");
  if (value.is_object() && value.contains(rel_type) && value.at(rel_type) == "m.replace") {
    // An edit goes to the room's queue as the page composed it.
    auto sent =
        co_await sending::send_raw_on_timeline(*timeline, std::move(event_type), std::move(text));
    if (!sent)
      co_return unexpected(std::move(sent.error()));
    co_return NullResult{};
  }
  // Events other than edits must pass the content check for their type. `value` refers to JSON
  // held by the `SharedJson` parameter, so it is copied into the send, not moved.
  if (auto checked = sending::check_content(event_type, value); !checked)
    co_return unexpected(CoreError::sdk(std::move(checked.error())));
  co_return co_await send_plain(*timeline, std::move(event_type), value);
}

// Only a queued echo, named by a "txn:" key, can be retried. The other kind of key leads to one of
// two errors.
SendOutcome rpc_room_timeline_retry_send(std::shared_ptr<RoomTimeline> timeline,
                                         std::string item_key) {
  auto key = parse_item_key(item_key);
  if (!key)
    co_return unexpected(std::move(key.error()));
  auto state = state_of(*timeline);
  if (!state)
    co_return unexpected(std::move(state.error()));
  // A reference into the client state, which `state` keeps alive until the retry has finished.
  const auto& queue = (*state)->send_queue;
  // An event id means the server already accepted the message, or that the id is unknown here. The
  // lookup decides only which error the page gets.
  if (key->event_id) {
    if (co_await is_known_event(**state, timeline->room_id(), *key->event_id))
      co_return unexpected(CoreError::invalid_id("already sent"));
    co_return unexpected(CoreError::invalid_id("no such message"));
  }
  // Without a queue there are no echoes, so the answer matches that for an unknown transaction.
  if (!queue)
    co_return unexpected(CoreError::invalid_id("no such message"));
  auto retried = co_await queue->retry(timeline->room_id(), *key->transaction_id);
  if (!retried) {
    const auto text = retried.error().message();
    // The queue's errors are told apart by their text. Rewording either message in the queue would
    // turn its error from `invalid_id` into `sdk` here.
    if (text == "no such message" || text == "already sent")
      co_return unexpected(CoreError::invalid_id(text));
    co_return unexpected(CoreError::sdk(text));
  }
  co_return NullResult{};
}

namespace {

// Takes the awaitable by value and moves it into the await, since an awaitable can be neither
// copied nor awaited twice.
SendOutcome null_after_change(awaitable<Expected<Unit, CoreError>> change) {
  auto done = co_await std::move(change);
  if (!done)
    co_return unexpected(std::move(done.error()));
  co_return NullResult{};
}

}  // namespace

// The strings are parameters of this coroutine, so they stay valid for the change until it has
// finished. The redaction and the reaction below rely on the same thing.
SendOutcome rpc_room_timeline_edit_text(std::shared_ptr<RoomTimeline> timeline,
                                        std::string item_key, std::string text) {
  co_return co_await null_after_change(timeline::edit_text(*timeline, item_key, text));
}

SendOutcome rpc_room_timeline_redact(std::shared_ptr<RoomTimeline> timeline, std::string item_key,
                                     std::optional<std::string> reason) {
  co_return co_await null_after_change(timeline::redact_item(*timeline, item_key, reason));
}

SendOutcome rpc_room_timeline_toggle_reaction(std::shared_ptr<RoomTimeline> timeline,
                                              std::string item_key, std::string key) {
  co_return co_await null_after_change(timeline::toggle_reaction(*timeline, item_key, key));
}

SendOutcome rpc_room_timeline_set_typing(std::shared_ptr<RoomTimeline> timeline, bool typing) {
  auto state = state_of(*timeline);
  if (!state)
    co_return unexpected(std::move(state.error()));
  // Typing notices belong to a user, so the own user id is needed before they can be obtained.
  auto own = client::own_user_id(**state);
  if (!own)
    co_return unexpected(CoreError::not_signed_in());
  auto notices = sdk::typing::TypingNotices::of_user(*own);
  auto sent = co_await notices->set_typing((*state)->client->api(), (*state)->client->room_store(),
                                           timeline->room_id(), typing);
  if (!sent)
    co_return unexpected(core_error_from_sdk(sent.error()));
  co_return NullResult{};
}

// A timeline with a thread root marks that thread, and one without marks the whole room.
SendOutcome rpc_room_timeline_mark_as_read(std::shared_ptr<RoomTimeline> timeline,
                                           std::optional<bool> private_receipt) {
  auto state = state_of(*timeline);
  if (!state)
    co_return unexpected(std::move(state.error()));
  co_return co_await mark_read(**state, timeline->room_id(), timeline->thread_root(),
                               receipt_kind(private_receipt));
}

SendOutcome rpc_client_mark_room_as_read(std::shared_ptr<HalvorClient> client, std::string room_id,
                                         std::optional<bool> private_receipt) {
  auto state = client->state();
  if (!state)
    co_return unexpected(std::move(state.error()));
  // The room is looked up first, so an id that `find_room` rejects fails before `mark_read` is
  // reached. The empty thread root passed below selects the room's receipt.
  auto room = client::find_room(*(*state)->client, room_id);
  if (!room)
    co_return unexpected(std::move(room.error()));
  co_return co_await mark_read(**state, room_id, std::nullopt, receipt_kind(private_receipt));
}

// The task takes over this reference to the timeline, so the timeline stays alive after the call
// has returned.
void rpc_room_timeline_watch_typing(std::shared_ptr<RoomTimeline> timeline, Listener listener) {
  spawn_listener_task(listener, sending::watch_typing_task(std::move(timeline), listener));
}

namespace {

// A thumbnail's type as given when it reads as a MIME type; JPEG otherwise.
std::string thumbnail_type(const std::string& mimetype) {
  // "application/octet-stream" in answer to any other text marks that text as unreadable:
  // "garbage" then becomes "image/jpeg". A thumbnail explicitly given as
  // "application/octet-stream" keeps that type.
  const auto readable = sdk::media::content_type_or_default(mimetype);
  return readable == "application/octet-stream" && mimetype != readable ? "image/jpeg" : readable;
}

awaitable<Expected<std::optional<records::UploadedThumbnail>, CoreError>> upload_thumbnail(
    const client::ClientState& state, const std::string& room_id,
    const std::optional<records::AttachmentThumbnail>& thumbnail) {
  // Having no thumbnail is a success with an empty optional, so the caller can tell it from a
  // failed upload.
  if (!thumbnail)
    co_return std::nullopt;
  const std::string type = thumbnail_type(thumbnail->mimetype);
  auto source = co_await sending::upload_for_room(state, room_id, thumbnail->data, type);
  if (!source)
    co_return unexpected(std::move(source.error()));
  // Records the same `type` that the upload used, so the message and the stored media agree even
  // when JPEG was substituted.
  co_return records::UploadedThumbnail{std::move(*source), type, thumbnail->width,
                                       thumbnail->height, thumbnail->data.size()};
}

SendOutcome send_message_or_reply(const RoomTimeline& timeline, json content,
                                  const std::optional<std::string>& reply_to) {
  // Both routes end in an `m.room.message`; only the reply route parses the id again.
  if (!reply_to)
    co_return co_await send_plain(timeline, "m.room.message", std::move(content));
  co_return co_await send_message_content(timeline, std::move(content), reply_to);
}

}  // namespace

SendOutcome rpc_room_timeline_send_file(std::shared_ptr<RoomTimeline> timeline, Blob data,
                                        records::AttachmentOptions options) {
  auto state = state_of(*timeline);
  if (!state)
    co_return unexpected(std::move(state.error()));
  // Checked before the upload, so that a malformed reply id does not cost the transfer of a whole
  // file.
  if (options.reply_to) {
    if (auto replied = parse_event_id(*options.reply_to); !replied)
      co_return unexpected(std::move(replied.error()));
  }
  auto source =
      co_await sending::upload_for_room(**state, timeline->room_id(), data, options.mimetype);
  if (!source)
    co_return unexpected(std::move(source.error()));
  // Must be read before the swap below, which leaves `data` empty; afterwards the message would
  // state a size of 0.
  const std::uint64_t size = data.size();
  Blob().swap(data);  // the file went out: its bytes are not held while the message waits
  // A thumbnail that fails to upload ends the call without a message, although the file itself has
  // already been uploaded.
  auto thumbnail = co_await upload_thumbnail(**state, timeline->room_id(), options.thumbnail);
  if (!thumbnail)
    co_return unexpected(std::move(thumbnail.error()));
  json content = sending::attachment_content(options, size, *source, *thumbnail);
  co_return co_await send_message_or_reply(*timeline, std::move(content), options.reply_to);
}

awaitable<Expected<records::SharedJson, CoreError>> rpc_room_timeline_upload_file(
    std::shared_ptr<RoomTimeline> timeline, Blob data, std::string mime_type, Listener listener) {
  auto state = state_of(*timeline);
  if (!state)
    co_return unexpected(std::move(state.error()));
  // One cancel object shared by two sides: the callback given to `progress` triggers it, and the
  // upload receives it through `watch`.
  auto cancel = std::make_shared<sdk::media::UploadCancel>();
  // `listener` is moved from here on, so later events must go through `progress.listener()`.
  const CancellableProgress progress(std::move(listener), [cancel] { cancel->cancel(); });
  const auto total = static_cast<std::uint64_t>(data.size());
  // The callback holds `progress` by reference, so `progress` must outlive the upload. It does,
  // because the upload is awaited within its scope.
  sdk::media::UploadWatch watch{
      [&progress](std::uint64_t current, std::uint64_t of) {
        emit_event(progress.listener(), records::UploadProgress{current, of});
      },
      cancel};
  auto source = co_await sending::upload_for_room(**state, timeline->room_id(), data, mime_type,
                                                  std::move(watch));
  if (!source)
    co_return unexpected(std::move(source.error()));
  // Sent only after success, so the page sees a full count whatever the last report was: 5000 of
  // 5000 for a file of 5000 bytes, 0 of 0 for an empty one.
  emit_event(progress.listener(), records::UploadProgress{total, total});
  co_return std::move(*source);
}

// Sends a file that was uploaded earlier. Its description comes back from the page, so both the
// message's shape and its media source are checked before anything is sent.
SendOutcome rpc_room_timeline_send_uploaded(std::shared_ptr<RoomTimeline> timeline,
                                            records::UploadedFile file) {
  json content = sending::uploaded_file_content(file);
  if (auto checked = sending::check_content("m.room.message", content); !checked)
    co_return unexpected(CoreError::sdk(std::move(checked.error())));
  if (auto checked = sending::check_media_source(content); !checked)
    co_return unexpected(CoreError::sdk(std::move(checked.error())));
  co_return co_await send_message_or_reply(*timeline, std::move(content), file.reply_to);
}

SendOutcome rpc_room_timeline_send_poll(std::shared_ptr<RoomTimeline> timeline,
                                        std::string question, std::vector<std::string> answers,
                                        std::uint32_t max_selections, bool undisclosed) {
  // The builder may refuse the question, the answers or the selection limit; its reason is
  // reported as `invalid_id` and nothing is sent.
  auto content = sending::poll_start_content(question, answers, max_selections, undisclosed);
  if (!content)
    co_return unexpected(CoreError::invalid_id(std::move(content.error())));
  co_return co_await send_plain(*timeline, sending::kPollStartType, std::move(*content));
}

SendOutcome rpc_room_timeline_vote(std::shared_ptr<RoomTimeline> timeline,
                                   std::string poll_start_id, std::vector<std::string> answer_ids) {
  // Checks only the form of the poll's id. The answer ids go to the content builder as given.
  if (auto poll = parse_event_id(poll_start_id); !poll)
    co_return unexpected(std::move(poll.error()));
  co_return co_await send_plain(*timeline, sending::kPollResponseType,
                                sending::poll_response_content(poll_start_id, answer_ids));
}

SendOutcome rpc_room_timeline_end_poll(std::shared_ptr<RoomTimeline> timeline,
                                       std::string poll_start_id) {
  // As with a vote, a malformed id fails before any content is built.
  if (auto poll = parse_event_id(poll_start_id); !poll)
    co_return unexpected(std::move(poll.error()));
  co_return co_await send_plain(*timeline, sending::kPollEndType,
                                sending::poll_end_content(poll_start_id));
}

}  // namespace halvorsine::rpc
