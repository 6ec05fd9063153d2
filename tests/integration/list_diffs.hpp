#pragma once

// Rebuilding a live list from what its listener received: the diff batches, in order.

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace halvorsine::integration {

// Applies one diff batch (as the listener received it) to `list`.
inline void apply_batch(nlohmann::json& list, const std::string& text) {
  using nlohmann::json;
  for (const auto& diff : json::parse(text)) {
    const std::string op = diff.at("op");
    if (op == "reset") {
      list = diff.at("values");
    } else if (op == "append") {
      for (const auto& value : diff.at("values"))
        list.push_back(value);
    } else if (op == "clear") {
      list = json::array();
    } else if (op == "pushFront") {
      list.insert(list.begin(), diff.at("value"));
    } else if (op == "pushBack") {
      list.push_back(diff.at("value"));
    } else if (op == "popFront") {
      list.erase(list.begin());
    } else if (op == "popBack") {
      list.erase(list.end() - 1);
    } else if (op == "insert") {
      list.insert(list.begin() + diff.at("index").get<std::ptrdiff_t>(), diff.at("value"));
    } else if (op == "set") {
      list[diff.at("index").get<std::size_t>()] = diff.at("value");
    } else if (op == "remove") {
      list.erase(list.begin() + diff.at("index").get<std::ptrdiff_t>());
    } else if (op == "truncate") {
      while (list.size() > diff.at("length").get<std::size_t>())
        list.erase(list.end() - 1);
    }
  }
}

// The list a listener's diff batches build, applied in order.
inline nlohmann::json apply_batches(const std::vector<std::string>& events) {
  nlohmann::json list = nlohmann::json::array();
  for (const auto& text : events)
    apply_batch(list, text);
  return list;
}

// The bodies of the text message entries of a timeline's list, in order.
inline std::vector<std::string> message_bodies(const nlohmann::json& list) {
  std::vector<std::string> found;
  for (const auto& entry : list)
    if (entry.at("kind") == "event" && entry.at("/content/type"_json_pointer) == "text")
      found.push_back(entry.at("/content/body"_json_pointer));
  return found;
}

}  // namespace halvorsine::integration
