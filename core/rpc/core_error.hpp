#pragma once

#include <ostream>
#include <string>
#include <string_view>

namespace halvorsine::rpc {

// The one error type of the core. Every operation of the feature modules fails with one of
// these; the page receives it as an `RpcError`.
class CoreError {
 public:
  enum class Code {
    homeserver,
    wellKnownInvalid,
    invalidCredentials,
    notSignedIn,
    syncNotStarted,
    unknownRoom,
    invalidId,
    passwordRequired,
    call,
    matrix,
    wrongRecoveryKey,
    sdk,
  };

  static CoreError homeserver(std::string text) { return {Code::homeserver, std::move(text)}; }
  static CoreError well_known_invalid() { return {Code::wellKnownInvalid}; }
  static CoreError invalid_credentials() { return {Code::invalidCredentials}; }
  static CoreError not_signed_in() { return {Code::notSignedIn}; }
  static CoreError sync_not_started() { return {Code::syncNotStarted}; }
  static CoreError unknown_room(std::string room_id) { return {Code::unknownRoom, std::move(room_id)}; }
  static CoreError invalid_id(std::string cause) { return {Code::invalidId, std::move(cause)}; }
  static CoreError password_required() { return {Code::passwordRequired}; }
  static CoreError call(std::string text) { return {Code::call, std::move(text)}; }
  static CoreError matrix(std::string errcode, std::string message) {
    return {Code::matrix, std::move(message), std::move(errcode)};
  }
  static CoreError wrong_recovery_key() { return {Code::wrongRecoveryKey}; }
  static CoreError sdk(std::string text) { return {Code::sdk, std::move(text)}; }

  Code code() const { return code_; }
  // The code as the page sees it ("homeserver", "wellKnownInvalid", ...).
  std::string_view code_name() const;
  // The payload text: the variant's text, or the message of a `matrix` error.
  const std::string& text() const { return text_; }
  // The Matrix error code; empty unless the code is `matrix`.
  const std::string& errcode() const { return errcode_; }
  // The fixed English display text with the payload filled in.
  std::string display_text() const;

 private:
  CoreError(Code code, std::string text = {}, std::string errcode = {})
      : code_(code), text_(std::move(text)), errcode_(std::move(errcode)) {}

  Code code_;
  std::string text_;
  std::string errcode_;
};

std::string_view code_name(CoreError::Code code);

// Log form: the display text (core errors never carry secrets).
std::ostream& operator<<(std::ostream& out, const CoreError& error);

}  // namespace halvorsine::rpc
