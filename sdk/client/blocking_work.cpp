#include "sdk/client/blocking_work.hpp"

namespace halvorsine::sdk::client {

boost::asio::thread_pool& blocking_pool() {
  static boost::asio::thread_pool pool(4);
  return pool;
}

}  // namespace halvorsine::sdk::client
