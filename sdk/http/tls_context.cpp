/*
 * Builds the client's TLS context step by step and turns a reported failure into a local error
 * with the cause in its message.
 */
#include "sdk/http/tls_context.hpp"

#include <boost/asio/buffer.hpp>
#include <boost/asio/ssl/context.hpp>

namespace halvorsine::sdk::http {

Expected<std::shared_ptr<boost::asio::ssl::context>, Error> make_client_tls_context(
    const std::string& extra_trusted_certificates_pem) {
  namespace ssl = boost::asio::ssl;
  auto context = std::make_shared<ssl::context>(ssl::context::tls_client);
  boost::system::error_code error;
  // The tls_client method negotiates the version, so the older protocols are switched off one by
  // one.
  context->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 |
                           ssl::context::no_sslv3 | ssl::context::no_tlsv1 |
                           ssl::context::no_tlsv1_1,
                       error);
  if (!error)
    context->set_default_verify_paths(error);
  if (error)
    return unexpected(Error::local("could not set TLS up: " + error.message()));
  if (!extra_trusted_certificates_pem.empty()) {
    // These certificates are added to the default trust store and do not replace it.
    context->add_certificate_authority(boost::asio::buffer(extra_trusted_certificates_pem), error);
    if (error) {
      return unexpected(Error::local("could not add a trusted certificate: " + error.message()));
    }
  }
  // Without this mode a client would go on with a server whose certificate fails verification.
  context->set_verify_mode(ssl::verify_peer);
  return context;
}

}  // namespace halvorsine::sdk::http
