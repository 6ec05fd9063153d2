#pragma once

// A room's widgets: listed from the server's copy of the room state, added as web pages,
// removed by emptying their events, and their address filled in for the user.

#include <boost/asio/awaitable.hpp>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/records/widget.hpp"
#include "core/rooms/core_result.hpp"
#include "core/rpc/core_error.hpp"
#include "sdk/client/client.hpp"

namespace halvorsine::widgets {

boost::asio::awaitable<Expected<std::vector<records::Widget>, rpc::CoreError>> room_widgets(
    std::shared_ptr<sdk::client::Client> client, std::string room_id);

// The address trimmed and normalised, as every member's client will read it from the room: an
// https page ("widgets must be web pages" for other schemes), or an http page on this machine's
// loopback when `loopback_http` allows it ("widgets must be https pages" otherwise); never with
// a user name or password in it.
Expected<std::string, rpc::CoreError> widget_page_url(const std::string& text, bool loopback_http);

// Adds or replaces an `m.room.widget` of kind "m.custom"; a widget without an id gets a new
// one, an empty id is refused. Answers the id.
boost::asio::awaitable<Expected<std::string, rpc::CoreError>> set_widget(
    std::shared_ptr<sdk::client::Client> client, std::string room_id, std::optional<std::string> id,
    std::string name, std::string url);

// Empties the widget under every widget type that declares it.
boost::asio::awaitable<rooms::CoreResult> remove_widget(std::shared_ptr<sdk::client::Client> client,
                                                        std::string room_id, std::string id);

using TemplateVariables = std::vector<std::pair<std::string, std::string>>;

// Replaces each "$name" of the widget's URL template by the form-encoded value: the given
// variables, then the widget's string `data` entries; longer names first.
std::string fill_widget_url(const records::Widget& widget, TemplateVariables variables);

// The widget's address for this user, room, theme and language.
boost::asio::awaitable<std::string> widget_url(std::shared_ptr<sdk::client::Client> client,
                                               std::string room_id, records::Widget widget,
                                               std::string theme, std::string language);

}  // namespace halvorsine::widgets
