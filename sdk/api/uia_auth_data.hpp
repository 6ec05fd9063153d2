#pragma once

#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <ostream>
#include <string>

#include "sdk/expected.hpp"

namespace halvorsine::sdk::api {

// The `auth` member of a request that needs user-interactive authentication: one stage's data,
// checked against what the client-server API asks of that stage. It can carry a password or a
// token, so `operator<<` names the stage only.
class UiaAuthData {
 public:
  // Reads a JSON object as one stage's data. "type" selects the stage; the standard stages
  // must carry their own members ("m.login.password": `identifier` and `password`;
  // "m.login.recaptcha": `response`; "m.login.email.identity" and "m.login.msisdn":
  // `threepid_creds` with `sid` and a well-formed `client_secret`;
  // "m.login.registration_token": `token`), any other type is kept as it is with its members.
  // "session" is optional; a null session counts as none and is not sent. Fails with a
  // description of the first problem (never a member's value).
  static Expected<UiaAuthData, std::string> read(nlohmann::json value);

  // The acknowledgement that the user finished a stage on the server's fallback page: the
  // session alone, without a type.
  static UiaAuthData fallback_acknowledgement(std::string session);

  // The stage type, e.g. "m.login.dummy"; empty for a fallback acknowledgement.
  const std::string& type() const { return type_; }
  // The object to send as `auth`.
  const nlohmann::json& as_json() const { return *json_; }

 private:
  UiaAuthData(std::string type, std::shared_ptr<const nlohmann::json> json)
      : type_(std::move(type)), json_(std::move(json)) {}

  std::string type_;
  std::shared_ptr<const nlohmann::json> json_;
};

std::ostream& operator<<(std::ostream& out, const UiaAuthData& auth);

}  // namespace halvorsine::sdk::api
