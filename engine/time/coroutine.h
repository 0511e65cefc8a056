#pragma once
// The coroutine library under one name: C++20's <coroutine>, or <experimental/coroutine> where the
// standard library predates it (the web toolchain's libc++ 13; its clang takes either).
#if __has_include(<coroutine>)
#include <coroutine>
namespace engine::coro {
using std::coroutine_handle;
using std::suspend_always;
}  // namespace engine::coro
#else
#include <experimental/coroutine>
namespace engine::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
}  // namespace engine::coro
#endif
