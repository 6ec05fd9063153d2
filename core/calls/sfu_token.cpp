/*
 * Obtains a media server address and an access token from a call service over HTTP.
 * fetch_sfu_config checks the service address, then tries the current form and falls back to the
 * legacy one; a publisher uses the legacy form alone. Each form gets its own OpenID token from the
 * homeserver and sends it in the body, so the address check must come before both.
 * config_of_answer turns the JSON of either form into an SfuConfig. client_sfu_config fills in a
 * request from the signed-in client and runs this flow up to twice.
 */
#include "core/calls/sfu_token.hpp"

#include <sodium.h>

#include <boost/url/parse.hpp>
#include <chrono>
#include <nlohmann/json.hpp>

#include "core/calls/call_membership.hpp"
#include "core/client/client_environment.hpp"
#include "core/client/identifiers.hpp"
#include "core/client/loopback_host.hpp"
#include "core/rpc/error_conversion.hpp"
#include "sdk/api/api_path.hpp"
#include "sdk/http/http_client.hpp"

namespace halvorsine::calls {
namespace {

using boost::asio::awaitable;
using records::JsonValue;

// A call service that does not answer within this is given up on; one that does not even take
// the connection, sooner, so that joining a call is not held for the whole time.
constexpr auto kCallServiceTimeout = std::chrono::seconds(30);
constexpr auto kCallServiceConnectTimeout = std::chrono::seconds(10);

// The status is handed on unjudged, because a 400 can still lead the legacy form to a second
// request.
struct PostAnswer {
  unsigned status = 0;
  std::string body;
};

awaitable<Expected<JsonValue, rpc::CoreError>> request_openid_token(
    const sdk::client::Client& client) {
  const auto own = client.user_id();
  if (!own)
    co_return unexpected(rpc::CoreError::not_signed_in());
  auto answer = co_await client.api().post(sdk::api::ApiPath("/_matrix/client/v3/user")
                                               .segment(own->as_string())
                                               .segment("openid")
                                               .segment("request_token"),
                                           JsonValue::object());
  if (!answer)
    co_return unexpected(rpc::core_error_from_http(answer.error()));
  // The token object is rebuilt with exactly these four fields. One missing from the answer
  // becomes "" or 0, and the type is Bearer whatever the homeserver said.
  JsonValue token = {{"access_token", answer->value("access_token", "")},
                     {"expires_in", answer->value("expires_in", 0)},
                     {"matrix_server_name", answer->value("matrix_server_name", "")},
                     {"token_type", "Bearer"}};
  co_return token;
}

awaitable<Expected<PostAnswer, rpc::CoreError>> post_json_to_call_server(
    const sdk::client::Client& client, std::string url, const JsonValue& body) {
  sdk::http::HttpClientOptions options;
  options.timeout = kCallServiceTimeout;
  options.connect_timeout = kCallServiceConnectTimeout;
  // A rate limit is not waited out here, so that the caller can fall back or fail soon instead of
  // holding up the join.
  options.max_rate_limit_retries = 0;
  auto http = std::make_shared<sdk::http::HttpClient>(client.executor(), options);
  sdk::http::Request request;
  request.method = sdk::http::Method::post;
  request.url = std::move(url);
  request.headers = {{"Content-Type", "application/json"}};
  request.body = body.dump();
  auto response = co_await http->send(std::move(request));
  if (!response)
    co_return unexpected(
        rpc::CoreError::call("the call server can't be reached: " + response.error().message()));
  co_return PostAnswer{response->status, std::move(response->body)};
}

// Without a delayed leave the body stays unchanged: the three fields are left out together, not
// sent as null.
void add_delayed_leave_fields(JsonValue& body, const std::optional<DelayedLeaveInfo>& info) {
  if (!info)
    return;
  body["delay_id"] = info->delay_id;
  body["delay_timeout"] = info->timeout_ms;
  body["delay_cs_api_url"] = info->homeserver_url;
}

rpc::CoreError sfu_status_error(unsigned status) {
  return rpc::CoreError::call("SFU token request failed (" + std::to_string(status) + ")");
}

bool is_success(unsigned status) {
  return status >= 200 && status <= 299;
}

// `url` and `jwt` must both be strings, or there is no config. Identity and alias start as
// "user:device" and the room id, and the token's own claims replace them one by one where they are
// strings. A token whose claims can't be read is therefore still used, with those starting values.
Expected<records::SfuConfig, rpc::CoreError> config_of_answer(const SfuTokenRequest& request,
                                                              const JsonValue& answer) {
  const auto url = answer.is_object() ? answer.find("url") : answer.end();
  if (!answer.is_object() || url == answer.end() || !url->is_string())
    return unexpected(rpc::CoreError::call("no SFU URL"));
  const auto jwt = answer.find("jwt");
  if (jwt == answer.end() || !jwt->is_string())
    return unexpected(rpc::CoreError::call("no SFU token"));
  records::SfuConfig config;
  config.service_url = request.service_url;
  config.url = url->get<std::string>();
  config.jwt = jwt->get<std::string>();
  config.identity = request.user_id + ":" + request.device_id;
  config.alias = request.room_id;
  if (const auto claims = jwt_claims(config.jwt); claims && claims->is_object()) {
    if (const auto sub = claims->find("sub"); sub != claims->end() && sub->is_string())
      config.identity = sub->get<std::string>();
    // A missing path gives null, which the string test drops, so the alias stays the room id.
    const auto room = claims->value(JsonValue::json_pointer("/video/room"), JsonValue());
    if (room.is_string())
      config.alias = room.get<std::string>();
  }
  return config;
}

// The current form; none when it did not work in any way, so that the legacy form is tried.
awaitable<std::optional<JsonValue>> try_get_token(const sdk::client::Client& client,
                                                  const SfuTokenRequest& request) {
  // The cause of a failure is dropped in this function. The legacy form asks for a token again and
  // reports its own error.
  auto token = co_await request_openid_token(client);
  if (!token)
    co_return std::nullopt;
  JsonValue body = {{"member",
                     {{"claimed_device_id", request.device_id},
                      {"claimed_user_id", request.user_id},
                      {"id", request.membership_id}}},
                    {"openid_token", std::move(*token)},
                    {"room_id", request.room_id},
                    {"slot_id", "m.call#ROOM"}};
  add_delayed_leave_fields(body, request.delayed_leave);
  auto answer = co_await post_json_to_call_server(client, request.service_url + "/get_token", body);
  if (!answer || !is_success(answer->status))
    co_return std::nullopt;
  auto parsed = JsonValue::parse(answer->body, nullptr, false);
  if (parsed.is_discarded())
    co_return std::nullopt;
  co_return parsed;
}

// A body that can't be parsed, or is no JSON object, answers false, so only a clear M_BAD_JSON
// leads to the second request.
bool says_bad_json(const std::string& body) {
  const auto parsed = JsonValue::parse(body, nullptr, false);
  return parsed.is_object() && parsed.value("errcode", JsonValue()) == "M_BAD_JSON";
}

awaitable<Expected<JsonValue, rpc::CoreError>> legacy_sfu_get(const sdk::client::Client& client,
                                                              const SfuTokenRequest& request) {
  auto token = co_await request_openid_token(client);
  if (!token)
    co_return unexpected(std::move(token.error()));
  // Kept without the delay fields so that the second request can send it as it is, with the same
  // OpenID token.
  const JsonValue plain = {{"device_id", request.device_id},
                           {"openid_token", std::move(*token)},
                           {"room", request.room_id}};
  JsonValue body = plain;
  add_delayed_leave_fields(body, request.delayed_leave);
  const auto url = request.service_url + "/sfu/get";
  auto answer = co_await post_json_to_call_server(client, url, body);
  if (!answer)
    co_return unexpected(std::move(answer.error()));
  // A service that does not know the delay fields refuses them: ask once more without them.
  if (answer->status == 400 && request.delayed_leave && says_bad_json(answer->body)) {
    answer = co_await post_json_to_call_server(client, url, plain);
    if (!answer)
      co_return unexpected(std::move(answer.error()));
  }
  // Judges the latest answer: a refused 400 followed by a 200 is a success, while a 400 with no
  // delayed leave in the request ends here as an error.
  if (!is_success(answer->status))
    co_return unexpected(sfu_status_error(answer->status));
  auto parsed = JsonValue::parse(answer->body, nullptr, false);
  if (parsed.is_discarded())
    co_return unexpected(rpc::CoreError::sdk("the call service's answer is not JSON"));
  co_return parsed;
}

}  // namespace

// The address must parse as an absolute URI, which rules out relative ones and those with a
// fragment. https passes whatever the flag says, http needs both the flag and a loopback host, and
// every other scheme is refused.
bool call_service_allowed(std::string_view service_url, bool loopback_http) {
  auto parsed = boost::urls::parse_absolute_uri(service_url);
  if (!parsed || parsed->has_userinfo() || parsed->encoded_host().empty())
    return false;
  if (parsed->scheme_id() == boost::urls::scheme::https)
    return true;
  return parsed->scheme_id() == boost::urls::scheme::http && loopback_http &&
         client::is_loopback_host(*parsed);
}

// For "aaa.bbb.ccc" this decodes "bbb". Text without a dot is refused at once; with one dot,
// everything after it is taken, since a failed find makes substr run to the end.
std::optional<JsonValue> jwt_claims(std::string_view jwt) {
  const auto first = jwt.find('.');
  if (first == std::string_view::npos)
    return std::nullopt;
  auto segment = jwt.substr(first + 1);
  segment = segment.substr(0, segment.find('.'));
  // The decoder variant used below accepts no padding, so trailing "=" signs are cut off first.
  while (!segment.empty() && segment.back() == '=')
    segment.remove_suffix(1);
  // Base64 makes 3 bytes of 4 characters, so a buffer as long as the segment is large enough. A
  // segment of 8 characters gives a length of 6, and the resize below cuts the 2 spare zero bytes,
  // which would spoil the JSON.
  std::string bytes(segment.size(), '\0');
  std::size_t length = 0;
  // Without an end pointer libsodium fails on leftover characters, so the segment is decoded whole
  // or not at all.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(),
                        segment.data(), segment.size(), nullptr, &length, nullptr,
                        sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0)
    return std::nullopt;
  bytes.resize(length);
  auto claims = JsonValue::parse(bytes, nullptr, false);
  // An empty segment decodes to no bytes, which is not JSON either, so it also ends here.
  if (claims.is_discarded())
    return std::nullopt;
  return claims;
}

awaitable<Expected<records::SfuConfig, rpc::CoreError>> fetch_sfu_config(
    std::shared_ptr<sdk::client::Client> client, SfuTokenRequest request) {
  if (!call_service_allowed(request.service_url,
                            client::client_environment().loopback_http_call_services))
    co_return unexpected(
        rpc::CoreError::call("the call service must be an https address without a user name"));
  if (!request.publisher) {
    // Any parsed JSON settles the matter: if it lacks `url` or `jwt`, that error is returned and
    // the legacy form is not asked.
    if (auto answer = co_await try_get_token(*client, request))
      co_return config_of_answer(request, *answer);
  }
  auto answer = co_await legacy_sfu_get(*client, request);
  if (!answer)
    co_return unexpected(std::move(answer.error()));
  co_return config_of_answer(request, *answer);
}

awaitable<Expected<records::SfuConfig, rpc::CoreError>> client_sfu_config(
    std::shared_ptr<sdk::client::Client> client, std::string room_id, std::string service_url) {
  // Parsing serves as a check before anything is sent; the request carries the id as it was given.
  auto room = client::parse_room_id(room_id);
  if (!room)
    co_return unexpected(std::move(room.error()));
  const auto own = own_user_and_device_ids(*client);
  SfuTokenRequest request;
  // Both forms append their path to this string as it stands, hence the normalized address.
  request.service_url = normalize_service_url(service_url);
  request.room_id = room_id;
  request.user_id = own.user_id;
  request.device_id = own.device_id;
  // There is no session to take a membership id from, so it is composed: "@ann:example.org" and
  // "DEV" give "@ann:example.org:DEV".
  request.membership_id = own.user_id + ":" + own.device_id;
  request.publisher = true;
  // The request is passed as a copy, because a failure needs it again; the last call may move it.
  auto first = co_await fetch_sfu_config(client, request);
  if (first)
    co_return first;
  // The first error is dropped and the result of this second run is the answer. As subscriber the
  // current form is tried, then the legacy form once more, with new OpenID tokens.
  request.publisher = false;
  co_return co_await fetch_sfu_config(std::move(client), std::move(request));
}

}  // namespace halvorsine::calls
