/*
 * Expands the method list into two constant arrays, one of names and one of handlers. MethodId
 * comes from the same list, so an id is the index into both, and a method added to the list gets
 * all three in step.
 */
#include "core/rpc/method_table.hpp"

#include <array>

namespace halvorsine::rpc {
namespace {

constexpr std::array<MethodInfo, kMethodCount> kMethodInfos{{
#define HALVORSINE_RPC_METHOD(table, group, cls, name, needs_object, args, result, body) \
  {table, #cls, #name, #cls "." #name, needs_object},
#include "core/rpc/method_list.inc"
#undef HALVORSINE_RPC_METHOD
}};

constexpr std::array<Handler, kMethodCount> kHandlers{{
#define HALVORSINE_RPC_METHOD(table, group, cls, name, needs_object, args, result, body) \
  &handle_##cls##_##name,
#include "core/rpc/method_list.inc"
#undef HALVORSINE_RPC_METHOD
}};

}  // namespace

std::span<const MethodInfo> method_infos() {
  return kMethodInfos;
}

const MethodInfo& method_info(MethodId id) {
  return kMethodInfos[static_cast<std::size_t>(id)];
}

const MethodInfo* find_method(std::string_view class_name, std::string_view method_name) {
  if (class_name.empty() || method_name.empty())
    return nullptr;
  for (const MethodInfo& info : kMethodInfos) {
    if (info.class_name == class_name && info.method_name == method_name)
      return &info;
  }
  return nullptr;
}

// The id is the distance from the start of the array, so info must be a reference into
// kMethodInfos, never a copy of an entry.
MethodId method_id(const MethodInfo& info) {
  return static_cast<MethodId>(&info - kMethodInfos.data());
}

Handler method_handler(MethodId id) {
  return kHandlers[static_cast<std::size_t>(id)];
}

}  // namespace halvorsine::rpc
