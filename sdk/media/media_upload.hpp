#pragma once

#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/error.hpp"
#include "sdk/expected.hpp"
#include "sdk/media/upload_body.hpp"

namespace halvorsine::sdk::client {
class Client;
}

namespace halvorsine::sdk::media {

// `text` when it reads as a MIME type ("type/subtype", each a token, then optional parameters
// without control characters), else "application/octet-stream".
std::string content_type_or_default(std::string_view text);

// The largest upload the homeserver takes, in bytes, as its media configuration says; none
// when the server does not say or its configuration cannot be read (the upload itself then
// meets the server's refusal).
boost::asio::awaitable<std::optional<std::uint64_t>> upload_limit(const client::Client& client);

// Uploads `bytes` as they are to the homeserver's media repository with the content type
// (see `content_type_or_default`); answers the content URI the server gave them. The bytes are
// written straight from where they lie and must stay alive until the call ends. A file larger
// than the server's limit is refused before a byte goes out, with the limit in the text.
boost::asio::awaitable<Expected<std::string, Error>> upload_plain(
    const client::Client& client, std::span<const std::uint8_t> bytes, std::string_view mime_type,
    UploadWatch watch = {});

// Encrypts `bytes` as a Matrix encrypted attachment (a fresh key and counter block each time)
// while they are written, uploads the ciphertext and answers the encrypted-file record (`url`,
// `key`, `iv`, `hashes`, `v`) as JSON text. Size limit and lifetime as for `upload_plain`.
boost::asio::awaitable<Expected<std::string, Error>> upload_encrypted(
    const client::Client& client, std::span<const std::uint8_t> bytes, UploadWatch watch = {});

// `upload_plain` of bytes the call takes over.
boost::asio::awaitable<Expected<std::string, Error>> upload_media(client::Client& client,
                                                                  std::vector<std::uint8_t> bytes,
                                                                  std::string_view mime_type);

}  // namespace halvorsine::sdk::media
