#pragma once

// The one shape of every method handler, instantiated per method from its declaration in the
// method list: (1) resolve `self` to an object of the method's class, unless the method works
// on none; (2) decode the arguments with the method's argument list; (3) run the body with the
// object and the arguments; (4) answer through the respond operation of the method's result
// kind. The first failure is the answer; steps 1 and 2 never suspend.
//
// A body is a function of the object (when there is one) and the decoded arguments in order.
// It gives the value of its result kind, or `Expected<value, CoreError>`, or nothing (for the
// empty result), either directly or as an awaitable.

#include <boost/asio/awaitable.hpp>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "core/rpc/arg_lists.hpp"
#include "core/rpc/method_table.hpp"
#include "core/rpc/result_kinds.hpp"
#include "core/rpc/self_lookup.hpp"

namespace halvorsine::rpc {

// The class of a method that works on no object: `self` is never read.
struct NoSelf {};

template <bool needs_object, class Class>
using SelfOf = std::conditional_t<needs_object, Class, NoSelf>;

// The body of a method whose module has not landed yet: after the self step and the argument
// decoding it answers "not implemented: <Class>.<method>".
template <MethodId Id>
struct NotBuilt {
  static constexpr MethodId kId = Id;
};

// How the method list marks such a method.
struct NotBuiltMark {};
inline constexpr NotBuiltMark not_built{};

template <MethodId Id>
constexpr NotBuilt<Id> method_body(NotBuiltMark) {
  return {};
}
template <MethodId Id, class Body>
constexpr Body method_body(Body body) {
  return body;
}

namespace handler_shape {

template <class T>
struct IsAwaitable : std::false_type {};
template <class T>
struct IsAwaitable<boost::asio::awaitable<T>> : std::true_type {};

template <class T>
struct IsNotBuilt : std::false_type {};
template <MethodId Id>
struct IsNotBuilt<NotBuilt<Id>> : std::true_type {};

template <class T>
struct AwaitedOf {
  using type = T;
};
template <class T>
struct AwaitedOf<boost::asio::awaitable<T>> {
  using type = T;
};

template <class Value, class Outcome>
Expected<Value, CoreError> to_outcome(Outcome&& outcome) {
  if constexpr (std::is_same_v<std::remove_cvref_t<Outcome>, Expected<Value, CoreError>>) {
    return std::forward<Outcome>(outcome);
  } else {
    return Value(std::forward<Outcome>(outcome));
  }
}

// Step 1: the object, as the first element of the body's call; nothing for `NoSelf`.
template <class Self>
auto resolve_self(const RpcRequest& request) {
  if constexpr (std::is_same_v<Self, NoSelf>) {
    return Expected<std::tuple<>, RpcError>(std::tuple<>());
  } else {
    using Resolved = Expected<std::tuple<std::shared_ptr<Self>>, RpcError>;
    auto self = self_as<Self>(request);
    if (!self)
      return Resolved(unexpected(std::move(self.error())));
    return Resolved(std::tuple<std::shared_ptr<Self>>(std::move(*self)));
  }
}

// Step 3: runs the body with the object and the arguments.
template <class Result, auto Body, class Call>
boost::asio::awaitable<Expected<typename Result::Value, CoreError>> run_body(Call call) {
  using Value = typename Result::Value;
  using BodyType = std::remove_cvref_t<decltype(Body)>;
  if constexpr (IsNotBuilt<BodyType>::value) {
    co_return unexpected(
        CoreError::sdk("not implemented: " + std::string(method_info(BodyType::kId).full_name)));
  } else {
    using Returned = decltype(std::apply(Body, std::move(call)));
    using Given = typename AwaitedOf<Returned>::type;
    if constexpr (IsAwaitable<Returned>::value && std::is_void_v<Given>) {
      co_await std::apply(Body, std::move(call));
      co_return Value{};
    } else if constexpr (IsAwaitable<Returned>::value) {
      Given given = co_await std::apply(Body, std::move(call));
      co_return to_outcome<Value>(std::move(given));
    } else if constexpr (std::is_void_v<Given>) {
      std::apply(Body, std::move(call));
      co_return Value{};
    } else {
      co_return to_outcome<Value>(std::apply(Body, std::move(call)));
    }
  }
}

}  // namespace handler_shape

// g++ 12 takes the coroutine frame's own operator delete for a mismatch with the frame
// allocator it inlined (a known false positive of -Wmismatched-new-delete with coroutines).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
template <class Self, class Args, class Result, auto Body>
boost::asio::awaitable<CallOutcome> generated_handler(RpcRequest& request) {
  auto self = handler_shape::resolve_self<Self>(request);
  if (!self)
    co_return std::move(self.error());
  auto args = Args::decode(request);
  if (!args)
    co_return std::move(args.error());
  auto call = std::tuple_cat(std::move(*self), std::move(*args));
  auto outcome = co_await handler_shape::run_body<Result, Body>(std::move(call));
  co_return respond<Result>(request, std::move(outcome));
}
#pragma GCC diagnostic pop

}  // namespace halvorsine::rpc
