#include "suite/server/ReadAnchor.h"

#include "platform/rtl/SysUtils.h"

namespace suite {

TReadAnchor::TReadAnchor(const std::string& driverId, const db::TDbParams& params)
    : driverId_(driverId), params_(params) {
  const std::string file = params.Get("DATABASE");
  usable_ = rtl::SameText(driverId, "SQLite") && !file.empty() && file != ":memory:" &&
            file.find("mode=memory") == std::string::npos && rtl::SameText(params.Get("JOURNAL", "WAL"), "WAL");
}

TReadAnchor::~TReadAnchor() {
  {
    std::lock_guard<std::mutex> g(lock_);
    stop_ = true;
    ReleaseLocked();
  }
  changed_.notify_all();
  if (watcher_.joinable()) watcher_.join();
}

void TReadAnchor::Reading() {
  std::lock_guard<std::mutex> g(lock_);
  if (!usable_ || stop_ || checkpointing_) return;
  lastRead_ = std::chrono::steady_clock::now();
  if (holding_) return;
  try {
    if (!conn_) {
      conn_ = std::make_unique<db::TDbConnection>(driverId_, params_);
      // Only a log lets readers and a writer work at once.
      db::TDbResult mode = conn_->Execute("PRAGMA journal_mode");
      if (mode.Rows.empty() || !rtl::SameText(mode.Rows[0][0].AsText(), "wal")) {
        usable_ = false;
        conn_.reset();
        return;
      }
    }
    conn_->ExecuteDirect("BEGIN");
    conn_->Execute("SELECT 1 FROM sqlite_schema LIMIT 1");
  } catch (const std::exception&) {
    conn_.reset();
    return;
  }
  holding_ = true;
  since_ = lastRead_;
  if (!watcher_.joinable()) watcher_ = std::thread([this] { Watch(); });
  changed_.notify_all();
}

void TReadAnchor::Read() {
  std::lock_guard<std::mutex> g(lock_);
  lastRead_ = std::chrono::steady_clock::now();
}

void TReadAnchor::Release() {
  std::lock_guard<std::mutex> g(lock_);
  ReleaseLocked();
}

void TReadAnchor::ReleaseLocked() {
  if (!holding_) return;
  holding_ = false;
  try {
    conn_->ExecuteDirect("COMMIT");
  } catch (const std::exception&) {
    conn_.reset();  // a new one next time
  }
}

void TReadAnchor::Watch() {
  std::unique_lock<std::mutex> g(lock_);
  while (!stop_) {
    if (!holding_) {
      changed_.wait(g, [this] { return stop_ || holding_; });
      continue;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now >= lastRead_ + kPause) {
      ReleaseLocked();
    } else if (now >= since_ + kLongest) {
      ReleaseLocked();
      Checkpoint(g);
    } else {
      changed_.wait_until(g, std::min(lastRead_ + kPause, since_ + kLongest));
    }
  }
}

// A writer starts the log over only when it finds the whole log copied into
// the database and nobody reading it; reads that never pause would always
// have the anchor's snapshot in it, and the log would grow for as long as
// they go on. So between two transactions of its own the anchor copies the
// log and starts it over itself, waiting a moment at most for a writer or a
// reader (what it cannot do now it does the next time). Meanwhile reads go
// without it.
void TReadAnchor::Checkpoint(std::unique_lock<std::mutex>& g) {
  if (!conn_) return;
  checkpointing_ = true;
  g.unlock();
  bool failed = false;
  try {
    const int64_t timeout = conn_->Execute("PRAGMA busy_timeout").Rows.at(0).at(0).AsInt();
    conn_->ExecuteDirect("PRAGMA busy_timeout=" + std::to_string(kCheckpointWait.count()));
    conn_->Execute("PRAGMA wal_checkpoint(RESTART)");
    conn_->ExecuteDirect("PRAGMA busy_timeout=" + std::to_string(timeout));
  } catch (const std::exception&) {
    failed = true;
  }
  g.lock();
  checkpointing_ = false;
  if (failed) conn_.reset();  // a new one next time
}

}  // namespace suite
