#pragma once
// A dictionary of owned values under exact, case-sensitive text keys that
// keeps the order in which its keys were added: walking it is the same on
// every run, and a value keeps its address for as long as it is held (until
// its key is removed).

#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vm {

template <class TValue> class TStringDictionary {
public:
  // Nothing when the key is absent.
  TValue *Find(const std::string &Key) const {
    auto found = Index.find(Key);
    return found == Index.end() ? nullptr : Values[found->second].get();
  }
  // Adds a value under a key that is absent; for a key that is present the
  // value held stays and is returned.
  TValue &Add(const std::string &Key, std::unique_ptr<TValue> Value) {
    if (TValue *held = Find(Key))
      return *held;
    Index.emplace(Key, Values.size());
    Values.push_back(std::move(Value));
    return *Values.back();
  }
  // Frees the value of a key; nothing when the key is absent. The values
  // after it keep their order.
  void Remove(const std::string &Key) {
    auto found = Index.find(Key);
    if (found == Index.end())
      return;
    const size_t at = found->second;
    Index.erase(found);
    Values.erase(Values.begin() + static_cast<std::ptrdiff_t>(at));
    for (auto &[key, index] : Index)
      if (index > at)
        --index;
  }
  size_t Count() const { return Values.size(); }

  // The values in the order their keys were added.
  template <class TVisit> void ForEach(TVisit &&Visit) const {
    for (const auto &value : Values)
      Visit(*value);
  }

private:
  std::vector<std::unique_ptr<TValue>> Values;
  std::unordered_map<std::string, size_t> Index;
};

} // namespace vm
