#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sdk/expected.hpp"

namespace halvorsine::sdk::ids {

// A homeserver's name: a DNS name, an IPv4 literal or a bracketed IPv6 literal, with an optional
// port ("example.org", "example.org:8448", "1.2.3.4", "[::1]:8008"). Compared byte for byte:
// server names are case-sensitive.
class ServerName {
 public:
  const std::string& as_string() const { return text_; }

  // The host as written, with the brackets of an IPv6 literal.
  std::string_view host() const { return std::string_view(text_).substr(0, host_length_); }
  std::optional<std::uint16_t> port() const { return port_; }
  bool is_ip_literal() const { return ip_literal_; }

  friend bool operator==(const ServerName& a, const ServerName& b) { return a.text_ == b.text_; }
  friend auto operator<=>(const ServerName& a, const ServerName& b) { return a.text_ <=> b.text_; }

 private:
  friend Expected<ServerName, std::string> parse_server_name(std::string_view text);
  ServerName() = default;

  std::string text_;
  std::size_t host_length_ = 0;
  std::optional<std::uint16_t> port_;
  bool ip_literal_ = false;
};

// Checks the whole text as a server name. The error is the cause, e.g. "invalid server name:
// invalid port".
Expected<ServerName, std::string> parse_server_name(std::string_view text);

}  // namespace halvorsine::sdk::ids
