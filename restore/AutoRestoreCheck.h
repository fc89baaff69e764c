#pragma once
// The automatic restore checks that the timer runs as named jobs on its
// thread: network jobs whose holding computer was busy ("RestoreBusy"),
// network jobs whose connection was lost ("RestoreLostConn"), and every
// other job that ended before completion ("RestoreIncompleted"; a network
// job only while its holding computer is online). Every start goes through
// the program's own start, which skips a job that is restoring or queued,
// so a job is never queued twice. The timer's table of standing jobs
// holds their names and intervals.
//
// A job whose overwrite confirmation the user cancelled is left alone by
// all three until the user starts it again (the program's own start skips
// it, and the mark is stored); otherwise the question would come back
// every few minutes, and after every restart.

#include "restore/RestoreDownApi.h"

namespace vm {

class AutoRestoreApi {
public:
  // Starts the busy ones, whatever the state of their holding computer.
  static void CheckBusy(const TRestoreDownOps &Ops);
  // Starts the lost ones, whatever the state of their holding computer.
  static void CheckLostConn(const TRestoreDownOps &Ops);
  // Starts the local ones, and the network ones whose holding computer is
  // online.
  static void CheckIncompleted(const TRestoreDownOps &Ops);
};

} // namespace vm
