/*
 * Lists, validates, adds and removes the account's e-mail addresses and other third-party ids.
 * Adding runs in order: request_email_validation yields a sid, the mailed code is submitted to the
 * server's submit URL or to the homeserver's own page, and add_third_party_id then binds the
 * address. The same client secret and sid must be passed through these steps, since nothing is
 * stored here. Both ways of submitting share judged_answer, but they read error statuses
 * differently.
 */
#include "sdk/api/third_party_ids.hpp"

#include <nlohmann/json.hpp>

#include "sdk/api/answer_fields.hpp"
#include "sdk/http/http_client.hpp"
#include "sdk/http/request.hpp"
#include "sdk/http/request_url.hpp"

namespace halvorsine::sdk::api {
namespace {

using nlohmann::json;

constexpr std::string_view kRequestToken =
    "POST /_matrix/client/v3/account/3pid/email/requestToken";

bool is_success(unsigned status) {
  return status >= 200 && status < 300;
}

// The status of an error answer; none for failures without one.
std::optional<unsigned> error_status(const Error& error) {
  // Both kinds of error answer carry a status; a failure on this side, such as a lost connection,
  // has none.
  if (const auto* matrix = error.matrix_error())
    return matrix->status;
  if (const auto* other = std::get_if<OtherErrorResponse>(&error.kind()))
    return other->status;
  return std::nullopt;
}

// A submission's JSON answer: {"success": false} refuses the code, anything else accepts it.
CodeSubmission judged_answer(std::string_view body) {
  // With exceptions off, text that is not JSON gives a discarded value, which is not an object. An
  // HTML page or an empty body therefore counts as accepted.
  const auto answer = json::parse(body, nullptr, /*allow_exceptions=*/false);
  // The comparison is with the boolean: {"success": false} refuses, while {"success": "false"} or
  // an object without the key accepts.
  const bool refused =
      answer.is_object() && answer.contains("success") && answer.at("success") == false;
  return refused ? CodeSubmission::refused : CodeSubmission::accepted;
}

// Only https carries the code, or the homeserver's own origin, which the session already uses.
bool may_carry_code(const http::RequestUrl& target, const ApiClient& api) {
  if (target.origin.uses_tls())
    return true;
  // Lets a homeserver reached over plain http, such as a local one, take the code at its own
  // origin. If its address does not parse, the answer is no.
  const auto homeserver = http::parse_request_url(api.homeserver().as_string());
  return homeserver && homeserver->origin == target.origin;
}

}  // namespace

boost::asio::awaitable<Expected<std::vector<ThirdPartyIdAnswer>, Error>> list_third_party_ids(
    const ApiClient& api) {
  auto answer = co_await api.get(ApiPath("/_matrix/client/v3/account/3pid"));
  if (!answer)
    co_return unexpected(std::move(answer.error()));
  std::vector<ThirdPartyIdAnswer> ids;
  // An answer that is not an object is mapped to end(), so the check below covers it together with
  // a missing list. Either way the result is an empty list, not an error.
  const auto listed = answer->is_object() ? answer->find("threepids") : answer->end();
  if (listed == answer->end() || !listed->is_array())
    co_return ids;
  for (const auto& entry : *listed) {
    const auto* medium = entry.is_object() ? string_field(entry, "medium") : nullptr;
    const auto* address = entry.is_object() ? string_field(entry, "address") : nullptr;
    if (!medium || !address)
      continue;
    // A missing validation time becomes 0 and the entry is kept.
    ids.push_back({*medium, *address, unsigned_field(entry, "validated_at").value_or(0)});
  }
  co_return ids;
}

boost::asio::awaitable<Expected<EmailValidation, Error>> request_email_validation(
    const ApiClient& api, std::string client_secret, std::string email,
    std::uint32_t send_attempt) {
  json body = {{"client_secret", std::move(client_secret)},
               {"email", std::move(email)},
               {"send_attempt", send_attempt}};
  auto answer = co_await api.post(ApiPath("/_matrix/client/v3/account/3pid/email/requestToken"),
                                  std::move(body));
  if (!answer)
    co_return unexpected(std::move(answer.error()));
  // The sid is required because the later steps name the validation by it; the submit URL may be
  // absent, and the caller then has the homeserver's page to turn to.
  const auto* sid = string_field(*answer, "sid");
  if (!sid)
    co_return unexpected(malformed_answer(kRequestToken, "`sid` is missing"));
  EmailValidation validation{*sid, std::nullopt};
  if (const auto* submit_url = string_field(*answer, "submit_url"))
    validation.submit_url = *submit_url;
  co_return validation;
}

boost::asio::awaitable<Expected<CodeSubmission, Error>> submit_code_to_url(
    const ApiClient& api, const boost::asio::any_io_executor& executor,
    const std::string& submit_url, std::string client_secret, std::string sid, std::string token) {
  // Both checks come before the request is built, so the secret and the code are not sent to an
  // address that fails them.
  const auto target = http::parse_request_url(submit_url);
  if (!target)
    co_return unexpected(Error::local("the server's address for the code is not a URL"));
  if (!may_carry_code(*target, api))
    co_return unexpected(Error::local("the server's address for the code is not https"));
  // The URL may belong to another host, so the request is put together by hand instead of through
  // the ApiClient, and no access token is added to it.
  http::Request request;
  request.method = http::Method::post;
  request.url = submit_url;
  request.headers = {{"Accept", "application/json"}, {"Content-Type", "application/json"}};
  request.body = json{{"client_secret", std::move(client_secret)},
                      {"sid", std::move(sid)},
                      {"token", std::move(token)}}
                     .dump();
  // A client for this one request; it lives in the coroutine and so lasts until the response is
  // there.
  http::HttpClient http(executor);
  auto response = co_await http.send(std::move(request));
  if (!response)
    co_return unexpected(std::move(response.error()));
  // Here even a 4xx is an error. A refusal is recognised by a 2xx answer whose body says so.
  if (!is_success(response->status))
    co_return unexpected(Error::from_response(response->status, std::move(response->body)));
  co_return judged_answer(response->body);
}

boost::asio::awaitable<Expected<CodeSubmission, Error>> submit_code_to_homeserver(
    const ApiClient& api, const std::string& client_secret, const std::string& sid,
    const std::string& token) {
  ApiPath path("/_matrix/client/unstable/add_threepid/email/submit_token");
  path.query("token", token).query("client_secret", client_secret).query("sid", sid);
  auto answer = co_await api.get(std::move(path), Access::none);
  // The answer is already parsed, so it is turned back into text for judged_answer: {"success":
  // false} refuses here too.
  if (answer)
    co_return judged_answer(answer->dump());
  // A success whose body is not JSON also arrives as an error, so the status has to be sorted out:
  // none is a real failure, 2xx is accepted, and the rest is told apart below.
  const auto status = error_status(answer.error());
  if (!status)
    co_return unexpected(std::move(answer.error()));
  // The page is a web page, not JSON: its status tells.
  if (is_success(*status))
    co_return CodeSubmission::accepted;
  const auto* matrix = answer.error().matrix_error();
  // Must come before the 4xx test, which would otherwise report a missing page as a wrong code.
  // M_UNRECOGNIZED counts with other statuses too, such as 400.
  if (*status == 404 || *status == 405 || (matrix && matrix->errcode == "M_UNRECOGNIZED"))
    co_return CodeSubmission::unavailable;
  // What is left of 400 to 499 counts as a refusal; a 500 goes on to the error return below.
  if (*status >= 400 && *status < 500)
    co_return CodeSubmission::refused;
  co_return unexpected(std::move(answer.error()));
}

boost::asio::awaitable<Expected<Unit, Error>> add_third_party_id(const ApiClient& api,
                                                                 std::string client_secret,
                                                                 std::string sid,
                                                                 std::optional<UiaAuthData> auth) {
  json body = {{"client_secret", std::move(client_secret)}, {"sid", std::move(sid)}};
  // Without auth data the key is left out. A server that wants authentication answers with a
  // challenge, which reaches the caller as the error, and the call is repeated with the same
  // secret and sid.
  if (auth)
    body["auth"] = auth->as_json();
  auto answer = co_await api.post(ApiPath("/_matrix/client/v3/account/3pid/add"), std::move(body));
  if (!answer)
    co_return unexpected(std::move(answer.error()));
  co_return Unit{};
}

boost::asio::awaitable<Expected<Unit, Error>> delete_email(const ApiClient& api,
                                                           std::string address) {
  // The medium is fixed, so a phone number cannot be removed through this function.
  json body = {{"medium", "email"}, {"address", std::move(address)}};
  auto answer =
      co_await api.post(ApiPath("/_matrix/client/v3/account/3pid/delete"), std::move(body));
  if (!answer)
    co_return unexpected(std::move(answer.error()));
  co_return Unit{};
}

}  // namespace halvorsine::sdk::api
