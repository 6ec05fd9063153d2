#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/records/json_writer.hpp"

namespace halvorsine::records {

// The stored sign-in of one account. The interface keeps it in its account registry and
// hands it back at restore. The tokens are the user's secrets: the only way to print a
// session is `operator<<`, which shows them as "<redacted>".
struct Session {
  std::string homeserver_url{};
  std::string user_id{};
  std::string device_id{};
  std::string access_token{};
  std::optional<std::string> refresh_token{};
  std::optional<std::string> oauth_client_id{};

  friend bool operator==(const Session&, const Session&) = default;
};

// Writes the session; `refreshToken` and `oauthClientId` are left out when absent.
void write_json(JsonWriter& writer, const Session& session);

// Prints the session for logs and test failures, with every token redacted.
std::ostream& operator<<(std::ostream& out, const Session& session);

// One item of the session-change stream.
struct SessionEvent {
  // The tokens were renewed; `session` is the whole new session to store.
  struct Refreshed {
    static constexpr std::string_view kTag = "refreshed";
    // First variant: no member initializers, so that the union keeps its default constructor.
    Session session;
  };
  // The server no longer accepts the session.
  struct Invalid {
    static constexpr std::string_view kTag = "invalid";
    bool soft_logout = false;
  };

  std::variant<Refreshed, Invalid> value;
};

void write_json(JsonWriter& writer, const SessionEvent& event);

}  // namespace halvorsine::records
