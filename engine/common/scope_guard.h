// Scope guards: state changed for the length of a scope and put back however the scope ends, by
// return or by exception (cleanup on the error path is never a reset in `catch (...)`).
//
// Thread safety: each guard belongs to the thread that made it, as does the state it guards.
#pragma once

#include <utility>

namespace engine {

// Raises a counter (a nesting level, a depth) and lowers it again at the end of the scope.
template <typename T>
class ScopedIncrement {
 public:
  explicit ScopedIncrement(T& counter) : counter_(counter) { ++counter_; }
  ~ScopedIncrement() { --counter_; }
  ScopedIncrement(const ScopedIncrement&) = delete;
  ScopedIncrement& operator=(const ScopedIncrement&) = delete;

 private:
  T& counter_;
};

// Sets a variable and gives it back its previous value at the end of the scope.
template <typename T>
class ScopedValue {
 public:
  ScopedValue(T& target, T value) : target_(target), saved_(std::move(target)) {
    target_ = std::move(value);
  }
  ~ScopedValue() { target_ = std::move(saved_); }
  ScopedValue(const ScopedValue&) = delete;
  ScopedValue& operator=(const ScopedValue&) = delete;

 private:
  T& target_;
  T saved_;
};

// Runs `fn` at the end of the scope. REQUIRES: fn does not throw.
template <typename Fn>
class ScopeExit {
 public:
  explicit ScopeExit(Fn fn) : fn_(std::move(fn)) {}
  ~ScopeExit() { fn_(); }
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;

 private:
  Fn fn_;
};

}  // namespace engine
