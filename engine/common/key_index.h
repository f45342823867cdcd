// KeyIndex: a set of byte-string keys (the engine's group and equality keys), each numbered in
// the order it was first added, so that the caller keeps what belongs to a key in a vector of its
// own indexed by that number.
//
// A hash table of open addressing: the keys' bytes live one after another in one buffer, and a
// slot holds only a key's number and part of its hash. A lookup touches one slot and, when the
// hash part matches, one key; it allocates nothing. (A node-based map of strings allocates a node,
// and for longer keys a string, per key, and chases a pointer or two per lookup.)
//
// Thread safety: none; a KeyIndex belongs to the thread that fills it. Const lookups of a filled
// index may run on several threads.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

class KeyIndex {
 public:
  static constexpr size_t kNone = static_cast<size_t>(-1);

  // The number of `key`, adding it (numbered size()) when new; `added` says which.
  std::pair<size_t, bool> Insert(std::string_view key) {
    const uint64_t h = Hash(key);
    if ((count_ + 1) * 4 > slots_.size() * 3) Grow();
    const size_t mask = slots_.size() - 1;
    for (size_t i = h & mask;; i = (i + 1) & mask) {
      const uint64_t slot = slots_[i];
      if (slot == 0) {
        if (count_ >= kMaxKeys) throw std::length_error("too many distinct keys");
        const size_t n = count_++;
        starts_.push_back(bytes_.size());
        bytes_.append(key);
        hashes_.push_back(h);
        slots_[i] = (h & kTagMask) | (n + 1);
        return {n, true};
      }
      const size_t n = (slot & kNumberMask) - 1;
      if ((slot & kTagMask) == (h & kTagMask) && KeyAt(n) == key) return {n, false};
    }
  }

  // The number of `key`, or kNone when it was never added.
  size_t Find(std::string_view key) const {
    if (count_ == 0) return kNone;
    const uint64_t h = Hash(key);
    const size_t mask = slots_.size() - 1;
    for (size_t i = h & mask;; i = (i + 1) & mask) {
      const uint64_t slot = slots_[i];
      if (slot == 0) return kNone;
      const size_t n = (slot & kNumberMask) - 1;
      if ((slot & kTagMask) == (h & kTagMask) && KeyAt(n) == key) return n;
    }
  }

  size_t size() const { return count_; }
  std::string_view KeyAt(size_t n) const {
    const size_t end = n + 1 < count_ ? starts_[n + 1] : bytes_.size();
    return std::string_view(bytes_).substr(starts_[n], end - starts_[n]);
  }
  void Clear() {
    slots_.clear();
    starts_.clear();
    hashes_.clear();
    bytes_.clear();
    count_ = 0;
  }

 private:
  // A slot: 0 when empty, else the high bits of the key's hash and the key's number plus one.
  static constexpr int kNumberBits = 36;
  static constexpr uint64_t kNumberMask = (uint64_t{1} << kNumberBits) - 1;
  static constexpr uint64_t kTagMask = ~kNumberMask;
  static constexpr size_t kMaxKeys = kNumberMask - 1;

  static uint64_t Hash(std::string_view key) {
    // The slot is chosen by the low bits and checked by the high ones; mixing spreads both.
    uint64_t h = std::hash<std::string_view>{}(key);
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    return h;
  }

  void Grow() {
    std::vector<uint64_t> slots(slots_.empty() ? 16 : slots_.size() * 2, 0);
    const size_t mask = slots.size() - 1;
    for (size_t n = 0; n < count_; ++n) {
      size_t i = hashes_[n] & mask;
      while (slots[i] != 0) i = (i + 1) & mask;
      slots[i] = (hashes_[n] & kTagMask) | (n + 1);
    }
    slots_ = std::move(slots);
  }

  std::vector<uint64_t> slots_;   // a power of two of them, at most three quarters used
  std::vector<size_t> starts_;    // per key: where its bytes start in bytes_
  std::vector<uint64_t> hashes_;  // per key: its hash (for growing without hashing again)
  std::string bytes_;
  size_t count_ = 0;
};

}  // namespace engine
