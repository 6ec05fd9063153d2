/*
 * Forwards calls that create, resolve or list rooms, each in the same steps: get the SdkClient,
 * return its error if there is none, then move the handle and arguments into the awaited function.
 * Errors from that function are returned unchanged.
 */
#include "core/rpc/room_create_bodies.hpp"

#include "core/room_create/create_room.hpp"
#include "core/room_create/direct_chat.hpp"
#include "core/rooms/directory_pages.hpp"
#include "core/rpc/client_of.hpp"

namespace halvorsine::rpc {

using boost::asio::awaitable;

awaitable<Expected<std::string, CoreError>> rpc_client_create_room(
    std::shared_ptr<HalvorClient> client, records::CreateRoomOptions options) {
  auto sdk = sdk_client_of(*client);
  // This check comes before the options are moved, so without an SdkClient no creation is
  // attempted.
  if (!sdk)
    co_return unexpected(std::move(sdk.error()));
  co_return co_await room_create::create_room(std::move(*sdk), std::move(options));
}

awaitable<Expected<std::string, CoreError>> rpc_client_start_dm(
    std::shared_ptr<HalvorClient> client, std::string user_id) {
  auto sdk = sdk_client_of(*client);
  if (!sdk)
    co_return unexpected(std::move(sdk.error()));
  co_return co_await room_create::start_dm(std::move(*sdk), std::move(user_id));
}

awaitable<Expected<records::ResolvedAlias, CoreError>> rpc_client_resolve_alias(
    std::shared_ptr<HalvorClient> client, std::string alias) {
  auto sdk = sdk_client_of(*client);
  if (!sdk)
    co_return unexpected(std::move(sdk.error()));
  co_return co_await rooms::resolve_alias(std::move(*sdk), std::move(alias));
}

awaitable<Expected<records::PublicRoomsPage, CoreError>> rpc_client_public_rooms_page(
    std::shared_ptr<HalvorClient> client, std::string search, std::optional<std::string> server,
    std::optional<std::string> kind, std::uint32_t limit, std::optional<std::string> since) {
  auto sdk = sdk_client_of(*client);
  if (!sdk)
    co_return unexpected(std::move(sdk.error()));
  // The fields are filled by position. Server, kind and since are all optional strings, so
  // changing their order here or in DirectoryPageQuery would still compile and send the values to
  // the wrong fields.
  rooms::DirectoryPageQuery query{std::move(search), std::move(server), std::move(kind), limit,
                                  std::move(since)};
  co_return co_await rooms::public_rooms_page(std::move(*sdk), std::move(query));
}

}  // namespace halvorsine::rpc
