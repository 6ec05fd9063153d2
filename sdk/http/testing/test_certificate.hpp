#pragma once

// A throwaway self-signed certificate made with the openssl tool, for TLS tests.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

namespace halvorsine::sdk::http::testing {

struct TestCertificate {
  std::filesystem::path directory;  // removed with the last copy of this value
  std::string certificate_file;
  std::string private_key_file;
  std::string certificate_pem;
  std::shared_ptr<const void> removal;
};

// `subject_alt_names` as openssl writes them, e.g. "DNS:localhost". None when openssl is missing
// or fails.
inline std::optional<TestCertificate> make_test_certificate(const std::string& subject_alt_names) {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "halvorsine-cert-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr)
    return std::nullopt;
  TestCertificate result;
  result.directory = pattern;
  result.removal =
      std::shared_ptr<const void>(nullptr, [directory = result.directory](const void*) {
        std::error_code ignored;
        std::filesystem::remove_all(directory, ignored);
      });
  result.certificate_file = (result.directory / "certificate.pem").string();
  result.private_key_file = (result.directory / "key.pem").string();
  const std::string command =
      "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
      " -subj /CN=halvorsine-test -addext 'subjectAltName=" +
      subject_alt_names + "'" + " -keyout '" + result.private_key_file + "' -out '" +
      result.certificate_file + "' >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0)
    return std::nullopt;
  std::ifstream file(result.certificate_file);
  std::stringstream pem;
  pem << file.rdbuf();
  result.certificate_pem = pem.str();
  return result;
}

}  // namespace halvorsine::sdk::http::testing
