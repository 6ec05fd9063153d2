#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/devhost/launch_token.hpp"

namespace halvorsine::devhost {

// What the dev host reads of every request before it does anything with it.
struct RequestFacts {
  std::optional<std::string> host;
  std::optional<std::string> origin;
  // Every Cookie header of the request, as sent.
  std::vector<std::string> cookies;
};

enum class Verdict { allowed, wrong_host, foreign_origin, no_token };

// Decides whether a request comes from the dev host's own page in a browser that holds this
// launch's token:
// - `Host` names the dev host itself (127.0.0.1 or localhost with its port), so a page of
//   another site that a name resolves to 127.0.0.1 is refused;
// - `Origin`, when present, is the dev host's own origin, the one `Host` names;
// - the launch cookie (set by the token exchange of the entry page) holds the token.
class RequestGuard {
 public:
  RequestGuard(std::uint16_t port, LaunchToken token);

  // Host and Origin only: for the entry page and the token exchange, which carry no cookie yet.
  Verdict check_place(const RequestFacts& facts) const;
  // Host, Origin and the launch cookie.
  Verdict check(const RequestFacts& facts) const;

  bool token_matches(std::string_view candidate) const { return token_.matches(candidate); }
  const LaunchToken& token() const { return token_; }
  // One name per port: cookies are shared by every port of a host, so two dev hosts open in one
  // browser keep their own.
  const std::string& cookie_name() const { return cookie_name_; }
  // The Set-Cookie value of the token exchange: readable by no script, sent to no other site.
  std::string session_cookie() const;

 private:
  bool is_own_host(std::string_view host) const;
  bool holds_token(const std::vector<std::string>& cookie_headers) const;

  std::uint16_t port_;
  LaunchToken token_;
  std::string cookie_name_;
};

// A short text for the 403 answer; it names the rule, never a value of the request.
std::string_view verdict_text(Verdict verdict);

// The values of the cookie `name` in one Cookie header ("a=1; b=2"), in order.
std::vector<std::string_view> cookie_values(std::string_view header, std::string_view name);

}  // namespace halvorsine::devhost
