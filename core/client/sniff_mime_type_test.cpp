/*
 * Runs one table of inputs and expected types through sniff_mime_type. Beside a full match for the
 * signatures it holds near misses, such as inputs cut one byte short or with one byte changed,
 * which must give none or, within the ISO family, the general MP4 type.
 */
#include "core/client/sniff_mime_type.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace halvorsine::client {
namespace {

// Converts char by char, so '\x89' becomes the byte 137 whether or not char is signed.
std::vector<std::uint8_t> bytes(std::string_view text) {
  return {text.begin(), text.end()};
}

using namespace std::string_view_literals;

TEST(SniffMimeType, TheFirstMatchingTestDecides) {
  // The sv suffix keeps zero bytes inside the inputs. The ISO entries are split into two literals
  // because a hex escape takes every hex digit that follows: joined up, "\x18ftyp" would read the
  // f as part of the number. "ftypM4A" without its space makes 11 bytes in all, one too few for a
  // brand, and so gives video/mp4 instead of audio/mp4.
  const std::vector<std::pair<std::string_view, std::optional<std::string>>> cases = {
      {"\x89PNG\r\n\x1a\n and more"sv, "image/png"},
      {"\x89PNG\r\n\x1a"sv, std::nullopt},  // one byte short
      {"\xff\xd8\xff\xe0"sv, "image/jpeg"},
      {"GIF87a"sv, "image/gif"},
      {"GIF89a..."sv, "image/gif"},
      {"GIF88a"sv, std::nullopt},
      {"RIFF\0\0\0\0WEBPVP8 "sv, "image/webp"},
      {"RIFF\0\0\0\0WAVEfmt "sv, "audio/wav"},
      {"RIFF\0\0\0\0AVI LIST"sv, std::nullopt},  // an unknown RIFF form goes on to the others
      {"RIFF\0\0\0\0WEB"sv, std::nullopt},
      // The ISO media family, by the brand at bytes 8 to 11.
      {"\0\0\0\x18"
       "ftyp"sv,
       "video/mp4"},
      {"\0\0\0\x18"
       "ftypiso"sv,
       "video/mp4"},  // eleven bytes
      {"\0\0\0\x18"
       "ftypM4A "sv,
       "audio/mp4"},
      {"\0\0\0\x18"
       "ftypM4B "sv,
       "audio/mp4"},
      {"\0\0\0\x18"
       "ftypM4A"sv,
       "video/mp4"},
      {"\0\0\0\x14"
       "ftypqt  "sv,
       "video/quicktime"},
      {"\0\0\0\x14"
       "ftypqt x"sv,
       "video/mp4"},
      {"\0\0\0\x18"
       "ftypheic"sv,
       "image/heic"},
      {"\0\0\0\x18"
       "ftypheix"sv,
       "image/heic"},
      {"\0\0\0\x18"
       "ftypmif1"sv,
       "image/heic"},
      {"\0\0\0\x18"
       "ftypmsf1"sv,
       "image/heic"},
      {"\0\0\0\x18"
       "ftypavif"sv,
       "image/avif"},
      {"\0\0\0\x18"
       "ftypavis"sv,
       "image/avif"},
      {"\0\0\0\x18"
       "ftypmp42"sv,
       "video/mp4"},
      {"\x1a\x45\xdf\xa3"sv, "video/webm"},
      {"OggS\0"sv, "audio/ogg"},
      {"ID3\x04"sv, "audio/mpeg"},
      {"\xff\xfb"sv, "audio/mpeg"},
      {"\xff\xf3\x90"sv, "audio/mpeg"},
      {"\xff\xf2"sv, "audio/mpeg"},
      {"\xff"sv, std::nullopt},
      {"\xff\xf1"sv, std::nullopt},
      {"fLaC\0\0\0\x22"sv, "audio/flac"},
      {"BM6\0"sv, "image/bmp"},
      {"B"sv, std::nullopt},
      {"\0\0\x01\0\x01\0"sv, "image/x-icon"},
      {"\0\0\x02\0"sv, std::nullopt},
      {"%PDF-1.7"sv, "application/pdf"},
      {"%PDF"sv, std::nullopt},
      {"plain text"sv, std::nullopt},
      {""sv, std::nullopt},
  };
  for (const auto& [input, expected] : cases) {
    // Names the failing input in the message; PrintToString escapes its unprintable bytes.
    EXPECT_EQ(sniff_mime_type(bytes(input)), expected) << ::testing::PrintToString(input);
  }
}

}  // namespace
}  // namespace halvorsine::client
