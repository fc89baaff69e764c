#pragma once
// The automatic backup checks that the timer runs as named jobs on its
// thread: items whose schedule is due and items whose storage computer came
// back ("AotuBackup"), items whose destination was busy ("BackupBusy") and
// items whose last run did not finish ("BackupIncompleted", skipped while
// the user has stopped backing up). Every start goes through
// BackupItemUserApi.BackupSelectItem, which skips an item that runs.

namespace vm {

class TAutoBackupHandle {
public:
  void Update();

private:
  void CheckLocalOnTime();
  void CheckNetworkOnTime();
  void CheckNetworkLostConn();
  void RefreshAutoSyncTime();
};

class TAutoBackupIncompletedHandle {
public:
  void Update();

private:
  void CheckLocalIncompleted();
  void CheckNetworkIncompleted();
};

class AutoBackupApi {
public:
  static constexpr int AutoInterval = 60;
  static constexpr int BusyInterval = 300;
  static constexpr int IncompletedInterval = 300;

  static void CheckAuto();
  static void CheckBusy();
  static void CheckIncompleted();
};

} // namespace vm
