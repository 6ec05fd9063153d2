/*
 * Runs a homeserver for one test by calling an external launcher, with a fresh temporary directory
 * for its state. The constructor chain creates the directory, starts the server and then reads the
 * state file the launcher was given, which supplies the server's directory and any sign-in
 * details. The destructor stops the server through the same state file before deleting the
 * directory. Requests are counted from the server's own log, not tracked here.
 */
#include "tests/homeserver/private_homeserver.hpp"

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <stdexcept>

namespace halvorsine::test_homeserver {
namespace {

const char* kLogFile = "homeserver.log";

// Two random numbers make the name, so that homeservers running side by side get separate
// directories.
std::filesystem::path fresh_state_directory() {
  std::random_device random;
  const auto name = "halvorsine-homeserver-" + std::to_string(random()) + std::to_string(random());
  auto directory = std::filesystem::temp_directory_path() / name;
  std::filesystem::create_directories(directory);
  return directory;
}

std::string quoted(const std::filesystem::path& path) {
  return "'" + path.string() + "'";
}

std::string launcher() {
  return HALVORSINE_HOMESERVERCTL;
}

// Starts the server and answers its state file; throws when it does not come up.
std::filesystem::path start_server(const std::filesystem::path& directory,
                                   const PrivateHomeserverOptions& options) {
  const auto state_file = directory / "state.json";
  // With the default options the arguments end in "--access-token-lifetime 300"; each sign-in
  // option appends its own flag.
  const auto command =
      launcher() + " start --state " + quoted(state_file) + " --access-token-lifetime " +
      std::to_string(options.access_token_lifetime.count()) +
      (options.single_sign_on ? " --oidc" : "") + (options.oauth ? " --oauth" : "") + " >/dev/null";
  if (std::system(command.c_str()) != 0) {
    // The constructor has not finished at this point, so the destructor will not run and the
    // directory must be removed here.
    std::filesystem::remove_all(directory);
    throw std::runtime_error("the private homeserver did not start");
  }
  return state_file;
}

// A missing, empty or malformed file gives a discarded value instead of an exception. Callers test
// is_object(), which is false for it.
nlohmann::json read_state(const std::filesystem::path& state_file) {
  std::ifstream in(state_file);
  return nlohmann::json::parse(in, nullptr, /*allow_exceptions=*/false);
}

std::filesystem::path server_directory(const std::filesystem::path& state_file) {
  const auto state = read_state(state_file);
  if (!state.is_object() || !state.contains("dir") || !state["dir"].is_string())
    throw std::runtime_error("the private homeserver's state file names no directory");
  return state["dir"].get<std::string>();
}

// The result follows the state file, not the options. Without an "oidc" entry there is none, but
// an entry lacking one of the four keys makes at() throw. The values are listed in the field order
// of SingleSignOn.
std::optional<SingleSignOn> single_sign_on_of(const std::filesystem::path& state_file) {
  const auto state = read_state(state_file);
  if (!state.is_object() || !state.contains("oidc"))
    return std::nullopt;
  const auto& oidc = state["oidc"];
  return SingleSignOn{oidc.at("issuer"), oidc.at("idp_id"), oidc.at("login"), oidc.at("password")};
}

std::optional<OAuthServer> oauth_of(const std::filesystem::path& state_file) {
  const auto state = read_state(state_file);
  if (!state.is_object() || !state.contains("oauth"))
    return std::nullopt;
  const auto& oauth = state["oauth"];
  return OAuthServer{oauth.at("issuer"), oauth.at("login"), oauth.at("password")};
}

}  // namespace

// Delegates so that the new directory's name is available as a parameter to the member
// initializers.
PrivateHomeserver::PrivateHomeserver(PrivateHomeserverOptions options)
    : PrivateHomeserver(fresh_state_directory(), options) {}

// The initializers depend on each other and run in the order the members are declared: the
// directory must exist before the start, and the state file is read after it. Reordering the
// members in the class would break this.
PrivateHomeserver::PrivateHomeserver(std::filesystem::path state_directory,
                                     PrivateHomeserverOptions options)
    : state_directory_(std::move(state_directory)),
      state_file_(start_server(state_directory_, options)),
      server_directory_(server_directory(state_file_)),
      server_(read_state_file(state_file_)),
      single_sign_on_(single_sign_on_of(state_file_)),
      oauth_(oauth_of(state_file_)) {}

const SingleSignOn& PrivateHomeserver::single_sign_on() const {
  if (!single_sign_on_)
    throw std::logic_error("this homeserver was started without single sign-on");
  return *single_sign_on_;
}

const OAuthServer& PrivateHomeserver::oauth() const {
  if (!oauth_)
    throw std::logic_error("this homeserver was started without delegated sign-in");
  return *oauth_;
}

PrivateHomeserver::~PrivateHomeserver() {
  // Must come before the removal, because the stop command needs the state file inside that
  // directory.
  const auto command = launcher() + " stop --state " + quoted(state_file_) + " >/dev/null";
  [[maybe_unused]] const int ignored = std::system(command.c_str());
  std::error_code error;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(state_directory_, error);
}

std::size_t PrivateHomeserver::logged_requests(std::string_view request) const {
  // An access line ends with: <status> "<method> <path> HTTP/1.1" ...
  const std::string wanted = "\"" + std::string(request) + " ";
  // A log that cannot be opened yields no lines, so the count is 0.
  std::ifstream log(server_directory_ / kLogFile);
  std::size_t count = 0;
  for (std::string line; std::getline(log, line);) {
    if (line.find(wanted) != std::string::npos)
      ++count;
  }
  return count;
}

}  // namespace halvorsine::test_homeserver
