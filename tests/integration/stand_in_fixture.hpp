#pragma once

// A core whose homeserver is a stand-in on loopback, for answers Synapse cannot give. The
// discovery documents of every server name are fetched from the stand-in too.

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "sdk/api/homeserver_url.hpp"
#include "sdk/http/testing/stub_server.hpp"
#include "tests/integration/core_fixture.hpp"

namespace halvorsine::integration {

using sdk::http::testing::StubRequest;
using sdk::http::testing::StubResponse;
using sdk::http::testing::StubServer;

inline StubResponse stub_answer(unsigned status, const json& body) {
  StubResponse response;
  response.status = status;
  response.body = body.is_string() ? body.get<std::string>() : body.dump();
  return response;
}

class StandInFixture : public CoreFixture {
 protected:
  client::ClientEnvironment environment() override {
    return {data_directory(),
            [this](const sdk::ids::ServerName&, bool) {
              return *sdk::api::parse_homeserver_url(stub_.url("/"));
            },
            false};
  }

  // The stand-in answers each request from this table, by the end of its path (without the
  // query); anything else gets 404 M_UNRECOGNIZED.
  void serve(std::map<std::string, StubResponse> answers) {
    std::lock_guard lock(mutex_);
    answers_ = std::move(answers);
  }

  // "http://127.0.0.1:<port>" and `path`: the stand-in as a person would type it.
  std::string stub_text(const std::string& path = "") const {
    return "http://127.0.0.1:" + std::to_string(stub_.port()) + path;
  }

  std::vector<StubRequest> received() const { return stub_.received(); }

 private:
  StubResponse answer_for(const StubRequest& request) {
    const std::string path = request.target.substr(0, request.target.find('?'));
    std::lock_guard lock(mutex_);
    for (const auto& [end, response] : answers_) {
      if (path.ends_with(end))
        return response;
    }
    return stub_answer(404, {{"errcode", "M_UNRECOGNIZED"}, {"error", "Unrecognized request"}});
  }

  std::mutex mutex_;
  std::map<std::string, StubResponse> answers_;
  StubServer stub_{[this](const StubRequest& request) { return answer_for(request); }};
};

}  // namespace halvorsine::integration
