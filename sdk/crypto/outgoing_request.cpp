/*
 * Turns a request of the encryption machine into an HTTP call: `crypto_request_target` picks the
 * method and path from its `kind`, and `send_crypto_request` sends the `body` there and hands back
 * the answer. The request is not marked as sent here; a caller such as `upload_room_keys` does
 * that with the answer.
 */
#include "sdk/crypto/outgoing_request.hpp"

#include <nlohmann/json.hpp>
#include <optional>

namespace halvorsine::sdk::crypto {
namespace {

using nlohmann::json;

// A missing or non-string member reads as empty text, so a request without a `kind` ends up as an
// unknown kind.
std::string text_at(const json& request, const char* key) {
  const auto found = request.find(key);
  return found != request.end() && found->is_string() ? found->get<std::string>() : std::string();
}

}  // namespace

std::optional<CryptoRequestTarget> crypto_request_target(const json& request) {
  using Target = CryptoRequestTarget;
  const std::string kind = text_at(request, "kind");
  if (kind == "keys_upload")
    return Target{false, api::ApiPath("/_matrix/client/v3/keys/upload")};
  if (kind == "keys_query")
    return Target{false, api::ApiPath("/_matrix/client/v3/keys/query")};
  if (kind == "keys_claim")
    return Target{false, api::ApiPath("/_matrix/client/v3/keys/claim")};
  if (kind == "signing_keys_upload")
    return Target{false, api::ApiPath("/_matrix/client/v3/keys/device_signing/upload")};
  if (kind == "signature_upload")
    return Target{false, api::ApiPath("/_matrix/client/v3/keys/signatures/upload")};
  // The transaction id is part of the path, which lets the server recognise a repeated PUT. Type
  // `m.x` with id `7` goes to `/_matrix/client/v3/sendToDevice/m.x/7`.
  if (kind == "to_device") {
    return Target{true, api::ApiPath("/_matrix/client/v3/sendToDevice")
                            .segment(text_at(request, "event_type"))
                            .segment(text_at(request, "txn_id"))};
  }
  if (kind == "room_message") {
    return Target{true, api::ApiPath("/_matrix/client/v3/rooms")
                            .segment(text_at(request, "room_id"))
                            .segment("send")
                            .segment(text_at(request, "event_type"))
                            .segment(text_at(request, "txn_id"))};
  }
  // The version says which backup the keys are meant for; `upload_room_keys` handles the refusal
  // when it is no longer the current one.
  if (kind == "keys_backup") {
    return Target{true, api::ApiPath("/_matrix/client/v3/room_keys/keys")
                            .query("version", text_at(request, "version"))};
  }
  return std::nullopt;
}

boost::asio::awaitable<Expected<json, Error>> send_crypto_request(const api::ApiClient& api,
                                                                  const json& request) {
  auto target = crypto_request_target(request);
  if (!target)
    co_return unexpected(
        Error::local("unknown kind of encryption request: " + text_at(request, "kind")));
  // The body is copied because the request belongs to the caller, who may still read it
  // afterwards. Without a body, `{}` is sent.
  const auto body_member = request.find("body");
  json body = body_member != request.end() ? *body_member : json::object();
  if (target->put) {
    auto answer = co_await api.put(std::move(target->path), std::move(body));
    co_return answer;
  }
  auto answer = co_await api.post(std::move(target->path), std::move(body));
  co_return answer;
}

}  // namespace halvorsine::sdk::crypto
