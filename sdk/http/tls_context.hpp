#pragma once

#include <memory>
#include <string>

#include "sdk/error.hpp"
#include "sdk/expected.hpp"

namespace boost::asio::ssl {
class context;
}

namespace halvorsine::sdk::http {

// A client TLS context: TLS 1.2 or newer, peers verified against the system's trust store and
// any extra certificates given in PEM.
Expected<std::shared_ptr<boost::asio::ssl::context>, Error> make_client_tls_context(
    const std::string& extra_trusted_certificates_pem);

}  // namespace halvorsine::sdk::http
