/*
 * Moves the own user's read position in a room or thread to the newest suitable cached event. Both
 * entry points follow one path: pick a target from the cached events, compare it with the stored
 * receipts, post only when they differ, then write the same values into the store. The request
 * goes out before the store is written, so a failed one leaves the stored position as it was and a
 * later call tries again. Lambdas given to run_blocking capture by reference, so what they use has
 * to live in the suspended coroutine's frame or with the caller.
 */
#include "sdk/receipts/mark_read.hpp"

#include <array>
#include <chrono>
#include <nlohmann/json.hpp>

#include "sdk/client/blocking_work.hpp"
#include "sdk/ids/event_id.hpp"
#include "sdk/receipts/read_marker_requests.hpp"
#include "sdk/receipts/readable_event.hpp"
#include "sdk/rooms/room_store.hpp"

// g++ 12 takes the coroutine frame's own operator delete for a mismatch with the frame
// allocator it inlined (a known false positive of -Wmismatched-new-delete with coroutines).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace halvorsine::sdk::receipts {
namespace {

using boost::asio::awaitable;
using nlohmann::json;

// How many of the room's newest cached items a target is looked for in.
constexpr std::size_t kScannedItems = 200;

const char* receipt_type(ReceiptKind kind) {
  return kind == ReceiptKind::private_receipt ? "m.read.private" : "m.read";
}

std::uint64_t now_ms() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::system_clock::now().time_since_epoch())
                                        .count());
}

// The cached events of the room, newest first; none when they cannot be read.
awaitable<std::vector<json>> newest_events(const std::shared_ptr<rooms::RoomStore>& rooms,
                                           const std::string& room_id) {
  // The limit counts gaps too, so fewer than kScannedItems events may come back.
  auto read = [&] { return rooms->latest_events(room_id, kScannedItems); };
  auto items = co_await client::run_blocking(read);
  std::vector<json> events;
  if (!items)
    co_return events;
  for (auto item = items->rbegin(); item != items->rend(); ++item) {
    // Unparsable text stays in the list as a discarded value, which the target searches pass over
    // because it is not an object.
    if (!item->is_gap())
      events.push_back(json::parse(item->payload, nullptr, false));
  }
  co_return events;
}

// The own user's stored receipt of a type in a thread ("" for unthreaded).
awaitable<Expected<std::optional<std::string>, Error>> own_receipt(const Reader& reader,
                                                                   const std::string& room_id,
                                                                   const std::string& type,
                                                                   const std::string& thread) {
  auto read = [&] { return reader.rooms->receipts(room_id); };
  auto receipts = co_await client::run_blocking(read);
  if (!receipts)
    co_return unexpected(std::move(receipts.error()));
  // An empty optional means no such receipt is stored, which the callers treat as a position still
  // to be moved; only a failed read is an error.
  for (const auto& receipt : *receipts) {
    if (receipt.user_id == reader.own_user_id && receipt.receipt_type == type &&
        receipt.thread_id == thread) {
      co_return std::optional<std::string>(receipt.event_id);
    }
  }
  co_return std::optional<std::string>();
}

// The event id a room account-data event's content names under `key`, when it is valid.
std::optional<std::string> content_event_id(const std::optional<std::string>& event_text) {
  if (!event_text)
    return std::nullopt;
  const auto event = json::parse(*event_text, nullptr, false);
  const json::json_pointer pointer("/content/event_id");
  // contains() is asked first because at() throws on a missing path.
  if (!event.is_object() || !event.contains(pointer) || !event.at(pointer).is_string())
    return std::nullopt;
  auto id = event.at(pointer).get<std::string>();
  // An invalid stored id counts as no marker, so mark_room_read posts a new one.
  if (!ids::parse_event_id(id))
    return std::nullopt;
  return id;
}

awaitable<Expected<std::optional<std::string>, Error>> fully_read_marker(
    const Reader& reader, const std::string& room_id) {
  auto read = [&] { return reader.rooms->room_account_data(room_id, "m.fully_read"); };
  auto event = co_await client::run_blocking(read);
  if (!event)
    co_return unexpected(std::move(event.error()));
  co_return content_event_id(*event);
}

// Records what the server was told, as sync will bring it back.
awaitable<void> remember(const Reader& reader, const std::string& room_id, json receipt_event,
                         std::optional<json> account_data_event) {
  auto write = [&] {
    return reader.rooms->write([&](rooms::RoomStoreWriter& writer) -> Expected<Unit, Error> {
      if (auto put = writer.put_receipts(room_id, receipt_event); !put)
        return put;
      if (account_data_event)
        return writer.put_room_account_data(room_id, *account_data_event);
      return Unit{};
    });
  };
  // Only a shortcut: sync brings the same values back when this write fails.
  static_cast<void>(co_await client::run_blocking(write));
}

// Nests event id, receipt type and user around the details, as in {"$e": {"m.read": {"@me:hs":
// {"ts": 1700000000000}}}}; thread_id is added only for a threaded receipt.
json receipt_event(const std::string& event_id, const std::string& type, const std::string& user,
                   const std::optional<std::string>& thread) {
  json details{{"ts", now_ms()}};
  if (thread)
    details["thread_id"] = *thread;
  return {{"type", "m.receipt"}, {"content", {{event_id, {{type, {{user, details}}}}}}}};
}

json fully_read_event(const std::string& event_id) {
  return {{"type", "m.fully_read"}, {"content", {{"event_id", event_id}}}};
}

json marked_unread_event(bool unread) {
  return {{"type", "m.marked_unread"}, {"content", {{"unread", unread}}}};
}

// Absent data, broken JSON and a value that is not a boolean all count as not marked, so
// clear_unread_flag sends nothing for them.
bool marked_unread(const std::optional<std::string>& event_text) {
  if (!event_text)
    return false;
  const auto event = json::parse(*event_text, nullptr, false);
  const json::json_pointer pointer("/content/unread");
  return event.is_object() && event.contains(pointer) && event.at(pointer).is_boolean() &&
         event.at(pointer).get<bool>();
}

// Clears the room's marked-unread flag when it is set; nothing is sent otherwise.
awaitable<Expected<Unit, Error>> clear_unread_flag(const Reader& reader,
                                                   const std::string& room_id) {
  auto read = [&] { return reader.rooms->room_account_data(room_id, "m.marked_unread"); };
  auto flag = co_await client::run_blocking(read);
  if (!flag)
    co_return unexpected(std::move(flag.error()));
  if (!marked_unread(*flag))
    co_return Unit{};
  auto cleared = co_await put_marked_unread(reader.api, reader.own_user_id, room_id, false);
  if (!cleared)
    co_return cleared;
  auto write = [&] {
    return reader.rooms->write([&](rooms::RoomStoreWriter& writer) {
      return writer.put_room_account_data(room_id, marked_unread_event(false));
    });
  };
  // The result is dropped because the server already has the new value; a stale flag in the store
  // only makes the next call repeat the request.
  static_cast<void>(co_await client::run_blocking(write));
  co_return Unit{};
}

}  // namespace

// The arguments are references used after suspension points, so they must stay valid until the
// awaitable has finished.
awaitable<Expected<Unit, Error>> mark_room_read(const Reader& reader, const std::string& room_id,
                                                ReceiptKind kind) {
  if (!reader.rooms)
    co_return unexpected(Error::local("the account has no room store"));
  const auto events = co_await newest_events(reader.rooms, room_id);
  // Two passes over the newest-first list: with [reaction, thread reply, message] the first stops
  // at the message; only when it finds nothing readable does the second take the newest event that
  // has a valid id.
  std::optional<std::string> target;
  for (const auto& event : events) {
    if ((target = readable_event_id(event, false)))
      break;
  }
  for (auto event = events.begin(); !target && event != events.end(); ++event)
    target = any_event_id(*event);
  // There is no event to stand on, but the room may still be marked unread.
  if (!target)
    co_return co_await clear_unread_flag(reader, room_id);

  const std::string type = receipt_type(kind);
  auto receipt = co_await own_receipt(reader, room_id, type, "");
  if (!receipt)
    co_return unexpected(std::move(receipt.error()));
  auto fully_read = co_await fully_read_marker(reader, room_id);
  if (!fully_read)
    co_return unexpected(std::move(fully_read.error()));
  // Both have to stand at the target: a receipt already there with a fully-read marker elsewhere
  // still leads to a request. target is set here, so an empty optional never compares equal.
  if (*receipt == target && *fully_read == target)
    co_return co_await clear_unread_flag(reader, room_id);

  // Exactly one of the two gets set, and the empty one is left out of the request body.
  std::optional<std::string> public_receipt;
  std::optional<std::string> private_receipt;
  (kind == ReceiptKind::private_receipt ? private_receipt : public_receipt) = target;
  auto sent =
      co_await post_read_markers(reader.api, room_id, *target, public_receipt, private_receipt);
  if (!sent)
    co_return sent;
  auto receipt_written = receipt_event(*target, type, reader.own_user_id, std::nullopt);
  co_await remember(reader, room_id, std::move(receipt_written), fully_read_event(*target));
  // Comes last, so a failed post keeps the room marked unread.
  co_return co_await clear_unread_flag(reader, room_id);
}

awaitable<Expected<Unit, Error>> mark_thread_read(const Reader& reader, const std::string& room_id,
                                                  const std::string& thread_root,
                                                  ReceiptKind kind) {
  if (!reader.rooms)
    co_return unexpected(Error::local("the account has no room store"));
  const auto events = co_await newest_events(reader.rooms, room_id);
  std::optional<std::string> target;
  for (const auto& event : events) {
    const json::json_pointer root("/content/m.relates_to/event_id");
    const json::json_pointer rel("/content/m.relates_to/rel_type");
    // True for a reply whose relation names this root and for the root itself, so a thread with no
    // cached replies can still be marked. The is_object test goes first because value() throws on
    // other types.
    const bool in_thread =
        event.is_object() && ((event.contains(rel) && event.at(rel) == "m.thread" &&
                               event.contains(root) && event.at(root) == thread_root) ||
                              event.value("event_id", "") == thread_root);
    if (in_thread && (target = readable_event_id(event, true)))
      break;
  }
  if (!target)
    co_return Unit{};

  const std::string type = receipt_type(kind);
  // nullopt stands for the unthreaded receipt. When its post fails after the threaded one was
  // stored, the next call with the same target skips the threaded receipt and sends just the
  // missing one.
  const std::array<std::optional<std::string>, 2> threads{std::optional(thread_root), std::nullopt};
  for (const auto& thread : threads) {
    // The lookup names the unthreaded receipt "" where the request uses nullopt.
    auto receipt = co_await own_receipt(reader, room_id, type, thread.value_or(""));
    if (!receipt)
      co_return unexpected(std::move(receipt.error()));
    if (*receipt == target)
      continue;
    auto sent = co_await post_receipt(reader.api, room_id, type, thread, *target);
    if (!sent)
      co_return sent;
    auto receipt_written = receipt_event(*target, type, reader.own_user_id, thread);
    // nullopt leaves the stored fully-read marker alone.
    co_await remember(reader, room_id, std::move(receipt_written), std::nullopt);
    if (!thread) {  // an unthreaded receipt reads the room as a whole
      if (auto cleared = co_await clear_unread_flag(reader, room_id); !cleared)
        co_return cleared;
    }
  }
  co_return Unit{};
}

}  // namespace halvorsine::sdk::receipts

#pragma GCC diagnostic pop
