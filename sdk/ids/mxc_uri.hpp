#pragma once

#include <compare>
#include <string>
#include <string_view>

#include "sdk/expected.hpp"

namespace halvorsine::sdk::ids {

// A content URI, "mxc://server_name/media_id".
class MxcUri {
 public:
  const std::string& as_string() const { return text_; }
  std::string_view server_name() const {
    return std::string_view(text_).substr(kScheme.size(), slash_ - kScheme.size());
  }
  std::string_view media_id() const { return std::string_view(text_).substr(slash_ + 1); }

  friend bool operator==(const MxcUri& a, const MxcUri& b) { return a.text_ == b.text_; }
  friend auto operator<=>(const MxcUri& a, const MxcUri& b) { return a.text_ <=> b.text_; }

  static constexpr std::string_view kScheme = "mxc://";

 private:
  friend Expected<MxcUri, std::string> parse_mxc_uri(std::string_view text);
  MxcUri(std::string text, std::size_t slash) : text_(std::move(text)), slash_(slash) {}

  std::string text_;
  std::size_t slash_;
};

// Checks the whole text as a content URI: a valid server name and a media id of the characters
// A-Z, a-z, 0-9, '_' and '-'. The error is the cause, e.g. "missing 'mxc://'".
Expected<MxcUri, std::string> parse_mxc_uri(std::string_view text);

}  // namespace halvorsine::sdk::ids
