#include "sdk/http/request_url.hpp"

#include <algorithm>
#include <boost/url/parse.hpp>
#include <boost/url/url.hpp>

namespace halvorsine::sdk::http {
namespace {

namespace urls = boost::urls;

constexpr std::uint16_t kHttpPort = 80;
constexpr std::uint16_t kHttpsPort = 443;

std::string lower_case(std::string_view text) {
  std::string result(text);
  std::transform(result.begin(), result.end(), result.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return result;
}

Expected<std::string, std::string> host_of(const urls::url_view& url) {
  switch (url.host_type()) {
    case urls::host_type::ipv6:
      return url.host_ipv6_address().to_string();
    case urls::host_type::ipv4:
      return url.host_ipv4_address().to_string();
    case urls::host_type::name: {
      const std::string_view host = url.encoded_host();
      if (host.empty())
        return unexpected(std::string("the URL has no host"));
      if (host.find('%') != std::string_view::npos) {
        return unexpected(std::string("the URL's host is percent-encoded"));
      }
      return lower_case(host);
    }
    default:
      return unexpected(std::string("the URL has no usable host"));
  }
}

Expected<RequestUrl, std::string> from_url_view(const urls::url_view& url) {
  const std::string scheme = lower_case(url.scheme());
  if (scheme != "http" && scheme != "https") {
    return unexpected(std::string("only http and https URLs are supported"));
  }
  if (url.has_userinfo())
    return unexpected(std::string("credentials inside a URL are refused"));
  auto host = host_of(url);
  if (!host)
    return unexpected(std::move(host.error()));

  RequestUrl result;
  result.origin.scheme = scheme;
  result.origin.host = std::move(*host);
  if (url.has_port() && !url.port().empty()) {
    if (url.port_number() == 0)
      return unexpected(std::string("the URL's port is invalid"));
    result.origin.port = url.port_number();
  } else {
    result.origin.port = scheme == "https" ? kHttpsPort : kHttpPort;
  }
  result.target = url.encoded_path().empty() ? "/" : std::string(url.encoded_path());
  if (url.has_query())
    result.target += "?" + std::string(url.encoded_query());
  return result;
}

}  // namespace

std::string Origin::authority() const {
  std::string text = host_is_ipv6() ? "[" + host + "]" : host;
  const bool default_port = port == (uses_tls() ? kHttpsPort : kHttpPort);
  if (!default_port)
    text += ":" + std::to_string(port);
  return text;
}

std::string Origin::to_string() const {
  const std::string bracketed = host_is_ipv6() ? "[" + host + "]" : host;
  return scheme + "://" + bracketed + ":" + std::to_string(port);
}

Expected<RequestUrl, std::string> parse_request_url(std::string_view url) {
  const auto parsed = urls::parse_uri(url);
  if (!parsed)
    return unexpected(std::string("not a valid absolute URL"));
  return from_url_view(*parsed);
}

Expected<RequestUrl, std::string> resolve_location(const RequestUrl& base,
                                                   std::string_view location) {
  const auto reference = urls::parse_uri_reference(location);
  if (!reference)
    return unexpected(std::string("the redirect's location is not a valid URL"));
  const std::string base_text = base.origin.scheme + "://" + base.origin.authority() + base.target;
  const auto base_url = urls::parse_uri(base_text);
  if (!base_url)
    return unexpected(std::string("the redirected URL is not valid"));
  urls::url resolved;
  if (!urls::resolve(*base_url, *reference, resolved)) {
    return unexpected(std::string("the redirect's location cannot be resolved"));
  }
  return from_url_view(resolved);
}

std::string_view path_for_log(std::string_view url) {
  std::size_t start = 0;
  if (const auto scheme_end = url.find("://"); scheme_end != std::string_view::npos) {
    start = std::min(url.find('/', scheme_end + 3), url.size());
  }
  const std::size_t end = std::min(url.find_first_of("?#", start), url.size());
  return url.substr(start, end - start);
}

}  // namespace halvorsine::sdk::http
