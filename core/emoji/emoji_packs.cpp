/*
 * Gathers the image packs a user can choose from: the user's own, then the room's, then those of
 * its parent spaces, then those of rooms enabled in account data. emoji_packs reads these sources
 * in turn, and room_emoji_packs and parse_emoji_pack turn raw JSON into packs. The order matters,
 * because the last step keeps the first pack of each id. A failed read of account data fails the
 * whole call, while a room that cannot be read just adds no packs.
 */
#include "core/emoji/emoji_packs.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "core/client/client_state.hpp"
#include "core/emoji/pack_collections.hpp"
#include "core/rpc/error_conversion.hpp"
#include "core/rpc/objects.hpp"
#include "sdk/api/account_data.hpp"
#include "sdk/ids/room_id.hpp"
#include "sdk/ids/user_id.hpp"
#include "sdk/room_actions/room_data_requests.hpp"

namespace halvorsine::emoji {
namespace {

using boost::asio::awaitable;
using records::JsonValue;

// How many levels of parent spaces above the room are read.
constexpr int kAncestorLevels = 5;

// The result points into the given value and is good only as long as that lives unchanged. A value
// that is not an object answers null like a missing key, so callers need no type check of their
// own.
const JsonValue* find_member(const JsonValue& value, const char* key) {
  if (!value.is_object())
    return nullptr;
  const auto found = value.find(key);
  return found == value.end() ? nullptr : &*found;
}

// There are three outcomes: an error, a success without content, and a success with content.
// emoji_packs skips the source in the second case and gives up only in the first.
awaitable<Expected<std::optional<JsonValue>, rpc::CoreError>> read_account_data(
    const client::ClientState& state, const char* type) {
  const auto own = client::own_user_id(state);
  if (!own)
    co_return unexpected(rpc::CoreError::not_signed_in());
  auto user = sdk::ids::parse_user_id(*own);
  if (!user)
    co_return unexpected(rpc::CoreError::invalid_id(std::move(user.error())));
  auto content = co_await sdk::api::fetch_account_data(state.client->api(), std::move(*user), type);
  if (!content)
    co_return unexpected(rpc::core_error_from_sdk(content.error()));
  co_return std::move(*content);
}

// The room's current state events from the homeserver; none when it cannot be read (not a
// room id, not a member, no such room, no answer).
awaitable<std::vector<JsonValue>> load_room_pack_events(const client::ClientState& state,
                                                        const std::string& room_id) {
  std::vector<JsonValue> events;
  auto id = sdk::ids::parse_room_id(room_id);
  if (!id)
    co_return events;
  auto answer = co_await sdk::room_actions::fetch_room_state_request(state.client->api(), *id);
  if (!answer || !answer->is_array())
    co_return events;
  for (auto& event : *answer) {
    // Entries that are not objects are dropped here, so the event readers get objects only.
    if (event.is_object())
      events.push_back(std::move(event));
  }
  co_return events;
}

void append(std::vector<records::EmojiPack>& packs, std::vector<records::EmojiPack> more) {
  std::move(more.begin(), more.end(), std::back_inserter(packs));
}

void append(std::vector<std::string>& list, std::vector<std::string> more) {
  std::move(more.begin(), more.end(), std::back_inserter(list));
}

// The packs of the canonical parent spaces above the room, level by level, each space once.
awaitable<void> append_ancestor_packs(const client::ClientState& state, const std::string& room_id,
                                      const std::vector<JsonValue>& room_events,
                                      std::vector<records::EmojiPack>& packs) {
  // The room itself counts as visited, so that a space naming it as its parent does not bring it
  // in again.
  std::vector<std::string> visited{room_id};
  // The first level comes from events the caller has already loaded, which saves a second request
  // for the room.
  auto current = collect_canonical_parents(room_events, "m.space.parent");
  // Goes up one level per round. In a chain of six spaces above the room, rounds 0 to 4 read the
  // first five and the sixth is left out; the limit also bounds the number of rounds of requests.
  for (int level = 0; level < kAncestorLevels && !current.empty(); ++level) {
    std::vector<std::string> next;
    for (const auto& space : current) {
      // A space can be reached by two paths or through a cycle, such as A under B under A; it is
      // read the first time only.
      if (std::find(visited.begin(), visited.end(), space) != visited.end())
        continue;
      // Noted before the request, so a space that cannot be read is not asked for again.
      visited.push_back(space);
      const auto events = co_await load_room_pack_events(state, space);
      append(packs, room_emoji_packs(space, events, std::nullopt));
      append(next, collect_canonical_parents(events, "m.space.parent"));
    }
    current = std::move(next);
  }
}

awaitable<void> append_enabled_room_packs(const client::ClientState& state,
                                          const JsonValue& enabled,
                                          const std::optional<std::string>& room_id,
                                          std::vector<records::EmojiPack>& packs) {
  const auto* rooms = find_member(enabled, "rooms");
  if (rooms == nullptr || !rooms->is_object())
    co_return;
  for (const auto& [key, value] : rooms->items()) {
    // This room's packs were already read without a filter, so another request could only bring
    // repeats.
    if (room_id && key == *room_id)
      continue;
    // The filter holds the state keys enabled for this room: {"cats": {}} lets only the pack
    // "cats" through. An empty filter is still a filter and lets nothing through, unlike
    // std::nullopt, which admits every pack.
    std::set<std::string> filter;
    if (value.is_object()) {
      for (const auto& [state_key, ignored] : value.items())
        filter.insert(state_key);
    }
    const auto events = co_await load_room_pack_events(state, key);
    append(packs, room_emoji_packs(key, events, filter));
  }
}

void drop_repeated_ids(std::vector<records::EmojiPack>& packs) {
  std::set<std::string> seen;
  // insert reports false for an id already seen, and the packs are visited front to back, so the
  // earliest source wins.
  std::erase_if(packs,
                [&](const records::EmojiPack& pack) { return !seen.insert(pack.id).second; });
}

}  // namespace

// Answers none unless the content yields at least one image, so an emptied pack does not show up.
// Everything in the "pack" member is optional, and a missing or mistyped entry there does not
// reject the pack.
std::optional<records::EmojiPack> parse_emoji_pack(const std::string& id,
                                                   const std::optional<std::string>& room_id,
                                                   const JsonValue& content) {
  const auto* pack = find_member(content, "pack");
  const auto* usage = pack != nullptr ? find_member(*pack, "usage") : nullptr;
  const auto* images = find_member(content, "images");
  if (images == nullptr || !images->is_object())
    return std::nullopt;
  // A usage that is not an array is passed on as null, just like an absent one.
  auto collected =
      collect_pack_images(*images, usage != nullptr && usage->is_array() ? usage : nullptr);
  if (collected.empty())
    return std::nullopt;
  records::EmojiPack parsed;
  parsed.id = id;
  parsed.room_id = room_id;
  parsed.images = std::move(collected);
  const auto* name = pack != nullptr ? find_member(*pack, "display_name") : nullptr;
  // Without a text name the pack shows its id, for example "!r:x/cats".
  parsed.name = name != nullptr && name->is_string() ? name->get<std::string>() : id;
  const auto* avatar = pack != nullptr ? find_member(*pack, "avatar_url") : nullptr;
  if (avatar != nullptr && avatar->is_string() &&
      avatar->get_ref<const std::string&>().starts_with("mxc://")) {
    parsed.avatar_url = avatar->get<std::string>();
  }
  return parsed;
}

std::vector<records::EmojiPack> room_emoji_packs(
    const std::string& room_id, const std::vector<JsonValue>& events,
    const std::optional<std::set<std::string>>& filter) {
  std::vector<records::EmojiPack> packs;
  // The types form the outer loop so that a legacy pack comes before a newer one with the same
  // state key, whatever order the events arrived in.
  for (const char* type : {kLegacyRoomEmotesType, kRoomImagePackType}) {
    for (const auto& event : events) {
      if (!rpc::raw_event_has_type(type, event))
        continue;
      const std::string state_key = rpc::raw_state_key(event).value_or("");
      if (filter && !filter->contains(state_key))
        continue;
      const std::string id = room_id + "/" + state_key;
      // Only packs already accepted count as taken. A legacy event without usable images was never
      // added, so it does not block the newer event with the same key.
      if (std::any_of(packs.begin(), packs.end(),
                      [&](const records::EmojiPack& pack) { return pack.id == id; }))
        continue;
      const auto* content = find_member(event, "content");
      if (content == nullptr)
        continue;
      if (auto pack = parse_emoji_pack(id, room_id, *content))
        packs.push_back(std::move(*pack));
    }
  }
  return packs;
}

awaitable<Expected<std::vector<records::EmojiPack>, rpc::CoreError>> emoji_packs(
    const client::ClientState& state, std::optional<std::string> room_id) {
  std::vector<records::EmojiPack> packs;
  auto user_pack = co_await read_account_data(state, kUserEmotesType);
  if (!user_pack)
    co_return unexpected(std::move(user_pack.error()));
  if (*user_pack) {
    // The fixed id "user" cannot clash with a room pack, since those ids contain a slash.
    if (auto pack = parse_emoji_pack("user", std::nullopt, **user_pack))
      packs.push_back(std::move(*pack));
  }
  if (room_id) {
    // The events are kept for the ancestor search below, which reads the room's parents from them.
    const auto events = co_await load_room_pack_events(state, *room_id);
    append(packs, room_emoji_packs(*room_id, events, std::nullopt));
    co_await append_ancestor_packs(state, *room_id, events, packs);
  }
  auto enabled = co_await read_account_data(state, kEmoteRoomsType);
  // An error here also discards the packs gathered so far.
  if (!enabled)
    co_return unexpected(std::move(enabled.error()));
  if (*enabled)
    co_await append_enabled_room_packs(state, **enabled, room_id, packs);
  drop_repeated_ids(packs);
  co_return packs;
}

}  // namespace halvorsine::emoji
