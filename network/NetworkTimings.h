#pragma once
// Every time-out and pause of the peer network, at the values the program
// runs with. One record per computer (node): tests hand in a scaled copy
// instead of waiting for the real times.

#include <chrono>

namespace vm {

struct TNetworkTimings {
  using TDuration = std::chrono::milliseconds;

  // Lines and raw data: a reader without a limit of its own waits this
  // long; a send blocked for this long fails.
  TDuration ReadWait{60000};
  TDuration WriteWait{60000};

  // Opening a connection: the connect itself, the accepting side's
  // "ConnResult", the pause before the next attempt; the accepting side's
  // wait for the first line.
  TDuration ConnectLimit{12000};
  TDuration ConnResultWait{10000};
  TDuration ConnRetryPause{100};
  TDuration AcceptFirstLineWait{5000};
  // An exchange with a computer not yet trusted (a join, the opening of a
  // contact, the header of a storage connection) ends within this, however
  // slowly its lines come.
  TDuration OpeningPhaseLimit{15000};

  // The group link: heartbeat period, and the polls of a server that
  // waits for its links to end.
  TDuration HeartBeatInterval{20000};
  TDuration LinkStopPoll{100};

  // Contacts: a busy contact job is queued again after this; a job not yet
  // due is put back after this pause; handlers stopping poll their threads
  // at this step.
  TDuration ContactBusyRetry{1000};
  TDuration ContactNotDuePause{100};
  TDuration ContactStopPoll{100};

  // The run loop: the waits before becoming server and before joining,
  // its sleep step, the LAN search period, the pause before the server
  // announcement to mobile devices, the timer jobs that map the port again
  // and restart a lone server.
  TDuration BeServerWait{5000};
  TDuration JoinServerWait{20000};
  // How much longer than its time a wait goes on while contacts run.
  TDuration RunLoopWaitOverrun{120000};
  TDuration RunLoopStep{100};
  TDuration LanSearchInterval{20000};
  TDuration MobileAnnounceDelay{500};
  TDuration PortMappingInterval{600000};
  TDuration RestartNetworkInterval{600000};

  // Addresses: the public-address lookup (connect and read each) and the
  // pause between its tries.
  TDuration AddressLookupTimeout{5000};
  TDuration AddressLookupPause{100};

  // Router mapping: the wait for a search answer, the pause between
  // searches, the time-outs of each control request.
  TDuration UpnpSearchWait{2000};
  TDuration UpnpSearchPause{50};
  TDuration UpnpRequestTimeout{2000};

  // The group directory and sign-up: request time-outs, the directory
  // heartbeat, the retry of a busy or unlinked direct partner and the
  // restart after a discovery error of a direct connection, and how long
  // a direct connection waits for its link to the partner's server.
  TDuration DirectoryRequestTimeout{30000};
  TDuration DirectoryHeartBeatInterval{300000};
  TDuration DirectoryServerNumberInterval{20000};
  // The logout at the end of a cycle, which nothing waits for long.
  TDuration DirectoryLogoutTimeout{3000};
  TDuration DirectRetryWait{5000};
  TDuration DirectErrorRestart{300000};
  TDuration DirectLinkWait{20000};
  // One step of the waits that show their progress each second: the
  // status bar's connecting steps and the restart countdown.
  TDuration CountdownStep{1000};

  // Connections to the computers that keep this computer's backups, for
  // backups and restores alike: the wait for the answer to a reuse probe,
  // how long an idle connection is kept for reuse (by the backup side and
  // by the restore side), the wait for a connection back and the step at
  // which that wait asks whether the work may go on.
  TDuration ReuseProbeWait{5000};
  TDuration IdleConnKeep{55000};
  TDuration RestoreIdleConnKeep{50000};
  TDuration BackConnWait{60000};
  TDuration BackConnStopPoll{100};
  // The storage service between two exchanges on one connection: one
  // silent read of this length is counted, and the connection is kept for
  // 61 of them.
  TDuration NextRequestStep{1000};
  // The storage service's wait for an owner that is not online here yet
  // (a computer that has just joined hears from the others before the
  // group has told it of them), and the step at which it looks again.
  TDuration OwnerOnlineWait{10000};
  TDuration OwnerOnlineStep{100};
  // The storage service's wait, before an upload or a package is put in
  // place, for the background removal of a path in its way.
  TDuration QueuedRemovalWait{10000};
  // A backup job's wait for the storage computer's answer to a removal or
  // an edition (a folder tree may take long), and the step at which the
  // job looks at its extra senders while it waits for them.
  TDuration RemoveReplyWait{600000};
  TDuration ExtraSenderPoll{100};

  // A copy with every time multiplied by `factor` (at least 1 ms each).
  TNetworkTimings Scaled(double factor) const;
};

} // namespace vm
