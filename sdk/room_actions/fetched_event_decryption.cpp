#include "sdk/room_actions/fetched_event_decryption.hpp"

#include <nlohmann/json.hpp>

#include "sdk/client/blocking_work.hpp"
#include "sdk/client/client.hpp"
#include "sdk/crypto/encryption.hpp"
#include "sdk/crypto/room_event_decryption.hpp"

namespace halvorsine::sdk::room_actions {

// g++ 12 takes the coroutine frame's own operator delete for a mismatch with the frame
// allocator it inlined (a known false positive of -Wmismatched-new-delete with coroutines).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
boost::asio::awaitable<std::optional<nlohmann::json>> decrypt_fetched_event(
    client::Client& client, const std::string& room_id, const nlohmann::json& event) {
  auto encryption = co_await client.encryption();
  if (!encryption || !*encryption)
    co_return std::nullopt;
  const auto trust = (*encryption)->settings().decryption_trust ==
                             client::EncryptionSettings::DecryptionTrust::untrusted
                         ? crypto::SenderTrust::any
                         : crypto::SenderTrust::cross_signed_or_legacy;
  const std::string text = event.dump();
  const crypto::CryptoBridge& machine = (*encryption)->machine();
  auto decrypt = [&] { return crypto::decrypt_cached_event(machine, room_id, text, trust); };
  auto decrypted = co_await client::run_blocking(decrypt);
  if (!decrypted || !*decrypted)
    co_return std::nullopt;
  auto parsed = nlohmann::json::parse(**decrypted, nullptr, false);
  if (!parsed.is_object() || parsed.value("type", "") == "m.room.encrypted")
    co_return std::nullopt;
  co_return parsed;
}
#pragma GCC diagnostic pop

}  // namespace halvorsine::sdk::room_actions
