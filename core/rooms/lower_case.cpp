/*
 * Lowers UTF-8 text one character at a time: decode a sequence, map its code point, encode the
 * result. A byte that starts no valid sequence skips the mapping and is copied. The locale behind
 * the mapping is loaded once, on the first character outside ASCII.
 */
#include "core/rooms/lower_case.hpp"

#include <cstdint>
#include <locale>
#include <optional>

namespace halvorsine::rooms {
namespace {

// The case mapping of the C library's UTF-8 locale, which covers the whole of Unicode; without
// that locale only ASCII letters are lowered.
const std::ctype<wchar_t>* unicode_ctype() {
  static const std::ctype<wchar_t>* ctype = []() -> const std::ctype<wchar_t>* {
    try {
      // Static because the facet returned below is valid only while a locale holds it. An unknown
      // locale name throws, and the resulting null is kept, so loading is not tried again.
      static const std::locale locale("C.UTF-8");
      return &std::use_facet<std::ctype<wchar_t>>(locale);
    } catch (const std::exception&) {
      return nullptr;
    }
  }();
  return ctype;
}

char32_t lower(char32_t code_point) {
  if (code_point < 0x80)
    return code_point >= 'A' && code_point <= 'Z' ? code_point + ('a' - 'A') : code_point;
  const auto* ctype = unicode_ctype();
  if (!ctype)
    return code_point;
  return static_cast<char32_t>(ctype->tolower(static_cast<wchar_t>(code_point)));
}

// Decodes one UTF-8 sequence at `at`; none for an invalid one.
std::optional<char32_t> decode(std::string_view text, std::size_t at, std::size_t& length) {
  // The caller must keep `at` inside the text, as the first byte is read unchecked.
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[at + i]); };
  const std::uint8_t first = byte(0);
  char32_t code_point = 0;
  if (first < 0x80) {
    length = 1;
    return first;
  }
  if ((first & 0xE0) == 0xC0) {
    length = 2;
    code_point = first & 0x1F;
  } else if ((first & 0xF0) == 0xE0) {
    length = 3;
    code_point = first & 0x0F;
  } else if ((first & 0xF8) == 0xF0) {
    length = 4;
    code_point = first & 0x07;
  } else {
    return std::nullopt;
  }
  if (at + length > text.size())
    return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80)
      return std::nullopt;
    code_point = (code_point << 6) | (byte(i) & 0x3F);
  }
  // The smallest code point for each length, indexed by length, rejects overlong forms: C0 AF
  // would decode to 0x2F, below 0x80. Surrogates and values past 0x10FFFF are refused too.
  static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code_point < kSmallest[length] || code_point > 0x10FFFF ||
      (code_point >= 0xD800 && code_point <= 0xDFFF))
    return std::nullopt;
  return code_point;
}

// The inverse of decode: U+00E9 gives 0xC0 | 3 and 0x80 | 0x29, the bytes C3 A9.
void encode(char32_t code_point, std::string& out) {
  if (code_point < 0x80) {
    out += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    out += static_cast<char>(0xC0 | (code_point >> 6));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    out += static_cast<char>(0xE0 | (code_point >> 12));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code_point >> 18));
    out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  }
}

}  // namespace

std::string unicode_lower(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    std::size_t length = 1;
    if (const auto code_point = decode(text, at, length)) {
      encode(lower(*code_point), out);
    } else {
      // decode may have set `length` before failing, so it is put back to 1. For C3 followed by
      // 'A', C3 is copied and the 'A' is still lowered.
      out += text[at];
      length = 1;
    }
    at += length;
  }
  return out;
}

}  // namespace halvorsine::rooms
