/*
 * Finds a database driver by its identifier and opens connections through it, and holds the
 * parameter list, row conversion and helpers that drivers share. HasDriver and OpenDriver first
 * register the built-in drivers once, then look in a registry guarded by a mutex; OpenDriver hands
 * the parameters to the factory it finds. Unless a driver overrides the Variant calls, its
 * TDbResult passes through ToVariantRows on the way to the data layer. Runtime exceptions raised
 * while connecting pass through HideSecret before they reach the caller.
 */
#include "platform/db/Driver.h"

#include "platform/db/ADQuery.h"

#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/rtl/SysUtils.h"

namespace db {

namespace {

struct Registry {
  std::mutex lock;
  std::map<std::string, TDriverFactory> drivers;  // by upper-case identifier
};

Registry& Drivers() {
  static Registry r;
  return r;
}

// The drivers of this build register themselves on first use of the registry.
void RegisterBuiltIns();

std::once_flag builtInsOnce;

}  // namespace

void RegisterSQLiteDriver();
void RegisterPostgresDriver();

namespace {
void RegisterBuiltIns() {
  RegisterSQLiteDriver();
  RegisterPostgresDriver();
}
}  // namespace

TDbParams::TDbParams(std::initializer_list<std::pair<std::string, std::string>> items) {
  for (const auto& [k, v] : items) Set(k, v);
}

void TDbParams::Set(const std::string& name, const std::string& value) {
  for (auto& [k, v] : items_)
    if (rtl::SameText(k, name)) {
      v = value;
      return;
    }
  items_.emplace_back(name, value);
}

// A name that was set to an empty text is found and gives that empty text; def serves only absent
// names.
std::string TDbParams::Get(const std::string& name, const std::string& def) const {
  for (const auto& [k, v] : items_)
    if (rtl::SameText(k, name)) return v;
  return def;
}

bool TDbParams::Has(const std::string& name) const {
  for (const auto& kv : items_)
    if (rtl::SameText(kv.first, name)) return true;
  return false;
}

void TDbParams::Remove(const std::string& name) {
  std::erase_if(items_, [&](const auto& kv) { return rtl::SameText(kv.first, name); });
}

// Does not go through builtInsOnce as the lookups do: it runs inside RegisterBuiltIns, and a
// nested call_once on the same flag can deadlock. A second registration under the same identifier
// replaces the first.
void RegisterDriver(const std::string& driverId, TDriverFactory factory) {
  auto& r = Drivers();
  std::lock_guard g(r.lock);
  r.drivers[rtl::UpperCase(driverId)] = std::move(factory);
}

bool HasDriver(const std::string& driverId) {
  std::call_once(builtInsOnce, RegisterBuiltIns);
  auto& r = Drivers();
  std::lock_guard g(r.lock);
  return r.drivers.count(rtl::UpperCase(driverId)) != 0;
}

std::unique_ptr<IDriverConnection> OpenDriver(const std::string& driverId, const TDbParams& params) {
  std::call_once(builtInsOnce, RegisterBuiltIns);
  TDriverFactory factory;
  {
    auto& r = Drivers();
    std::lock_guard g(r.lock);
    auto it = r.drivers.find(rtl::UpperCase(driverId));
    // The factory is copied out so that it runs after the lock is released; a slow connection then
    // holds up no other lookup.
    if (it != r.drivers.end()) factory = it->second;
  }
  if (!factory) {
    if (driverId.empty()) throw EDbError("No database driver named: the connection's DriverID is empty");
    throw EDbError("The database driver '" + driverId + "' is not available in this build");
  }
  const std::string password = params.Get("PASSWORD");
  try {
    return factory(params);
  } catch (const rtl::Exception& e) {
    // A driver's message may quote what it was given; the password never leaves.
    EDbError err(HideSecret(e.Message, password));
    throw err;
  }
}

TDbVariantRows ToVariantRows(TDbResult&& result) {
  TDbVariantRows out;
  out.Columns = std::move(result.Columns);
  for (size_t c = 0; c < out.Columns.size(); ++c) {
    TDbColumn& col = out.Columns[c];
    if (col.Type != TDbFieldType::Unknown) continue;
    // What its rows hold decides, so that a number stays a number.
    for (const auto& row : result.Rows) {
      const TDbValue& v = row[c];
      if (v.IsNull()) continue;
      // In an expression column holding null, 7 and 2.5 the null is skipped and 7 makes it
      // LargeInt; dates, blobs and booleans lead to String.
      col.Type = v.GetKind() == TDbValue::Kind::Int     ? TDbFieldType::LargeInt
                 : v.GetKind() == TDbValue::Kind::Float ? TDbFieldType::Float
                                                        : TDbFieldType::String;
      break;
    }
  }
  out.Rows.reserve(result.Rows.size());
  for (auto& row : result.Rows) {
    std::vector<rtl::Variant> values;
    values.reserve(out.Columns.size());
    for (size_t c = 0; c < row.size() && c < out.Columns.size(); ++c)
      values.push_back(ToVariant(std::move(row[c]), out.Columns[c].Type));
    out.Rows.push_back(std::move(values));
  }
  return out;
}

void IDriverStatement::RunVariants(const std::vector<TDbValue>& values, TDbVariantRows& out) {
  TDbResult r;
  // out is assigned only after Run has succeeded, so a failed statement leaves it as it was.
  Run(values, r);
  out = ToVariantRows(std::move(r));
}

void IDriverConnection::RunReadOnlyVariants(IDriverStatement& stmt, const std::vector<TDbValue>& values,
                                            TDbVariantRows& out) {
  TDbResult r;
  RunReadOnly(stmt, values, r);
  out = ToVariantRows(std::move(r));
}

int LockTimeoutMs(const TDbParams& params) {
  const std::string v = params.Get("LOCK_TIMEOUT");
  if (v.empty()) return 10000;
  char* end = nullptr;
  const long ms = std::strtol(v.c_str(), &end, 10);
  // For '500ms' strtol stops at the 'm', so *end is not zero and the value is refused. Zero is
  // refused too; PostgreSQL would read it as no limit. The upper bound, 86,400,000 or one day,
  // fits an int and also catches overflow, which strtol reports as the largest long.
  if (*end || ms < 1 || ms > 24L * 3600 * 1000)
    throw EDbError("LOCK_TIMEOUT must be a number of milliseconds, not '" + v + "'");
  return static_cast<int>(ms);
}

std::string HideSecret(std::string text, const std::string& secret) {
  if (secret.empty()) return text;
  // The search resumes behind the three asterisks, so a secret of '*' does not match its own
  // replacement forever.
  for (size_t p = text.find(secret); p != std::string::npos; p = text.find(secret, p + 3))
    text.replace(p, secret.size(), "***");
  return text;
}

}  // namespace db
