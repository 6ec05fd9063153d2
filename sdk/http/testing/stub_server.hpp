#pragma once

// A small HTTP/1.1 server on 127.0.0.1 for tests of the client: it answers each request with
// what a handler returns, keeps connections alive, and counts connections and requests. With
// certificate files it speaks TLS.
//
// Compiled once in the test-support library: tests that use it see no Asio or Beast.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/http/header.hpp"

namespace halvorsine::sdk::http::testing {

struct StubRequest {
  std::string method;
  std::string target;
  Headers headers;
  std::string body;

  const std::string* header(std::string_view name) const { return find_header(headers, name); }
};

struct StubResponse {
  unsigned status = 200;
  Headers headers;
  std::string body;
  std::chrono::milliseconds delay{0};  // waits this long before answering
  bool close_after = false;            // closes the connection after answering, unannounced
  bool drop = false;                   // closes the connection instead of answering
};

struct StubTls {
  std::string certificate_chain_file;
  std::string private_key_file;
};

class StubServer {
 public:
  using Handler = std::function<StubResponse(const StubRequest&)>;

  explicit StubServer(Handler handler, std::optional<StubTls> tls = std::nullopt);
  ~StubServer();

  StubServer(const StubServer&) = delete;
  StubServer& operator=(const StubServer&) = delete;

  unsigned short port() const;

  // "http://127.0.0.1:<port>" (https with TLS) followed by `target`; another host name may be
  // given for the same port, e.g. "localhost".
  std::string url(std::string_view target = "/", std::string_view host = "127.0.0.1") const;

  int connections() const;
  int requests() const;
  std::vector<StubRequest> received() const;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace halvorsine::sdk::http::testing
