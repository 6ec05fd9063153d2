/*
 * Turns the homeserver's paged listing of a space into records, filled in with what the local
 * store knows. The page loop first gathers raw entries, and records are built only once it has
 * ended. That order matters because a room's via list and suggested flag come from the child
 * events in its parents' entries, which may sit on another page. The link table is therefore made
 * from the whole collection before the first record. Repeated rooms are dropped while records are
 * built, not while links are gathered.
 */
#include "core/spaces/space_hierarchy.hpp"

#include <nlohmann/json.hpp>
#include <unordered_set>

#include "core/client/identifiers.hpp"
#include "core/rpc/error_conversion.hpp"
#include "core/spaces/spaces_log.hpp"
#include "sdk/room_list/display_name.hpp"
#include "sdk/rooms/json_integer.hpp"
#include "sdk/rooms/room_store.hpp"
#include "sdk/spaces/space_hierarchy_request.hpp"

namespace halvorsine::spaces {
namespace {

using nlohmann::json;
using sdk::rooms::Membership;

std::optional<std::string> string_of(const json& entry, const char* key) {
  const auto found = entry.find(key);
  if (found == entry.end() || !found->is_string())
    return std::nullopt;
  return found->get<std::string>();
}

// A missing count and one the integer reader refuses both become 0, so the record cannot tell them
// from a real 0.
std::uint64_t count_of(const json& entry, const char* key) {
  const auto found = entry.find(key);
  return found != entry.end() ? sdk::rooms::non_negative_integer(*found).value_or(0) : 0;
}

bool flag_of(const json& entry, const char* key) {
  const auto found = entry.find(key);
  return found != entry.end() && found->is_boolean() && found->get<bool>();
}

// Returns a reference into `entry`, or to a static empty array when the field is missing or no
// array. The caller can loop over it without a copy as long as the entry lives.
const json& children_state_of(const json& entry) {
  static const json none = json::array();
  const auto found = entry.find("children_state");
  return found != entry.end() && found->is_array() ? *found : none;
}

// A child event may come as an object or, from some servers, as its JSON text.
json child_event(const json& raw) {
  // Broken text does not throw but gives a discarded value, which is no object, so
  // `child_link_table` skips it.
  if (raw.is_string())
    return json::parse(raw.get<std::string>(), nullptr, false);
  return raw;
}

records::SpaceChild space_child(const json& entry, std::string id, const ChildLinkTable& links,
                                const LocalRooms& local) {
  records::SpaceChild child;
  const auto known = local.find(id);
  // An empty name counts as missing. An entry named "" for a room the store holds gets the local
  // display name; for an unknown room the name keeps its default.
  if (auto name = string_of(entry, "name"); name && !name->empty()) {
    child.name = std::move(*name);
  } else if (known) {
    child.name = sdk::room_list::room_display_name(*known, local.own_user_id).value_or("");
  }
  child.topic = string_of(entry, "topic");
  child.avatar_url = string_of(entry, "avatar_url");
  child.canonical_alias = string_of(entry, "canonical_alias");
  child.member_count = count_of(entry, "num_joined_members");
  child.is_space = string_of(entry, "room_type") == "m.space";
  // At most one of the three flags is true. A room the store holds with another membership, such
  // as one left, has all three false, just like an unknown room.
  child.joined = known && known->membership == Membership::join;
  child.invited = known && known->membership == Membership::invite;
  child.knocked = known && known->membership == Membership::knock;
  if (const auto link = links.find(id); link != links.end()) {
    child.via = link->second.via;
    child.suggested = link->second.suggested;
  }
  // Every rule passes as the server wrote it, the six standard ones and any other.
  child.join_rule = string_of(entry, "join_rule");
  child.world_readable = flag_of(entry, "world_readable");
  // Counts the raw events, including those the link table skips, so it can exceed the number of
  // usable links.
  child.children_count = children_state_of(entry).size();
  // The id is moved last because the lookups above still read it.
  child.id = std::move(id);
  return child;
}

}  // namespace

ChildLinkTable child_link_table(const std::vector<json>& rooms) {
  ChildLinkTable table;
  for (const auto& entry : rooms) {
    for (const auto& raw : children_state_of(entry)) {
      const json event = child_event(raw);
      if (!event.is_object())
        continue;
      const auto state_key = string_of(event, "state_key");
      if (!state_key)
        continue;
      // This null stands in for missing content and for missing fields. It is neither an array nor
      // a boolean, so the checks below fall back to no servers and not suggested. It is static
      // because `member` returns references to it.
      static const json none;
      const auto content = event.find("content");
      const json& fields = content != event.end() && content->is_object() ? *content : none;
      const auto member = [&fields](const char* key) -> const json& {
        if (!fields.is_object())
          return none;
        const auto found = fields.find(key);
        return found != fields.end() ? *found : none;
      };
      std::vector<std::string> via;
      const json& servers = member("via");
      if (servers.is_array())
        for (const auto& server : servers)
          if (server.is_string())
            via.push_back(server.get<std::string>());
      const json& suggested = member("suggested");
      // The row is created even when the event has no usable field, so the table holds each child
      // named by a valid event.
      auto& link = table[*state_key];
      // An empty list never erases an earlier one: ["a"], then [], then ["b"] gives ["a"], ["a"],
      // ["b"]. The suggested flag below only ever turns on, so false, true, false ends as true.
      if (!via.empty())
        link.via = std::move(via);
      link.suggested = link.suggested || (suggested.is_boolean() && suggested.get<bool>());
    }
  }
  return table;
}

records::SpaceHierarchy hierarchy_records(const std::string& space_id,
                                          const std::vector<json>& rooms, const LocalRooms& local,
                                          bool complete) {
  const auto links = child_link_table(rooms);
  records::SpaceHierarchy hierarchy;
  hierarchy.complete = complete;
  std::unordered_set<std::string> seen;
  for (const auto& entry : rooms) {
    auto id = string_of(entry, "room_id");
    // The id test comes first, so `*id` is read only when present. `insert` reports false for a
    // room already seen, which keeps the first entry and drops later ones.
    if (!id || !seen.insert(*id).second)
      continue;
    auto child = space_child(entry, std::move(*id), links, local);
    // The space is recognised by id, not by position. If its own entry never arrives, `space`
    // stays unset and the others are still listed as children.
    if (child.id == space_id && !hierarchy.space)
      hierarchy.space = std::move(child);
    else
      hierarchy.children.push_back(std::move(child));
  }
  return hierarchy;
}

boost::asio::awaitable<Expected<records::SpaceHierarchy, rpc::CoreError>> load_space_children(
    std::shared_ptr<sdk::client::Client> client, std::string space_id) {
  auto parsed = client::parse_room_id(space_id);
  if (!parsed)
    co_return unexpected(std::move(parsed.error()));

  std::vector<json> rooms;
  bool complete = true;
  std::optional<std::string> from;
  // `from` is empty for the first page and then carries the token of the next. With 50 requests of
  // 100 rooms, the walk gathers at most 5000 entries if the server keeps to the limit.
  for (std::size_t request = 0; request < kHierarchyMaxRequests; ++request) {
    sdk::spaces::HierarchyPageRequest page_request;
    page_request.from = from;
    page_request.limit = kHierarchyPageSize;
    auto page =
        co_await sdk::spaces::fetch_hierarchy_page(client->api(), *parsed, std::move(page_request));
    if (!page) {
      // This looks at entries gathered, not pages read: a failure after pages that held no rooms
      // still fails the call.
      if (rooms.empty())
        co_return unexpected(rpc::core_error_from_http(page.error()));
      spaces_log().warn("space hierarchy truncated: {}", page.error().message());
      complete = false;
      from.reset();
      break;
    }
    for (auto& entry : page->rooms)
      rooms.push_back(std::move(entry));
    // No token means the last page. If page 50 brings none, the loop breaks with `from` empty and
    // the tree is complete; if it brings one, the loop runs out with `from` set.
    from = std::move(page->next_batch);
    if (!from)
      break;
  }
  // Stopping at the cap with a page still on offer leaves rooms unread: the tree is not whole.
  if (from)
    complete = false;

  auto store = client->room_store();
  LocalRooms local;
  // Without a store each lookup finds nothing, and the records rest on the server's data alone.
  // Capturing `store` by reference works because the lookups happen before this coroutine returns.
  local.find = [&store](const std::string& id) { return store ? store->room(id) : std::nullopt; };
  if (auto own = client->user_id())
    local.own_user_id = own->as_string();
  co_return hierarchy_records(parsed->as_string(), rooms, local, complete);
}

}  // namespace halvorsine::spaces
