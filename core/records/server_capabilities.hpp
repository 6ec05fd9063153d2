#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/records/json_writer.hpp"

namespace halvorsine::records {

// What the homeserver lets the user do, from its capabilities document.
struct ServerCapabilities {
  std::string default_room_version{};
  // Each room version offered: its identifier, then its stability ("stable", "unstable" or
  // the server's own word).
  std::vector<std::array<std::string, 2>> room_versions{};
  bool change_password = false;
  bool change_3pid = false;
  // The largest upload in bytes, when the server states one.
  std::optional<std::uint64_t> upload_size{};
};

// The client-server API versions and unstable features the homeserver advertises.
struct ServerFeatures {
  std::vector<std::string> versions{};
  std::vector<std::string> unstable_features{};
};

void write_json(JsonWriter& writer, const ServerCapabilities& capabilities);
void write_json(JsonWriter& writer, const ServerFeatures& features);

}  // namespace halvorsine::records
