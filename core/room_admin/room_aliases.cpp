/*
 * Checks the main alias text locally before a request goes out, so a malformed one comes back as
 * an invalid id. Adding and removing work on the server's alias directory, while the canonical
 * alias is a state event sent through `send_state_event`, which needs a room the client can find.
 * The two sides are independent: neither updates the other here.
 */
#include "core/room_admin/room_aliases.hpp"

#include <nlohmann/json.hpp>

#include "core/client/identifiers.hpp"
#include "core/room_admin/state_writer.hpp"
#include "sdk/ids/room_alias.hpp"
#include "sdk/room_actions/room_admin_requests.hpp"

namespace halvorsine::room_admin {
namespace {

using boost::asio::awaitable;

Expected<sdk::ids::RoomAlias, rpc::CoreError> parse_alias(const std::string& text) {
  auto alias = sdk::ids::parse_room_alias(text);
  if (!alias)
    return unexpected(rpc::CoreError::invalid_id(alias.error()));
  return std::move(*alias);
}

}  // namespace

awaitable<rooms::CoreResult> add_room_alias(std::shared_ptr<sdk::client::Client> client,
                                            std::string room_id, std::string alias) {
  auto parsed_alias = parse_alias(alias);
  if (!parsed_alias)
    co_return unexpected(std::move(parsed_alias.error()));
  auto parsed_room = client::parse_room_id(room_id);
  if (!parsed_room)
    co_return unexpected(std::move(parsed_room.error()));
  auto done = co_await sdk::room_actions::create_alias_request(
      client->api(), parsed_alias->as_string(), *parsed_room);
  co_return rooms::done_or_error(done);
}

awaitable<rooms::CoreResult> remove_room_alias(std::shared_ptr<sdk::client::Client> client,
                                               std::string alias) {
  auto parsed = parse_alias(alias);
  if (!parsed)
    co_return unexpected(std::move(parsed.error()));
  auto done = co_await sdk::room_actions::delete_alias_request(client->api(), parsed->as_string());
  co_return rooms::done_or_error(done);
}

awaitable<rooms::CoreResult> set_canonical_alias(std::shared_ptr<sdk::client::Client> client,
                                                 std::string room_id,
                                                 std::optional<std::string> alias,
                                                 std::vector<std::string> alt_aliases) {
  // `alt_aliases` is present even when empty: no alias and no alternatives give
  // `{"alt_aliases":[]}`. The event replaces the previous one as a whole, so alternatives the
  // caller wants to keep must be passed again.
  nlohmann::json content = {{"alt_aliases", std::move(alt_aliases)}};
  if (alias) {
    // Parsed as a check alone; the text goes into the event as the caller gave it, and a failure
    // returns before anything is sent.
    auto parsed = parse_alias(*alias);
    if (!parsed)
      co_return unexpected(std::move(parsed.error()));
    content["alias"] = std::move(*alias);
  }
  co_return co_await send_state_event(std::move(client), std::move(room_id),
                                      "m.room.canonical_alias", "", std::move(content));
}

}  // namespace halvorsine::room_admin
