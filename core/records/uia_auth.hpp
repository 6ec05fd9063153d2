#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>

#include "core/records/json_value.hpp"
#include "core/records/read_result.hpp"
#include "core/records/record_shape.hpp"

namespace halvorsine::records {

// One step of interactive authentication, given when the server asked for it.
struct UiaAuth {
  // Authenticate with the account password, within the server's authentication session
  // when one is given. The password is never logged or shown.
  struct Password {
    static constexpr std::string_view kTag = "password";
    std::string password;
    std::optional<std::string> session;
    friend bool operator==(const Password&, const Password&) = default;
  };
  // The user has completed the server's web fallback stage of this session.
  struct Fallback {
    static constexpr std::string_view kTag = "fallback";
    std::string session;
    friend bool operator==(const Fallback&, const Fallback&) = default;
  };

  std::variant<Password, Fallback> value;

  friend bool operator==(const UiaAuth&, const UiaAuth&) = default;
};

template <>
struct RecordShape<UiaAuth::Password> {
  static constexpr std::string_view kName = "UiaAuth::Password";
  static constexpr auto kMembers =
      std::make_tuple(required_member("password", &UiaAuth::Password::password),
                      optional_member("session", &UiaAuth::Password::session));
};

template <>
struct RecordShape<UiaAuth::Fallback> {
  static constexpr std::string_view kName = "UiaAuth::Fallback";
  static constexpr auto kMembers =
      std::make_tuple(required_member("session", &UiaAuth::Fallback::session));
};

template <>
struct TaggedUnionShape<UiaAuth> {
  static constexpr std::string_view kName = "UiaAuth";
  static constexpr std::string_view kTagKey = "type";
  static constexpr bool kCarriesSecrets = true;
};

ReadResult<UiaAuth> decode_uia_auth(JsonValue value);

// Prints the step for logs and test failures, with the password redacted.
std::ostream& operator<<(std::ostream& out, const UiaAuth& auth);

}  // namespace halvorsine::records
