#pragma once

#include <boost/asio/awaitable.hpp>
#include <optional>
#include <span>
#include <string_view>

#include "core/rpc/method_table.hpp"
#include "core/rpc/request.hpp"

namespace halvorsine::rpc {

// A class outside the twelve tables, searched after them. Only test builds install one.
struct ExtraMethod {
  std::string_view name;
  Handler handler;
};
struct ExtraClass {
  std::string_view class_name;
  std::span<const ExtraMethod> methods;
};
void set_extra_class(const ExtraClass* extra);

// Finds the method and runs its handler on the caller's task. Answers nothing (*not found*)
// when no table holds the pair; nothing of the request is read before a match.
boost::asio::awaitable<std::optional<CallOutcome>> dispatch_call(RpcRequest& request,
                                                                 std::string_view class_name,
                                                                 std::string_view method_name);

}  // namespace halvorsine::rpc
