#pragma once

// Creating, renaming, ordering and deleting custom room-list sections, and putting a room into
// one. Each account-data change reads the whole settings event (the local copy first),
// replaces the two section keys and writes it back, keeping the written copy as the stored one
// until sync brings it back. Between two clients the last writer wins.

#include <boost/asio/awaitable.hpp>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/rooms/core_result.hpp"
#include "sdk/client/client.hpp"

namespace halvorsine::sections {

// The settings content: the stored copy, else the server's; the empty object when it is not an
// object or there is none.
boost::asio::awaitable<Expected<nlohmann::json, rpc::CoreError>> read_sections_settings(
    std::shared_ptr<sdk::client::Client> client);

// Answers the new section's id; it goes just above "chats".
boost::asio::awaitable<Expected<std::string, rpc::CoreError>> create_room_section(
    std::shared_ptr<sdk::client::Client> client, std::string name, std::string space_id);

boost::asio::awaitable<rooms::CoreResult> rename_room_section(
    std::shared_ptr<sdk::client::Client> client, std::string section_id, std::string name);

boost::asio::awaitable<rooms::CoreResult> set_room_section_order(
    std::shared_ptr<sdk::client::Client> client, std::vector<std::string> section_ids);

// Drops the section from the settings, then its tag from every room that carries it (a room
// whose tag cannot be removed is logged and skipped).
boost::asio::awaitable<rooms::CoreResult> delete_room_section(
    std::shared_ptr<sdk::client::Client> client, std::string section_id);

// Puts the room into the section of `tag` (a custom section, favourites or low priority), or
// takes it out of all of them with none. The new tag goes on before the old ones come off, so
// a failure never leaves the room in no section it was meant to keep. An empty tag is refused
// before anything is sent.
boost::asio::awaitable<rooms::CoreResult> set_room_section(
    std::shared_ptr<sdk::client::Client> client, std::string room_id,
    std::optional<std::string> tag);

}  // namespace halvorsine::sections
