#pragma once

// A browser's way through sign-in pages, by plain HTTP: it keeps each server's cookies, follows
// redirects and posts the pages' forms. For servers on loopback only.

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/homeserver/raw_http.hpp"

namespace halvorsine::test_homeserver {

class BrowserWalk {
 public:
  // Stops at the first redirect to an address that begins with `leave_prefix`, without
  // requesting it: there the browser leaves the servers for the program.
  explicit BrowserWalk(std::string leave_prefix) : leave_prefix_(std::move(leave_prefix)) {}

  // Where the last request ended: a page (any status other than a redirect) or the address the
  // browser left for.
  struct Stop {
    std::string url;  // the page's address, or the address left for
    HttpResponse page;
    bool left = false;
  };

  // Opens `url` and follows its redirects.
  Stop open(const std::string& url);
  // Posts the fields to the action of the page's first form (resolved against the page's
  // address) and follows the redirects. Throws std::runtime_error when the page has no form.
  Stop submit(const Stop& page, const std::vector<std::pair<std::string, std::string>>& fields);

 private:
  Stop follow(std::string url, RawRequest request);
  HttpResponse send(const std::string& url, RawRequest request);

  std::string leave_prefix_;
  std::map<std::string, std::map<std::string, std::string>> cookies_;  // by host and port
};

// Single sign-on through the test OpenID provider: opens `start_url`, signs in on the provider's
// page with `login` and `password`, allows access and answers the address that the homeserver
// finally sends the browser to (one that begins with `return_prefix`). Throws
// std::runtime_error, naming the step, when a page is not the one expected.
std::string sign_in_through_provider(const std::string& start_url, const std::string& return_prefix,
                                     const std::string& login, const std::string& password);

}  // namespace halvorsine::test_homeserver
