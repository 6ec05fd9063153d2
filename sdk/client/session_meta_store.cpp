/*
 * Keeps the session record as one JSON object under a fixed space and key of the account store.
 * Reading tells three cases apart: a store error is passed on, a missing record is an empty
 * optional, and a record that cannot be used is an error of its own.
 */
#include "sdk/client/session_meta_store.hpp"

#include <nlohmann/json.hpp>

namespace halvorsine::sdk::client {
namespace {

constexpr std::string_view kSpace = "client";
constexpr std::string_view kKey = "session_meta";

// The pointer leads into `object` and is valid only as long as that is; a missing member and one
// that is not a string both give null.
const std::string* text_member(const nlohmann::json& object, const char* key) {
  const auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get_ptr<const std::string*>()
                                                     : nullptr;
}

}  // namespace

Expected<std::optional<StoredSessionMeta>, Error> read_session_meta(store::AccountStore& store) {
  auto stored = store.get(kSpace, kKey);
  if (!stored)
    return unexpected(std::move(stored.error()));
  if (!*stored)
    return std::optional<StoredSessionMeta>();
  // With exceptions off, broken text gives a discarded value, which is not an object and so ends
  // as a damaged record.
  const auto json = nlohmann::json::parse(**stored, nullptr, /*allow_exceptions=*/false);
  const std::string* homeserver = json.is_object() ? text_member(json, "homeserver_url") : nullptr;
  const std::string* user = json.is_object() ? text_member(json, "user_id") : nullptr;
  const std::string* device = json.is_object() ? text_member(json, "device_id") : nullptr;
  if (!homeserver || !user || !device)
    return unexpected(Error::local("the store's session record is damaged"));
  return std::optional<StoredSessionMeta>(StoredSessionMeta{*homeserver, *user, *device});
}

Expected<Unit, Error> write_session_meta(store::AccountStore& store,
                                         const StoredSessionMeta& meta) {
  const nlohmann::json json = {{"homeserver_url", meta.homeserver_url},
                               {"user_id", meta.user_id},
                               {"device_id", meta.device_id}};
  // The `replace` handler writes U+FFFD for invalid UTF-8, where the default handler would throw.
  return store.put(kSpace, kKey,
                   json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

}  // namespace halvorsine::sdk::client
