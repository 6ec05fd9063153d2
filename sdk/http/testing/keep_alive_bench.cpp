// The cost of one request on a kept-alive connection: client, loopback and a minimal server
// together, measured as wall time per request.

#include <benchmark/benchmark.h>

#include <boost/asio/io_context.hpp>

#include "sdk/http/http_client.hpp"
#include "sdk/http/testing/run_task.hpp"
#include "sdk/http/testing/stub_server.hpp"
#include "sdk/http/testing/test_certificate.hpp"

namespace halvorsine::sdk::http {
namespace {

testing::StubResponse small_json(const testing::StubRequest&) {
  testing::StubResponse response;
  response.headers = {{"Content-Type", "application/json"}};
  response.body = R"({"user_id":"@alice:example.org","device_id":"ABCDEFGHIJ","is_guest":false})";
  return response;
}

Request typical_request(const testing::StubServer& stub, bool with_body) {
  Request request;
  request.url = stub.url("/_matrix/client/v3/account/whoami", "localhost");
  request.headers = {{"Authorization", "Bearer syt_YWxpY2U_bWFkZXVwdG9rZW5mb3JiZW5jaA_1a2b3c"},
                     {"Accept", "application/json"}};
  if (with_body) {
    request.method = Method::put;
    request.url = stub.url("/_matrix/client/v3/rooms/%21abc%3Aexample.org/send/m.room.message/t1",
                           "localhost");
    request.headers.push_back({"Content-Type", "application/json"});
    request.body = R"({"msgtype":"m.text","body":"Hello there, this is a short message."})";
  }
  return request;
}

void run_requests(benchmark::State& state, testing::StubServer& stub, HttpClientOptions options,
                  bool with_body) {
  boost::asio::io_context io;
  HttpClient client(io.get_executor(), std::move(options));
  const Request request = typical_request(stub, with_body);
  if (!testing::run_task(io, client.send(request)))
    state.SkipWithError("first request failed");
  for (auto _ : state) {
    auto response = testing::run_task(io, client.send(request));
    if (!response || response->status != 200)
      state.SkipWithError("request failed");
    benchmark::DoNotOptimize(response);
  }
  state.counters["connections"] = stub.connections();
  state.counters["requests"] = stub.requests();
}

void BM_KeptAliveGet(benchmark::State& state) {
  testing::StubServer stub(small_json);
  run_requests(state, stub, {}, false);
}
BENCHMARK(BM_KeptAliveGet)->UseRealTime();

void BM_KeptAlivePutWithBody(benchmark::State& state) {
  testing::StubServer stub(small_json);
  run_requests(state, stub, {}, true);
}
BENCHMARK(BM_KeptAlivePutWithBody)->UseRealTime();

// For comparison: no idle connection is kept, so each request connects anew.
void BM_NewConnectionGet(benchmark::State& state) {
  testing::StubServer stub(small_json);
  HttpClientOptions options;
  options.max_idle_connections_per_origin = 0;
  run_requests(state, stub, std::move(options), false);
}
BENCHMARK(BM_NewConnectionGet)->UseRealTime();

void BM_KeptAliveTlsGet(benchmark::State& state) {
  static const auto certificate = testing::make_test_certificate("DNS:localhost");
  if (!certificate) {
    state.SkipWithError("openssl could not make a certificate");
    return;
  }
  testing::StubServer stub(
      small_json, testing::StubTls{certificate->certificate_file, certificate->private_key_file});
  HttpClientOptions options;
  options.extra_trusted_certificates_pem = certificate->certificate_pem;
  run_requests(state, stub, std::move(options), false);
}
BENCHMARK(BM_KeptAliveTlsGet)->UseRealTime();

}  // namespace
}  // namespace halvorsine::sdk::http

BENCHMARK_MAIN();
