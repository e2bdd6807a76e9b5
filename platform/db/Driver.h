#pragma once
// The one small interface every database driver implements, and the registry
// that finds a driver by its identifier. Optional abilities have defaults
// that raise "not supported".
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/db/DbTypes.h"
#include "platform/rtl/Variant.h"

namespace db {

enum class TIsolationLevel : uint8_t { Default, ReadCommitted, RepeatableRead, Serializable };

/// Who wrote a statement's text: the program, or a client of the program
/// (an application server's provider text). On a connection with a read
/// guard, a client's statement reads only what the guard lets it.
enum class TSqlOrigin : uint8_t { Program, Client };

/// What a client's statement may read on a guarded connection; names
/// without regard to letter case. Whatever is not named here (the schema's
/// own tables, table-valued functions, other databases) it may not read.
struct TReadGuard {
  /// Tables of the database that it reads only through Views.
  std::vector<std::string> Guarded;
  /// Views of the connection that read the guarded tables for it; it may
  /// give none of these names to a sub-query of its own.
  std::vector<std::string> Views;
  /// Tables and views it reads directly.
  std::vector<std::string> Readable;
};

/// Connection parameters (SERVER, DATABASE, USER_NAME, PASSWORD, PORT, ...):
/// names without regard to letter case, the last value set wins.
class TDbParams {
 public:
  TDbParams() = default;
  TDbParams(std::initializer_list<std::pair<std::string, std::string>> items);
  void Set(const std::string& name, const std::string& value);
  std::string Get(const std::string& name, const std::string& def = "") const;
  bool Has(const std::string& name) const;
  void Remove(const std::string& name);
  void Clear() { items_.clear(); }
  const std::vector<std::pair<std::string, std::string>>& Items() const { return items_; }

 private:
  std::vector<std::pair<std::string, std::string>> items_;
};

/// A statement's rows as the data layer keeps them: each value a Variant of
/// its column's kind (ToVariant). A column the database does not type (an
/// expression) takes the kind of its first value that is not null, and every
/// value of it is converted to that kind; a column of nulls stays Unknown.
struct TDbVariantRows {
  std::vector<TDbColumn> Columns;
  std::vector<std::vector<rtl::Variant>> Rows;
};
/// A result's rows in that form; the texts move out of `result`.
TDbVariantRows ToVariantRows(TDbResult&& result);

/// A statement prepared by a driver; its parameters are positional (1..n)
/// and always travel as driver parameters, never inside the text.
class IDriverStatement {
 public:
  virtual ~IDriverStatement() = default;
  /// Runs with values[i] bound to parameter i+1. Fills the columns and rows
  /// when the statement answers rows, and RowsAffected.
  virtual void Run(const std::vector<TDbValue>& values, TDbResult& out) = 0;
  /// Runs and gives the rows as Variants; a driver may read them so
  /// directly (by default: Run, then ToVariantRows).
  virtual void RunVariants(const std::vector<TDbValue>& values, TDbVariantRows& out);
};

class IDriverConnection {
 public:
  virtual ~IDriverConnection() = default;
  /// The placeholder of parameter `number` (1-based) in this driver's SQL.
  virtual std::string Placeholder(int number) const = 0;
  virtual std::unique_ptr<IDriverStatement> Prepare(const std::string& sql) = 0;
  /// Runs a statement without parameters or rows (session set-up).
  virtual void ExecuteDirect(const std::string& sql) = 0;
  virtual void StartTransaction(TIsolationLevel level) = 0;
  virtual void Commit() = 0;
  virtual void Rollback() = 0;
  virtual bool InTransaction() const = 0;
  /// Runs `stmt` so that it cannot change the database; a statement that
  /// would is refused with EDbError.
  virtual void RunReadOnly(IDriverStatement& stmt, const std::vector<TDbValue>& values,
                           TDbResult& out) = 0;
  /// RunReadOnly, with the rows as Variants (by default: RunReadOnly, then ToVariantRows).
  virtual void RunReadOnlyVariants(IDriverStatement& stmt, const std::vector<TDbValue>& values,
                                   TDbVariantRows& out);
  /// True once the link to the database server is gone (the server
  /// restarted, an administrator ended the connection): nothing can run on
  /// the connection any more, and a new one is needed.
  virtual bool Lost() const { return false; }
  /// The value the database gave the auto-increment column of the last insert.
  virtual int64_t LastInsertId() { throw EDbError("LastInsertId is not supported by this driver"); }

  /// Prepares a client's statement. Without a read guard it is prepared as
  /// any other; the database's own privileges decide what it reads.
  virtual std::unique_ptr<IDriverStatement> PrepareClient(const std::string& sql) { return Prepare(sql); }
  /// From now on a client's statement reads only what `guard` lets it, and
  /// changes nothing of the connection; false when the driver cannot enforce
  /// that (then the connection's role must).
  virtual bool SetReadGuard(const TReadGuard& guard) {
    (void)guard;
    return false;
  }
};

using TDriverFactory = std::function<std::unique_ptr<IDriverConnection>(const TDbParams&)>;

/// Registers a driver under its identifier (compared without regard to case).
void RegisterDriver(const std::string& driverId, TDriverFactory factory);
/// True when the build has a driver for the identifier ("SQLite", "PG").
bool HasDriver(const std::string& driverId);
/// Opens a connection. An identifier without a driver in this build
/// ("MSSQL", "ORA") raises EDbError naming it. Error texts never carry the
/// PASSWORD parameter.
std::unique_ptr<IDriverConnection> OpenDriver(const std::string& driverId, const TDbParams& params);

/// How long a statement waits for a row or table that another connection
/// holds locked before it fails with EDbError: the LOCK_TIMEOUT parameter
/// (milliseconds, at least 1), 10 seconds by default, the same on
/// every driver. A long write by another program is then a clear error, not
/// a request that never ends.
int LockTimeoutMs(const TDbParams& params);

/// Replaces every occurrence of `secret` in `text` (for error messages).
std::string HideSecret(std::string text, const std::string& secret);

}  // namespace db
