/*
 * Walks through sign-in pages over plain HTTP as a browser would. Opening a page and submitting a
 * form both end in one redirect loop, which sends each request, resolves the next address and
 * stops at a page or at the prefix where the walk leaves the servers. Cookies are stored per host
 * and port on each response, so the steps of one sign-in have to share one walk object.
 */
#include "tests/homeserver/browser_walk.hpp"

#include <boost/url/encode.hpp>
#include <boost/url/parse.hpp>
#include <boost/url/rfc/unreserved_chars.hpp>
#include <boost/url/url.hpp>
#include <regex>
#include <stdexcept>

namespace halvorsine::test_homeserver {
namespace {

constexpr int kRedirectLimit = 20;

boost::urls::url parse_url(const std::string& text) {
  auto parsed = boost::urls::parse_uri_reference(text);
  if (!parsed)
    throw std::runtime_error("not a URL: " + text);
  return boost::urls::url(*parsed);
}

std::string resolve(const std::string& base, const std::string& reference) {
  boost::urls::url resolved;
  const auto base_url = parse_url(base);
  const auto result = boost::urls::resolve(base_url, parse_url(reference), resolved);
  if (!result)
    throw std::runtime_error("cannot resolve " + reference + " against " + base);
  return std::string(resolved.buffer());
}

// The scheme is left out because send accepts only http. The port keeps servers on the same
// loopback address apart.
std::string origin_of(const boost::urls::url& url) {
  return std::string(url.host()) + ":" + std::string(url.port());
}

std::string form_encode(const std::vector<std::pair<std::string, std::string>>& fields) {
  std::string body;
  for (const auto& [name, value] : fields) {
    if (!body.empty())
      body += '&';
    // Everything but unreserved characters is percent-encoded, so a value cannot break the field
    // list: "a b&c" becomes "a%20b%26c".
    body += boost::urls::encode(name, boost::urls::unreserved_chars) + "=" +
            boost::urls::encode(value, boost::urls::unreserved_chars);
  }
  return body;
}

std::string first_form_action(const HttpResponse& page) {
  // The action may follow other attributes of the same tag but must be in double quotes; case is
  // ignored.
  static const std::regex kForm(R"re(<form[^>]*action="([^"]*)")re", std::regex::icase);
  std::smatch match;
  if (!std::regex_search(page.body, match, kForm))
    throw std::runtime_error("the page has no form: " + page.body.substr(0, 400));
  return match[1];
}

bool is_redirect(unsigned status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

}  // namespace

BrowserWalk::Stop BrowserWalk::open(const std::string& url) {
  return follow(url, RawRequest{"GET", "", "", std::nullopt, std::nullopt, {}});
}

BrowserWalk::Stop BrowserWalk::submit(
    const Stop& page, const std::vector<std::pair<std::string, std::string>>& fields) {
  // The page's address is the one reached after redirects, so a relative action resolves as it
  // would in a browser.
  const std::string action = resolve(page.url, first_form_action(page.page));
  return follow(action, RawRequest{"POST", "", "", std::nullopt, form_encode(fields), {}});
}

BrowserWalk::Stop BrowserWalk::follow(std::string url, RawRequest request) {
  for (int hop = 0; hop < kRedirectLimit; ++hop) {
    HttpResponse response = send(url, request);
    const auto location = response.header("Location");
    // A redirect status without a Location header counts as a page, since there is nowhere to go.
    if (!is_redirect(response.status) || !location)
      return {url, std::move(response), false};
    // Resolving comes first so that a relative Location is compared with the prefix as a full
    // address. The comparison comes before the next send, so the program's address is never
    // requested. The starting address itself is not compared.
    url = resolve(url, *location);
    if (url.starts_with(leave_prefix_))
      return {url, std::move(response), true};
    // After a redirect the browser asks for the new address with GET (307 and 308 keep the
    // method, but no sign-in page here answers with them).
    request = RawRequest{"GET", "", "", std::nullopt, std::nullopt, {}};
  }
  throw std::runtime_error("more than " + std::to_string(kRedirectLimit) + " redirects");
}

// The request is taken by value, so the target and Cookie header added here do not reach the
// caller's copy.
HttpResponse BrowserWalk::send(const std::string& url, RawRequest request) {
  const auto parsed = parse_url(url);
  if (parsed.scheme() != "http" || !parsed.has_port())
    throw std::runtime_error("the walk goes to loopback servers only, not " + url);
  auto& jar = cookies_[origin_of(parsed)];
  request.target = std::string(parsed.encoded_target());
  if (request.target.empty())
    request.target = "/";
  std::string cookie;
  for (const auto& [name, value] : jar)
    cookie += (cookie.empty() ? "" : "; ") + name + "=" + value;
  if (!cookie.empty())
    request.headers.emplace_back("Cookie", cookie);
  auto response = send_raw_request(std::string(parsed.host()),
                                   static_cast<unsigned short>(parsed.port_number()), request);
  // Redirect answers pass through here too, so a cookie set on the way is sent with the next hop.
  for (const auto& set_cookie : response.header_values("Set-Cookie")) {
    // Only the pair before the first ';' is kept: "sid=abc; Path=/" stores "abc" under "sid".
    // Attributes have no effect, and a later cookie of the same name replaces the value.
    const auto pair = set_cookie.substr(0, set_cookie.find(';'));
    const auto equals = pair.find('=');
    if (equals != std::string::npos)
      jar[pair.substr(0, equals)] = pair.substr(equals + 1);
  }
  return response;
}

std::string sign_in_through_provider(const std::string& start_url, const std::string& return_prefix,
                                     const std::string& login, const std::string& password) {
  BrowserWalk walk(return_prefix);
  const auto expect_page = [](const BrowserWalk::Stop& stop, const std::string& title) {
    // Checks the heading as well as the status, because an error page could also answer with 200.
    if (stop.left || stop.page.status != 200 ||
        stop.page.body.find("<h1>" + title + "</h1>") == std::string::npos) {
      throw std::runtime_error("expected the page \"" + title + "\" at " + stop.url + ", got " +
                               std::to_string(stop.page.status) + " " +
                               stop.page.body.substr(0, 400));
    }
  };
  const auto sign_in_page = walk.open(start_url);
  expect_page(sign_in_page, "Sign in");
  const auto consent_page = walk.submit(sign_in_page, {{"login", login}, {"password", password}});
  expect_page(consent_page, "Allow access");
  // The consent form is posted without fields, and its redirects should lead to the return prefix.
  const auto back = walk.submit(consent_page, {});
  if (!back.left) {
    throw std::runtime_error("the browser did not come back to the program but stopped at " +
                             back.url + ": " + std::to_string(back.page.status) + " " +
                             back.page.body.substr(0, 400));
  }
  return back.url;
}

}  // namespace halvorsine::test_homeserver
