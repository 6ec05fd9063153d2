#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/records/json_writer.hpp"

namespace halvorsine::records {

// One room of a public room directory.
struct PublicRoom {
  std::string id{};
  // Its canonical alias.
  std::optional<std::string> alias{};
  std::optional<std::string> name{};
  std::optional<std::string> topic{};
  std::optional<std::string> avatar_url{};
  // The number of joined members the directory reports.
  std::uint64_t member_count = 0;
  bool is_space = false;
  std::optional<std::string> join_rule{};
  bool world_readable = false;
};

// One page of a public room directory.
struct PublicRoomsPage {
  std::vector<PublicRoom> rooms{};
  // Asks for the following page; absent on the last page.
  std::optional<std::string> next{};
  // The directory's estimate of the total number of rooms, when it gives one.
  std::optional<std::uint64_t> total{};
};

void write_json(JsonWriter& writer, const PublicRoom& room);
void write_json(JsonWriter& writer, const PublicRoomsPage& page);

}  // namespace halvorsine::records
