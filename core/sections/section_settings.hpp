#pragma once

// The custom room-list sections as the settings content holds them, and how a change is
// written back. Pure: no store, no requests.

#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/records/room_section.hpp"

namespace halvorsine::sections {

// One valid entry of the section data.
struct SectionRecord {
  std::string id;
  std::string name;
  std::optional<std::string> space_id;
  friend bool operator==(const SectionRecord&, const SectionRecord&) = default;
};

// A fresh custom section id: the prefix and a random version-4 UUID.
std::string new_section_id();

// Whether a tag names a custom section (begins with the prefix).
bool is_custom_section_tag(std::string_view tag);

// The tags a room may carry only one of: custom sections, favourites, low priority.
bool is_exclusive_room_tag(std::string_view tag);

// The entries of the section data, in key order, that have a string `name`, a `tag` equal to
// their key and a key with the prefix. Anything else gives none.
std::vector<SectionRecord> read_custom_section_data(const nlohmann::json& content);

bool is_known_section(std::string_view id, const std::vector<SectionRecord>& records);

// The stored order filtered to known ids (duplicates kept), custom sections missing from it
// put before the first "chats", "chats" appended when absent, the direct-messages id put first
// when absent.
std::vector<std::string> effective_section_order(const nlohmann::json& content,
                                                 const std::vector<SectionRecord>& records);

// The sections the page shows, in the effective order; `aboveRooms` for those before "chats".
std::vector<records::RoomSection> room_sections(const nlohmann::json& content);

// Puts the ids of `wanted` into the places of `order` that hold them, in the given order; when
// `wanted` names an id `order` lacks, or names one more often than it holds it, nothing moves.
std::vector<std::string> reorder_sections(std::vector<std::string> order,
                                          const std::vector<std::string>& wanted);

// Replaces the two section keys of `content` (turned into an object when it is none) with the
// records and the order; every other key stays as it was.
void write_sections(nlohmann::json& content, const std::vector<SectionRecord>& records,
                    const std::vector<std::string>& order);

// List builders over the settings' JSON: each walks its input once and keeps what passes.
// The string elements of the stored order that `known` accepts.
std::vector<std::string> collect_known_section_ids(
    const nlohmann::json& order, const std::function<bool(std::string_view)>& known);
// The sections `convert` yields for the ids of `order`, each given with its position.
std::vector<records::RoomSection> collect_room_sections(
    const std::vector<std::string>& order,
    const std::function<std::optional<records::RoomSection>(std::size_t, const std::string&)>&
        convert);
// The records `convert` yields for the members of the data object, in ascending key order.
std::vector<SectionRecord> collect_section_records(
    const nlohmann::json& data,
    const std::function<std::optional<SectionRecord>(const std::string&, const nlohmann::json&)>&
        convert);

}  // namespace halvorsine::sections
