#pragma once
// The hint operations of one computer's program: the restore pop-up's
// notices, its close time and the Mobile page button, posted as UI changes
// through MyHintAppApi. Made before the restore operations and the mobile
// box that call them; the windows set the faces' hooks once they are made
// and clear them when they go. Freed after the UI change queue, so no
// queued change outlives the faces it shows.

#include "app/HintApi.h"

namespace vm {

struct THintSettingInfo;

struct TProgramHints {
  explicit TProgramHints(const THintSettingInfo &Setting) : Parts{Setting, Faces, Posts} {}
  TProgramHints(const TProgramHints &) = delete;
  TProgramHints &operator=(const TProgramHints &) = delete;

  THintFaceInfo Faces;
  THintFaceQueue Posts;
  THintParts Parts;
  // What the restore operations call when a job starts and completes.
  THintRestoreHints RestoreHints{Parts};
};

} // namespace vm
