/*
 * Sends the room administration requests and turns each JSON answer into a small typed result.
 * Each function builds a path, adds a body where needed, awaits the client, and passes a failed
 * call's error on unchanged. Answers that carry nothing the caller needs go through `done`; the
 * others are checked field by field, some strictly with a malformed-answer error and some
 * leniently with an empty result. The coroutines start only when awaited and hold their reference
 * parameters as references, so the client, ids and strings passed that way must live until the
 * call finishes.
 */
#include "sdk/room_actions/room_admin_requests.hpp"

#include <nlohmann/json.hpp>

#include "sdk/api/answer_fields.hpp"
#include "sdk/api/transaction_id.hpp"
#include "sdk/room_actions/membership_requests.hpp"

namespace halvorsine::sdk::room_actions {
namespace {

using boost::asio::awaitable;

// Returns a new path on each call, so a caller can append its own segments and move the result
// into the client. Adding "state", for instance, gives /_matrix/client/v3/rooms/{roomId}/state.
api::ApiPath room_path(const ids::RoomId& room_id) {
  api::ApiPath path("/_matrix/client/v3/rooms");
  path.segment(room_id.as_string());
  return path;
}

// The alias must go in as a segment and not as part of the fixed text: it starts with `#`, which
// would begin a URL fragment if it were not encoded.
api::ApiPath alias_path(const std::string& alias) {
  api::ApiPath path("/_matrix/client/v3/directory/room");
  path.segment(alias);
  return path;
}

// Keeps only success or failure. The answer's body is dropped without being looked at, so an
// unexpected body still counts as success.
Expected<Unit, Error> done(Expected<nlohmann::json, Error> answer) {
  if (!answer)
    return unexpected(std::move(answer.error()));
  return Unit{};
}

}  // namespace

awaitable<Expected<nlohmann::json, Error>> room_state_request(const api::ApiClient& api,
                                                              const ids::RoomId& room_id) {
  auto path = room_path(room_id);
  path.segment("state");
  auto answer = co_await api.get(std::move(path));
  if (!answer)
    co_return unexpected(std::move(answer.error()));
  // An empty list passes this check; an object or null does not, so callers can iterate over the
  // result without testing its type.
  if (!answer->is_array())
    co_return unexpected(
        api::malformed_answer("GET /_matrix/client/v3/rooms/{roomId}/state", "not a list"));
  co_return std::move(*answer);
}

awaitable<Expected<std::vector<std::string>, Error>> room_aliases_request(
    const api::ApiClient& api, const ids::RoomId& room_id) {
  auto path = room_path(room_id);
  path.segment("aliases");
  auto answer = co_await api.get(std::move(path));
  if (!answer)
    co_return unexpected(std::move(answer.error()));
  std::vector<std::string> aliases;
  // Both branches give an iterator of the same JSON value, so one comparison with `end()` covers
  // an answer that is no object and one without the key. Either way the result is an empty list,
  // not an error: {"aliases": ["#a:x", 5]} gives one alias, and {} gives none.
  const auto list = answer->is_object() ? answer->find("aliases") : answer->end();
  if (list != answer->end() && list->is_array()) {
    for (const auto& alias : *list)
      if (alias.is_string())
        aliases.push_back(alias.get<std::string>());
  }
  co_return aliases;
}

awaitable<Expected<std::string, Error>> directory_visibility_request(const api::ApiClient& api,
                                                                     const ids::RoomId& room_id) {
  api::ApiPath path("/_matrix/client/v3/directory/list/room");
  path.segment(room_id.as_string());
  auto answer = co_await api.get(std::move(path));
  if (!answer)
    co_return unexpected(std::move(answer.error()));
  // A missing visibility is a success with an empty text, so callers must handle that apart from a
  // failed request.
  const std::string* visibility = api::string_field(*answer, "visibility");
  co_return visibility ? *visibility : std::string();
}

awaitable<Expected<Unit, Error>> set_directory_visibility_request(const api::ApiClient& api,
                                                                  const ids::RoomId& room_id,
                                                                  bool published) {
  api::ApiPath path("/_matrix/client/v3/directory/list/room");
  path.segment(room_id.as_string());
  // Only these two words are ever sent, although reading the visibility can return others.
  nlohmann::json body = {{"visibility", published ? "public" : "private"}};
  co_return done(co_await api.put(std::move(path), std::move(body)));
}

awaitable<Expected<Unit, Error>> create_alias_request(const api::ApiClient& api,
                                                      const std::string& alias,
                                                      const ids::RoomId& room_id) {
  // The alias is the resource in the path, and the room it points to travels in the body.
  nlohmann::json body = {{"room_id", room_id.as_string()}};
  co_return done(co_await api.put(alias_path(alias), std::move(body)));
}

awaitable<Expected<Unit, Error>> delete_alias_request(const api::ApiClient& api,
                                                      const std::string& alias) {
  co_return done(co_await api.delete_(alias_path(alias)));
}

awaitable<Expected<std::string, Error>> upgrade_room_request(const api::ApiClient& api,
                                                             const ids::RoomId& room_id,
                                                             std::string new_version) {
  auto path = room_path(room_id);
  path.segment("upgrade");
  nlohmann::json body = {{"new_version", std::move(new_version)}};
  auto answer = co_await api.post(std::move(path), std::move(body));
  if (!answer)
    co_return unexpected(std::move(answer.error()));
  // The server has already answered the upgrade without an error here, so a malformed-answer error
  // does not show that the room was left as it was. Repeating the call blindly could upgrade it
  // again.
  const std::string* replacement = api::string_field(*answer, "replacement_room");
  if (!replacement)
    co_return unexpected(api::malformed_answer("POST /_matrix/client/v3/rooms/{roomId}/upgrade",
                                               "`replacement_room` is missing"));
  co_return *replacement;
}

awaitable<Expected<std::vector<nlohmann::json>, Error>> members_in_state_request(
    const api::ApiClient& api, const ids::RoomId& room_id, std::string membership) {
  auto path = room_path(room_id);
  // The membership text goes into the query unchecked: "ban" asks for ?membership=ban.
  path.segment("members").query("membership", membership);
  auto answer = co_await api.get(std::move(path));
  if (!answer)
    co_return unexpected(std::move(answer.error()));
  // Stricter than the alias list: a missing `chunk` is an error, so an empty result means that the
  // server really listed nobody. {"chunk": []} gives an empty vector.
  const auto chunk = answer->is_object() ? answer->find("chunk") : answer->end();
  if (chunk == answer->end() || !chunk->is_array())
    co_return unexpected(api::malformed_answer("GET /_matrix/client/v3/rooms/{roomId}/members",
                                               "`chunk` is missing"));
  co_return std::vector<nlohmann::json>(chunk->begin(), chunk->end());
}

awaitable<Expected<Unit, Error>> unban_user_request(const api::ApiClient& api,
                                                    const ids::RoomId& room_id, ids::UserId user_id,
                                                    std::optional<std::string> reason) {
  auto path = room_path(room_id);
  path.segment("unban");
  nlohmann::json body = {{"user_id", user_id.as_string()}};
  // Without a reason the key is left out and not sent as null. A reason that is present but empty
  // is still sent.
  if (reason)
    body["reason"] = std::move(*reason);
  co_return done(co_await api.post(std::move(path), std::move(body)));
}

awaitable<Expected<std::string, Error>> knock_request(const api::ApiClient& api,
                                                      const std::string& room_id_or_alias,
                                                      std::optional<std::string> reason,
                                                      const std::vector<ids::ServerName>& via) {
  api::ApiPath path("/_matrix/client/v3/knock");
  // Takes a room id or an alias; the id in the answer tells the caller which room an alias led to.
  path.segment(room_id_or_alias);
  add_via_servers(path, via);
  // Starts as an explicit object because a default JSON value is null, and a knock without a
  // reason would then send null instead of {}.
  nlohmann::json body = nlohmann::json::object();
  if (reason)
    body["reason"] = std::move(*reason);
  auto answer = co_await api.post(std::move(path), std::move(body));
  if (!answer)
    co_return unexpected(std::move(answer.error()));
  const std::string* room_id = api::string_field(*answer, "room_id");
  if (!room_id)
    co_return unexpected(
        api::malformed_answer("POST /_matrix/client/v3/knock", "`room_id` is missing"));
  co_return *room_id;
}

awaitable<Expected<Unit, Error>> report_event_request(const api::ApiClient& api,
                                                      const ids::RoomId& room_id,
                                                      const std::string& event_id,
                                                      std::optional<std::string> reason) {
  auto path = room_path(room_id);
  // With the event id appended this reports one event; `report_room_request` stops after "report"
  // and so addresses the whole room.
  path.segment("report").segment(event_id);
  nlohmann::json body = {{"score", -100}};
  if (reason)
    body["reason"] = std::move(*reason);
  co_return done(co_await api.post(std::move(path), std::move(body)));
}

awaitable<Expected<Unit, Error>> report_room_request(const api::ApiClient& api,
                                                     const ids::RoomId& room_id,
                                                     std::string reason) {
  auto path = room_path(room_id);
  path.segment("report");
  nlohmann::json body = {{"reason", std::move(reason)}};
  co_return done(co_await api.post(std::move(path), std::move(body)));
}

awaitable<Expected<Unit, Error>> redact_request(const api::ApiClient& api,
                                                const ids::RoomId& room_id,
                                                const std::string& event_id,
                                                std::optional<std::string> reason) {
  auto path = room_path(room_id);
  // The transaction id is new on each call, so calling again after a failure is a separate
  // redaction to the server and not a repeat of the first.
  path.segment("redact").segment(event_id).segment(api::new_transaction_id());
  nlohmann::json body = nlohmann::json::object();
  if (reason)
    body["reason"] = std::move(*reason);
  co_return done(co_await api.put(std::move(path), std::move(body)));
}

awaitable<Expected<nlohmann::json, Error>> capabilities_request(const api::ApiClient& api) {
  auto answer = co_await api.get(api::ApiPath("/_matrix/client/v3/capabilities"));
  if (!answer)
    co_return unexpected(std::move(answer.error()));
  // A missing object becomes {}, so callers can look up keys without first testing for null.
  const auto* capabilities = api::object_field(*answer, "capabilities");
  co_return capabilities ? *capabilities : nlohmann::json::object();
}

awaitable<Expected<std::optional<std::uint64_t>, Error>> media_config_request(
    const api::ApiClient& api) {
  auto answer = co_await api.get(api::ApiPath("/_matrix/client/v1/media/config"));
  if (!answer)
    co_return unexpected(std::move(answer.error()));
  // The result has two layers: an error means that the request failed, while a success holding
  // none means that the server gave no limit. None must not be read as zero.
  co_return api::unsigned_field(*answer, "m.upload.size");
}

awaitable<Expected<Profile, Error>> profile_request(const api::ApiClient& api,
                                                    const ids::UserId& user_id) {
  api::ApiPath path("/_matrix/client/v3/profile");
  path.segment(user_id.as_string());
  auto answer = co_await api.get(std::move(path));
  if (!answer)
    co_return unexpected(std::move(answer.error()));
  // Each field is filled on its own, so an answer with only `displayname` is a success whose
  // avatar stays none.
  Profile profile;
  if (const auto* name = api::string_field(*answer, "displayname"))
    profile.display_name = *name;
  if (const auto* avatar = api::string_field(*answer, "avatar_url"))
    profile.avatar_url = *avatar;
  co_return profile;
}

}  // namespace halvorsine::sdk::room_actions
