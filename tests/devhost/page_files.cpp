/*
 * Turns a request target into a file below the root: the path is percent-decoded once, checked
 * segment by segment, joined to the root, then resolved through links and compared with the root
 * again. When that yields no file, a target that counts as a page route gets the root's index.html
 * instead. HTML bodies receive the mark in memory, and the files on disk stay as they are.
 */
#include "tests/devhost/page_files.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <iterator>
#include <sstream>
#include <utility>

#include "apps/desktop/lib/content_type.hpp"
#include "apps/desktop/lib/hex_digit.hpp"

namespace halvorsine::devhost {

namespace fs = std::filesystem;

namespace {

std::string lowercase(std::string text) {
  // tolower is undefined for negative values, so each char goes in as unsigned. The length stays
  // the same, so positions found in the result also hold for the original text.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Compares whole path components, not characters: for the root /a/page, /a/page/x is inside and
// /a/page2 is not. Links must be resolved beforehand.
bool is_inside(const fs::path& root, const fs::path& candidate) {
  return std::mismatch(root.begin(), root.end(), candidate.begin(), candidate.end()).first ==
         root.end();
}

std::optional<std::string> read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in)
    return std::nullopt;
  std::ostringstream body;
  body << in.rdbuf();
  return std::move(body).str();
}

}  // namespace

std::optional<std::string> decoded_path(std::string_view target) {
  target = target.substr(0, target.find_first_of("?#"));
  std::string path;
  path.reserve(target.size());
  for (std::size_t i = 0; i < target.size(); ++i) {
    if (target[i] != '%') {
      path += target[i];
      continue;
    }
    // Both digits must be there: in "/%4" the escape starts at 1, and 1 + 2 reaches the size of 3.
    if (i + 2 >= target.size())
      return std::nullopt;
    const auto high = desktop::hex_digit(target[i + 1]);
    const auto low = desktop::hex_digit(target[i + 2]);
    if (!high || !low)
      return std::nullopt;
    // "%62" gives 6 * 16 + 2 = 98, the letter b. The result is not decoded again, so "%252e" ends
    // as "%2e".
    path += static_cast<char>(*high * 16 + *low);
    i += 2;
  }
  return path;
}

std::string with_devhost_mark(std::string html) {
  const auto lower = lowercase(html);
  auto head = lower.find("<head");
  // "<head" must be the whole tag name, not the start of "<header".
  while (head != std::string::npos && head + 5 < lower.size() && lower[head + 5] != '>' &&
         !std::isspace(static_cast<unsigned char>(lower[head + 5]))) {
    head = lower.find("<head", head + 5);
  }
  const auto close = head == std::string::npos ? head : lower.find('>', head);
  // Without a head tag, or with one that has no closing bracket, the mark goes to the very start.
  const auto at = close == std::string::npos ? 0 : close + 1;
  html.insert(at, kDevHostMeta);
  return html;
}

namespace {

// Whether a path climbs or names its own folder: such a path is never a route of the page.
bool has_dot_segment(std::string_view path) {
  while (!path.empty()) {
    const auto slash = path.find('/');
    const auto segment = path.substr(0, slash);
    if (segment == "." || segment == "..")
      return true;
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  }
  return false;
}

}  // namespace

// Links in the root are resolved here because resolve compares it with canonical paths.
PageFiles::PageFiles(const fs::path& root) : root_(fs::weakly_canonical(fs::absolute(root))) {}

std::optional<fs::path> PageFiles::resolve(std::string_view target) const {
  // Decoding comes before the split, so "%2e%2e" and an encoded slash are judged like their plain
  // forms.
  const auto path = decoded_path(target);
  if (!path || path->empty() || path->front() != '/')
    return std::nullopt;
  fs::path file = root_;
  std::string_view rest(*path);
  while (!rest.empty()) {
    const auto slash = rest.find('/');
    const auto segment = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (segment.empty())
      continue;
    if (segment == "." || segment == ".." || segment.find('\0') != std::string_view::npos ||
        segment.find('\\') != std::string_view::npos) {
      return std::nullopt;
    }
    file /= std::string(segment);
  }
  if (path->back() == '/')
    file /= "index.html";
  std::error_code error;
  // canonical fails for a missing path and follows links, so the check below sees where the file
  // really lies.
  const auto real = fs::canonical(file, error);
  if (error || !is_inside(root_, real) || !fs::is_regular_file(real, error))
    return std::nullopt;
  return real;
}

std::optional<PageFile> PageFiles::find(std::string_view target) const {
  auto file = resolve(target);
  // Routes of the page load its entry document, as in the shell.
  if (!file) {
    const auto path = decoded_path(target);
    // resolve gives the same empty answer for a refused path and an absent file, so dot segments
    // are ruled out again before the fallback.
    if (path && !path->empty() && path->front() == '/' && !has_dot_segment(*path) &&
        desktop::is_page_route(*path))
      file = resolve("/index.html");
  }
  if (!file)
    return std::nullopt;
  auto body = read_file(*file);
  if (!body)
    return std::nullopt;
  PageFile answer;
  answer.content_type = std::string(desktop::content_type_of(file->string()));
  answer.document = answer.content_type.rfind("text/html", 0) == 0;
  answer.body = answer.document ? with_devhost_mark(std::move(*body)) : std::move(*body);
  return answer;
}

}  // namespace halvorsine::devhost
