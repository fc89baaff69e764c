#pragma once
// Where the restore explorer and the preview window stand on the screen,
// and the search texts it remembers. Pure rules, no windows: the dialog
// applies them.

#include <cstdint>
#include <string>
#include <vector>

namespace vm {

class TMyIniFile;

// A window's outer rectangle in screen pixels.
struct TWindowRect {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
  bool operator==(const TWindowRect &) const = default;
};

// The native handle of a window (0: none), as the window system knows it.
using TWindowHandle = uint64_t;

struct TPreviewPlacement {
  // The dialog, moved (and narrowed when both do not fit).
  TWindowRect Dialog;
  // The preview window: the dialog's size, directly left of it.
  TWindowRect Preview;
  bool operator==(const TPreviewPlacement &) const = default;
};

class RestoreExplorerPlacement {
public:
  // Both windows side by side, centred in the work area. When two dialog
  // widths leave 9 pixels or less, the dialog becomes half the work area
  // less 20 pixels wide and the pair starts 10 pixels in.
  static TPreviewPlacement ShowPreview(const TWindowRect &WorkArea, const TWindowRect &Dialog);
  // The dialog alone, centred again across the work area.
  static TWindowRect ClosePreview(const TWindowRect &WorkArea, const TWindowRect &Dialog);
  // The window moved as little as needed to lie inside the work area (its
  // top left corner inside when it is larger).
  static TWindowRect KeepInside(const TWindowRect &WorkArea, const TWindowRect &Window);
};

// The search texts of a name-search box: at most MaxCount, newest first.
// Kept in the INI file under the form's section: the key + "Count" and
// the key + 0, 1, ...
class TSearchHistory {
public:
  static constexpr size_t MaxCount = 10;

  // A text already listed stays where it is; otherwise it goes first and
  // the oldest drops out when the list is full.
  void Add(const std::string &Text);
  const std::vector<std::string> &Texts() const { return List; }

  // Empty texts and those past MaxCount are skipped.
  void Load(const TMyIniFile &Ini, const std::string &Section, const std::string &Key);
  // Rewrites the keys; entries beyond the list are removed.
  void Save(TMyIniFile &Ini, const std::string &Section, const std::string &Key) const;

private:
  std::vector<std::string> List;
};

} // namespace vm
