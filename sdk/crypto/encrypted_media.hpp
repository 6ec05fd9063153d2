#pragma once

#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "sdk/error.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::sdk::client {
class Client;
}

namespace halvorsine::sdk::crypto {

// Encrypts `data` as a Matrix encrypted attachment (a fresh key and IV each time), uploads the
// ciphertext to the homeserver's media repository and answers the encrypted-file record
// (`url`, `key`, `iv`, `hashes`, `v`) as JSON text.
boost::asio::awaitable<Expected<std::string, Error>> upload_encrypted_media(
    client::Client& client, std::vector<std::uint8_t> data);

// Downloads the media an mxc URI names, whole, or as a server thumbnail of the given size
// scaled (or cropped) to fit.
struct Thumbnail {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool crop = false;
};
boost::asio::awaitable<Expected<std::string, Error>> download_media(
    client::Client& client, const std::string& mxc_uri, std::optional<Thumbnail> thumbnail);

// Downloads the ciphertext an encrypted-file record names and decrypts it; a ciphertext whose
// hash is not the record's is refused and nothing is answered.
boost::asio::awaitable<Expected<std::vector<std::uint8_t>, Error>> download_encrypted_media(
    client::Client& client, const nlohmann::json& file);

}  // namespace halvorsine::sdk::crypto
