/*
 * Answers a client's emoji packs: it first gets the client's state, answering that step's error if
 * it fails, then awaits `emoji::emoji_packs` with the optional room id.
 */
#include "core/rpc/emoji_pack_bodies.hpp"

#include "core/client/client_state.hpp"
#include "core/emoji/emoji_packs.hpp"

namespace halvorsine::rpc {

boost::asio::awaitable<Expected<std::vector<records::EmojiPack>, CoreError>> rpc_client_emoji_packs(
    std::shared_ptr<HalvorClient> client, std::optional<std::string> room_id) {
  auto state = client->state();
  if (!state)
    co_return unexpected(std::move(state.error()));
  co_return co_await emoji::emoji_packs(**state, std::move(room_id));
}

}  // namespace halvorsine::rpc
