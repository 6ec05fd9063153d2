/*
 * Turns state event texts into child links and sorts them: ordered_child_links parses each text,
 * space_child_link checks it and reads the fields, and child_link_before ranks what remains. A bad
 * required field drops the whole event, while a bad optional one leaves that field at its default.
 */
#include "sdk/spaces/space_child_link.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace halvorsine::sdk::spaces {

using nlohmann::json;

std::optional<SpaceChildLink> space_child_link(const json& event) {
  if (!event.is_object())
    return std::nullopt;
  const auto content = event.find("content");
  if (content == event.end() || !content->is_object())
    return std::nullopt;
  const auto via = content->find("via");
  // Emptiness is tested before the strings are picked out, so [1, 2] passes and gives a link with
  // an empty via.
  if (via == content->end() || !via->is_array() || via->empty())
    return std::nullopt;
  const auto state_key = event.find("state_key");
  if (state_key == event.end() || !state_key->is_string())
    return std::nullopt;
  SpaceChildLink link;
  link.room_id = state_key->get<std::string>();
  for (const auto& server : *via)
    if (server.is_string())
      link.via.push_back(server.get<std::string>());
  if (const auto order = content->find("order"); order != content->end() && order->is_string())
    link.order = order->get<std::string>();
  if (const auto ts = event.find("origin_server_ts"); ts != event.end() && ts->is_number_unsigned())
    link.timestamp = ts->get<std::uint64_t>();
  if (const auto suggested = content->find("suggested"); suggested != content->end())
    link.suggested = suggested->is_boolean() && suggested->get<bool>();
  return link;
}

bool child_link_before(const SpaceChildLink& a, const SpaceChildLink& b) {
  if (a.order && b.order) {
    if (*a.order != *b.order)
      return *a.order < *b.order;
    // Equal here means equivalent even when the room ids differ; the stable sort then keeps the
    // input order.
    return a.timestamp < b.timestamp;
  }
  if (a.order || b.order)
    return a.order.has_value();
  if (a.timestamp != b.timestamp)
    return a.timestamp < b.timestamp;
  return a.room_id < b.room_id;
}

std::vector<SpaceChildLink> ordered_child_links(const std::vector<std::string>& event_texts) {
  std::vector<SpaceChildLink> links;
  for (const auto& text : event_texts) {
    // With exceptions off, a text that does not parse gives a discarded value, which is no object
    // and so yields no link.
    if (auto link = space_child_link(json::parse(text, nullptr, false)))
      links.push_back(std::move(*link));
  }
  std::stable_sort(links.begin(), links.end(), child_link_before);
  return links;
}

}  // namespace halvorsine::sdk::spaces
