/*
 * Computes window rectangles from the ones passed in and keeps a short list of search texts that
 * can be loaded from and saved to an INI file. The placement functions hold no state, so the
 * caller applies each result itself.
 */
#include "restore/RestoreExplorerLayout.h"

#include "foundation/MyIniFile.h"

#include <algorithm>

namespace vm {

TPreviewPlacement RestoreExplorerPlacement::ShowPreview(const TWindowRect &WorkArea,
                                                        const TWindowRect &Dialog) {
  // With a work area 1920 wide and a dialog of 800, spare is 320 and the margin 160: the preview
  // starts at 160 and the dialog at 960. At 1000 and 600 spare is negative, so both become 480
  // wide, starting at 10 and 490.
  const int spare = WorkArea.Width - 2 * Dialog.Width;
  int width = Dialog.Width;
  int margin = 10;
  if (spare > 9)
    margin = spare / 2;
  else
    width = WorkArea.Width / 2 - 20;

  TPreviewPlacement placement;
  placement.Dialog = {WorkArea.Left + margin + width, Dialog.Top, width, Dialog.Height};
  placement.Preview = {placement.Dialog.Left - width, Dialog.Top, width, Dialog.Height};
  return placement;
}

TWindowRect RestoreExplorerPlacement::ClosePreview(const TWindowRect &WorkArea,
                                                   const TWindowRect &Dialog) {
  TWindowRect centred = Dialog;
  // Only Left is recomputed; the top and the size come back as passed in.
  centred.Left = WorkArea.Left + (WorkArea.Width - Dialog.Width) / 2;
  return centred;
}

TWindowRect RestoreExplorerPlacement::KeepInside(const TWindowRect &WorkArea,
                                                 const TWindowRect &Window) {
  TWindowRect inside = Window;
  const int right = WorkArea.Left + WorkArea.Width;
  const int bottom = WorkArea.Top + WorkArea.Height;
  // The left edge is applied last so that it wins for an oversized window: 1200 wide in an area of
  // 1000 starting at 0, the inner limit is -200 and the result 0.
  inside.Left = std::max(WorkArea.Left, std::min(Window.Left, right - Window.Width));
  inside.Top = std::max(WorkArea.Top, std::min(Window.Top, bottom - Window.Height));
  return inside;
}

void TSearchHistory::Add(const std::string &Text) {
  if (std::find(List.begin(), List.end(), Text) != List.end())
    return;
  // Cutting to one below the limit makes room, so the insertion brings the list back to exactly
  // MaxCount.
  if (List.size() >= MaxCount)
    List.resize(MaxCount - 1);
  List.insert(List.begin(), Text);
}

void TSearchHistory::Load(const TMyIniFile &Ini, const std::string &Section,
                          const std::string &Key) {
  List.clear();
  const int32_t count = Ini.ReadInteger(Section, Key + "Count", 0);
  for (int32_t i = 0; i < count && List.size() < MaxCount; ++i) {
    std::string text = Ini.ReadString(Section, Key + std::to_string(i), "");
    if (!text.empty())
      List.push_back(std::move(text));
  }
}

void TSearchHistory::Save(TMyIniFile &Ini, const std::string &Section,
                          const std::string &Key) const {
  // The old count must be read before it is overwritten, as it tells which keys are left over.
  // Going from five texts to three deletes keys 3 and 4.
  const int32_t before = Ini.ReadInteger(Section, Key + "Count", 0);
  // A text the file cannot carry is left out rather than leaving a gap.
  int32_t count = 0;
  for (const auto &text : List)
    if (Ini.WriteString(Section, Key + std::to_string(count), text))
      ++count;
  Ini.WriteInteger(Section, Key + "Count", count);
  for (int32_t i = count; i < before; ++i)
    Ini.DeleteKey(Section, Key + std::to_string(i));
}

} // namespace vm
