#include "sdk/media/media_upload.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "sdk/api/api_path.hpp"
#include "sdk/client/client.hpp"
#include "sdk/http/http_client.hpp"

namespace halvorsine::sdk::media {
namespace {

// The token characters of HTTP (RFC 9110).
bool is_token(std::string_view text) {
  constexpr std::string_view kSpecials = "!#$%&'*+-.^_`|~";
  return !text.empty() && std::all_of(text.begin(), text.end(), [&](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           kSpecials.find(c) != std::string_view::npos;
  });
}

bool has_control_character(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  });
}

}  // namespace

std::string content_type_or_default(std::string_view text) {
  const auto slash = text.find('/');
  const auto end = text.find(';');
  const bool readable =
      slash != std::string_view::npos && slash < end && is_token(text.substr(0, slash)) &&
      is_token(text.substr(
          slash + 1, end == std::string_view::npos ? std::string_view::npos : end - slash - 1)) &&
      !has_control_character(text);
  return readable ? std::string(text) : "application/octet-stream";
}

boost::asio::awaitable<Expected<std::string, Error>> upload_media(client::Client& client,
                                                                  std::vector<std::uint8_t> bytes,
                                                                  std::string_view mime_type) {
  const auto session = client.session();
  if (!session)
    co_return unexpected(Error::local("not signed in"));
  http::Request request;
  request.method = http::Method::post;
  request.url = client.homeserver().url_for(api::ApiPath("/_matrix/media/v3/upload"));
  request.headers.push_back({"Authorization", "Bearer " + session->tokens.access_token});
  request.headers.push_back({"Content-Type", content_type_or_default(mime_type)});
  request.body.assign(bytes.begin(), bytes.end());
  http::HttpClient http(client.executor());
  auto response = co_await http.send(std::move(request));
  if (!response)
    co_return unexpected(std::move(response.error()));
  if (response->status < 200 || response->status >= 300)
    co_return unexpected(Error::from_response(response->status, std::move(response->body)));
  const auto answer = nlohmann::json::parse(response->body, nullptr, false);
  if (!answer.is_object() || !answer.contains("content_uri") || !answer["content_uri"].is_string())
    co_return unexpected(Error::local("the upload's answer has no content URI"));
  co_return answer["content_uri"].get<std::string>();
}

}  // namespace halvorsine::sdk::media
