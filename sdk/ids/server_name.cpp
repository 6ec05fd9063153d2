/*
 * Parses a host with an optional port, where the host is a bracketed IPv6 literal, an IPv4 literal
 * or a DNS name. The host is settled first, and what follows it is left in a remainder from which
 * the port is read in one place for all forms. Nothing is looked up or normalised: the result
 * keeps the text as written.
 */
#include "sdk/ids/server_name.hpp"

#include <arpa/inet.h>

#include <algorithm>
#include <array>

namespace halvorsine::sdk::ids {
namespace {

constexpr std::size_t kMaxDnsNameLength = 255;
// The shortest address is "::".
constexpr std::size_t kMinIpv6Length = 2;
// Six groups of four digits, six colons and a 15-character IPv4 tail: 24 + 6 + 15 = 45.
constexpr std::size_t kMaxIpv6Length = 45;
constexpr std::size_t kMaxPortDigits = 5;
constexpr unsigned kMaxPort = 65535;

Unexpected<std::string> invalid(std::string_view cause) {
  return unexpected("invalid server name: " + std::string(cause));
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}
bool is_alpha(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_hex(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool is_ipv6_literal(std::string_view address) {
  if (address.size() < kMinIpv6Length || address.size() > kMaxIpv6Length)
    return false;
  // Also keeps out a NUL byte, at which c_str() would end the address early, and zone suffixes
  // such as "%eth0".
  if (!std::all_of(address.begin(), address.end(),
                   [](char c) { return is_hex(c) || c == ':' || c == '.'; })) {
    return false;
  }
  std::array<unsigned char, 16> bytes{};
  return inet_pton(AF_INET6, std::string(address).c_str(), bytes.data()) == 1;
}

// Four groups of digits separated by dots: meant as an IPv4 literal, so each group must be a
// number from 0 to 255 of at most three digits.
bool looks_like_ipv4(std::string_view host) {
  int dots = 0;
  bool digit_before = false;
  for (char c : host) {
    if (is_digit(c)) {
      digit_before = true;
    } else if (c == '.' && digit_before) {
      ++dots;
      digit_before = false;
    } else {
      return false;
    }
  }
  // "1.2.3" has only two dots and goes on to be checked as a DNS name.
  return dots == 3 && digit_before;
}

bool is_ipv4_literal(std::string_view host) {
  std::size_t start = 0;
  // The `<=` gives a group after a trailing dot its turn, so that it is rejected as empty.
  while (start <= host.size()) {
    const std::size_t end = std::min(host.find('.', start), host.size());
    const std::string_view group = host.substr(start, end - start);
    // Relies on looks_like_ipv4 having let only digits through, as std::stoi throws on other text.
    // The length is tested first, so the number is at most 999.
    if (group.empty() || group.size() > 3 || std::stoi(std::string(group)) > 255)
      return false;
    start = end + 1;
  }
  return true;
}

bool is_dns_name(std::string_view host) {
  if (host.empty() || host.size() > kMaxDnsNameLength)
    return false;
  if (!std::all_of(host.begin(), host.end(),
                   [](char c) { return is_alpha(c) || is_digit(c) || c == '-' || c == '.'; })) {
    return false;
  }
  // Labels between the dots may not be empty.
  return host.front() != '.' && host.back() != '.' && host.find("..") == std::string_view::npos;
}

std::optional<std::uint16_t> parse_port(std::string_view digits) {
  if (digits.empty() || digits.size() > kMaxPortDigits)
    return std::nullopt;
  if (!std::all_of(digits.begin(), digits.end(), is_digit))
    return std::nullopt;
  // Cannot throw or overflow after the checks above: five digits give at most 99999. Leading zeros
  // are accepted, so "00080" is port 80.
  const unsigned value = static_cast<unsigned>(std::stoul(std::string(digits)));
  if (value > kMaxPort)
    return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

}  // namespace

Expected<ServerName, std::string> parse_server_name(std::string_view text) {
  if (text.empty())
    return invalid("empty");

  ServerName name;
  std::string_view rest;
  if (text.front() == '[') {
    const std::size_t close = text.find(']');
    if (close == std::string_view::npos)
      return invalid("missing ']'");
    // The '[' is at 0, so `close` is at least 1 and the length cannot wrap; "[]" gives an empty
    // address, which is too short.
    if (!is_ipv6_literal(text.substr(1, close - 1)))
      return invalid("invalid IPv6 literal");
    name.host_length_ = close + 1;
    name.ip_literal_ = true;
    rest = text.substr(close + 1);
  } else {
    // Without a colon the host is the whole text and the remainder is empty.
    const std::size_t colon = std::min(text.find(':'), text.size());
    const std::string_view host = text.substr(0, colon);
    if (host.empty())
      return invalid("empty host");
    if (looks_like_ipv4(host)) {
      if (!is_ipv4_literal(host))
        return invalid("invalid IPv4 literal");
      name.ip_literal_ = true;
    } else if (!is_dns_name(host)) {
      return invalid("invalid host name");
    }
    name.host_length_ = host.size();
    rest = text.substr(colon);
  }

  if (!rest.empty()) {
    if (rest.front() != ':')
      return invalid("unexpected text after the host");
    // A bare trailing colon passes empty digits here and is rejected, unlike a port left out
    // altogether.
    name.port_ = parse_port(rest.substr(1));
    if (!name.port_)
      return invalid("invalid port");
  }
  name.text_ = std::string(text);
  return name;
}

}  // namespace halvorsine::sdk::ids
