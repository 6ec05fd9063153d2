/*
 * Builds the sync filters and remembers the id the server gives an uploaded one, so that a later
 * start can skip the upload. The loop calls `stored_filter_id` first and, on none, `upload_filter`
 * and then `store_filter_id`. All three need the same definition, because the lookup compares it
 * as a whole.
 */
#include "sdk/sync/sync_filter.hpp"

#include <nlohmann/json.hpp>

#include "sdk/api/answer_fields.hpp"

namespace halvorsine::sdk::sync {
namespace {

using nlohmann::json;

constexpr std::string_view kSpace = "sync";
constexpr std::string_view kKey = "filter";

}  // namespace

json sync_filter_definition(unsigned timeline_limit) {
  return {
      {"room",
       {
           {"state", {{"lazy_load_members", true}}},
           {"timeline",
            {{"limit", timeline_limit},
             {"lazy_load_members", true},
             {"unread_thread_notifications", true}}},
           {"ephemeral", {{"types", {"m.receipt", "m.typing"}}}},
       }},
      {"presence", {{"not_types", {"*"}}}},
  };
}

json first_sync_filter_definition() {
  auto filter = sync_filter_definition(kFirstSyncTimelineLimit);
  // The braces make a one-element array; a bare string here would turn `types` into a string.
  filter["room"]["ephemeral"]["types"] = {"m.receipt"};
  return filter;
}

boost::asio::awaitable<Expected<std::string, Error>> upload_filter(const api::ApiClient& api,
                                                                   std::string_view user_id,
                                                                   const json& filter) {
  auto path = api::ApiPath("/_matrix/client/v3/user").segment(user_id).segment("filter");
  auto answer = co_await api.post(std::move(path), filter);
  if (!answer)
    co_return unexpected(std::move(answer.error()));
  const std::string* id = api::string_field(*answer, "filter_id");
  // An empty id counts as missing, so it is neither stored nor sent as a filter.
  if (!id || id->empty()) {
    co_return unexpected(
        api::malformed_answer("POST /_matrix/client/v3/user/{userId}/filter", "no `filter_id`"));
  }
  co_return *id;
}

Expected<std::optional<std::string>, Error> stored_filter_id(store::AccountStore& store,
                                                             std::string_view user_id,
                                                             const json& filter) {
  auto text = store.get(kSpace, kKey);
  if (!text)
    return unexpected(std::move(text.error()));
  if (!*text)
    return std::optional<std::string>();
  const auto kept = json::parse(**text, nullptr, false);
  // `is_object` comes first because `value` throws on anything else, including the discarded value
  // that unparsable text gives. If the kept definition has a limit of 20 and the one passed in has
  // 50, the answer is none and the caller uploads again.
  if (!kept.is_object() || kept.value("user_id", json()) != user_id ||
      kept.value("definition", json()) != filter || !kept.value("filter_id", json()).is_string()) {
    return std::optional<std::string>();
  }
  return std::optional<std::string>(kept["filter_id"].get<std::string>());
}

Expected<Unit, Error> store_filter_id(store::AccountStore& store, std::string_view user_id,
                                      const json& filter, std::string_view filter_id) {
  // The key names neither user nor definition, so both go into the value for the lookup to
  // compare.
  const json kept{{"user_id", user_id}, {"definition", filter}, {"filter_id", filter_id}};
  return store.put(kSpace, kKey, kept.dump());
}

}  // namespace halvorsine::sdk::sync
