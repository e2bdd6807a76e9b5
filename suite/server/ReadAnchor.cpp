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
  if (!usable_ || stop_) return;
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
    const auto due = std::min(lastRead_ + kPause, since_ + kLongest);
    if (std::chrono::steady_clock::now() >= due) ReleaseLocked();
    else changed_.wait_until(g, due);
  }
}

}  // namespace suite
