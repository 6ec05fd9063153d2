#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/records/json_writer.hpp"

namespace halvorsine::records {

// One thread of a room's thread list.
struct ThreadInfo {
  std::string root_event_id{};
  // The root event's sender, text and time.
  std::string sender{};
  std::string body{};
  // The root's HTML when it was sent formatted, so that the list draws it as the timeline does.
  std::optional<std::string> html{};
  std::uint64_t timestamp = 0;
  std::uint64_t replies = 0;
  std::optional<std::string> latest_sender{};
  std::optional<std::string> latest_body{};
  std::optional<std::uint64_t> latest_timestamp{};
  // The signed-in user took part in the thread.
  bool participated = false;
};

// One page of a room's thread list.
struct ThreadPage {
  std::vector<ThreadInfo> threads{};
  // Asks for the following page; absent on the last page.
  std::optional<std::string> next{};
};

void write_json(JsonWriter& writer, const ThreadInfo& thread);
void write_json(JsonWriter& writer, const ThreadPage& page);

}  // namespace halvorsine::records
