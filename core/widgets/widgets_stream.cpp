/*
 * Sends a room's widget list to a listener and sends it again whenever a store write touches that
 * room's widgets. The subscription is opened before the first listing, so a write made while the
 * list is being read is still seen. Each refresh lists the widgets anew through `room_widgets`
 * instead of patching the previous list from the change.
 */
#include "core/widgets/widgets_stream.hpp"

#include "core/client/find_room.hpp"
#include "core/room_list/room_services.hpp"
#include "core/widgets/room_widgets.hpp"
#include "core/widgets/widget_events.hpp"
#include "sdk/named_logger.hpp"
#include "sdk/rooms/room_store.hpp"

namespace halvorsine::widgets {
namespace {

spdlog::logger& widgets_log() {
  static const auto logger = sdk::named_logger("halvorsine_core::widgets");
  return *logger;
}

bool is_widget_type(std::string_view type) {
  for (const auto known : kWidgetEventTypes)
    if (type == known)
      return true;
  return false;
}

}  // namespace

bool touches_widgets(const sdk::rooms::StoreChanges& changes, const std::string& room_id) {
  for (const auto& event : changes.state_events)
    if (event.room_id == room_id && is_widget_type(event.type))
      return true;
  return false;
}

boost::asio::awaitable<void> widgets_stream(std::weak_ptr<client::ClientState> weak,
                                            std::string room_id, rpc::Listener listener) {
  std::shared_ptr<sdk::client::Client> client;
  std::optional<sdk::ValueSubscriber<std::shared_ptr<const sdk::rooms::StoreChanges>>> changes;
  // The client state is locked only inside this block: the stream goes on holding the client and
  // the subscription, but not the state itself.
  if (auto state = weak.lock()) {
    client = state->client;
    if (auto store = room_list::client_room_store(*state))
      changes.emplace((*store)->follow_every_change());
  }
  if (!client || !changes) {
    widgets_log().error("widgets stream failed: the client has no open store");
    co_return;
  }
  // The write already stored when the watch began is read by the first listing.
  if (!co_await changes->next())
    co_return;
  for (bool refresh = true;;) {
    if (refresh) {
      auto widgets = co_await room_widgets(client, room_id);
      if (!widgets) {
        widgets_log().error("widgets stream failed: {}", widgets.error().display_text());
        co_return;
      }
      emit_event(listener, *widgets);
    }
    auto next = co_await changes->next();
    if (!next)
      co_return;
    // A null change set asks for no refresh, and neither does a write to another room.
    refresh = *next && touches_widgets(**next, room_id);
  }
}

}  // namespace halvorsine::widgets
