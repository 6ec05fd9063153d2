/*
 * Decides from a request's Host, Origin and Cookie headers whether the dev host answers it, and
 * words the refusal. The full check runs the place check first and looks at cookies only when that
 * passes, so a request wrong in both respects is reported by its place. Cookie headers are split
 * into views, and each value under this port's cookie name is tried against the launch token.
 */
#include "tests/devhost/request_guard.hpp"

namespace halvorsine::devhost {

namespace {

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
    text.remove_suffix(1);
  return text;
}

}  // namespace

std::vector<std::string_view> cookie_values(std::string_view header, std::string_view name) {
  // These views point into the text behind `header`, so that text must outlive them.
  std::vector<std::string_view> values;
  while (!header.empty()) {
    const auto end = header.find(';');
    const auto pair = trim(header.substr(0, end));
    // Without a further ';' this was the last pair, and the emptied view ends the loop.
    header = end == std::string_view::npos ? std::string_view() : header.substr(end + 1);
    // Only the first '=' splits: "a=b=c" gives the name "a" and the value "b=c". A piece without
    // '=' is skipped.
    const auto equals = pair.find('=');
    if (equals == std::string_view::npos)
      continue;
    if (trim(pair.substr(0, equals)) == name)
      values.push_back(trim(pair.substr(equals + 1)));
  }
  return values;
}

RequestGuard::RequestGuard(std::uint16_t port, LaunchToken token)
    : port_(port),
      token_(std::move(token)),
      cookie_name_("halvorsine-devhost-" + std::to_string(port)) {}

bool RequestGuard::is_own_host(std::string_view host) const {
  // The comparison is exact, port included: for port 40123, "localhost:40123" passes but
  // "localhost" alone does not.
  const auto suffix = ":" + std::to_string(port_);
  return host == "127.0.0.1" + suffix || host == "localhost" + suffix;
}

bool RequestGuard::holds_token(const std::vector<std::string>& cookie_headers) const {
  for (const auto& header : cookie_headers) {
    // One name can occur more than once, so a stale value does not hide a matching one after it.
    for (const auto value : cookie_values(header, cookie_name_)) {
      if (token_.matches(value))
        return true;
    }
  }
  return false;
}

Verdict RequestGuard::check_place(const RequestFacts& facts) const {
  if (!facts.host || !is_own_host(*facts.host))
    return Verdict::wrong_host;
  // The page's own origin is the one its address names: scheme, then the Host it connected to.
  if (facts.origin && *facts.origin != "http://" + *facts.host)
    return Verdict::foreign_origin;
  return Verdict::allowed;
}

Verdict RequestGuard::check(const RequestFacts& facts) const {
  const auto place = check_place(facts);
  if (place != Verdict::allowed)
    return place;
  return holds_token(facts.cookies) ? Verdict::allowed : Verdict::no_token;
}

std::string RequestGuard::session_cookie() const {
  return cookie_name_ + "=" + token_.value() + "; Path=/; HttpOnly; SameSite=Strict";
}

std::string_view verdict_text(Verdict verdict) {
  switch (verdict) {
    case Verdict::allowed:
      return "allowed";
    case Verdict::wrong_host:
      return "the Host header does not name this dev host";
    case Verdict::foreign_origin:
      return "requests from another origin are refused";
    case Verdict::no_token:
      return "this dev host's launch token is missing or wrong";
  }
  // Reached only by a value outside the enumerators; the switch has no default.
  return "refused";
}

}  // namespace halvorsine::devhost
