/*
 * Collects requests in one list per recorder, in the order in which Add gets the lock. The two
 * final classes turn each overridden call into an Add with a local or network flag, and the shared
 * template stores a copy of the parameters. Nothing is previewed or restored.
 */
#pragma once
// What a test's restore side was asked for: previews and restore jobs,
// local or network, in order.

#include "backup/model/RestoreLogActions.h"

#include <mutex>
#include <vector>

namespace vm::test {

template <class TParams> class TRestoreRequestRecord {
public:
  struct TRequest {
    bool IsNetwork = false;
    TParams Params;
  };
  void Add(bool IsNetwork, const TParams &Params) {
    std::lock_guard guard(Lock);
    Requests.push_back({IsNetwork, Params});
  }
  // Returns a copy made under the lock, so a test can walk it while other threads go on adding
  // requests.
  std::vector<TRequest> getRequests() const {
    std::lock_guard guard(Lock);
    return Requests;
  }

private:
  mutable std::mutex Lock;
  std::vector<TRequest> Requests;
};

class TRecordedPreviews final : public TRestorePreviewRequests,
                                public TRestoreRequestRecord<TRestorePreviewParams> {
public:
  void PreviewLocal(const TRestorePreviewParams &Params) override { Add(false, Params); }
  void PreviewNetwork(const TRestorePreviewParams &Params) override { Add(true, Params); }
};

class TRecordedRestoreDowns final : public TRestoreDownRequests,
                                    public TRestoreRequestRecord<TRestoreDownAddParams> {
public:
  void AddLocalItem(const TRestoreDownAddParams &Params) override { Add(false, Params); }
  void AddNetworkItem(const TRestoreDownAddParams &Params) override { Add(true, Params); }
};

} // namespace vm::test
