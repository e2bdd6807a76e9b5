#pragma once
// Keeps the file locks of SQLite's read transactions taken for the server's
// read connections. In WAL mode every statement begins and ends a read
// transaction, and each takes and drops a lock on the database's shared
// index: system calls that cost a one-row look-up as much as the look-up.
// POSIX locks belong to the process, and SQLite asks the system only when
// the first of a process's connections takes one and when the last lets it
// go; so a connection of the anchor's own that stays in a read transaction
// keeps the lock taken for the others, which still begin each statement on
// the newest data. Its snapshot holds back the checkpoints that would copy
// the log past it into the database, so it is let go before the server
// writes, when reads have paused, and every so often while they go on; then
// it copies the log and starts it over itself, so that another program's
// writes never make the log grow for as long as the reads go on.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/db/Connection.h"

namespace suite {

class TReadAnchor {
 public:
  /// For the SQLite database of `params`; does nothing for another driver,
  /// a database in memory, or a journal other than WAL (where a reader
  /// would hold back the writers).
  TReadAnchor(const std::string& driverId, const db::TDbParams& params);
  ~TReadAnchor();
  TReadAnchor(const TReadAnchor&) = delete;
  TReadAnchor& operator=(const TReadAnchor&) = delete;

  /// A read begins: the anchor holds its transaction (taking it when it
  /// does not). A failure only leaves the reads without it.
  void Reading();
  /// A read ended: the pause is counted from now.
  void Read();
  /// Lets the transaction go (before a write).
  void Release();

  /// How long the anchor holds on after the last read, and at most.
  static constexpr std::chrono::milliseconds kPause{100};
  static constexpr std::chrono::milliseconds kLongest{1000};
  /// How long the anchor's checkpoint waits for a writer or a reader.
  static constexpr std::chrono::milliseconds kCheckpointWait{10};

 private:
  void ReleaseLocked();
  void Watch();
  void Checkpoint(std::unique_lock<std::mutex>& g);

  std::string driverId_;
  db::TDbParams params_;
  bool usable_ = false;
  std::mutex lock_;
  std::condition_variable changed_;
  std::unique_ptr<db::TDbConnection> conn_;
  bool holding_ = false, stop_ = false, checkpointing_ = false;
  std::chrono::steady_clock::time_point since_, lastRead_;
  std::thread watcher_;
};

}  // namespace suite
