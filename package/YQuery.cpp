/*
 * Runs a query's statement with optional logging and, where the connection asks for it, a
 * transaction around that one statement. The statement and its parameters are logged before it
 * runs, so one that fails is in the log too.
 */
#include "package/YQuery.h"

namespace pkg {

namespace {
std::string Shown(const db::TDbValue& v) {
  switch (v.GetKind()) {
    case db::TDbValue::Kind::Null: return "NULL";
    case db::TDbValue::Kind::Blob: return "(" + std::to_string(v.AsBlob().size()) + " bytes)";
    case db::TDbValue::Kind::Text: return "'" + v.AsText() + "'";
    case db::TDbValue::Kind::DateTime: return db::DateTimeToIso(v.AsDateTime());
    default: return v.AsText();
  }
}
}  // namespace

db::TDbResult YQuery::Run(const std::string& sql, bool rows) {
  auto* database = dynamic_cast<YDatabase*>(Connection());
  if (YLogSQL) {
    // The connection's description leaves its password out.
    std::string line = Name() + " [" + (Connection() ? Connection()->Description() : "") + "] " + sql;
    data::TParams& ps = Params();
    for (int i = 0; i < ps.Count(); ++i)
      line += (i ? ", :" : " with :") + ps[i].Name + " = " + Shown(db::ToDbValue(ps[i].Value(), ps[i].DataType));
    db::WriteSqlLog(line);
  }
  bool own = false;
  // A transaction that is already open belongs to whoever began it, so it is neither committed nor
  // rolled back here. A connection that is not a YDatabase never gets one.
  if (database && database->YTransac && !database->InTransaction()) {
    database->StartTransaction();
    own = true;
  }
  try {
    db::TDbResult r = db::TADQuery::Run(sql, rows);
    if (own) database->Commit();
    if (YLogSQL && DebugMode)
      db::WriteSqlLog(Name() + ": " + (rows ? std::to_string(r.Rows.size()) + " rows read"
                                              : std::to_string(r.RowsAffected) + " rows changed"));
    return r;
  } catch (const rtl::Exception& e) {
    // The failure may come from Commit, when the transaction may already be over, so that is
    // tested again.
    if (own && database->InTransaction()) database->Rollback();
    if (YLogSQL && DebugMode) db::WriteSqlLog(Name() + ": failed: " + e.Message);
    throw;
  }
}

}  // namespace pkg
