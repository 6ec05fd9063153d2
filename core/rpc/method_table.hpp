#pragma once

#include <boost/asio/awaitable.hpp>
#include <cstddef>
#include <span>
#include <string_view>

#include "core/rpc/request.hpp"

namespace halvorsine::rpc {

// One method of every table, numbered in table order.
enum class MethodId : std::uint16_t {
#define HALVORSINE_RPC_METHOD(table, group, cls, name, needs_object, args, result, body) \
  cls##_##name,
#include "core/rpc/method_list.inc"
#undef HALVORSINE_RPC_METHOD
};

inline constexpr std::size_t kMethodCount = 0
#define HALVORSINE_RPC_METHOD(table, group, cls, name, needs_object, args, result, body) +1
#include "core/rpc/method_list.inc"
#undef HALVORSINE_RPC_METHOD
    ;

using Handler = boost::asio::awaitable<CallOutcome> (*)(RpcRequest&);

// Every method's handler, `handle_<Class>_<method>`, made from its declaration in the method
// list; each group of methods has its handlers compiled in a file of its own.
#define HALVORSINE_RPC_METHOD(table, group, cls, name, needs_object, args, result, body) \
  boost::asio::awaitable<CallOutcome> handle_##cls##_##name(RpcRequest& request);
#include "core/rpc/method_list.inc"
#undef HALVORSINE_RPC_METHOD

struct MethodInfo {
  int table;
  std::string_view class_name;
  std::string_view method_name;
  std::string_view full_name;  // "Class.method"
  bool needs_object;
};

// Every method's names, in table order.
std::span<const MethodInfo> method_infos();
const MethodInfo& method_info(MethodId id);

// Finds (class, method) in the tables, searching them in number order; null when no table
// holds it. Names match byte for byte; an empty name matches nothing.
const MethodInfo* find_method(std::string_view class_name, std::string_view method_name);
MethodId method_id(const MethodInfo& info);
Handler method_handler(MethodId id);

}  // namespace halvorsine::rpc
