/*
 * Holds the menu as one flat list whose sections are told apart only by counting separators, and
 * the LAN address selection of the settings view. SeparatorIndex and FindInSection give positions
 * for Insert, Remove and Entry; any insert or removal can shift them, so they must be looked up
 * again. Edits are silent until the caller calls Changed().
 */
#include "network/NetworkModeViews.h"

#include <algorithm>

namespace vm {

namespace {

TNetworkMenuEntry Fixed(std::string Name, std::string Caption) {
  return {std::move(Name), std::move(Caption), TNetworkMenuKind::Fixed};
}

TNetworkMenuEntry Separator() {
  return {"", TNetworkMenuView::SeparatorCaption, TNetworkMenuKind::Separator};
}

} // namespace

// The three separators in a row enclose two empty sections, groups and then addresses. Their
// number and order must stay, since callers address sections by number.
TNetworkMenuView::TNetworkMenuView()
    : Entries{Fixed("miLocalNetwork", "Local Network"),
              Separator(),
              Separator(),
              Separator(),
              Fixed("SignupaGroup1",
                    "Sign Up a Group ( Computers can backup files to each other by joining a "
                    "same group )"),
              Fixed("JoinaGroup1", "Join a Group ( If you have already signed up a group )"),
              Fixed("ConnecttoaComputer1", "Connect to a Computer ( for Advanced Users )")},
      ButtonCaption(std::string(ButtonPrefix) + "Local Network") {}

int TNetworkMenuView::SeparatorIndex(int N) const {
  int seen = 0;
  for (size_t i = 0; i < Entries.size(); ++i) {
    if (!Entries[i].getIsSeparator())
      continue;
    if (seen == N)
      return static_cast<int>(i);
    ++seen;
  }
  return -1;
}

int TNetworkMenuView::FindInSection(int Section, const std::string &Caption) const {
  int section = 0;
  for (size_t i = 0; i < Entries.size(); ++i) {
    if (Entries[i].getIsSeparator()) {
      // Passing the separator that closes the section ends the search, so an equal caption further
      // down is not found.
      if (++section > Section)
        return -1;
      continue;
    }
    if (section == Section && Entries[i].Caption == Caption)
      return static_cast<int>(i);
  }
  return -1;
}

void TNetworkMenuView::Insert(int Index, TNetworkMenuEntry Entry) {
  const int at = std::clamp(Index, 0, static_cast<int>(Entries.size()));
  Entries.insert(Entries.begin() + at, std::move(Entry));
}

// Index must be a valid position, as erase does not check it; callers test for -1 first.
void TNetworkMenuView::Remove(int Index) { Entries.erase(Entries.begin() + Index); }

void TNetworkMenuView::SetButtonCaption(std::string Value) { ButtonCaption = std::move(Value); }

void TNetworkMenuView::Changed() {
  if (OnChanged)
    OnChanged();
}

std::string TNetworkSettingsView::getSelectedIp() const {
  if (IpIndex < 0 || IpIndex >= static_cast<int>(IpList.size()))
    return {};
  return IpList[static_cast<size_t>(IpIndex)];
}

void TNetworkSettingsView::SelectIp(const std::string &Ip) {
  auto found = std::find(IpList.begin(), IpList.end(), Ip);
  if (found != IpList.end())
    IpIndex = static_cast<int>(found - IpList.begin());
}

} // namespace vm
