/*
 * Drives ApiClient against a stub HTTP server and checks how answers are classified, when the
 * access token is sent, how paths and bodies reach the wire, and how a UIA challenge is read from
 * an error. Most tests give StubApi a handler that returns a canned answer, run one awaitable call
 * to its end, then inspect the result and the last request the stub received. Handlers that
 * capture locals by reference read them when a request comes in, so a test changes the local
 * before the next call to change the answer.
 */
#include "sdk/api/api_client.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "sdk/api/testing/stub_api.hpp"
#include "sdk/api/uia_challenge.hpp"

namespace halvorsine::sdk::api {
namespace {

using http::testing::StubRequest;
using http::testing::StubResponse;
using nlohmann::json;
using testing::StubApi;

StubResponse answer(unsigned status, std::string body) {
  StubResponse response;
  response.status = status;
  response.body = std::move(body);
  return response;
}

// The outcomes a call can have; local stands for an error that is neither a transport failure nor
// one of the two error responses, such as a missing token.
enum class Kind { success, transport, matrix, other, local };

// Reduces a result to one Kind by asking which alternative the error's variant holds. local is the
// fallthrough, so a further alternative in that variant would count as local until it gets a
// branch here.
Kind kind_of(const Expected<json, Error>& result) {
  if (result)
    return Kind::success;
  const auto& kind = result.error().kind();
  if (std::holds_alternative<TransportFailure>(kind))
    return Kind::transport;
  if (std::holds_alternative<MatrixErrorResponse>(kind))
    return Kind::matrix;
  if (std::holds_alternative<OtherErrorResponse>(kind))
    return Kind::other;
  return Kind::local;
}

// errcode and retry_after_ms are compared only for matrix rows; status and body are compared for
// matrix and other rows alike.
struct ClassificationCase {
  const char* name;
  unsigned status;
  std::string body;
  Kind kind;
  std::string errcode;
  std::optional<std::uint64_t> retry_after_ms;
};

TEST(ApiClient, ClassifiesEveryAnswerOnce) {
  const std::vector<ClassificationCase> cases = {
      {"JSON success", 200, R"({"a":1})", Kind::success, "", std::nullopt},
      {"empty JSON object", 200, "{}", Kind::success, "", std::nullopt},
      {"success that is not JSON", 200, "<html>hello</html>", Kind::other, "", std::nullopt},
      {"success with an empty body", 200, "", Kind::other, "", std::nullopt},
      {"forbidden", 403, R"({"errcode":"M_FORBIDDEN","error":"Invalid password"})", Kind::matrix,
       "M_FORBIDDEN", std::nullopt},
      {"rate limited", 429,
       R"({"errcode":"M_LIMIT_EXCEEDED","error":"Too many","retry_after_ms":2000})", Kind::matrix,
       "M_LIMIT_EXCEEDED", 2000},
      {"unknown endpoint", 404, R"({"errcode":"M_UNRECOGNIZED"})", Kind::matrix, "M_UNRECOGNIZED",
       std::nullopt},
      {"vendor errcode", 400, R"({"errcode":"ORG_EXAMPLE_X","error":"no"})", Kind::matrix,
       "ORG_EXAMPLE_X", std::nullopt},
      {"gateway HTML", 502, "<html>Bad Gateway</html>", Kind::other, "", std::nullopt},
      {"errcode that is not text", 400, R"({"errcode":5})", Kind::other, "", std::nullopt},
      {"error status, empty body", 500, "", Kind::other, "", std::nullopt},
      {"UIA challenge without errcode", 401,
       R"({"flows":[{"stages":["m.login.dummy"]}],"params":{},"session":"s"})", Kind::other, "",
       std::nullopt},
  };
  // The handler answers with the row the loop is on, so one stub serves the whole table: at
  // current == 5 it sends the 429 answer, and the loop expects M_LIMIT_EXCEEDED with 2000.
  // Declared before api so that it outlives the handler that refers to it.
  std::size_t current = 0;
  StubApi api(
      [&](const StubRequest&) { return answer(cases[current].status, cases[current].body); });
  for (; current < cases.size(); ++current) {
    const auto& c = cases[current];
    const auto result = api.run(api.api().get(ApiPath("/_matrix/client/v3/probe")));
    // Ends the test on a wrong kind, because the checks below take the error apart: the matrix
    // pointer could be null, and std::get throws when another alternative is held.
    ASSERT_EQ(kind_of(result), c.kind) << c.name;
    if (c.kind == Kind::matrix) {
      const auto* matrix = result.error().matrix_error();
      EXPECT_EQ(matrix->status, c.status) << c.name;
      EXPECT_EQ(matrix->errcode, c.errcode) << c.name;
      EXPECT_EQ(matrix->retry_after_ms, c.retry_after_ms) << c.name;
      // Compared as text, so the body has to be kept as received and not rebuilt from the parsed
      // JSON.
      EXPECT_EQ(matrix->body, c.body) << c.name;
    }
    if (c.kind == Kind::other) {
      const auto& other = std::get<OtherErrorResponse>(result.error().kind());
      EXPECT_EQ(other.status, c.status) << c.name;
      EXPECT_EQ(other.body, c.body) << c.name;
    }
  }
}

TEST(ApiClient, ReportsAMissingServerAsATransportFailure) {
  std::string gone;
  {
    // The stub lives only in this block, so gone holds the URL of a server that is destroyed
    // before the call is made.
    http::testing::StubServer stub([](const StubRequest&) { return answer(200, "{}"); });
    gone = stub.url("/");
  }
  boost::asio::io_context io;
  const ApiClient api(std::make_shared<http::HttpClient>(io.get_executor()),
                      *parse_homeserver_url(gone));
  // Access::none matters: this client has no token provider, so a call that needs a token would
  // end as local and the missing server would go unnoticed.
  const auto result =
      http::testing::run_task(io, api.get(ApiPath("/_matrix/client/versions"), Access::none));
  EXPECT_EQ(kind_of(result), Kind::transport);
}

TEST(ApiClient, SendsTheTokenOnlyInTheAuthorizationHeaderAndOnlyWhenAsked) {
  StubApi api([](const StubRequest&) { return answer(200, "{}"); }, "syt_abc");
  ASSERT_TRUE(api.run(api.api().get(ApiPath("/_matrix/client/v3/a"))));
  const auto with_token = api.last_request();
  ASSERT_NE(with_token.header("Authorization"), nullptr);
  EXPECT_EQ(*with_token.header("Authorization"), "Bearer syt_abc");
  EXPECT_EQ(with_token.target.find("syt_abc"), std::string::npos);

  ASSERT_TRUE(api.run(api.api().get(ApiPath("/_matrix/client/v3/b"), Access::none)));
  EXPECT_EQ(api.last_request().header("Authorization"), nullptr);

  api.set_access_token(std::nullopt);
  const auto signed_out = api.run(api.api().get(ApiPath("/_matrix/client/v3/c")));
  EXPECT_EQ(kind_of(signed_out), Kind::local);
  // Two requests for three calls: the signed-out call failed before anything was sent.
  EXPECT_EQ(api.stub().requests(), 2);
}

TEST(ApiClient, SendsPathsExactlyAsBuilt) {
  StubApi api([](const StubRequest&) { return answer(200, "{}"); });
  // Each text would change the path or query if sent raw. "../../_synapse/admin" must go out as
  // /_matrix/client/v3/rooms/..%2F..%2F_synapse%2Fadmin/state, so that the fixed start and the
  // closing /state both survive.
  for (const std::string hostile :
       {"..", ".", "../../_synapse/admin", "%2F", "?x=1", "#top", "ünï cødé", "a/b"}) {
    const auto path = ApiPath("/_matrix/client/v3/rooms").segment(hostile).segment("state");
    ASSERT_TRUE(api.run(api.api().get(path)));
    // Equality with path.target() shows that nothing between ApiPath and the wire decodes or
    // normalises the target.
    EXPECT_EQ(api.last_request().target, path.target()) << hostile;
    EXPECT_TRUE(api.last_request().target.starts_with("/_matrix/client/v3/rooms/")) << hostile;
    EXPECT_TRUE(api.last_request().target.ends_with("/state")) << hostile;
  }
}

TEST(ApiClient, SendsJsonBodiesAndRefusesOnesThatAreNotText) {
  StubApi api([](const StubRequest&) { return answer(200, "{}"); });
  ASSERT_TRUE(api.run(api.api().put(ApiPath("/_matrix/client/v3/x"), json{{"k", "ü"}})));
  const auto request = api.last_request();
  EXPECT_EQ(request.method, "PUT");
  // Compared as parsed JSON, which leaves spacing and the escaping of the ü open.
  EXPECT_EQ(json::parse(request.body), (json{{"k", "ü"}}));
  ASSERT_NE(request.header("Content-Type"), nullptr);
  EXPECT_EQ(*request.header("Content-Type"), "application/json");

  // The byte 0xFF never occurs in UTF-8, so this body cannot be written as JSON text. The request
  // count below stays at 1, which is the PUT above.
  const auto invalid =
      api.run(api.api().post(ApiPath("/_matrix/client/v3/x"), json{{"k", "\xff"}}));
  EXPECT_EQ(kind_of(invalid), Kind::local);
  EXPECT_EQ(api.stub().requests(), 1);
}

// A challenge can arrive as either error response: without an errcode it is classified as other,
// with one as matrix. uia_challenge has to read both, which is why first_stage has no errcode and
// failed_stage has M_FORBIDDEN.
TEST(UiaChallenge, IsReadFromA401WithFlowsWhateverItsErrcode) {
  const std::string first_stage =
      R"({"flows":[{"stages":["m.login.recaptcha","m.login.terms"]},{"stages":["m.login.dummy"]}],)"
      R"("params":{"m.login.terms":{"policies":{}}},"session":"abc"})";
  const std::string failed_stage =
      R"({"errcode":"M_FORBIDDEN","error":"Invalid password","completed":["m.login.dummy"],)"
      R"("flows":[{"stages":["m.login.password"]}],"session":"xyz"})";
  std::string body;
  unsigned status = 401;
  StubApi api([&](const StubRequest&) { return answer(status, body); });
  const auto send = [&] {
    return api.run(api.api().post(ApiPath("/_matrix/client/v3/delete_devices"), json::object()));
  };

  body = first_stage;
  const auto first = uia_challenge(send().error());
  ASSERT_TRUE(first);
  ASSERT_EQ(first->flows.size(), 2u);
  EXPECT_EQ(first->flows[0].stages,
            (std::vector<std::string>{"m.login.recaptcha", "m.login.terms"}));
  EXPECT_EQ(first->flows[1].stages, (std::vector<std::string>{"m.login.dummy"}));
  EXPECT_EQ(first->session, "abc");
  // params_json is JSON text, so both sides are parsed and a difference in spacing cannot fail the
  // check.
  EXPECT_EQ(json::parse(*first->params_json), json::parse(R"({"m.login.terms":{"policies":{}}})"));

  body = failed_stage;
  const auto failed = send();
  ASSERT_NE(failed.error().matrix_error(), nullptr);
  const auto retry = uia_challenge(failed.error());
  ASSERT_TRUE(retry);
  EXPECT_EQ(retry->completed, (std::vector<std::string>{"m.login.dummy"}));
  EXPECT_EQ(retry->session, "xyz");
  // The second answer has no params member, which shows as nullopt and not as an empty object.
  EXPECT_EQ(retry->params_json, std::nullopt);

  // Answers that must not pass for a challenge: a 401 without flows, good flows under a 403, flows
  // that is not an array, a stage that is not text, and a body that is not JSON.
  for (const auto& [not_status, not_body] : std::vector<std::pair<unsigned, std::string>>{
           {401, R"({"errcode":"M_UNKNOWN_TOKEN","error":"gone"})"},
           {403, first_stage},
           {401, R"({"flows":"none"})"},
           {401, R"({"flows":[{"stages":[1]}]})"},
           {401, "not json"}}) {
    status = not_status;
    body = not_body;
    EXPECT_FALSE(uia_challenge(send().error())) << not_status << " " << not_body;
  }
  // A transport failure carries no answer to read a challenge from.
  EXPECT_FALSE(uia_challenge(Error::transport("no route")));
}

}  // namespace
}  // namespace halvorsine::sdk::api
