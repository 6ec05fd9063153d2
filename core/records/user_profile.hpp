#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/records/json_writer.hpp"
#include "core/records/presence.hpp"

namespace halvorsine::records {

// A user's presence as last reported.
struct PresenceInfo {
  Presence state = Presence::kOffline;
  bool currently_active = false;
  std::optional<std::uint64_t> last_active_ago_ms{};
  std::optional<std::string> status_msg{};
};

// A custom status the user has set.
struct CustomStatus {
  std::string text{};
  // Milliseconds since the Unix epoch; absent when the status does not expire.
  std::optional<std::uint64_t> expires_at{};
};

// A user's profile, with presence and custom status when known.
struct UserProfile {
  std::string user_id{};
  std::optional<std::string> display_name{};
  std::optional<std::string> avatar_url{};
  std::optional<CustomStatus> custom_status{};
  std::optional<PresenceInfo> presence{};
  // The signed-in user ignores this user.
  bool is_ignored = false;
};

void write_json(JsonWriter& writer, const PresenceInfo& presence);
void write_json(JsonWriter& writer, const CustomStatus& status);
void write_json(JsonWriter& writer, const UserProfile& profile);

}  // namespace halvorsine::records
