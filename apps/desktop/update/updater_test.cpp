/*
 * Runs the updater against a small HTTP server on a thread of its own, with real signatures and a
 * temporary staging folder. Each test sets the server's answers, runs one or more passes and then
 * compares four things: the pass's failure, the pending update, the number of announcements and
 * the files left in staging. The server also records the targets asked for, which is how the tests
 * show that a download did not take place. Most tests drive a pass to its end on the test's own
 * thread, while the last one runs the endless loop on a second thread.
 */
#include "apps/desktop/update/updater.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>
#include <chrono>
#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "apps/desktop/update/release_manifest.hpp"
#include "apps/desktop/update/testing/minisign_signer.hpp"
#include "sdk/http/http_client.hpp"
#include "sdk/http/testing/run_task.hpp"
#include "sdk/store/testing/temp_directory.hpp"

namespace halvorsine::desktop {
namespace {

namespace asio = boost::asio;
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using asio::ip::tcp;

// A release registry on 127.0.0.1: answers each request for a known target with the raw HTTP
// text set for it (so an answer can be cut short) and closes the connection.
class ReleaseServer {
 public:
  // Port 0 lets the system choose a free port. The acceptor already listens when the constructor's
  // body starts, so url() is valid at once and early connections wait in the queue.
  ReleaseServer() : acceptor_(io_, {asio::ip::make_address("127.0.0.1"), 0}) {
    thread_ = std::thread([this] { serve(); });
  }
  ~ReleaseServer() {
    // Set before the wake-up connection, so the accept it releases sees the flag and the loop
    // ends. The join then keeps the members alive until the thread has stopped using them.
    stopping_ = true;
    // Wakes the accept with one last connection.
    try {
      tcp::socket wake(io_);
      wake.connect(acceptor_.local_endpoint());
    } catch (...) {
    }
    thread_.join();
  }

  std::string url(const std::string& target) const {
    return "http://127.0.0.1:" + std::to_string(acceptor_.local_endpoint().port()) + target;
  }

  void answer(const std::string& target, unsigned status, const std::string& body) {
    set_raw(target, "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: " +
                        std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
  }
  // Announces the whole body and sends only its first `sent` bytes before closing.
  void answer_cut_short(const std::string& target, const std::string& body, std::size_t sent) {
    set_raw(target, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                        "\r\nConnection: close\r\n\r\n" + body.substr(0, sent));
  }

  // Answers a copy made under the lock, since the server's thread may add to the list at the same
  // time.
  std::vector<std::string> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  void set_raw(const std::string& target, std::string raw) {
    std::lock_guard lock(mutex_);
    answers_[target] = std::move(raw);
  }

  // Serves one connection at a time with blocking calls. Errors go into the error code instead of
  // being thrown, because an exception leaving the thread would end the whole test program.
  void serve() {
    while (!stopping_) {
      tcp::socket socket(io_);
      boost::system::error_code error;
      acceptor_.accept(socket, error);
      if (error || stopping_)
        continue;
      asio::streambuf head;
      asio::read_until(socket, head, "\r\n\r\n", error);
      if (error)
        continue;
      std::string line(asio::buffers_begin(head.data()), asio::buffers_end(head.data()));
      // Takes what stands between the first two spaces of the request line. In "GET /package.tar
      // HTTP/1.1" they are at 3 and 16, so 12 characters from position 4 give "/package.tar".
      const auto target =
          line.substr(line.find(' ') + 1, line.find(' ', line.find(' ') + 1) - line.find(' ') - 1);
      // A target without an answer gets this 404 but is still recorded, so a test sees requests it
      // did not expect.
      std::string raw = "HTTP/1.1 404 X\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
      {
        std::lock_guard lock(mutex_);
        requests_.push_back(target);
        if (auto found = answers_.find(target); found != answers_.end())
          raw = found->second;
      }
      asio::write(socket, asio::buffer(raw), error);
      socket.shutdown(tcp::socket::shutdown_both, error);
    }
  }

  asio::io_context io_;
  tcp::acceptor acceptor_;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::map<std::string, std::string> answers_;
  std::vector<std::string> requests_;
  std::thread thread_;
};

// The only platform entry is the one for update_platform(), the same name the pass looks up, so
// the tests work on whichever platform they run.
std::string manifest(const std::string& version, const std::string& url,
                     const std::string& signature) {
  return nlohmann::json{
      {"version", version},
      {"notes", "notes"},
      {"pub_date", "2026-12-01T00:00:00Z"},
      {"platforms", {{std::string(update_platform()), {{"url", url}, {"signature", signature}}}}}}
      .dump();
}

std::vector<fs::path> files_in(const fs::path& folder) {
  std::vector<fs::path> found;
  // With an error code, a folder that does not exist gives an empty list instead of an exception.
  // The tests that expect nothing kept therefore hold whether or not the pass created the folder.
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error))
    found.push_back(entry.path().filename());
  return found;
}

class UpdaterTest : public ::testing::Test {
 protected:
  UpdaterConfig config() {
    auto made = updater_config(server_.url(""), signer_.public_key_file(), "26.12.1", staging_);
    EXPECT_TRUE(made.has_value());
    return *made;
  }

  // One pass; answers its failure.
  std::optional<std::string> check() {
    // Each pass gets a new client, while pending_ and announced_ carry over from one pass to the
    // next. The settings are a local because run_update_check keeps only a reference to them,
    // which must hold until run_task returns.
    sdk::http::HttpClient http(io_.get_executor());
    const auto settings = config();
    return sdk::http::testing::run_task(
        io_, run_update_check(settings, http, pending_, [this] { ++announced_; }));
  }

  void offer_package(const std::string& package, const std::string& signature) {
    server_.answer("/stable/latest.json", 200,
                   manifest("27.0.0", server_.url("/package.tar"), signature));
    server_.answer("/package.tar", 200, package);
  }

  asio::io_context io_;
  ReleaseServer server_;
  testing::MinisignSigner signer_;
  PendingUpdate pending_;
  int announced_ = 0;
  sdk::store::testing::TempDirectory scratch_;
  // Built from scratch_, so it must be declared after it.
  const fs::path staging_ = scratch_.path() / "update";
  const std::string package_ = std::string(100'000, 'p') + "end";
};

TEST_F(UpdaterTest, ANewerSignedPackageIsDownloadedAndOfferedOnce) {
  // The signature is given in base64 here and as the plain text of the signature file in the
  // loop's test below; both forms are accepted.
  offer_package(package_, testing::to_base64(signer_.signature_file(package_)));

  EXPECT_EQ(check(), std::nullopt);
  EXPECT_TRUE(pending_.ready());
  EXPECT_EQ(announced_, 1);
  EXPECT_EQ(server_.requests(), (std::vector<std::string>{"/stable/latest.json", "/package.tar"}));
  // What was kept is exactly what was signed, and nothing else is left in the staging folder.
  EXPECT_EQ(files_in(staging_), std::vector<fs::path>{"package"});
  std::ifstream kept(staging_ / "package", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), package_);

  // While it waits to be installed, passes ask nothing.
  EXPECT_EQ(check(), std::nullopt);
  EXPECT_EQ(server_.requests().size(), 2u);
  EXPECT_EQ(announced_, 1);
}

// The cases share one fixture, so a package wrongly accepted in one would leave pending_ filled
// and show in the later ones too.
TEST_F(UpdaterTest, APackageThatIsNotTheSignedOneIsRefusedAndNothingKept) {
  const testing::MinisignSigner stranger;
  const struct {
    const char* name;
    std::string signature;
    const char* failure;
  } cases[] = {
      {"signed bytes differ", signer_.signature_file(package_ + "x"),
       "the package's signature does not match"},
      {"signed by another key", stranger.signature_file(package_),
       "the package was signed with another key"},
      {"no signature", "", "the signature is not a minisign signature"},
  };
  for (const auto& c : cases) {
    offer_package(package_, c.signature);
    EXPECT_EQ(check(), std::optional<std::string>(c.failure)) << c.name;
    EXPECT_FALSE(pending_.ready()) << c.name;
    EXPECT_EQ(announced_, 0) << c.name;
    EXPECT_TRUE(files_in(staging_).empty()) << c.name;
  }
}

TEST_F(UpdaterTest, AnInterruptedDownloadLeavesNothing) {
  server_.answer("/stable/latest.json", 200,
                 manifest("27.0.0", server_.url("/package.tar"), signer_.signature_file(package_)));
  // Announces 100,003 bytes and sends 1,000. The expected prefix shows that the pass fails in the
  // download, before the signature is looked at.
  server_.answer_cut_short("/package.tar", package_, 1000);

  const auto failure = check();
  ASSERT_TRUE(failure.has_value());
  EXPECT_TRUE(failure->starts_with("cannot download the update: ")) << *failure;
  EXPECT_FALSE(pending_.ready());
  EXPECT_EQ(announced_, 0);
  EXPECT_TRUE(files_in(staging_).empty());
}

// The signature "s" could not pass a check, so the two version cases also show that the version is
// compared first.
TEST_F(UpdaterTest, NoUpdateAndFailingManifestsDownloadNothing) {
  const struct {
    const char* name;
    unsigned status;
    std::string body;
    std::optional<std::string> failure;
  } cases[] = {
      {"204", 204, "", std::nullopt},
      {"same version", 200, manifest("26.12.1", server_.url("/package.tar"), "s"), std::nullopt},
      {"older version", 200, manifest("26.11.0", server_.url("/package.tar"), "s"), std::nullopt},
      {"error status", 500, "", "the release manifest answered status 500"},
      {"unreadable", 200, "<html>", "the release manifest has no version"},
  };
  for (const auto& c : cases) {
    server_.answer("/stable/latest.json", c.status, c.body);
    EXPECT_EQ(check(), c.failure) << c.name;
    EXPECT_FALSE(pending_.ready()) << c.name;
  }
  // The list covers all five cases, so a single package request in one of them fails here.
  for (const auto& target : server_.requests())
    EXPECT_EQ(target, "/stable/latest.json");
}

TEST_F(UpdaterTest, WithoutAKeyOrAnAddressThereIsNoUpdateTask) {
  const auto address = server_.url("");
  EXPECT_FALSE(updater_config(address, "", "26.12.1", staging_));
  EXPECT_FALSE(updater_config(address, " \n\t ", "26.12.1", staging_));
  EXPECT_FALSE(updater_config("", signer_.public_key_file(), "26.12.1", staging_));
  EXPECT_FALSE(updater_config(address, "not a key", "26.12.1", staging_));
  EXPECT_FALSE(updater_config("not a url", signer_.public_key_file(), "26.12.1", staging_));

  // A bare key line serves as well as the whole key file used above. The running version picks the
  // channel: 26.12.1 gives stable, 27.1.0-next.2 gives next.
  EXPECT_EQ(updater_config(address, signer_.key_line(), "26.12.1", staging_)->endpoint,
            address + "/stable/latest.json");
  EXPECT_EQ(updater_config(address, signer_.key_line(), "27.1.0-next.2", staging_)->endpoint,
            address + "/next/latest.json");
  EXPECT_TRUE(server_.requests().empty());
}

TEST_F(UpdaterTest, TheLoopClearsOldDownloadsAndAnnouncesFromItsRuntime) {
  fs::create_directories(staging_);
  std::ofstream(staging_ / "download-left-over") << "half";
  offer_package(package_, signer_.signature_file(package_));

  // Atomic because the callback adds to it on the runner's thread while this one polls it.
  std::atomic<int> announced{0};
  start_update_loop(
      io_.get_executor(), config(), pending_, [&] { ++announced; }, 10ms);
  std::thread runner([this] { io_.run(); });
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (announced == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(5ms);
  // The loop never ends by itself, so run() returns only when stopped. After the join nothing else
  // touches pending_ or the staging folder, and the checks below can read them without a lock.
  io_.stop();
  runner.join();

  EXPECT_EQ(announced, 1);
  EXPECT_TRUE(pending_.ready());
  EXPECT_EQ(server_.requests().size(), 2u);
  EXPECT_EQ(files_in(staging_), std::vector<fs::path>{"package"});
}

}  // namespace
}  // namespace halvorsine::desktop
