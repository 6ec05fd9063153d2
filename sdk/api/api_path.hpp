#pragma once

#include <string>
#include <string_view>

namespace halvorsine::sdk::api {

// Percent-encodes everything but A-Z a-z 0-9 '-' '.' '_' '~', so that the result stands for
// exactly one path segment or one query value: '/', '?', '#', '%' and every byte of non-ASCII
// text are encoded. The segments "." and ".." are encoded whole ("%2E", "%2E%2E") so that
// nothing on the way takes them for dot segments.
std::string percent_encode(std::string_view text);

// The fixed start of an endpoint's path, written in the source and checked by the compiler: it
// starts with '/', holds only unreserved characters and '/', and has no empty, "." or ".."
// segment. Text from outside never becomes a path this way.
class PathLiteral {
 public:
  consteval PathLiteral(const char* text) : text_(text) {  // NOLINT: implicit from literals
    if (!is_valid(text_))
      throw "not a fixed API path";
  }
  constexpr std::string_view text() const { return text_; }

 private:
  static consteval bool is_valid(std::string_view text) {
    if (text.empty() || text.front() != '/')
      return false;
    std::size_t start = 1;
    while (start <= text.size()) {
      std::size_t end = text.find('/', start);
      if (end == std::string_view::npos)
        end = text.size();
      const std::string_view segment = text.substr(start, end - start);
      if (segment.empty() || segment == "." || segment == "..")
        return false;
      for (char c : segment) {
        const bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
                                c == '~';
        if (!unreserved)
          return false;
      }
      start = end + 1;
    }
    return true;
  }

  std::string_view text_;
};

// The path and query of one request, built from a fixed start and encoded segments:
//   ApiPath("/_matrix/client/v3/rooms").segment(room_id).segment("state").segment(type)
// Every endpoint's path is made here.
class ApiPath {
 public:
  explicit ApiPath(PathLiteral start) : path_(start.text()) {}

  // Appends "/" and the text, percent-encoded as one segment (empty text gives an empty one).
  ApiPath& segment(std::string_view text) &;
  ApiPath&& segment(std::string_view text) &&;

  // Appends "name=value" to the query, both percent-encoded.
  ApiPath& query(std::string_view name, std::string_view value) &;
  ApiPath&& query(std::string_view name, std::string_view value) &&;

  // The encoded path without the query.
  const std::string& path() const { return path_; }
  // The encoded path and query, as sent.
  std::string target() const { return query_.empty() ? path_ : path_ + "?" + query_; }

 private:
  std::string path_;
  std::string query_;
};

}  // namespace halvorsine::sdk::api
