#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/records/json_writer.hpp"

namespace halvorsine::records {

// One single-sign-on provider that a homeserver offers.
struct IdentityProvider {
  std::optional<std::string> id{};
  std::string name{};
  std::optional<std::string> icon{};
};

// The homeserver found for a server name or URL, and the sign-in methods it offers.
struct ServerInfo {
  std::string homeserver_url{};
  bool oauth = false;
  bool password = false;
  std::vector<IdentityProvider> sso{};
  bool qr_login = false;
};

void write_json(JsonWriter& writer, const IdentityProvider& provider);
void write_json(JsonWriter& writer, const ServerInfo& info);

}  // namespace halvorsine::records
