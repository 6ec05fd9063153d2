/*
 * Edits the custom room-list sections in the account's settings, and the room tags that place
 * rooms in them. Section edits share one path: fetch the server's settings, parse them into
 * records and an order, change those, and write the whole content back, with no lock or version
 * check in between. Reading for display prefers the stored copy instead. Putting a room into a
 * section touches only its tags, which works because a section's id is also the name of its tag.
 */
#include "core/sections/section_edits.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "core/client/cached_account_data.hpp"
#include "core/client/find_room.hpp"
#include "core/rpc/error_conversion.hpp"
#include "core/sections/section_ids.hpp"
#include "core/sections/section_settings.hpp"
#include "core/sections/sections_log.hpp"
#include "sdk/api/account_data.hpp"
#include "sdk/client/blocking_work.hpp"
#include "sdk/room_actions/room_action_errors.hpp"
#include "sdk/room_actions/room_flags.hpp"
#include "sdk/rooms/room_store.hpp"

namespace halvorsine::sections {
namespace {

using boost::asio::awaitable;
using nlohmann::json;
using rooms::CoreResult;

// The settings as read, with their records and effective order, ready to be changed.
struct Sections {
  // The whole content is kept, not just the section keys, because writing replaces the entire
  // event and the other settings have to go back with it.
  json content;
  std::vector<SectionRecord> records;
  // Holds the built-in sections as well as the custom ones, so "chats" can be relied on as a place
  // to insert.
  std::vector<std::string> order;
};

// The server's copy of the settings. Changes build on it, never on the stored copy: a sync
// response computed before our last write can still arrive after it and put the older content
// back in the store, and a change built on that would drop what the last write added.
awaitable<Expected<json, rpc::CoreError>> fetch_sections_settings(
    const std::shared_ptr<sdk::client::Client>& client) {
  auto own = sdk::room_actions::own_user_of(*client);
  if (!own)
    co_return unexpected(rpc::core_error_from_sdk(own.error()));
  auto fetched = co_await sdk::api::fetch_account_data(client->api(), std::move(*own),
                                                       std::string(kSectionSettingsType));
  if (!fetched)
    co_return unexpected(rpc::core_error_from_http(fetched.error()));
  // An absent event or one that is not an object counts as empty settings, so the first section
  // can be created on a fresh account. Only a failed request is an error.
  if (*fetched && (*fetched)->is_object())
    co_return std::move(**fetched);
  co_return json::object();
}

awaitable<Expected<Sections, rpc::CoreError>> read_sections(
    const std::shared_ptr<sdk::client::Client>& client) {
  auto content = co_await fetch_sections_settings(client);
  if (!content)
    co_return unexpected(std::move(content.error()));
  Sections sections{std::move(*content), {}, {}};
  sections.records = read_custom_section_data(sections.content);
  // The records have to be parsed before this, since ids in the stored order that have no record
  // are dropped.
  sections.order = effective_section_order(sections.content, sections.records);
  co_return sections;
}

// Takes the sections by value because their content is moved into the stored event at the end. The
// client comes by reference, so the caller must keep it alive until this is done.
awaitable<CoreResult> write_back(const sdk::client::Client& client, Sections sections) {
  auto own = sdk::room_actions::own_user_of(client);
  if (!own)
    co_return unexpected(rpc::core_error_from_sdk(own.error()));
  write_sections(sections.content, sections.records, sections.order);
  auto written = co_await sdk::api::set_account_data(
      client.api(), std::move(*own), std::string(kSectionSettingsType), sections.content);
  if (!written)
    co_return unexpected(rpc::core_error_from_http(written.error()));
  // Keep the stored copy as the server now has it, so that the sections stream shows the change
  // before sync brings it back.
  if (auto store = client.room_store()) {
    // The content may be moved only now, after the request that sent it has finished.
    const json event = {{"type", std::string(kSectionSettingsType)},
                        {"content", std::move(sections.content)}};
    // Capturing by reference works because the coroutine waits for the write, with `store` and
    // `event` still alive in its frame.
    auto remember = [&] {
      return store->write(
          [&](sdk::rooms::RoomStoreWriter& writer) { return writer.put_account_data(event); });
    };
    // Only a shortcut: sync brings the same content back when this write fails.
    static_cast<void>(co_await sdk::client::run_blocking(remember));
  }
  co_return Unit{};
}

}  // namespace

awaitable<Expected<json, rpc::CoreError>> read_sections_settings(
    std::shared_ptr<sdk::client::Client> client) {
  auto stored = co_await client::cached_account_data(client, std::string(kSectionSettingsType));
  if (!stored)
    co_return unexpected(std::move(stored.error()));
  // A stored value that is not an object answers the empty object and does not lead to a fetch;
  // the server is asked only when nothing is stored.
  if (*stored) {
    json content = json::object();
    if ((**stored)->is_object())
      content = ***stored;
    co_return content;
  }
  co_return co_await fetch_sections_settings(client);
}

awaitable<Expected<std::string, rpc::CoreError>> create_room_section(
    std::shared_ptr<sdk::client::Client> client, std::string name, std::string space_id) {
  auto id = new_section_id();
  auto sections = co_await read_sections(client);
  if (!sections)
    co_return unexpected(std::move(sections.error()));
  // An empty space id is kept as given; only a missing one reads as the home space.
  sections->records.push_back({id, std::move(name), std::move(space_id)});
  auto& order = sections->order;
  // With the order "dms", A, "chats" the new id lands between A and "chats".
  order.insert(std::find(order.begin(), order.end(), kChatsSectionId), id);
  auto written = co_await write_back(*client, std::move(*sections));
  if (!written)
    co_return unexpected(std::move(written.error()));
  co_return id;
}

awaitable<CoreResult> rename_room_section(std::shared_ptr<sdk::client::Client> client,
                                          std::string section_id, std::string name) {
  auto sections = co_await read_sections(client);
  if (!sections)
    co_return unexpected(std::move(sections.error()));
  // The order refers to sections by id, so a rename leaves it alone. An unknown id changes no
  // record, but the settings are still written back.
  for (auto& record : sections->records)
    if (record.id == section_id)
      record.name = name;
  co_return co_await write_back(*client, std::move(*sections));
}

awaitable<CoreResult> set_room_section_order(std::shared_ptr<sdk::client::Client> client,
                                             std::vector<std::string> section_ids) {
  auto sections = co_await read_sections(client);
  if (!sections)
    co_return unexpected(std::move(sections.error()));
  // A wanted list that doesn't fit the current sections leaves the order as it was; the write
  // still follows, and the caller sees success.
  sections->order = reorder_sections(std::move(sections->order), section_ids);
  co_return co_await write_back(*client, std::move(*sections));
}

awaitable<CoreResult> delete_room_section(std::shared_ptr<sdk::client::Client> client,
                                          std::string section_id) {
  auto sections = co_await read_sections(client);
  if (!sections)
    co_return unexpected(std::move(sections.error()));
  // The id has to leave both the records and the order: a record left behind would be put back
  // into the order on the next read.
  std::erase_if(sections->records,
                [&section_id](const SectionRecord& record) { return record.id == section_id; });
  auto& order = sections->order;
  if (const auto found = std::find(order.begin(), order.end(), section_id); found != order.end())
    order.erase(found);
  // The settings are written before any tag is touched, so when this fails the section still
  // exists and its rooms are still in it.
  auto written = co_await write_back(*client, std::move(*sections));
  if (!written)
    co_return written;

  // The rooms to clean up are known only from the store; without one the deletion ends here as a
  // success.
  auto store = client->room_store();
  if (!store)
    co_return Unit{};
  for (const auto& info : store->rooms()) {
    const bool tagged = std::any_of(info.tags.begin(), info.tags.end(),
                                    [&](const auto& tag) { return tag.name == section_id; });
    if (!tagged)
      continue;
    auto room = client::find_room(*client, info.room_id);
    if (!room)
      continue;
    auto removed = co_await sdk::room_actions::remove_room_tag(*client, **room, section_id);
    if (!removed)
      sections_log().warn("couldn't remove section tag: {}", removed.error().message());
  }
  co_return Unit{};
}

awaitable<CoreResult> set_room_section(std::shared_ptr<sdk::client::Client> client,
                                       std::string room_id, std::optional<std::string> tag) {
  // The server would keep an empty name as a tag of its own, and the room's section would go.
  if (tag && tag->empty())
    co_return unexpected(rpc::CoreError::sdk("a room tag can't be empty"));
  auto room = client::find_room(*client, room_id);
  if (!room)
    co_return unexpected(std::move(room.error()));
  // The tags are read once, before any change, and both steps below work from this list. A failure
  // up to here means nothing has been sent.
  auto tags = sdk::room_actions::room_tags(*client, **room);
  if (!tags)
    co_return unexpected(rpc::CoreError::sdk(tags.error().message()));
  const auto carries = [&tags](const std::string& name) {
    return std::any_of(tags->begin(), tags->end(),
                       [&name](const auto& current) { return current.name == name; });
  };
  // A tag the room already carries is not sent again, but the old ones are still taken off below.
  if (tag && !carries(*tag)) {
    auto added = co_await sdk::room_actions::set_room_tag(*client, **room, *tag, std::nullopt);
    if (!added)
      co_return unexpected(rpc::core_error_from_http(added.error()));
  }
  // For a room tagged "m.favourite", "u.work" and section A, choosing A removes only
  // "m.favourite": A is the wanted tag and "u.work" is not exclusive. With no tag given, A would
  // go as well.
  for (const auto& current : *tags) {
    if ((tag && current.name == *tag) || !is_exclusive_room_tag(current.name))
      continue;
    auto removed = co_await sdk::room_actions::remove_room_tag(*client, **room, current.name);
    // The first failure ends the call; tags removed before it stay removed, and a newly added one
    // stays on.
    if (!removed)
      co_return unexpected(rpc::core_error_from_http(removed.error()));
  }
  co_return Unit{};
}

}  // namespace halvorsine::sections
