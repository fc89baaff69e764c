#pragma once
// A text that one thread replaces whole while others read it: a reader
// always gets a copy of the old or of the new text, never a mix of both.

#include <mutex>
#include <string>
#include <utility>

namespace vm {

class TSharedText {
public:
  TSharedText() = default;
  explicit TSharedText(std::string Text) : Text(std::move(Text)) {}
  TSharedText(const TSharedText &) = delete;
  TSharedText &operator=(const TSharedText &) = delete;

  std::string get() const {
    std::lock_guard guard(Lock);
    return Text;
  }
  void Set(std::string Value) {
    std::lock_guard guard(Lock);
    Text.swap(Value);
  }

private:
  mutable std::mutex Lock;
  std::string Text;
};

} // namespace vm
