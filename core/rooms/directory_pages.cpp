/*
 * Serves the public room directory: one page of rooms for a query, and the lookup of a room alias.
 * Both coroutines check their identifiers before sending a request, so a malformed server name or
 * alias ends as an invalid-id error without network traffic. Failures of the request itself are
 * converted from HTTP errors, and answers are turned into records.
 */
#include "core/rooms/directory_pages.hpp"

#include "core/rooms/collection_steps.hpp"
#include "core/rooms/directory_search.hpp"
#include "core/rpc/error_conversion.hpp"
#include "sdk/ids/room_alias.hpp"

namespace halvorsine::rooms {

using boost::asio::awaitable;

Expected<sdk::room_actions::PublicRoomsRequest, rpc::CoreError> directory_page_request(
    DirectoryPageQuery query) {
  sdk::room_actions::PublicRoomsRequest request;
  request.limit = query.limit;
  request.since = std::move(query.since);
  request.search_term = public_rooms_search_term(query.search);
  // "spaces" asks for the room type m.space. "rooms" sends a list holding one null, which in the
  // Matrix directory filter stands for rooms without a type. For other kinds room_types stays
  // unset, so no type filter is requested.
  if (query.kind == "spaces")
    request.room_types = std::vector<std::optional<std::string>>{std::string("m.space")};
  else if (query.kind == "rooms")
    request.room_types = std::vector<std::optional<std::string>>{std::nullopt};
  // Without a server the request's field is left as it is; a given one must parse, or the whole
  // query fails.
  if (query.server) {
    auto name = sdk::ids::parse_server_name(*query.server);
    if (!name)
      return unexpected(rpc::CoreError::invalid_id(std::move(name.error())));
    request.server = std::move(*name);
  }
  return request;
}

awaitable<Expected<records::PublicRoomsPage, rpc::CoreError>> public_rooms_page(
    std::shared_ptr<sdk::client::Client> client, DirectoryPageQuery query) {
  auto request = directory_page_request(std::move(query));
  if (!request)
    co_return unexpected(std::move(request.error()));
  auto answer = co_await sdk::room_actions::public_rooms_request(client->api(), std::move(*request));
  if (!answer)
    co_return unexpected(rpc::core_error_from_http(answer.error()));
  records::PublicRoomsPage page;
  page.rooms.reserve(answer->chunk.size());
  for (auto& chunk : answer->chunk)
    page.rooms.push_back(public_room_record(std::move(chunk)));
  // The token goes back to the caller as `next`; passed as `since` in a later query, it asks for
  // the following page.
  page.next = std::move(answer->next_batch);
  page.total = answer->total_room_count_estimate;
  co_return page;
}

awaitable<Expected<records::ResolvedAlias, rpc::CoreError>> resolve_alias(
    std::shared_ptr<sdk::client::Client> client, std::string alias) {
  auto parsed = sdk::ids::parse_room_alias(alias);
  if (!parsed)
    co_return unexpected(rpc::CoreError::invalid_id(std::move(parsed.error())));
  auto answer = co_await sdk::room_actions::resolve_alias_request(client->api(), *parsed);
  if (!answer)
    co_return unexpected(rpc::core_error_from_http(answer.error()));
  // The room id and the server names leave as plain texts, the servers in the order of the answer.
  co_return records::ResolvedAlias{answer->room_id.as_string(), ids_to_texts(answer->servers)};
}

}  // namespace halvorsine::rooms
