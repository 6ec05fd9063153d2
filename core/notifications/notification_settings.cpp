/*
 * Serves the account's push rules from the local store and brings that store up to date from the
 * homeserver. Readers share one NotificationSettings handle kept in a slot of the client state,
 * and read_rules runs its blocking store access on the blocking pool. A refresh fetches the rules,
 * writes them to the store and only then replaces the handle. The slot's lock guards the handle
 * alone and is not held while a handle is built or a coroutine waits.
 */
#include "core/notifications/notification_settings.hpp"

#include "core/notifications/push_rule_requests.hpp"
#include "core/room_list/room_services.hpp"
#include "core/rpc/error_conversion.hpp"
#include "sdk/client/blocking_work.hpp"
#include "sdk/push/default_push_rules.hpp"

namespace halvorsine::notifications {

using nlohmann::json;

json NotificationSettings::rules() const {
  const auto store = store_.lock();
  if (!store)
    return json::object();
  auto stored = store->account_data("m.push_rules");
  if (!stored)
    return json::object();
  // Two levels of emptiness differ: a failed read gave an empty set above, while a successful read
  // that found nothing gives the default rules.
  if (!*stored)
    return sdk::push::default_push_rules(own_user_id_);
  // With exceptions off, broken JSON becomes a discarded value that is not an object, so it falls
  // back to the defaults like any wrongly shaped event.
  const auto event = json::parse(**stored, nullptr, false);
  if (!event.is_object() || !event.contains("content") || !event["content"].is_object() ||
      !event["content"].contains("global") || !event["content"]["global"].is_object())
    return sdk::push::default_push_rules(own_user_id_);
  return event["content"]["global"];
}

namespace {

Expected<std::shared_ptr<NotificationSettings>, rpc::CoreError> open_settings(
    const client::ClientState& state) {
  const auto user_id = client::own_user_id(state);
  if (!user_id)
    return unexpected(rpc::CoreError::not_signed_in());
  auto store = room_list::client_room_store(state);
  if (!store)
    return unexpected(std::move(store.error()));
  return std::make_shared<NotificationSettings>(*store, *user_id);
}

}  // namespace

Expected<std::shared_ptr<NotificationSettings>, rpc::CoreError> notification_settings(
    client::ClientState& state) {
  auto& slot = *state.notification_settings_slot;
  {
    std::lock_guard guard(slot.lock);
    if (slot.handle)
      return slot.handle;
  }
  auto built = open_settings(state);
  if (!built)
    return built;
  std::lock_guard guard(slot.lock);
  // The lock was released while building, so another thread may have filled the slot. The first
  // handle stays and this one is dropped, so both callers share the same one.
  if (!slot.handle)
    slot.handle = std::move(*built);
  return slot.handle;
}

boost::asio::awaitable<Expected<json, rpc::CoreError>> read_rules(
    std::shared_ptr<client::ClientState> state) {
  auto handle = notification_settings(*state);
  if (!handle)
    co_return unexpected(std::move(handle.error()));
  // Captures handle by reference, which holds because the coroutine frame keeps it alive until the
  // awaited read ends.
  auto read = [&] { return (*handle)->rules(); };
  co_return co_await sdk::client::run_blocking(read);
}

boost::asio::awaitable<Expected<Unit, rpc::CoreError>> refresh_notification_settings(
    std::shared_ptr<client::ClientState> state) {
  auto listed = co_await fetch_push_rules(state->client->api());
  if (!listed)
    co_return unexpected(rpc::core_error_from_http(listed.error()));
  auto store = room_list::client_room_store(*state);
  if (!store)
    co_return unexpected(std::move(store.error()));
  // An answer without a usable "global" object is stored as an empty set, which rules() then
  // returns as it is instead of the defaults.
  json global = listed->contains("global") && (*listed)["global"].is_object()
                    ? std::move((*listed)["global"])
                    : json::object();
  // Must keep the content.global nesting that rules() unpacks.
  const json event = {{"type", "m.push_rules"}, {"content", {{"global", std::move(global)}}}};
  auto write = [&] {
    return (*store)->write(
        [&](sdk::rooms::RoomStoreWriter& writer) { return writer.put_account_data(event); });
  };
  auto written = co_await sdk::client::run_blocking(write);
  if (!written)
    co_return unexpected(rpc::CoreError::sdk(written.error().message()));
  auto fresh = open_settings(*state);
  if (!fresh)
    co_return unexpected(std::move(fresh.error()));
  std::lock_guard guard(state->notification_settings_slot->lock);
  state->notification_settings_slot->handle = std::move(*fresh);
  co_return Unit{};
}

json push_rules_document(const json& rules) {
  json document = json::object();
  for (const char* kind : {"content", "postcontent", "override", "room", "sender", "underride"}) {
    const auto list = rules.find(kind);
    // Empty or non-array kinds are dropped: an empty "override" beside one "room" rule leaves only
    // "room".
    if (list != rules.end() && list->is_array() && !list->empty())
      document[kind] = *list;
  }
  return document;
}

}  // namespace halvorsine::notifications
