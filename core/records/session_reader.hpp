/*
 * Describes to the generic record reader how JSON maps to a Session, and declares the function
 * that decodes one.
 */
#pragma once

#include <string_view>
#include <tuple>

#include "core/records/json_value.hpp"
#include "core/records/read_result.hpp"
#include "core/records/record_shape.hpp"
#include "core/records/session.hpp"

namespace halvorsine::records {

template <>
struct RecordShape<Session> {
  static constexpr std::string_view kName = "Session";
  // The keys must match those the session writer uses. The last two are defaulted because the
  // writer omits them when absent; were they required, such a session could not be read back.
  static constexpr auto kMembers =
      std::make_tuple(required_member("homeserverUrl", &Session::homeserver_url),
                      required_member("userId", &Session::user_id),
                      required_member("deviceId", &Session::device_id),
                      required_member("accessToken", &Session::access_token),
                      defaulted_member("refreshToken", &Session::refresh_token),
                      defaulted_member("oauthClientId", &Session::oauth_client_id));
  // Marks the record as holding tokens, which failure texts must not show.
  static constexpr bool kCarriesSecrets = true;
};

// Reads a session as the session writer wrote it; no failure text ever shows a token.
ReadResult<Session> decode_session(JsonValue value);

}  // namespace halvorsine::records
