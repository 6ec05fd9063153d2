/*
 * Decrypts encrypted room events and puts the readable JSON in place of the encrypted one, or
 * notes in the event why that failed. `decrypt_cached_event` does the work for one event.
 * `decrypt_new_events` and `decrypt_waiting_events` pick events from the room store and share
 * `decrypt_items`, which writes the results back, while `decrypt_loaded_events` changes texts in
 * memory only. All three answer the sessions whose keys are missing. An event that failed keeps
 * its encrypted type, which is how a later pass finds it again.
 */
#include "sdk/crypto/room_event_decryption.hpp"

#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

#include "sdk/crypto/crypto_log.hpp"
#include "sdk/rooms/room_store.hpp"
#include "sdk/timeline/timeline_item.hpp"

namespace halvorsine::sdk::crypto {
namespace {

using nlohmann::json;

using timeline::kUndecryptableCauseKey;

// The members the decrypted event keeps of the one that carried it. Relations stay readable
// without the key, so an encrypted event carries them in the clear.
void keep_outer_members(json& decrypted, const json& encrypted) {
  // Members the decrypted event already has win; the outer ones only fill gaps.
  for (const char* key : {"event_id", "sender", "origin_server_ts", "room_id", "unsigned"}) {
    if (!decrypted.contains(key) && encrypted.contains(key))
      decrypted[key] = encrypted[key];
  }
  // The copied `unsigned` may still hold the cause noted by an earlier failed attempt. It is
  // removed now that the event is readable, while the other members of `unsigned` stay.
  if (decrypted.contains("unsigned") && decrypted["unsigned"].is_object())
    decrypted["unsigned"].erase(std::string(kUndecryptableCauseKey));
  // `encrypted` is const, and reading a missing key of a const JSON object with `[]` is undefined,
  // so each level is checked before it is entered.
  const auto* relation = encrypted.contains("content") && encrypted["content"].is_object() &&
                                 encrypted["content"].contains("m.relates_to")
                             ? &encrypted["content"]["m.relates_to"]
                             : nullptr;
  // A relation inside the decrypted content takes precedence over the one sent in the clear.
  if (relation && decrypted.contains("content") && decrypted["content"].is_object() &&
      !decrypted["content"].contains("m.relates_to"))
    decrypted["content"]["m.relates_to"] = *relation;
}

using Rewrites = std::vector<std::pair<std::string, std::string>>;  // event id, new JSON

// All rewrites of a pass go into a single `write` call, which stops at the first failure. With
// nothing to rewrite the store is not touched.
Expected<Unit, Error> write_back(rooms::RoomStore& store, const std::string& room_id,
                                 const Rewrites& rewrites) {
  if (rewrites.empty())
    return Unit{};
  auto written = store.write([&](rooms::RoomStoreWriter& writer) -> Expected<Unit, Error> {
    for (const auto& [event_id, payload] : rewrites) {
      if (auto done = writer.rewrite_cached_event(room_id, event_id, payload); !done)
        return done;
    }
    return Unit{};
  });
  if (!written)
    return unexpected(std::move(written.error()));
  return Unit{};
}

// The object check has to come first, because `value` throws on anything else. It also turns away
// text that did not parse.
bool is_encrypted(const json& event) {
  return event.is_object() && event.value("type", "") == "m.room.encrypted";
}

// Expects an event that passed `is_encrypted`, and matches it by the session id that stands in its
// clear content.
bool waits_for(const json& event, const std::set<std::string>& sessions) {
  const auto* content = event.contains("content") ? &event["content"] : nullptr;
  return content && content->is_object() && sessions.contains(content->value("session_id", ""));
}

// Decrypts one encrypted event: answers the JSON that takes its place, if any, and notes its
// session in `missing` when its key is missing. One event the machine cannot take (malformed)
// stays as it is.
std::optional<std::string> decrypt_noting(const CryptoBridge& machine, std::string_view room_id,
                                          std::string_view event_json, SenderTrust trust,
                                          MissingSessions& missing) {
  auto decrypted = decrypt_cached_event(machine, room_id, event_json, trust);
  if (!decrypted) {
    crypto_log().warn("an event of {} cannot be decrypted: {}", room_id,
                      decrypted.error().message());
    return std::nullopt;
  }
  // The missing session and the replacement are independent. An event whose cause was noted before
  // has no replacement but still reports its session, so the key can be asked for again.
  if (decrypted->missing_session)
    missing.insert(std::move(*decrypted->missing_session));
  return std::move(decrypted->replacement);
}

// A null `sessions` means every encrypted event among the items; otherwise only those encrypted
// with one of the given sessions are tried.
Expected<MissingSessions, Error> decrypt_items(const CryptoBridge& machine, rooms::RoomStore& store,
                                               const std::string& room_id,
                                               const std::vector<rooms::TimelineItem>& items,
                                               const std::set<std::string>* sessions,
                                               SenderTrust trust) {
  Rewrites rewrites;
  MissingSessions missing;
  for (const auto& item : items) {
    if (item.is_gap())
      continue;
    const auto event = json::parse(item.payload, nullptr, false);
    if (!is_encrypted(event))
      continue;
    if (sessions && !waits_for(event, *sessions))
      continue;
    if (auto replacement = decrypt_noting(machine, room_id, item.payload, trust, missing))
      rewrites.emplace_back(item.event_id, std::move(*replacement));
  }
  // Written after the loop, so that one event that cannot be decrypted does not hold back the
  // others. If the write fails, the missing sessions are not answered either.
  if (auto written = write_back(store, room_id, rewrites); !written)
    return unexpected(std::move(written.error()));
  return missing;
}

}  // namespace

// Being undecryptable is a normal result here, not an error: the answer then carries the noted
// cause and perhaps the missing session. Errors are left for an event that is not a JSON object
// and for a failed call to the machine.
Expected<EventDecryption, Error> decrypt_cached_event(const CryptoBridge& machine,
                                                      std::string_view room_id,
                                                      std::string_view event_json,
                                                      SenderTrust trust) {
  auto event = json::parse(event_json, nullptr, false);
  if (!event.is_object())
    return unexpected(Error::local("the event is not a JSON object"));
  auto answered = machine.decrypt_room_event(room_id, event_json, trust);
  if (!answered)
    return unexpected(std::move(answered.error()));
  // An answer that does not parse has neither `event` nor `utd`, so it is treated as undecryptable
  // with the cause `unknown`.
  auto result = json::parse(*answered, nullptr, false);
  if (result.contains("event") && result["event"].is_object()) {
    json decrypted = std::move(result["event"]);
    keep_outer_members(decrypted, event);
    return EventDecryption{decrypted.dump(), std::nullopt};
  }
  const json utd = result.contains("utd") && result["utd"].is_object() ? result["utd"] : json();
  const std::string cause = utd.is_object() ? utd.value("cause", "unknown") : "unknown";
  EventDecryption answer;
  // The session is reported only when the machine says the key is missing; with any other cause,
  // fetching a key is not suggested.
  if (utd.is_object() && utd.value("missing_key", false) && utd.contains("session_id") &&
      utd["session_id"].is_string())
    answer.missing_session = utd["session_id"].get<std::string>();
  if (!event.contains("unsigned") || !event["unsigned"].is_object())
    event["unsigned"] = json::object();
  auto& noted = event["unsigned"][std::string(kUndecryptableCauseKey)];
  // The same cause as last time leaves the event unchanged, which saves a write on each repeated
  // attempt. A first or different cause gives a replacement that differs from the cached event
  // only in `unsigned`.
  if (noted.is_string() && noted.get<std::string>() == cause)
    return answer;
  noted = cause;
  answer.replacement = event.dump();
  return answer;
}

Expected<MissingSessions, Error> decrypt_new_events(const CryptoBridge& machine,
                                                    rooms::RoomStore& store,
                                                    const std::string& room_id,
                                                    const rooms::TimelineAppend& append,
                                                    SenderTrust trust) {
  if (append.event_count == 0)
    return MissingSessions{};
  // A gap takes up an item of its own, so 20 new events with a gap need the latest 21 items.
  auto items = store.latest_events(room_id, append.event_count + (append.gap ? 1 : 0));
  if (!items)
    return unexpected(std::move(items.error()));
  // Drops whatever lies before the append: with a first position of 100, an item at 99 is left
  // out.
  std::erase_if(*items, [&](const rooms::TimelineItem& item) {
    return item.position < append.first_position;
  });
  return decrypt_items(machine, store, room_id, *items, nullptr, trust);
}

Expected<MissingSessions, Error> decrypt_waiting_events(const CryptoBridge& machine,
                                                        rooms::RoomStore& store,
                                                        const std::string& room_id,
                                                        const std::set<std::string>& sessions,
                                                        SenderTrust trust) {
  // Only the latest `kWaitingWindow` items are searched, so older events stay encrypted in the
  // store even if their key has just arrived.
  auto items = store.latest_events(room_id, kWaitingWindow);
  if (!items)
    return unexpected(std::move(items.error()));
  return decrypt_items(machine, store, room_id, *items, &sessions, trust);
}

// Replaces texts in place, so the number and order of `events` stay the same. A text that is not
// an encrypted event, or that gets no replacement, is left as it was.
MissingSessions decrypt_loaded_events(const CryptoBridge& machine, std::string_view room_id,
                                      std::vector<std::string>& events, SenderTrust trust) {
  MissingSessions missing;
  for (auto& text : events) {
    if (!is_encrypted(json::parse(text, nullptr, false)))
      continue;
    if (auto replacement = decrypt_noting(machine, room_id, text, trust, missing))
      text = std::move(*replacement);
  }
  return missing;
}

}  // namespace halvorsine::sdk::crypto
