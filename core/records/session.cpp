/*
 * Gives a session two forms that treat tokens differently: the JSON carries them in full, so that
 * the session can be restored from it, while the printed form hides them. Session events are
 * written as tagged unions around the members of the active variant.
 */
#include "core/records/session.hpp"

#include <ostream>

#include "core/records/write_json.hpp"

namespace halvorsine::records {
namespace {

constexpr std::string_view kRedacted = "<redacted>";

void write_members(JsonWriter& writer, const SessionEvent::Refreshed& refreshed) {
  write_member(writer, "session", refreshed.session);
}

void write_members(JsonWriter& writer, const SessionEvent::Invalid& invalid) {
  write_member(writer, "softLogout", invalid.soft_logout);
}

}  // namespace

void write_json(JsonWriter& writer, const Session& session) {
  writer.begin_object();
  write_member(writer, "homeserverUrl", session.homeserver_url);
  write_member(writer, "userId", session.user_id);
  write_member(writer, "deviceId", session.device_id);
  write_member(writer, "accessToken", session.access_token);
  // Left out when absent, unlike every other optional member.
  if (session.refresh_token)
    write_member(writer, "refreshToken", *session.refresh_token);
  if (session.oauth_client_id)
    write_member(writer, "oauthClientId", *session.oauth_client_id);
  writer.end_object();
}

std::ostream& operator<<(std::ostream& out, const Session& session) {
  out << "Session{homeserverUrl=" << session.homeserver_url << ", userId=" << session.user_id
      << ", deviceId=" << session.device_id << ", accessToken=" << kRedacted;
  // Printing the key alone still tells a reader of a log whether a refresh token was present.
  if (session.refresh_token)
    out << ", refreshToken=" << kRedacted;
  if (session.oauth_client_id)
    out << ", oauthClientId=" << *session.oauth_client_id;
  return out << '}';
}

void write_json(JsonWriter& writer, const SessionEvent& event) {
  // The lambda receives the active variant and overload resolution picks its write_members, so a
  // new variant needs an overload of its own.
  write_tagged_union(writer, "type", event.value,
                     [&](const auto& variant) { write_members(writer, variant); });
}

}  // namespace halvorsine::records
