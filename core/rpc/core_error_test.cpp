/*
 * Pins the path from a failure to the JSON that the page parses: an SDK error becomes a core
 * error, that becomes an RPC error, and that is encoded as the reply. Replies are compared as
 * whole strings, so key order and the absence of `errcode` outside Matrix errors are checked too.
 * The same server answer converts differently depending on where it arose, so the general, login
 * and client-build conversions are tested separately.
 */
#include <gtest/gtest.h>

#include "core/rpc/core_error.hpp"
#include "core/rpc/error_conversion.hpp"
#include "core/rpc/rpc_error.hpp"

namespace halvorsine::rpc {
namespace {

struct WireCase {
  CoreError error;
  std::string wire;
};

// Nothing ties this list to the enumeration, so a new code needs its row added by hand.
TEST(CoreError, EveryVariantHasItsCodeAndDisplayText) {
  // Twelve rows cover the twelve codes, and the thirteenth repeats `sdk` with awkward characters.
  // The space after `\x01` also ends that escape; a hex digit there would be read as part of it.
  const std::vector<WireCase> cases = {
      {CoreError::homeserver("dns"), R"({"code":"homeserver","message":"couldn't reach a homeserver: dns"})"},
      {CoreError::well_known_invalid(),
       R"({"code":"wellKnownInvalid","message":"the server's .well-known configuration is invalid"})"},
      {CoreError::invalid_credentials(), R"({"code":"invalidCredentials","message":"wrong username or password"})"},
      {CoreError::not_signed_in(), R"({"code":"notSignedIn","message":"not signed in"})"},
      {CoreError::sync_not_started(), R"({"code":"syncNotStarted","message":"sync hasn't been started"})"},
      {CoreError::unknown_room("!r:x"), R"({"code":"unknownRoom","message":"unknown room !r:x"})"},
      {CoreError::invalid_id("bad sigil"), R"({"code":"invalidId","message":"invalid identifier: bad sigil"})"},
      {CoreError::password_required(),
       R"({"code":"passwordRequired","message":"the server needs the account password to confirm this"})"},
      {CoreError::call("no sfu"), R"({"code":"call","message":"call failed: no sfu"})"},
      {CoreError::matrix("M_FORBIDDEN", "nope"), R"({"code":"matrix","message":"nope","errcode":"M_FORBIDDEN"})"},
      {CoreError::wrong_recovery_key(),
       R"({"code":"wrongRecoveryKey","message":"the recovery key or passphrase is wrong"})"},
      {CoreError::sdk("boom"), R"({"code":"sdk","message":"boom"})"},
      // Payloads go in unchanged: no trimming, and escaping only happens on the wire.
      {CoreError::sdk(" \"q\" \\ \n\x01 "), R"({"code":"sdk","message":" \"q\" \\ \n\u0001 "})"},
  };
  for (const auto& [error, wire] : cases) {
    EXPECT_EQ(encode_error_reply(rpc_error_from_core(error)), wire);
  }
}

// Builds the error from a status and a raw body, so the tests go through the SDK's own reading of
// the body.
sdk::Error matrix_response(unsigned status, const std::string& body) {
  return sdk::Error::from_response(status, body);
}

// These bodies all carry an `errcode`, so each becomes a `matrix` error, and the cases differ in
// how the message is chosen. Text that is missing, empty or only white space is replaced by the
// code, but other text is not trimmed: " \n\t " gives "M_NOT_FOUND", while "  odd \n" stays as it
// is.
TEST(ErrorConversion, ServerErrorBodies) {
  struct Case {
    const char* name;
    sdk::Error error;
    std::string wire;
  };
  const std::vector<Case> cases = {
      {"standard body", matrix_response(403, R"({"errcode":"M_FORBIDDEN","error":"You may not"})"),
       R"({"code":"matrix","message":"You may not","errcode":"M_FORBIDDEN"})"},
      {"empty text falls back to the code", matrix_response(404, R"({"errcode":"M_NOT_FOUND","error":""})"),
       R"({"code":"matrix","message":"M_NOT_FOUND","errcode":"M_NOT_FOUND"})"},
      {"blank text falls back to the code",
       matrix_response(404, "{\"errcode\":\"M_NOT_FOUND\",\"error\":\" \\n\\t \"}"),
       R"({"code":"matrix","message":"M_NOT_FOUND","errcode":"M_NOT_FOUND"})"},
      {"missing text falls back to the code", matrix_response(400, R"({"errcode":"M_UNKNOWN"})"),
       R"({"code":"matrix","message":"M_UNKNOWN","errcode":"M_UNKNOWN"})"},
      {"white space around text is kept", matrix_response(400, R"({"errcode":"M_UNKNOWN","error":"  odd \n"})"),
       R"({"code":"matrix","message":"  odd \n","errcode":"M_UNKNOWN"})"},
      {"vendor code passes through", matrix_response(400, R"({"errcode":"ORG_EXAMPLE_NOPE","error":"x"})"),
       R"({"code":"matrix","message":"x","errcode":"ORG_EXAMPLE_NOPE"})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(encode_error_reply(rpc_error_from_core(core_error_from_sdk(c.error))), c.wire) << c.name;
  }
}

// An `errcode` in the body is what makes a Matrix error. JSON with only an error text is therefore
// treated like an HTML page, an empty body or a refused connection.
TEST(ErrorConversion, NonStandardBodiesAndTransportFailuresAreSdk) {
  const std::vector<sdk::Error> errors = {
      matrix_response(502, "<html>Bad gateway</html>"),
      matrix_response(500, R"({"error":"no code"})"),
      matrix_response(500, ""),
      sdk::Error::transport("connection refused"),
  };
  for (const auto& error : errors) {
    const CoreError converted = core_error_from_sdk(error);
    EXPECT_EQ(converted.code(), CoreError::Code::sdk) << error.message();
    // The `sdk` code adds no prefix, so the SDK's message must come through whole.
    EXPECT_EQ(converted.display_text(), error.message());
    // A core error holds an empty string when it has no Matrix code, but the RPC error must hold
    // no value at all.
    EXPECT_FALSE(rpc_error_from_core(converted).errcode.has_value());
  }
}

// Both answers have status 403, so it is the `errcode` that decides. For a refused login the
// server's own text, "Invalid password", gives way to the fixed sentence.
TEST(ErrorConversion, LoginRefusalIsInvalidCredentialsOnlyForForbidden) {
  const auto forbidden = matrix_response(403, R"({"errcode":"M_FORBIDDEN","error":"Invalid password"})");
  EXPECT_EQ(encode_error_reply(rpc_error_from_core(core_error_from_login(forbidden))),
            R"({"code":"invalidCredentials","message":"wrong username or password"})");
  const auto deactivated = matrix_response(403, R"({"errcode":"M_USER_DEACTIVATED","error":"gone"})");
  EXPECT_EQ(encode_error_reply(rpc_error_from_core(core_error_from_login(deactivated))),
            R"({"code":"matrix","message":"gone","errcode":"M_USER_DEACTIVATED"})");
  // Anywhere else, M_FORBIDDEN stays a Matrix error.
  EXPECT_EQ(core_error_from_sdk(forbidden).code(), CoreError::Code::matrix);
}

// Covers a transport failure, a local one and a well-formed Matrix answer. Even the last loses its
// `matrix` code here, and only its message survives, behind the homeserver prefix.
TEST(ErrorConversion, ClientBuildFailuresAreAlwaysHomeserver) {
  for (const auto& error : {sdk::Error::transport("timed out"), sdk::Error::local("store is locked"),
                            matrix_response(403, R"({"errcode":"M_FORBIDDEN","error":"x"})")}) {
    const CoreError converted = core_error_from_client_build(error);
    EXPECT_EQ(converted.code(), CoreError::Code::homeserver);
    EXPECT_EQ(converted.display_text(), "couldn't reach a homeserver: " + error.message());
  }
}

TEST(ErrorConversion, RetryAfterIsReadFromRateLimitBodies) {
  const auto limited = matrix_response(429, R"({"errcode":"M_LIMIT_EXCEEDED","error":"slow","retry_after_ms":1500})");
  // Asserted rather than expected, because the next check dereferences this pointer.
  ASSERT_NE(limited.matrix_error(), nullptr);
  EXPECT_EQ(limited.matrix_error()->retry_after_ms, 1500u);
}

}  // namespace
}  // namespace halvorsine::rpc
