#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace halvorsine::client {

// Guesses the media type of a file from its first bytes: PNG, JPEG, GIF, WebP, WAV, the ISO
// media family (MP4, M4A, QuickTime, HEIC, AVIF by their brand), WebM, Ogg, MP3, FLAC, BMP,
// ICO and PDF, tested in that order; none for anything else.
std::optional<std::string> sniff_mime_type(std::span<const std::uint8_t> bytes);

}  // namespace halvorsine::client
