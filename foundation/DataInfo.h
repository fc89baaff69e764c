#pragma once
// Base of every in-memory data set. Its lists are touched only while an
// access object lives: the access object enters DataLock when it is made
// and leaves it when it goes. DataLock is re-entrant for the thread that
// holds it.

#include <mutex>

namespace vm {

class TMyDataInfo {
public:
  virtual ~TMyDataInfo() = default;
  void EnterData() { DataLock.lock(); }
  void LeaveData() { DataLock.unlock(); }

private:
  std::recursive_mutex DataLock;
};

// An access object over a data set of type TData: holds the set's lock for
// its own lifetime and gives the set to its user only while it lives.
template <class TData> class TDataAccessInfo {
public:
  explicit TDataAccessInfo(TData &data) : Data(data) { Data.EnterData(); }
  ~TDataAccessInfo() { Data.LeaveData(); }
  TDataAccessInfo(const TDataAccessInfo &) = delete;
  TDataAccessInfo &operator=(const TDataAccessInfo &) = delete;

protected:
  TData &Data;
};

} // namespace vm
