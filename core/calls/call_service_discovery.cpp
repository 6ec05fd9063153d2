/*
 * Finds the LiveKit service URL a homeserver offers for calls and answers whether it supports
 * calls at all. Both questions draw on the well-known document and the RTC transports endpoint,
 * but in opposite order: the URL lookup starts with the document, the support check with the
 * endpoint. Two process-wide lists keyed by user id save repeat requests. A failed fetch or a
 * negative support answer is not stored, so a later call asks again.
 */
#include "core/calls/call_service_discovery.hpp"

#include <mutex>
#include <nlohmann/json.hpp>
#include <utility>

#include "core/calls/call_membership.hpp"
#include "core/client/own_well_known.hpp"

namespace halvorsine::calls {
namespace {

using boost::asio::awaitable;
using records::JsonValue;

constexpr const char* kFociKey = "org.matrix.msc4143.rtc_foci";

// Documents fetched once per user id for the process's life; each list behind its own lock,
// never held across a request or together with the other.
struct WellKnownCache {
  std::mutex mutex;
  std::vector<std::pair<std::string, JsonValue>> documents;
};
WellKnownCache& well_known_cache() {
  // Built on first use; the language makes that initialisation thread-safe, and the mutex inside
  // guards the list afterwards.
  static WellKnownCache cache;
  return cache;
}

struct SupportedUsers {
  std::mutex mutex;
  std::vector<std::string> user_ids;
};
SupportedUsers& rtc_supported_users() {
  static SupportedUsers users;
  return users;
}

std::optional<JsonValue> cached_document(const std::string& user_id) {
  auto& cache = well_known_cache();
  std::lock_guard lock(cache.mutex);
  // The match is copied into the result before the lock is released, so callers never hold a
  // reference into the shared list.
  for (const auto& [id, document] : cache.documents)
    if (id == user_id)
      return document;
  return std::nullopt;
}

// The client well-known document of the user's server, or none when it cannot be had.
awaitable<std::optional<JsonValue>> fetch_well_known(const sdk::client::Client& client) {
  const auto own = client.user_id();
  if (!own)
    co_return std::nullopt;
  const auto user_id = own->as_string();
  if (auto cached = cached_document(user_id))
    co_return cached;
  auto document = co_await client::fetch_own_well_known(client);
  if (!document)
    co_return std::nullopt;
  {
    auto& cache = well_known_cache();
    std::lock_guard lock(cache.mutex);
    // Two coroutines that both missed the cache can each append the same user id; the search stops
    // at the first match, so the later entry is harmless.
    cache.documents.emplace_back(user_id, *document);
  }
  co_return std::move(*document);
}

// The result points into the caller's document and is valid only while that document lives, so
// callers keep it in a local.
const JsonValue* foci_of(const std::optional<JsonValue>& document) {
  if (!document || !document->is_object())
    return nullptr;
  const auto found = document->find(kFociKey);
  return found == document->end() ? nullptr : &*found;
}

std::optional<std::string> first_livekit_url(const JsonValue& list) {
  if (!list.is_array())
    return std::nullopt;
  for (const auto& entry : list) {
    // The object check must come first, since value() throws on anything else. The null default
    // makes an entry without a type compare unequal.
    if (!entry.is_object() || entry.value("type", JsonValue()) != "livekit")
      continue;
    const auto url = entry.find("livekit_service_url");
    // A LiveKit entry without a string URL does not end the search; a later one can still supply
    // it.
    if (url != entry.end() && url->is_string())
      return normalize_service_url(url->get<std::string>());
  }
  return std::nullopt;
}

awaitable<std::optional<std::string>> service_url_from_transports(
    const sdk::client::Client& client) {
  auto answer = co_await client.api().get(
      sdk::api::ApiPath("/_matrix/client/unstable/org.matrix.msc4143/rtc/transports"));
  if (!answer)
    co_return std::nullopt;
  co_return find_livekit_service_url(*answer);
}

bool remembered_as_supported(const std::string& user_id) {
  auto& users = rtc_supported_users();
  std::lock_guard lock(users.mutex);
  for (const auto& id : users.user_ids)
    if (id == user_id)
      return true;
  return false;
}

}  // namespace

std::optional<std::string> pick_livekit_focus(const JsonValue* foci) {
  return foci ? first_livekit_url(*foci) : std::nullopt;
}

std::optional<std::string> find_livekit_service_url(const JsonValue& transports) {
  if (!transports.is_object())
    return std::nullopt;
  const auto list = transports.find("rtc_transports");
  return list == transports.end() ? std::nullopt : first_livekit_url(*list);
}

awaitable<std::optional<std::string>> lookup_call_service_url(
    std::shared_ptr<sdk::client::Client> client) {
  const auto document = co_await fetch_well_known(*client);
  if (auto url = pick_livekit_focus(foci_of(document)))
    co_return url;
  co_return co_await service_url_from_transports(*client);
}

awaitable<bool> rtc_supported(std::shared_ptr<sdk::client::Client> client) {
  const auto own = client->user_id();
  if (!own)
    co_return false;
  const auto user_id = own->as_string();
  if (remembered_as_supported(user_id))
    co_return true;
  bool supported = (co_await service_url_from_transports(*client)).has_value();
  if (!supported) {
    const auto document = co_await fetch_well_known(*client);
    const auto* foci = foci_of(document);
    // Looser than the URL lookup: a list holding only foci of another type counts as support here,
    // yet pick_livekit_focus finds no URL in it.
    supported = foci && foci->is_array() && !foci->empty();
  }
  if (supported) {
    auto& users = rtc_supported_users();
    std::lock_guard lock(users.mutex);
    users.user_ids.push_back(user_id);
  }
  co_return supported;
}

}  // namespace halvorsine::calls
