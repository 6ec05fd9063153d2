/*
 * Compares the start of a file with known signatures in a fixed order and answers at the first
 * match. An input too short for a signature simply does not match it, so callers need no minimum
 * length. Files with "ftyp" at byte 4 go through a second step that looks at their brand.
 */
#include "core/client/sniff_mime_type.hpp"

#include <string_view>

namespace halvorsine::client {
namespace {

using Bytes = std::span<const std::uint8_t>;

// Whether `bytes` holds `pattern` at `offset` (and is long enough for it).
bool has_at(Bytes bytes, std::size_t offset, std::string_view pattern) {
  // Comes before any indexing and keeps it in range: "WEBP" at offset 8 needs 12 bytes, so an
  // input of 11 is refused here.
  if (bytes.size() < offset + pattern.size())
    return false;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    // The cast matters where char is signed: '\x89' would be -119 there and never equal the byte
    // 137.
    if (bytes[offset + i] != static_cast<std::uint8_t>(pattern[i]))
      return false;
  }
  return true;
}

bool starts_with(Bytes bytes, std::string_view pattern) {
  return has_at(bytes, 0, pattern);
}

// The ISO media family, by the brand at bytes 8 to 11.
std::string iso_media_type(Bytes bytes) {
  // Too short to hold a whole brand. The caller has already seen "ftyp", so the general answer is
  // given instead of none.
  if (bytes.size() < 12)
    return "video/mp4";
  // Brands are four bytes, and the trailing space is part of them.
  for (const auto* brand : {"M4A ", "M4B "}) {
    if (has_at(bytes, 8, brand))
      return "audio/mp4";
  }
  if (has_at(bytes, 8, "qt  "))
    return "video/quicktime";
  for (const auto* brand : {"heic", "heix", "mif1", "msf1"}) {
    if (has_at(bytes, 8, brand))
      return "image/heic";
  }
  for (const auto* brand : {"avif", "avis"}) {
    if (has_at(bytes, 8, brand))
      return "image/avif";
  }
  // Other brands, such as "mp42", count as plain MP4.
  return "video/mp4";
}

using namespace std::string_view_literals;

}  // namespace

std::optional<std::string> sniff_mime_type(Bytes bytes) {
  if (starts_with(bytes, "\x89PNG\r\n\x1a\n"sv))
    return "image/png";
  if (starts_with(bytes, "\xff\xd8\xff"sv))
    return "image/jpeg";
  if (starts_with(bytes, "GIF87a"sv) || starts_with(bytes, "GIF89a"sv))
    return "image/gif";
  // RIFF is a container shared by several formats: bytes 4 to 7 hold a size and are skipped, and
  // the form at byte 8 decides. Any other form falls through to the tests below.
  if (starts_with(bytes, "RIFF"sv) && has_at(bytes, 8, "WEBP"sv))
    return "image/webp";
  if (starts_with(bytes, "RIFF"sv) && has_at(bytes, 8, "WAVE"sv))
    return "audio/wav";
  // The first four bytes are the size of the box and vary from file to file, so they are not
  // compared.
  if (has_at(bytes, 4, "ftyp"sv))
    return iso_media_type(bytes);
  if (starts_with(bytes, "\x1a\x45\xdf\xa3"sv))
    return "video/webm";
  if (starts_with(bytes, "OggS"sv))
    return "audio/ogg";
  // An MP3 starts either with an ID3 tag or directly with an audio frame; the three byte pairs are
  // frame headers.
  if (starts_with(bytes, "ID3"sv) || starts_with(bytes, "\xff\xfb"sv) ||
      starts_with(bytes, "\xff\xf3"sv) || starts_with(bytes, "\xff\xf2"sv))
    return "audio/mpeg";
  if (starts_with(bytes, "fLaC"sv))
    return "audio/flac";
  if (starts_with(bytes, "BM"sv))
    return "image/bmp";
  // The sv suffix keeps the zero bytes. As a plain C string this pattern would end at its first
  // byte, be empty and match every input.
  if (starts_with(bytes, "\x00\x00\x01\x00"sv))
    return "image/x-icon";
  if (starts_with(bytes, "%PDF-"sv))
    return "application/pdf";
  return std::nullopt;
}

}  // namespace halvorsine::client
