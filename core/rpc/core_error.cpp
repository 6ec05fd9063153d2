/*
 * Gives a core error its two outward forms: the code name sent to the page and the English display
 * text. Both switches list every code and have no default, so a compiler that warns about
 * unhandled enumerators points here when a code is added.
 */
#include "core/rpc/core_error.hpp"

namespace halvorsine::rpc {

std::string_view code_name(CoreError::Code code) {
  using Code = CoreError::Code;
  switch (code) {
    case Code::homeserver: return "homeserver";
    case Code::wellKnownInvalid: return "wellKnownInvalid";
    case Code::invalidCredentials: return "invalidCredentials";
    case Code::notSignedIn: return "notSignedIn";
    case Code::syncNotStarted: return "syncNotStarted";
    case Code::unknownRoom: return "unknownRoom";
    case Code::invalidId: return "invalidId";
    case Code::passwordRequired: return "passwordRequired";
    case Code::call: return "call";
    case Code::matrix: return "matrix";
    case Code::wrongRecoveryKey: return "wrongRecoveryKey";
    case Code::sdk: return "sdk";
  }
  // Reached only for a value that is no enumerator.
  return "sdk";
}

// The qualifier is needed: a plain `code_name` would find this member, which takes no argument.
std::string_view CoreError::code_name() const { return rpc::code_name(code_); }

// Codes with a fixed sentence ignore `text_`; `matrix` and `sdk` show it alone, and the others put
// a prefix before it.
std::string CoreError::display_text() const {
  switch (code_) {
    case Code::homeserver: return "couldn't reach a homeserver: " + text_;
    case Code::wellKnownInvalid: return "the server's .well-known configuration is invalid";
    case Code::invalidCredentials: return "wrong username or password";
    case Code::notSignedIn: return "not signed in";
    case Code::syncNotStarted: return "sync hasn't been started";
    case Code::unknownRoom: return "unknown room " + text_;
    case Code::invalidId: return "invalid identifier: " + text_;
    case Code::passwordRequired: return "the server needs the account password to confirm this";
    case Code::call: return "call failed: " + text_;
    case Code::matrix: return text_;
    case Code::wrongRecoveryKey: return "the recovery key or passphrase is wrong";
    case Code::sdk: return text_;
  }
  return text_;
}

std::ostream& operator<<(std::ostream& out, const CoreError& error) {
  return out << error.display_text();
}

}  // namespace halvorsine::rpc
