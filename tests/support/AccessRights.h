#pragma once
// Tests run as root in CI, where file permissions do not keep anything out.
// While this object lives, the calling thread (and every thread it starts)
// is held to the permission bits like any user: the capabilities that
// override them are taken out of its effective set, and put back after.

#include <functional>

namespace vm::test {

class TWithoutAccessOverride {
public:
  TWithoutAccessOverride();
  ~TWithoutAccessOverride();
  TWithoutAccessOverride(const TWithoutAccessOverride &) = delete;
  TWithoutAccessOverride &operator=(const TWithoutAccessOverride &) = delete;

  // True when permission bits now keep this thread out (also when it never
  // had the capabilities).
  bool IsHeld() const { return Held; }

private:
  bool Held = false;
  bool Dropped = false;
  unsigned Saved[2] = {0, 0};
};

// Runs Start on a thread of its own whose bounding set lacks the
// capabilities that override the permission bits, so that every program
// Start starts is held to them for its whole life, also when it runs as
// root (an exec gives root only what the bounding set holds). False, and
// Start not run, when they cannot be dropped; without them to begin with
// Start runs on this thread.
bool StartHeldToPermissions(const std::function<void()> &Start);

} // namespace vm::test
