#include "core/client/loopback_host.hpp"

namespace halvorsine::client {

bool is_loopback_host(boost::urls::url_view url) {
  switch (url.host_type()) {
    case boost::urls::host_type::ipv4:
      return url.host_ipv4_address() == boost::urls::ipv4_address::loopback();
    case boost::urls::host_type::ipv6:
      return url.host_ipv6_address() == boost::urls::ipv6_address::loopback();
    case boost::urls::host_type::name:
      return url.encoded_host() == "localhost";
    default:
      return false;
  }
}

}  // namespace halvorsine::client
