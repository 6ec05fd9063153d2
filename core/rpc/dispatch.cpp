/*
 * Picks the handler for a class and method name and awaits it within the caller's coroutine. The
 * room list filter is matched first, then the method tables, then the extra class if one is
 * installed. The first match wins, so an extra class cannot replace a table method.
 */
#include "core/rpc/dispatch.hpp"

#include <atomic>

#include "core/rpc/room_list_filter.hpp"

namespace halvorsine::rpc {
namespace {

// Not owned, so the installed object must outlive the calls that may search it.
std::atomic<const ExtraClass*> g_extra_class{nullptr};

Handler find_extra_handler(std::string_view class_name, std::string_view method_name) {
  const ExtraClass* extra = g_extra_class.load();
  if (extra == nullptr || method_name.empty() || extra->class_name != class_name) return nullptr;
  for (const ExtraMethod& method : extra->methods) {
    if (method.name == method_name) return method.handler;
  }
  return nullptr;
}

}  // namespace

void set_extra_class(const ExtraClass* extra) { g_extra_class.store(extra); }

boost::asio::awaitable<std::optional<CallOutcome>> dispatch_call(RpcRequest& request,
                                                                 std::string_view class_name,
                                                                 std::string_view method_name) {
  if (class_name == "RoomListSubscription" && method_name == "setFilter") {
    co_return answer_set_filter(request);
  }
  Handler handler = nullptr;
  if (const MethodInfo* info = find_method(class_name, method_name)) {
    handler = method_handler(method_id(*info));
  } else {
    handler = find_extra_handler(class_name, method_name);
  }
  // A table method without a handler ends here too, without a search of the extra class.
  if (handler == nullptr) co_return std::nullopt;
  CallOutcome outcome = co_await handler(request);
  co_return outcome;
}

}  // namespace halvorsine::rpc
