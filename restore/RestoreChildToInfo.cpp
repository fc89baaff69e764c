/*
 * Turns entry texts into the rows of an icon list. ShowChild empties the list, has ReadEntry take
 * each text apart at its last bar, with ReadBool for the part behind it, and adds the readable
 * ones.
 */
#include "restore/RestoreChildToInfo.h"

#include "foundation/MyIconUtil.h"
#include "foundation/MyString.h"

#include <charconv>

namespace vm {

TRestoreChildToInfo::TRestoreChildToInfo()
    : LvFiles({{FileNameCaption, [](const TRestoreChildData &d) {
                  return TViewCell{d.FileName, d.ImageIndex, {}};
                }}}) {}

std::optional<bool> TRestoreChildToInfo::ReadBool(std::string_view Text) {
  if (MyString::SameTextNoCase(Text, "true"))
    return true;
  if (MyString::SameTextNoCase(Text, "false"))
    return false;
  long long value = 0;
  const char *end = Text.data() + Text.size();
  auto [stop, error] = std::from_chars(Text.data(), end, value);
  // The number must fill the whole text: "12x", an empty text and a number beyond long long all
  // give nothing, while "-1" gives true.
  if (Text.empty() || error != std::errc() || stop != end)
    return std::nullopt;
  return value != 0;
}

std::optional<TRestoreChildData> TRestoreChildToInfo::ReadEntry(std::string_view Entry) {
  size_t split = Entry.rfind('|');
  // "a|b|0" splits into the name "a|b" and false.
  if (split == std::string_view::npos || split == 0)
    return std::nullopt;
  std::optional<bool> isFile = ReadBool(Entry.substr(split + 1));
  if (!isFile)
    return std::nullopt;
  TRestoreChildData data;
  data.FileName = std::string(Entry.substr(0, split));
  data.IsFile = *isFile;
  return data;
}

void TRestoreChildToInfo::ShowChild(const std::vector<std::string> &ChildList) {
  TViewNode *root = LvFiles.Root();
  LvFiles.ClearChildren(root);
  int index = 0;
  for (const std::string &entry : ChildList) {
    std::optional<TRestoreChildData> data = ReadEntry(entry);
    if (!data)
      continue;
    data->ImageIndex = data->IsFile ? MyIconUtil::getIconByFileExt(data->FileName)
                                    : MyShellIconUtil::getFolderIcon();
    // The index counts only rows that are added, so the keys have no gaps where an entry was left
    // out.
    LvFiles.Add(root, std::to_string(index++), std::move(*data));
  }
}

const TRestoreChildData *TRestoreChildToInfo::Row(int Index) const {
  if (Index < 0 || Index >= Count())
    return nullptr;
  return LvFiles.Data(LvFiles.Root()->Child(Index));
}

} // namespace vm
