#include "sdk/http/request.hpp"

#include "sdk/http/request_url.hpp"

namespace halvorsine::sdk::http {

std::string_view method_name(Method method) {
  switch (method) {
    case Method::get:
      return "GET";
    case Method::post:
      return "POST";
    case Method::put:
      return "PUT";
    case Method::delete_:
      return "DELETE";
  }
  return "GET";
}

std::ostream& operator<<(std::ostream& out, const Request& request) {
  return out << method_name(request.method) << " " << path_for_log(request.url);
}

}  // namespace halvorsine::sdk::http
