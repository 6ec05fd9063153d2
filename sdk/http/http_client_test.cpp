#include "sdk/http/http_client.hpp"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <spdlog/sinks/ostream_sink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/write.hpp>
#include <sstream>
#include <thread>
#include <vector>

#include "sdk/http/http_log.hpp"
#include "sdk/http/testing/run_task.hpp"
#include "sdk/http/testing/stub_server.hpp"
#include "sdk/http/testing/test_certificate.hpp"

namespace halvorsine::sdk::http {
namespace {

using namespace std::chrono_literals;
using testing::StubRequest;
using testing::StubResponse;
using testing::StubServer;

StubResponse answer(unsigned status, std::string body = "{}", Headers headers = {}) {
  StubResponse response;
  response.status = status;
  response.body = std::move(body);
  response.headers = std::move(headers);
  return response;
}

Request get(std::string url) {
  Request request;
  request.url = std::move(url);
  return request;
}

std::string transport_description(const Expected<Response, Error>& result) {
  if (result)
    return "(no error: status " + std::to_string(result->status) + ")";
  const auto* failure = std::get_if<TransportFailure>(&result.error().kind());
  return failure ? failure->description
                 : "(not a transport failure: " + result.error().message() + ")";
}

class HttpClientTest : public ::testing::Test {
 protected:
  HttpClient& client(HttpClientOptions options = {}) {
    client_ = std::make_unique<HttpClient>(io_.get_executor(), std::move(options));
    return *client_;
  }

  Expected<Response, Error> send(Request request) {
    if (!client_)
      client();
    return testing::run_task(io_, client_->send(std::move(request)));
  }

  boost::asio::io_context io_;
  std::unique_ptr<HttpClient> client_;
};

TEST_F(HttpClientTest, ReusesOneKeptAliveConnectionForSequentialRequests) {
  StubServer stub([](const StubRequest& request) { return answer(200, request.target); });
  for (int i = 0; i < 5; ++i) {
    const auto response = send(get(stub.url("/n/" + std::to_string(i))));
    ASSERT_TRUE(response) << response.error();
    EXPECT_EQ(response->status, 200u);
    EXPECT_EQ(response->body, "/n/" + std::to_string(i));
  }
  EXPECT_EQ(stub.requests(), 5);
  EXPECT_EQ(stub.connections(), 1);
}

TEST_F(HttpClientTest, SendsOnceMoreWhenAKeptAliveConnectionWasClosedByTheServer) {
  StubServer stub([](const StubRequest&) {
    auto response = answer(200);
    response.close_after = true;  // as a server does that drops idle connections
    return response;
  });
  for (int i = 0; i < 3; ++i) {
    const auto response = send(get(stub.url()));
    ASSERT_TRUE(response) << response.error();
    EXPECT_EQ(response->status, 200u);
  }
  EXPECT_EQ(stub.requests(), 3);
  EXPECT_EQ(stub.connections(), 3);
}

TEST_F(HttpClientTest, SendsAgainOnlyOnceAndOnlyAfterAKeptAliveConnectionFailed) {
  std::atomic<bool> drop{false};
  StubServer stub([&](const StubRequest&) {
    StubResponse response = answer(200);
    response.drop = drop;
    return response;
  });
  ASSERT_TRUE(send(get(stub.url())));  // leaves one idle connection
  drop = true;
  const auto on_kept = send(get(stub.url()));
  EXPECT_NE(transport_description(on_kept).find("failed"), std::string::npos);
  EXPECT_EQ(stub.requests(), 3);  // the first, then the kept connection and one fresh one
  EXPECT_EQ(stub.connections(), 2);

  const auto on_fresh = send(get(stub.url()));  // nothing idle any more: no second try
  EXPECT_NE(transport_description(on_fresh).find("failed"), std::string::npos);
  EXPECT_EQ(stub.requests(), 4);
  EXPECT_EQ(stub.connections(), 3);
}

TEST_F(HttpClientTest, KeepsABoundedNumberOfIdleConnectionsForABoundedTime) {
  struct Case {
    const char* name;
    std::size_t max_idle;
    std::chrono::milliseconds max_idle_time;
    int expected_connections;  // after two rounds of three parallel requests
  };
  const std::vector<Case> cases = {
      {"all kept", 8, 60s, 3},
      {"one kept", 1, 60s, 5},
      {"none kept", 0, 60s, 6},
      {"too old to reuse", 8, 0ms, 6},
  };
  for (const auto& c : cases) {
    StubServer stub([](const StubRequest&) {
      auto response = answer(200);
      response.delay = 30ms;
      return response;
    });
    HttpClientOptions options;
    options.max_idle_connections_per_origin = c.max_idle;
    options.max_idle_time = c.max_idle_time;
    auto& http = client(options);
    for (int round = 0; round < 2; ++round) {
      std::vector<std::future<Expected<Response, Error>>> results;
      for (int i = 0; i < 3; ++i)
        results.push_back(testing::spawn_task(io_, http.send(get(stub.url()))));
      io_.restart();
      io_.run();
      for (auto& result : results)
        EXPECT_TRUE(result.get()) << c.name;
    }
    EXPECT_EQ(stub.connections(), c.expected_connections) << c.name;
  }
}

struct RateLimitCase {
  const char* name;
  StubResponse limited;      // the 429 the server answers while it limits
  int limited_answers;       // how many requests it limits before it answers 200
  unsigned expected_status;  // what the caller finally gets
  int expected_requests;     // what reached the server
};

TEST_F(HttpClientTest, WaitsOutRateLimitsABoundedNumberOfTimes) {
  const std::string limit_body = R"({"errcode":"M_LIMIT_EXCEEDED","error":"slow down",)";
  const std::vector<RateLimitCase> cases = {
      {"retry_after_ms, then success", answer(429, limit_body + R"("retry_after_ms":20})"), 2, 200,
       3},
      {"Retry-After header, then success", answer(429, "{}", {{"Retry-After", "0"}}), 1, 200, 2},
      {"always limited: gives up after 3 retries",
       answer(429, limit_body + R"("retry_after_ms":1})"), 100, 429, 4},
      {"wait longer than allowed: answered at once",
       answer(429, limit_body + R"("retry_after_ms":600000})"), 1, 429, 1},
      {"no wait given: answered at once", answer(429, limit_body + "\"x\":1}"), 1, 429, 1},
  };
  for (const auto& c : cases) {
    std::atomic<int> seen{0};
    StubServer stub(
        [&](const StubRequest&) { return seen++ < c.limited_answers ? c.limited : answer(200); });
    HttpClientOptions options;
    options.max_rate_limit_retries = 3;
    options.max_rate_limit_wait = 10s;
    client(options);
    const auto response = send(get(stub.url()));
    ASSERT_TRUE(response) << c.name << ": " << response.error();
    EXPECT_EQ(response->status, c.expected_status) << c.name;
    EXPECT_EQ(stub.requests(), c.expected_requests) << c.name;
  }
}

TEST_F(HttpClientTest, TimesOutWhenTheAnswerTakesTooLong) {
  StubServer stub([](const StubRequest&) {
    auto response = answer(200);
    response.delay = 5s;
    return response;
  });
  Request request = get(stub.url());
  request.timeout = 100ms;
  const auto response = send(request);
  EXPECT_NE(transport_description(response).find("timed out waiting for"), std::string::npos)
      << transport_description(response);
}

TEST_F(HttpClientTest, DoesNotSendATimedOutRequestAgainOnANewConnection) {
  std::atomic<bool> slow{false};
  StubServer stub([&](const StubRequest&) {
    auto response = answer(200);
    if (slow)
      response.delay = 2s;
    return response;
  });
  ASSERT_TRUE(send(get(stub.url())));  // leaves one idle connection
  slow = true;
  Request request = get(stub.url());
  request.timeout = 100ms;
  const auto response = send(request);
  EXPECT_NE(transport_description(response).find("timed out waiting for"), std::string::npos)
      << transport_description(response);
  EXPECT_EQ(stub.requests(), 2);
  EXPECT_EQ(stub.connections(), 1);
}

TEST_F(HttpClientTest, FollowsRedirectsWithinTheOrigin) {
  StubServer stub([](const StubRequest& request) {
    if (request.target == "/old")
      return answer(301, "", {{"Location", "/middle?x=1"}});
    if (request.target == "/middle?x=1")
      return answer(307, "", {{"Location", "/new"}});
    if (request.target == "/form")
      return answer(303, "", {{"Location", "/result"}});
    return answer(200, request.method + " " + request.target + " [" + request.body + "]");
  });

  const auto moved = send(get(stub.url("/old")));
  ASSERT_TRUE(moved) << moved.error();
  EXPECT_EQ(moved->body, "GET /new []");

  Request post;
  post.method = Method::post;
  post.url = stub.url("/form");
  post.headers = {{"Content-Type", "application/json"}};
  post.body = R"({"a":1})";
  const auto seen_other = send(post);
  ASSERT_TRUE(seen_other) << seen_other.error();
  EXPECT_EQ(seen_other->body, "GET /result []");
  EXPECT_EQ(stub.received().back().header("Content-Type"), nullptr);
}

TEST_F(HttpClientTest, RefusesRedirectsToAnotherOrigin) {
  StubServer elsewhere([](const StubRequest&) { return answer(200); });
  const std::vector<std::string> locations = {
      elsewhere.url("/steal"),                                             // another port
      elsewhere.url("/steal", "localhost"),                                // another host
      "https://127.0.0.1:" + std::to_string(elsewhere.port()) + "/steal",  // another scheme
  };
  for (const auto& location : locations) {
    StubServer stub([&](const StubRequest&) { return answer(302, "", {{"Location", location}}); });
    const auto response = send(get(stub.url("/start")));
    EXPECT_NE(transport_description(response).find("refused a redirect"), std::string::npos)
        << location << ": " << transport_description(response);
  }
  EXPECT_EQ(elsewhere.requests(), 0);
}

TEST_F(HttpClientTest, StopsFollowingAnEndlessRedirect) {
  StubServer stub([](const StubRequest&) { return answer(302, "", {{"Location", "/again"}}); });
  HttpClientOptions options;
  options.max_redirects = 4;
  client(options);
  const auto response = send(get(stub.url()));
  EXPECT_NE(transport_description(response).find("too many redirects"), std::string::npos);
  EXPECT_EQ(stub.requests(), 5);
}

TEST_F(HttpClientTest, RejectsUnusableRequestsWithoutSendingThem) {
  StubServer stub([](const StubRequest&) { return answer(200); });
  const auto port = std::to_string(stub.port());
  Request injected = get(stub.url());
  injected.headers = {{"X-Test", "a\r\nX-Injected: b"}};
  const std::vector<Request> requests = {
      get("ftp://127.0.0.1:" + port + "/"),
      get("//127.0.0.1:" + port + "/"),
      get("http://user:password@127.0.0.1:" + port + "/"),
      injected,
  };
  for (const auto& request : requests) {
    const auto response = send(request);
    ASSERT_FALSE(response) << request;
    EXPECT_TRUE(std::holds_alternative<LocalFailure>(response.error().kind())) << request;
    EXPECT_EQ(response.error().message().find("password"), std::string::npos);
  }
  EXPECT_EQ(stub.connections(), 0);
}

TEST_F(HttpClientTest, ReportsARefusedConnectionAsATransportFailure) {
  std::string url;
  {
    StubServer closed([](const StubRequest&) { return answer(200); });
    url = closed.url();
  }
  const auto response = send(get(url));
  EXPECT_NE(transport_description(response).find("could not connect"), std::string::npos)
      << transport_description(response);
}

// A loopback port whose listener accepts nothing and whose accept queue is full: the kernel
// drops every further connection request, so a connect to it never ends by itself.
class UnansweredPort {
 public:
  UnansweredPort() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listener_, 0) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      return;
    port_ = ntohs(address.sin_port);
    // Fill the queue until a connect is left unanswered.
    for (int i = 0; i < 16 && !full_; ++i) {
      const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
      ::connect(probe, reinterpret_cast<sockaddr*>(&address), length);
      pollfd wait{probe, POLLOUT, 0};
      if (::poll(&wait, 1, 500) == 0) {
        full_ = true;
        ::close(probe);
      } else {
        queued_.push_back(probe);
      }
    }
  }
  ~UnansweredPort() {
    for (const int fd : queued_)
      ::close(fd);
    ::close(listener_);
  }
  bool full() const { return full_; }
  unsigned short port() const { return port_; }

 private:
  int listener_ = -1;
  unsigned short port_ = 0;
  bool full_ = false;
  std::vector<int> queued_;
};

TEST_F(HttpClientTest, GivesUpAnUnansweredConnectAfterTheConnectTimeout) {
  UnansweredPort unanswered;
  ASSERT_TRUE(unanswered.full()) << "the accept queue could not be filled";
  HttpClientOptions options;
  options.timeout = 10min;
  options.connect_timeout = 200ms;
  client(options);
  auto result = testing::spawn_task(
      io_, client_->send(get("http://127.0.0.1:" + std::to_string(unanswered.port()) + "/")));
  // Far beyond the connect limit and far below the exchange's: only the connect limit ends it.
  io_.run_for(60s);
  ASSERT_EQ(result.wait_for(0s), std::future_status::ready) << "still connecting after 60 s";
  const auto response = result.get();
  EXPECT_NE(transport_description(response).find("timed out connecting"), std::string::npos)
      << transport_description(response);
}

// A plain-HTTP server that, like many, reads a request head up to its blank line before it
// answers: a TLS client's first message has none, so a handshake with it never ends by itself.
class HeadReadingPlainServer {
 public:
  explicit HeadReadingPlainServer(std::string status_line = "HTTP/1.1 404 Not Found")
      : answer_(std::move(status_line) + "\r\n\r\n"),
        acceptor_(io_, {boost::asio::ip::make_address("127.0.0.1"), 0}) {
    thread_ = std::thread([this] { serve(); });
  }
  ~HeadReadingPlainServer() {
    io_.stop();
    thread_.join();
  }
  unsigned short port() const { return acceptor_.local_endpoint().port(); }

 private:
  void serve() {
    accept();
    io_.run();
  }
  void accept() {
    acceptor_.async_accept([this](boost::system::error_code error, Socket socket) {
      if (error)
        return;
      auto connection = std::make_shared<Connection>(std::move(socket));
      boost::asio::async_read_until(
          connection->socket, boost::asio::dynamic_buffer(connection->buffer), "\r\n\r\n",
          [this, connection](boost::system::error_code read_error, std::size_t) {
            if (read_error)
              return;
            boost::asio::async_write(connection->socket, boost::asio::buffer(answer_),
                                     [connection](boost::system::error_code, std::size_t) {});
          });
      accept();
    });
  }

  using Socket = boost::asio::ip::tcp::socket;
  struct Connection {
    explicit Connection(Socket s) : socket(std::move(s)) {}
    Socket socket;
    std::string buffer;
  };
  std::string answer_;
  boost::asio::io_context io_;
  boost::asio::ip::tcp::acceptor acceptor_;
  std::thread thread_;
};

TEST_F(HttpClientTest, SaysSoWhenAnHttpsAddressNamesAPlainHttpPort) {
  HeadReadingPlainServer plain;
  Request request = get("https://127.0.0.1:" + std::to_string(plain.port()) + "/");
  request.timeout = 120s;  // longer than any wait the check may take, so only the check ends it
  const auto description = transport_description(send(request));
  EXPECT_NE(description.find("answers plain HTTP, not HTTPS"), std::string::npos) << description;
}

// A TLS server that is only slow may refuse plain requests with 400; that is no reason to give
// up its handshake early.
TEST_F(HttpClientTest, AStalledHandshakeWithAPortThatRefusesPlainRequestsRunsOutItsTime) {
  HeadReadingPlainServer refusing("HTTP/1.1 400 Bad Request");
  Request request = get("https://127.0.0.1:" + std::to_string(refusing.port()) + "/");
  request.timeout = 4s;
  const auto description = transport_description(send(request));
  EXPECT_NE(description.find("timed out in the TLS handshake"), std::string::npos) << description;
}

class HttpClientTlsTest : public HttpClientTest {
 protected:
  static void SetUpTestSuite() { certificate_ = testing::make_test_certificate("DNS:localhost"); }
  void SetUp() override {
    if (!certificate_)
      GTEST_SKIP() << "the openssl tool could not make a certificate";
  }
  static testing::StubTls stub_tls() {
    return {certificate_->certificate_file, certificate_->private_key_file};
  }
  static HttpClientOptions trusting_the_certificate() {
    HttpClientOptions options;
    options.extra_trusted_certificates_pem = certificate_->certificate_pem;
    return options;
  }

  static inline std::optional<testing::TestCertificate> certificate_;
};

TEST_F(HttpClientTlsTest, RefusesACertificateThatNoTrustedAuthoritySigned) {
  StubServer stub([](const StubRequest&) { return answer(200); }, stub_tls());
  const auto response = send(get(stub.url("/", "localhost")));
  const std::string description = transport_description(response);
  EXPECT_NE(description.find("TLS handshake"), std::string::npos) << description;
  EXPECT_NE(description.find("certificate"), std::string::npos) << description;
  EXPECT_EQ(stub.requests(), 0);
}

TEST_F(HttpClientTlsTest, RefusesATrustedCertificateForAnotherHost) {
  StubServer stub([](const StubRequest&) { return answer(200); }, stub_tls());
  client(trusting_the_certificate());
  const auto response = send(get(stub.url("/", "127.0.0.1")));  // the certificate names localhost
  const std::string description = transport_description(response);
  EXPECT_NE(description.find("TLS handshake"), std::string::npos) << description;
  EXPECT_NE(description.find("mismatch"), std::string::npos) << description;
  EXPECT_EQ(stub.requests(), 0);
}

TEST_F(HttpClientTlsTest, SpeaksTlsWithATrustedCertificateAndKeepsTheConnection) {
  StubServer stub([](const StubRequest&) { return answer(200, "secure"); }, stub_tls());
  client(trusting_the_certificate());
  for (int i = 0; i < 3; ++i) {
    const auto response = send(get(stub.url("/", "localhost")));
    ASSERT_TRUE(response) << response.error();
    EXPECT_EQ(response->body, "secure");
  }
  EXPECT_EQ(stub.connections(), 1);
}

// Collects what the HTTP logger writes at debug level while it lives.
class LogCapture {
 public:
  LogCapture() : sink_(std::make_shared<spdlog::sinks::ostream_sink_mt>(text_)) {
    previous_level_ = http_log().level();
    http_log().set_level(spdlog::level::debug);
    http_log().sinks().push_back(sink_);
  }
  ~LogCapture() {
    auto& sinks = http_log().sinks();
    sinks.erase(std::remove(sinks.begin(), sinks.end(), sink_), sinks.end());
    http_log().set_level(previous_level_);
  }
  std::string text() const { return text_.str(); }

 private:
  std::ostringstream text_;
  std::shared_ptr<spdlog::sinks::ostream_sink_mt> sink_;
  spdlog::level::level_enum previous_level_;
};

TEST_F(HttpClientTest, LogsNeitherTokensNorQueriesNorBodies) {
  const std::string token = "syt_secret_access_token";
  const std::string password = "hunter2-password";
  std::atomic<int> seen{0};
  StubServer stub([&](const StubRequest& request) {
    if (request.target.starts_with("/limited") && seen++ == 0) {
      return answer(429, R"({"errcode":"M_LIMIT_EXCEEDED","retry_after_ms":1})");
    }
    if (request.target.starts_with("/drop")) {
      StubResponse dropped;
      dropped.drop = true;
      return dropped;
    }
    return answer(200, R"({"access_token":")" + token + "\"}");
  });
  LogCapture capture;
  for (const std::string path : {"/login", "/limited", "/drop"}) {
    Request request;
    request.method = Method::post;
    request.url = stub.url(path + "?access_token=" + token);
    request.headers = {{"Authorization", "Bearer " + token}, {"Content-Type", "application/json"}};
    request.body = R"({"password":")" + password + "\"}";
    send(request);
  }
  const std::string log = capture.text();
  EXPECT_NE(log.find("POST /login 200"), std::string::npos) << log;
  EXPECT_NE(log.find("POST /limited rate-limited"), std::string::npos) << log;
  EXPECT_NE(log.find("POST /drop failed"), std::string::npos) << log;
  EXPECT_EQ(log.find(token), std::string::npos) << log;
  EXPECT_EQ(log.find(password), std::string::npos) << log;
  EXPECT_EQ(log.find("access_token"), std::string::npos) << log;
  EXPECT_EQ(log.find("Bearer"), std::string::npos) << log;
}

TEST(HttpRequest, PrintsOnlyMethodAndPath) {
  Request request;
  request.method = Method::put;
  request.url = "https://example.org/_matrix/client/v3/rooms/x?access_token=secret#frag";
  request.headers = {{"Authorization", "Bearer secret"}};
  request.body = "secret";
  std::ostringstream out;
  out << request;
  EXPECT_EQ(out.str(), "PUT /_matrix/client/v3/rooms/x");
}

}  // namespace
}  // namespace halvorsine::sdk::http
