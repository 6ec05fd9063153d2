#pragma once

// An ApiClient talking to a StubServer, for tests of the API layer.

#include <boost/asio/io_context.hpp>
#include <memory>
#include <optional>
#include <string>

#include "sdk/api/api_client.hpp"
#include "sdk/http/http_client.hpp"
#include "sdk/http/testing/run_task.hpp"
#include "sdk/http/testing/stub_server.hpp"

namespace halvorsine::sdk::api::testing {

class StubApi {
 public:
  // Rate limits are answered, not waited out, so that tests see every 429.
  explicit StubApi(http::testing::StubServer::Handler handler,
                   std::optional<std::string> access_token = "syt_test_token")
      : stub_(std::move(handler)),
        access_token_(std::move(access_token)),
        http_(std::make_shared<http::HttpClient>(io_.get_executor(), no_rate_limit_retries())),
        api_(http_, *parse_homeserver_url(stub_.url("/")), [this] { return access_token_; }) {}

  const ApiClient& api() const { return api_; }
  http::testing::StubServer& stub() { return stub_; }
  void set_access_token(std::optional<std::string> token) { access_token_ = std::move(token); }

  template <class T>
  T run(boost::asio::awaitable<T> task) {
    return http::testing::run_task(io_, std::move(task));
  }

  // The last request the stub received.
  http::testing::StubRequest last_request() const { return stub_.received().back(); }

 private:
  static http::HttpClientOptions no_rate_limit_retries() {
    http::HttpClientOptions options;
    options.max_rate_limit_retries = 0;
    return options;
  }

  http::testing::StubServer stub_;
  std::optional<std::string> access_token_;
  boost::asio::io_context io_;
  std::shared_ptr<http::HttpClient> http_;
  ApiClient api_;
};

}  // namespace halvorsine::sdk::api::testing
