#pragma once
// What the application server's providers read of the suite database: one
// view a table, named after it, that keeps the rows of the session's
// company (and of its user's companies). The users, the sessions and the
// notes have none.
//
// On SQLite each read connection makes the views as temporary views over the
// session row of its own temporary table. On PostgreSQL they live in a
// schema of their own (kReadSchema), read by a role that may read nothing
// else; the server tells the database which company and user each of its
// reading connections serves in ZEN_CONEXION, a table of that schema which
// only the server's own login may change.
#include <string>
#include <vector>

#include "platform/db/Connection.h"

namespace suite {

inline constexpr const char* kReadSchema = "zen_lectura";
inline constexpr const char* kConnectionTable = "ZEN_CONEXION";

struct TReadView {
  std::string Table;  ///< the view's name: the table's
  std::string Where;  ///< the rows it keeps; empty: every row
};

/// A view for every table a provider may read. `base` prefixes the tables'
/// names ("main.", "\"public\"."); `company` and `user` are SQL expressions
/// for the session's company and user code.
std::vector<TReadView> ReadViews(const std::string& base, const std::string& company, const std::string& user);

/// The tables no provider reads, by any name.
const std::vector<std::string>& HiddenTables();

/// PostgreSQL: makes (again) in `readSchema` the views, ZEN_CONEXION and the
/// grants through which `role` reads the suite database of `admin`'s first
/// schema, and takes from `role` every other right on that schema. `admin`
/// is the login the application server writes with: it owns what it makes
/// here. `role` must exist; it must not be a superuser, nor bypass row
/// security, nor be a member of another role (the server refuses such a
/// role). Runs in one transaction.
void GrantReadAccess(db::TDbConnection& admin, const std::string& role,
                     const std::string& readSchema = kReadSchema);

}  // namespace suite
