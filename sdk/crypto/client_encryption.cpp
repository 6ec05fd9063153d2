/*
 * Connects the client to its encryption at two points: after a stored sync response, and before an
 * event is sent. The outgoing path settles the room's encryption state first, then gathers the
 * encryption object, the members and the room's settings, and replaces the event's type and
 * content last. A step that fails there ends the path with its error, so the event is not handed
 * back in clear text. The sync path returns nothing and logs its failures instead.
 */
#include "sdk/crypto/client_encryption.hpp"

#include <nlohmann/json.hpp>

#include "sdk/client/blocking_work.hpp"
#include "sdk/client/client.hpp"
#include "sdk/crypto/crypto_log.hpp"
#include "sdk/crypto/encryption.hpp"
#include "sdk/room_actions/room_reads.hpp"
#include "sdk/rooms/room_store.hpp"

namespace halvorsine::sdk::crypto {
namespace {

using nlohmann::json;

std::optional<json> state_content(rooms::RoomStore& store, const std::string& room_id,
                                  const char* type) {
  auto event = store.state_event(room_id, type, "");
  if (!event || !*event)
    return std::nullopt;
  // A failed parse gives a discarded value, which is not an object, so the next test covers
  // malformed JSON as well.
  auto parsed = json::parse(**event, nullptr, false);
  if (!parsed.is_object() || !parsed.contains("content") || !parsed["content"].is_object())
    return std::nullopt;
  return parsed["content"];
}

// A negative, fractional or textual value counts as absent: 100 is taken, while -1, 1.5 and "100"
// are not.
std::optional<std::uint64_t> unsigned_at(const json& content, const char* key) {
  const auto found = content.find(key);
  if (found == content.end() || !found->is_number_unsigned())
    return std::nullopt;
  return found->get<std::uint64_t>();
}

// The room's history visibility and key rotation as the store holds them.
void read_room_settings(rooms::RoomStore& store, const std::string& room_id,
                        RoomKeyRecipients& recipients) {
  if (auto visibility = state_content(store, room_id, "m.room.history_visibility")) {
    const auto found = visibility->find("history_visibility");
    if (found != visibility->end() && found->is_string())
      recipients.history_visibility = found->get<std::string>();
  }
  if (auto encryption = state_content(store, room_id, "m.room.encryption")) {
    recipients.rotation_period_ms = unsigned_at(*encryption, "rotation_period_ms");
    recipients.rotation_period_msgs = unsigned_at(*encryption, "rotation_period_msgs");
  }
}

}  // namespace

// g++ 12 takes the coroutine frame's own operator delete for a mismatch with the frame
// allocator it inlined (a known false positive of -Wmismatched-new-delete with coroutines).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
AfterSyncHook after_sync_hook(std::weak_ptr<client::Client> weak) {
  // The capture lives in the lambda object, not in the coroutine's frame, so the hook must still
  // exist when the awaitable starts to run.
  return
      [weak](std::shared_ptr<const rooms::StoreChanges> changes) -> boost::asio::awaitable<void> {
        auto client = weak.lock();
        if (!client)
          co_return;
        auto encryption = co_await client->encryption();
        // Let go before the turn is awaited, so that this hook's own reference does not keep the
        // client alive meanwhile.
        client.reset();
        if (!encryption) {
          crypto_log().warn("encryption is not available: {}", encryption.error().message());
          co_return;
        }
        auto done = co_await (*encryption)->after_sync(std::move(changes));
        if (!done)
          crypto_log().warn("the encryption's turn after sync failed: {}", done.error().message());
      };
}

boost::asio::awaitable<Expected<send_queue::OutgoingEvent, Error>> prepare_outgoing_event(
    client::Client& client, send_queue::OutgoingEvent event) {
  auto room_id = ids::parse_room_id(event.room_id);
  if (!room_id)
    co_return unexpected(Error::local("invalid room id: " + room_id.error()));
  const client::Room room(*room_id);
  auto state = co_await room_actions::room_encryption_state(client, room);
  if (!state)
    co_return unexpected(std::move(state.error()));
  // Only an explicit `not_encrypted` lets the event through as it is; any other state goes on to
  // encryption.
  if (*state == rooms::EncryptionState::not_encrypted)
    co_return event;

  auto encryption = co_await client.encryption();
  if (!encryption)
    co_return unexpected(std::move(encryption.error()));
  auto members = co_await room_actions::joined_and_invited_members(client, room);
  if (!members)
    co_return unexpected(std::move(members.error()));
  RoomKeyRecipients recipients;
  for (const auto& member : *members)
    recipients.users.push_back(member.user_id);
  auto store = client.room_store();
  if (!store)
    co_return unexpected(Error::local("the client has no open store"));
  // Captures locals by reference, which is sound because the coroutine waits for `run_blocking`
  // before it goes on and they live in its frame. A setting the store lacks leaves its field in
  // `recipients` empty or at its default.
  auto read = [&] {
    read_room_settings(*store, event.room_id, recipients);
    return Unit{};
  };
  co_await client::run_blocking(read);
  store.reset();

  auto encrypted = co_await (*encryption)
                       ->encrypt_room_event(event.room_id, std::move(recipients), event.event_type,
                                            event.content);
  if (!encrypted)
    co_return unexpected(std::move(encrypted.error()));
  // Type and content change together, and only after encryption succeeded; the event's other
  // fields stay as they came.
  event.event_type = "m.room.encrypted";
  event.content = std::move(*encrypted);
  co_return event;
}
#pragma GCC diagnostic pop

}  // namespace halvorsine::sdk::crypto
