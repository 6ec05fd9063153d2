/*
 * Builds the push-rule requests and reduces their answers to what callers need. Each write starts
 * from rule_path(), sends its request through the caller's ApiClient and passes the answer through
 * done(). Nothing is retried or logged here, so an error reaches the caller as the client gave it.
 */
#include "core/notifications/push_rule_requests.hpp"

#include <nlohmann/json.hpp>

#include "sdk/api/api_path.hpp"

namespace halvorsine::notifications {
namespace {

using nlohmann::json;
using sdk::api::ApiPath;

// The path of a single rule, to which the enabled and actions requests add one more segment.
ApiPath rule_path(const std::string& kind, const std::string& rule_id) {
  ApiPath path("/_matrix/client/v3/pushrules/global");
  path.segment(kind).segment(rule_id);
  return path;
}

// Drops the JSON body of a successful write, since callers only need to know that it worked.
Expected<Unit, sdk::Error> done(const Expected<json, sdk::Error>& answer) {
  if (!answer)
    return unexpected(answer.error());
  return Unit{};
}

}  // namespace

boost::asio::awaitable<Expected<json, sdk::Error>> fetch_push_rules(
    const sdk::api::ApiClient& api) {
  ApiPath path("/_matrix/client/v3/pushrules");
  // The empty segment gives the path its closing slash, which is part of this endpoint's address.
  path.segment("");
  co_return co_await api.get(std::move(path));
}

// The strings and the body are taken by value: a coroutine keeps its own copies while suspended,
// where references to a caller's temporaries could dangle.
boost::asio::awaitable<Expected<Unit, sdk::Error>> put_push_rule(const sdk::api::ApiClient& api,
                                                                 std::string kind,
                                                                 std::string rule_id, json body) {
  auto answer = co_await api.put(rule_path(kind, rule_id), std::move(body));
  co_return done(answer);
}

boost::asio::awaitable<Expected<Unit, sdk::Error>> delete_push_rule(const sdk::api::ApiClient& api,
                                                                    std::string kind,
                                                                    std::string rule_id) {
  auto answer = co_await api.delete_(rule_path(kind, rule_id));
  co_return done(answer);
}

boost::asio::awaitable<Expected<Unit, sdk::Error>> put_push_rule_enabled(
    const sdk::api::ApiClient& api, std::string kind, std::string rule_id, bool enabled) {
  auto path = rule_path(kind, rule_id);
  path.segment("enabled");
  json body = {{"enabled", enabled}};
  auto answer = co_await api.put(std::move(path), std::move(body));
  co_return done(answer);
}

boost::asio::awaitable<Expected<Unit, sdk::Error>> put_push_rule_actions(
    const sdk::api::ApiClient& api, std::string kind, std::string rule_id, json actions) {
  auto path = rule_path(kind, rule_id);
  path.segment("actions");
  json body = {{"actions", std::move(actions)}};
  auto answer = co_await api.put(std::move(path), std::move(body));
  co_return done(answer);
}

}  // namespace halvorsine::notifications
