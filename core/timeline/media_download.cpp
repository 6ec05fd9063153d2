/*
 * Fetches media bytes through the account's cache, so a repeated request can be answered without a
 * download. media_of_source picks the encrypted or the plain path from the shape of the source,
 * and plain requests from both entry points meet in plain_media. The functions are coroutines that
 * hold references, so the client state, source and URI must stay alive until the result is ready.
 */
#include "core/timeline/media_download.hpp"

#include <nlohmann/json.hpp>

#include "core/client/client_state.hpp"
#include "core/rpc/error_conversion.hpp"
#include "sdk/crypto/encrypted_media.hpp"
#include "sdk/media/media_cache.hpp"

namespace halvorsine::timeline {
namespace {

using boost::asio::awaitable;
using nlohmann::json;
using Outcome = awaitable<Expected<MediaBytes, rpc::CoreError>>;

// A missing or non-string field becomes empty text, so an incomplete record still gets a key.
std::string text_at(const json& value, const json::json_pointer& pointer) {
  return value.contains(pointer) && value.at(pointer).is_string()
             ? value.at(pointer).get<std::string>()
             : std::string();
}

// An encrypted file is named by everything that decides its plaintext, so that a record with
// the same URL but another key never gets the bytes of the first.
std::string encrypted_key(const json& file) {
  return "file\n" + text_at(file, json::json_pointer("/url")) + "\n" +
         text_at(file, json::json_pointer("/hashes/sha256")) + "\n" +
         text_at(file, json::json_pointer("/key/k")) + "\n" +
         text_at(file, json::json_pointer("/iv"));
}

// Size and method are part of a thumbnail's key: one ending in "32x32 crop" is a separate entry
// from "32x32 scale", and the leading word keeps both apart from the whole file.
std::string plain_key(const std::string& url, std::optional<sdk::crypto::Thumbnail> thumbnail) {
  if (!thumbnail)
    return "url\n" + url;
  return "thumbnail\n" + url + "\n" + std::to_string(thumbnail->width) + "x" +
         std::to_string(thumbnail->height) + (thumbnail->crop ? " crop" : " scale");
}

Outcome plain_media(const client::ClientState& state, const std::string& url,
                    std::optional<sdk::crypto::Thumbnail> thumbnail) {
  const std::string key = plain_key(url, thumbnail);
  if (auto cached = state.media_cache->find(key))
    co_return std::move(*cached);
  auto bytes = co_await sdk::crypto::download_media(*state.client, url, thumbnail);
  // Errors return before the put, so a failed download is not cached and the next request tries
  // again.
  if (!bytes)
    co_return unexpected(rpc::core_error_from_sdk(bytes.error()));
  MediaBytes media(bytes->begin(), bytes->end());
  state.media_cache->put(key, media);
  co_return media;
}

}  // namespace

Outcome media_of_source(const client::ClientState& state, const json& source,
                        std::optional<std::uint32_t> width, std::optional<std::uint32_t> height) {
  if (source.is_object() && source.contains("file")) {
    const json& file = source["file"];
    const std::string key = encrypted_key(file);
    // The cache holds the decrypted bytes, so a hit skips both download and decryption.
    if (auto cached = state.media_cache->find(key))
      co_return std::move(*cached);
    auto plain = co_await sdk::crypto::download_encrypted_media(*state.client, file);
    if (!plain)
      co_return unexpected(rpc::core_error_from_sdk(plain.error()));
    // The cache must get the bytes before the next line moves them out.
    state.media_cache->put(key, *plain);
    co_return std::move(*plain);
  }
  const auto url = source.is_object() ? source.find("url") : source.end();
  if (!source.is_object() || url == source.end())
    co_return unexpected(rpc::CoreError::invalid_id("media source: missing field `url`"));
  if (!url->is_string())
    co_return unexpected(rpc::CoreError::invalid_id("media source: `url` is not a string"));
  std::optional<sdk::crypto::Thumbnail> thumbnail;
  if (width && height)
    thumbnail = sdk::crypto::Thumbnail{*width, *height, false};
  // The temporary URL string lives until the awaited call is done, so the reference plain_media
  // takes stays valid.
  co_return co_await plain_media(state, url->get<std::string>(), thumbnail);
}

Outcome media_thumbnail(const client::ClientState& state, const std::string& mxc_uri,
                        std::uint32_t width, std::uint32_t height, bool crop) {
  const sdk::crypto::Thumbnail thumbnail{width, height, crop};
  co_return co_await plain_media(state, mxc_uri, thumbnail);
}

}  // namespace halvorsine::timeline
