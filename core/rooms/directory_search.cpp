/*
 * Asks for the first page of a public room directory, or of the user directory, and turns the
 * answer's entries into records. Both searches run alike: send the request, convert a failure to a
 * CoreError, or else move the entries into a list in the answer's order. The room search first
 * builds its request through directory_page_request and ends there if that fails. The test for a
 * blank query decodes the text character by character, since white space can take several bytes in
 * UTF-8.
 */
#include "core/rooms/directory_search.hpp"

#include "core/rooms/directory_pages.hpp"
#include "core/rpc/error_conversion.hpp"

namespace halvorsine::rooms {
namespace {

using boost::asio::awaitable;

// The length of the UTF-8 sequence that starts with `first`; 1 for a byte that starts none.
std::size_t sequence_length(unsigned char first) {
  if ((first & 0xE0) == 0xC0)
    return 2;
  if ((first & 0xF0) == 0xE0)
    return 3;
  if ((first & 0xF8) == 0xF0)
    return 4;
  return 1;
}

// Decodes one UTF-8 character at `at` and moves past it; a byte that starts no complete
// sequence reads as itself.
char32_t next_character(const std::string& text, std::size_t& at) {
  const auto first = static_cast<unsigned char>(text[at]);
  std::size_t length = sequence_length(first);
  // A sequence cut off by the end of the text is read as a single byte, which keeps text[at + i]
  // below in range.
  if (at + length > text.size())
    length = 1;
  // The shift leaves the lead byte's payload bits: mask 0x1F for two bytes, 0x0F for three, 0x07
  // for four. For U+3000, bytes E3 80 80, the lead gives 3 and two steps of six bits make 0x3000.
  char32_t code_point = length == 1 ? first : first & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i)
    code_point = (code_point << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
  at += length;
  return code_point;
}

// The characters Unicode gives the White_Space property.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

}  // namespace

std::optional<std::string> public_rooms_search_term(const std::string& query) {
  // The first character that is not white space decides. next_character moves `at` by at least one
  // byte, so the loop ends.
  for (std::size_t at = 0; at < query.size();) {
    if (!is_white_space(next_character(query, at)))
      return query;
  }
  return std::nullopt;
}

records::PublicRoom public_room_record(sdk::room_actions::PublicRoomsChunk chunk) {
  records::PublicRoom room;
  room.id = std::move(chunk.room_id);
  room.alias = std::move(chunk.canonical_alias);
  room.name = std::move(chunk.name);
  room.topic = std::move(chunk.topic);
  room.avatar_url = std::move(chunk.avatar_url);
  room.member_count = chunk.joined_members;
  // An exact comparison: a room of another type is listed as an ordinary room.
  room.is_space = chunk.room_type == "m.space";
  room.join_rule = chunk.join_rule ? std::move(*chunk.join_rule) : std::string("public");
  room.world_readable = chunk.world_readable;
  return room;
}

awaitable<Expected<std::vector<records::PublicRoom>, rpc::CoreError>> search_public_rooms(
    std::shared_ptr<sdk::client::Client> client, std::string query,
    std::optional<std::string> server, std::optional<std::uint32_t> limit) {
  // Without a kind and a `since` token this is the first page with no type filter. Only an absent
  // limit becomes 30; a given 0 is passed on as 0.
  auto request = directory_page_request(
      {std::move(query), std::move(server), std::nullopt, limit.value_or(kPublicRoomsLimit), {}});
  if (!request)
    co_return unexpected(std::move(request.error()));
  auto answer = co_await sdk::room_actions::public_rooms_request(client->api(), std::move(*request));
  if (!answer)
    co_return unexpected(rpc::core_error_from_http(answer.error()));
  std::vector<records::PublicRoom> rooms;
  rooms.reserve(answer->chunk.size());
  // The reference is not const, so that each entry can be moved from; the answer is not used
  // afterwards.
  for (auto& chunk : answer->chunk)
    rooms.push_back(public_room_record(std::move(chunk)));
  co_return rooms;
}

awaitable<Expected<std::vector<records::UserResult>, rpc::CoreError>> search_users(
    std::shared_ptr<sdk::client::Client> client, std::string query,
    std::optional<std::uint32_t> limit) {
  auto answer = co_await sdk::room_actions::search_users_request(client->api(), std::move(query),
                                                                 limit.value_or(kUserSearchLimit));
  if (!answer)
    co_return unexpected(rpc::core_error_from_http(answer.error()));
  std::vector<records::UserResult> users;
  users.reserve(answer->results.size());
  for (auto& entry : answer->results)
    users.push_back(
        {std::move(entry.user_id), std::move(entry.display_name), std::move(entry.avatar_url)});
  co_return users;
}

}  // namespace halvorsine::rooms
