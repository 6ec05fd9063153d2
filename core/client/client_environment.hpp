#pragma once

#include <filesystem>

#include "sdk/client/homeserver_resolution.hpp"

namespace halvorsine::client {

// What every client of this process is built with, set once at start-up (or by a test).
struct ClientEnvironment {
  // Where store locations are resolved: the application data directory. Empty means the
  // process's current directory, which the shell sets to the data directory at start-up.
  std::filesystem::path data_directory;
  // Where the discovery document of a server name is asked for. Empty means the standard place;
  // tests point it at a stand-in server on loopback.
  sdk::client::DiscoveryLocator discovery_locator;
  // Whether a widget may be a plain-http page on this machine's loopback address, where tests
  // serve their widget pages. Off in the program: widgets are https pages.
  bool loopback_http_widgets = false;
  // Whether a call service may be a plain-http address on loopback, where tests run their token
  // service. Off in the program: call services are https addresses.
  bool loopback_http_call_services = false;
};

// A copy of the current environment. Thread-safe.
ClientEnvironment client_environment();
void set_client_environment(ClientEnvironment environment);

// The data directory of the environment, as an absolute path.
std::filesystem::path data_directory();

}  // namespace halvorsine::client
