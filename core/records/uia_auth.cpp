/*
 * Decodes an authentication step from JSON and prints one as readable text. Printing puts a fixed
 * placeholder in place of the password but shows the session ID in full.
 */
#include "core/records/uia_auth.hpp"

#include <ostream>

#include "core/records/record_reader.hpp"

namespace halvorsine::records {

ReadResult<UiaAuth> decode_uia_auth(JsonValue value) {
  return read_tagged_union<UiaAuth>(value);
}

std::ostream& operator<<(std::ostream& out, const UiaAuth& auth) {
  if (const auto* password = std::get_if<UiaAuth::Password>(&auth.value)) {
    out << "UiaAuth{password: <redacted>, session: ";
    if (password->session) {
      out << '"' << *password->session << '"';
    } else {
      out << "none";
    }
    return out << "}";
  }
  // `Fallback` is the one alternative left here. If a third were added without a branch above,
  // `std::get` would throw for it.
  return out << "UiaAuth{fallback, session: \"" << std::get<UiaAuth::Fallback>(auth.value).session
             << "\"}";
}

}  // namespace halvorsine::records
