/*
 * Turns the settings JSON into section records, a complete order and the list that listeners
 * receive, and puts records and order back into it. Reading is lenient: missing keys and malformed
 * entries are skipped without an error. Records are parsed first, because the order is checked
 * against them. The resulting order contains both built-in sections, and the edits and the list
 * rely on finding "chats" there.
 */
#include "core/sections/section_settings.hpp"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>

#include "core/sections/section_ids.hpp"

namespace halvorsine::sections {
namespace {

using nlohmann::json;

// Answers a reference into `content`, or to a shared null when the key is missing or `content` is
// no object. Callers can therefore chain lookups without checks, but `content` must outlive the
// result.
const json& member(const json& content, std::string_view key) {
  static const json none;
  if (!content.is_object())
    return none;
  const auto found = content.find(std::string(key));
  return found != content.end() ? *found : none;
}

// An entry counts only if its key has the custom prefix, its name is a string and its "tag"
// repeats the key. A missing or non-string space is no reason to reject it; it is kept as no
// space.
std::optional<SectionRecord> section_record(const std::string& key, const json& value) {
  if (!key.starts_with(kCustomSectionPrefix) || !value.is_object())
    return std::nullopt;
  const json& name = member(value, "name");
  const json& tag = member(value, "tag");
  if (!name.is_string() || !tag.is_string() || tag.get<std::string>() != key)
    return std::nullopt;
  const json& space = member(value, "spaceId");
  return SectionRecord{key, name.get<std::string>(),
                       space.is_string() ? std::optional(space.get<std::string>()) : std::nullopt};
}

}  // namespace

std::string new_section_id() {
  std::array<unsigned char, 16> bytes;
  randombytes_buf(bytes.data(), bytes.size());
  // Only the upper half of the byte is replaced, so 0xAB becomes 0x4B. In the next line the top
  // two bits are set to 10, so 0xFF becomes 0xBF.
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // the RFC 4122 variant
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id(kCustomSectionPrefix);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Hyphens before bytes 4, 6, 8 and 10 give the usual groups of 8, 4, 4, 4 and 12 digits.
    if (i == 4 || i == 6 || i == 8 || i == 10)
      id.push_back('-');
    id.push_back(kHex[bytes[i] >> 4]);
    id.push_back(kHex[bytes[i] & 0x0F]);
  }
  return id;
}

bool is_custom_section_tag(std::string_view tag) {
  return tag.starts_with(kCustomSectionPrefix);
}

// These are the tags that replace one another when a room is put into a section; other tags stay
// on the room.
bool is_exclusive_room_tag(std::string_view tag) {
  return is_custom_section_tag(tag) || tag == "m.favourite" || tag == "m.lowpriority";
}

// Keeps the stored sequence, repeats included, and drops elements that are not strings or not
// known.
std::vector<std::string> collect_known_section_ids(
    const json& order, const std::function<bool(std::string_view)>& known) {
  std::vector<std::string> ids;
  if (!order.is_array())
    return ids;
  for (const auto& element : order)
    if (element.is_string() && known(element.get_ref<const std::string&>()))
      ids.push_back(element.get<std::string>());
  return ids;
}

// The position passed to `convert` counts in the full order, including ids that end up left out.
std::vector<records::RoomSection> collect_room_sections(
    const std::vector<std::string>& order,
    const std::function<std::optional<records::RoomSection>(std::size_t, const std::string&)>&
        convert) {
  std::vector<records::RoomSection> sections;
  for (std::size_t i = 0; i < order.size(); ++i)
    if (auto section = convert(i, order[i]))
      sections.push_back(std::move(*section));
  return sections;
}

std::vector<SectionRecord> collect_section_records(
    const json& data,
    const std::function<std::optional<SectionRecord>(const std::string&, const json&)>& convert) {
  std::vector<SectionRecord> records;
  if (!data.is_object())
    return records;
  // nlohmann's objects iterate in ascending key order.
  for (const auto& [key, value] : data.items())
    if (auto record = convert(key, value))
      records.push_back(std::move(*record));
  return records;
}

std::vector<SectionRecord> read_custom_section_data(const json& content) {
  return collect_section_records(member(content, kSectionDataKey), section_record);
}

bool is_known_section(std::string_view id, const std::vector<SectionRecord>& records) {
  return id == kChatsSectionId || id == kDirectMessagesSectionId ||
         std::any_of(records.begin(), records.end(),
                     [id](const SectionRecord& record) { return record.id == id; });
}

// Take a stored order of B, X, "chats" and records for A and B. X has no record and is dropped, A
// is missing and goes in above "chats", and "dms" is put in front, which gives "dms", B, A,
// "chats".
std::vector<std::string> effective_section_order(const json& content,
                                                 const std::vector<SectionRecord>& records) {
  auto order = collect_known_section_ids(
      member(content, kSectionOrderKey),
      [&records](std::string_view id) { return is_known_section(id, records); });
  for (const auto& record : records) {
    if (std::find(order.begin(), order.end(), record.id) != order.end())
      continue;
    // Without "chats" in the order this appends. "chats" is added only after the loop, so such
    // sections still end up above it.
    order.insert(std::find(order.begin(), order.end(), kChatsSectionId), record.id);
  }
  if (std::find(order.begin(), order.end(), kChatsSectionId) == order.end())
    order.emplace_back(kChatsSectionId);
  if (std::find(order.begin(), order.end(), kDirectMessagesSectionId) == order.end())
    order.insert(order.begin(), std::string(kDirectMessagesSectionId));
  return order;
}

std::vector<records::RoomSection> room_sections(const json& content) {
  const auto records = read_custom_section_data(content);
  const auto order = effective_section_order(content, records);
  // The last field of each section tells whether it stands above "chats". In "dms", A, "chats", B
  // the index is 2, so A at 1 gets true and B at 3 gets false.
  const auto chats = static_cast<std::size_t>(
      std::find(order.begin(), order.end(), kChatsSectionId) - order.begin());
  return collect_room_sections(
      order,
      [&](std::size_t position, const std::string& id) -> std::optional<records::RoomSection> {
        const auto record = std::find_if(records.begin(), records.end(),
                                         [&id](const SectionRecord& r) { return r.id == id; });
        // The built-in sections have no record, so they take up a position but don't appear in the
        // list.
        if (record == records.end())
          return std::nullopt;
        return records::RoomSection{
            id, record->name, record->space_id.value_or(std::string(kHomeSpace)), position < chats};
      });
}

// Only the places held by wanted ids are refilled, and everything else stays put. With "dms", A,
// "chats", B and wanted B, A, places 1 and 3 are refilled to give "dms", B, "chats", A.
std::vector<std::string> reorder_sections(std::vector<std::string> order,
                                          const std::vector<std::string>& wanted) {
  std::vector<std::size_t> places;
  for (std::size_t i = 0; i < order.size(); ++i)
    if (std::find(wanted.begin(), wanted.end(), order[i]) != wanted.end())
      places.push_back(i);
  // An unknown id in `wanted` finds no place, so the counts differ and the order is returned
  // unchanged.
  if (places.size() != wanted.size())
    return order;
  // The same ids, as often: otherwise an id would be duplicated and another lost.
  std::vector<std::string> have;
  for (const auto place : places)
    have.push_back(order[place]);
  auto sorted_wanted = wanted;
  std::sort(have.begin(), have.end());
  std::sort(sorted_wanted.begin(), sorted_wanted.end());
  // Equal counts are not enough: A, A, B and wanted A, B, B both have three, but would lose an A.
  if (have != sorted_wanted)
    return order;
  for (std::size_t k = 0; k < places.size(); ++k)
    order[places[k]] = wanted[k];
  return order;
}

void write_sections(json& content, const std::vector<SectionRecord>& records,
                    const std::vector<std::string>& order) {
  if (!content.is_object())
    content = json::object();
  json data = json::object();
  // The data object is built anew from the records, so removing a record is all it takes to drop
  // its entry.
  for (const auto& record : records) {
    json entry = {{"tag", record.id}, {"name", record.name}};
    // A missing space is left out, not written as the home space, so it reads back as missing.
    if (record.space_id)
      entry["spaceId"] = *record.space_id;
    data[record.id] = std::move(entry);
  }
  content[std::string(kSectionDataKey)] = std::move(data);
  content[std::string(kSectionOrderKey)] = order;
}

}  // namespace halvorsine::sections
