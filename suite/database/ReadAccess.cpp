/*
 * Turns the suite's table list into filtered views and installs them on PostgreSQL for a reading
 * role. ReadViews pairs each table that is not hidden with a row condition, built from the SQL
 * text its caller passes for company and user. GrantReadAccess checks the role, passes subqueries
 * on the connection table as that text, collects its statements in order and runs them in one
 * transaction.
 */
#include "suite/database/ReadAccess.h"

#include "platform/rtl/SysUtils.h"
#include "suite/database/SuiteSchema.h"

namespace suite {

namespace {

// A name as PostgreSQL takes it exactly as given.
std::string Quoted(const std::string& name) {
  if (name.empty() || name.find('\0') != std::string::npos)
    throw db::EDbError("'" + name + "' is no name for the database");
  std::string q = "\"";
  // An inner quote is doubled so that it cannot end the identifier: a"b becomes "a""b".
  for (char c : name) q += c == '"' ? std::string("\"\"") : std::string(1, c);
  return q + "\"";
}

bool IsHidden(const std::string& table) {
  for (const auto& h : HiddenTables())
    if (rtl::SameText(h, table)) return true;
  return false;
}

}  // namespace

const std::vector<std::string>& HiddenTables() {
  // The users' secrets, the sessions and the users' notes (read only
  // through the server's own methods).
  static const std::vector<std::string> hidden = {"GN_USUAR", "GN_SESIO", "GN_NOTAS"};
  return hidden;
}

std::vector<TReadView> ReadViews(const std::string& base, const std::string& company, const std::string& user) {
  std::vector<TReadView> views;
  for (const TTableDef& t : SuiteTables()) {
    if (IsHidden(t.Name)) continue;
    TReadView v{t.Name, ""};
    // A table that matches none of these branches keeps an empty condition, and its view then
    // shows every row.
    if (t.CompanyBound)
      v.Where = "COD_EMPR = " + company;
    else if (rtl::SameText(t.Name, "GN_UEMPR"))
      v.Where = "RTRIM(COD_USUA) = " + user;
    else if (rtl::SameText(t.Name, "GN_EMPRE"))
      v.Where = "COD_EMPR IN (SELECT COD_EMPR FROM " + base + "GN_UEMPR WHERE RTRIM(COD_USUA) = " + user + ")";
    views.push_back(std::move(v));
  }
  return views;
}

void GrantReadAccess(db::TDbConnection& admin, const std::string& role, const std::string& readSchema) {
  if (SchemaDialect(admin.DriverId()) != "PG")
    throw db::EDbError("Reading roles are PostgreSQL's; SQLite keeps its sessions apart by itself");
  const std::string base = admin.Execute("SELECT current_schema()").Rows.at(0).at(0).AsText();
  if (base == readSchema) throw db::EDbError("The reading schema cannot be the suite's own schema " + base);
  // The third column is true when the role is a member of any other role, whose rights it could
  // use as well.
  db::TDbResult r = admin.Execute(
      "SELECT r.rolsuper, r.rolbypassrls, EXISTS (SELECT 1 FROM pg_auth_members m WHERE m.member = r.oid) "
      "FROM pg_roles r WHERE r.rolname = :R",
      {{"R", db::TDbValue(role)}});
  if (r.Rows.empty()) throw db::EDbError("The role " + role + " does not exist");
  if (r.Rows[0][0].AsBool() || r.Rows[0][1].AsBool() || r.Rows[0][2].AsBool())
    throw db::EDbError("The role " + role +
                       " may read more than a session may: a reading role is no superuser, does not bypass row "
                       "security and is a member of no other role");
  const std::string rs = Quoted(readSchema), who = Quoted(role), b = Quoted(base) + ".";
  const std::string conn = rs + "." + kConnectionTable;
  // With no row for the connection's PID the subquery is null, the comparison is never true and a
  // filtered view returns nothing.
  const std::string company = "(SELECT COD_EMPR FROM " + conn + " WHERE PID = pg_backend_pid())";
  const std::string user = "(SELECT COD_USUA FROM " + conn + " WHERE PID = pg_backend_pid())";
  // The schema comes first because later statements name it, and the revokes come before the
  // grants so that they do not take them back.
  std::vector<std::string> ddl = {
      "CREATE SCHEMA IF NOT EXISTS " + rs,
      "CREATE TABLE IF NOT EXISTS " + conn + " (PID INTEGER PRIMARY KEY, COD_EMPR SMALLINT, COD_USUA VARCHAR(8))",
      "REVOKE ALL ON ALL TABLES IN SCHEMA " + Quoted(base) + " FROM " + who,
      "REVOKE ALL ON ALL SEQUENCES IN SCHEMA " + Quoted(base) + " FROM " + who,
      "REVOKE ALL ON ALL TABLES IN SCHEMA " + rs + " FROM " + who,
      "GRANT USAGE ON SCHEMA " + rs + " TO " + who,
  };
  for (const TReadView& v : ReadViews(b, company, user)) {
    const std::string view = rs + "." + v.Table;
    // The barrier keeps a statement's own conditions, which may fail on a
    // value and so tell it apart, from running on rows the view does not keep.
    ddl.push_back("DROP VIEW IF EXISTS " + view);
    // SELECT * is expanded when the view is made, so a column added to the table shows only after
    // this runs again.
    ddl.push_back("CREATE VIEW " + view + " WITH (security_barrier) AS SELECT * FROM " + b + v.Table +
                  (v.Where.empty() ? "" : " WHERE " + v.Where));
    // Dropping a view drops its grants too, so each new view needs its own.
    ddl.push_back("GRANT SELECT ON " + view + " TO " + who);
  }
  // PostgreSQL rolls back schema changes as well, so a failure brings the dropped views back.
  admin.StartTransaction();
  try {
    for (const auto& s : ddl) admin.ExecuteDirect(s);
    admin.Commit();
  } catch (...) {
    admin.Rollback();
    throw;
  }
}

}  // namespace suite
