/*
 * Describes the suite's tables once, in memory, and turns that description into CREATE statements
 * for SQLite or PostgreSQL. BuildTables makes the list, SuiteTables keeps it for the life of the
 * program, and SchemaStatements walks it, with TypeText and Join writing the parts. SchemaDialect
 * reduces a driver name to the spelling that the dialect tests compare with. CreateSuiteSchema
 * runs the result in one transaction. The read views are built from the same list, so a change to
 * a table here reaches them as well.
 */
#include "suite/database/SuiteSchema.h"

namespace suite {

namespace {

using T = db::TDbFieldType;

// These helpers fill a TColumnDef in the order name, type, size, required. Size is 0 for types
// whose SQL text has no length, and a column may be null unless req is set.
TColumnDef Small(std::string n, bool req = false) { return {std::move(n), T::SmallInt, 0, req}; }
TColumnDef Int(std::string n, bool req = false) { return {std::move(n), T::Integer, 0, req}; }
TColumnDef Flt(std::string n, bool req = false) { return {std::move(n), T::Float, 0, req}; }
TColumnDef Date(std::string n, bool req = false) { return {std::move(n), T::DateTime, 0, req}; }
TColumnDef Fix(std::string n, int size, bool req = false) { return {std::move(n), T::FixedChar, size, req}; }
TColumnDef Var(std::string n, int size, bool req = false) { return {std::move(n), T::String, size, req}; }
TColumnDef Memo(std::string n) { return {std::move(n), T::Memo, 0, false}; }
TColumnDef Blob(std::string n) { return {std::move(n), T::Blob, 0, false}; }
// The last value marks the column as numbered by the database. It is also required, since it takes
// part in a key.
TColumnDef AutoInc(std::string n) { return {std::move(n), T::Integer, 0, true, true}; }

// The audit columns every table of the suite carries, last.
void Audit(std::vector<TColumnDef>& cols, bool required = false) {
  // Appends at the current end of the list, so where the audit columns land depends on when this
  // is called; some tables below call it first or in the middle.
  cols.push_back(Var("ACT_USUA", 8, required));
  cols.push_back(Date("ACT_HORA", required));
  cols.push_back(Fix("ACT_ESTA", 1, required));
}

std::vector<TColumnDef> WithAudit(std::vector<TColumnDef> cols) {
  Audit(cols);
  return cols;
}

std::vector<TTableDef> BuildTables() {
  // Each entry gives the table's name, columns, key columns, indexes and whether its rows belong
  // to one company. An empty {} holds the place of the indexes where only the last flag is needed.
  // That flag makes ReadViews filter on COD_EMPR, so a table that sets it must have that column.
  std::vector<TTableDef> t;
  // Companies, with the logo their reports print.
  t.push_back({"GN_EMPRE",
               WithAudit({Small("COD_EMPR", true), Fix("INI_EMPR", 10, true), Fix("NOM_EMPR", 80, true),
                          Blob("BMP_REPO"), Flt("NIT_EMPR", true), Small("PAI_EMPR")}),
               {"COD_EMPR"}});
  // Users of the suite. CLA_USUA holds a salted hash of the login secret,
  // never the secret. TIP_USUA is the type letter (C, D, A), PER_USUA the
  // permission characters that follow it in the user-type string.
  t.push_back({"GN_USUAR",
               WithAudit({Fix("COD_USUA", 8, true), Var("NOM_USUA", 60, true), Fix("TIP_USUA", 1, true),
                          Var("PER_USUA", 10), Fix("IND_BLOQ", 1, true), Var("MEN_BLOQ", 200),
                          Var("CLA_USUA", 200)}),
               {"COD_USUA"}});
  // The companies each user may work in.
  t.push_back({"GN_UEMPR", WithAudit({Fix("COD_USUA", 8, true), Small("COD_EMPR", true)}),
               {"COD_USUA", "COD_EMPR"}});
  // Sessions of the application server: one row a login, closed when the
  // program leaves.
  t.push_back({"GN_SESIO",
               {AutoInc("RMT_SESI"), Fix("COD_USUA", 8, true), Var("COD_PROG", 30), Small("COD_EMPR"),
                Var("DIR_IPAD", 40), Date("FEC_INIC", true), Date("FEC_SALI")},
               {"RMT_SESI"}});
  // Has no company column: programs are the same for all companies.
  t.push_back({"GN_PROGR", WithAudit({Fix("COD_PROG", 8, true), Var("NOM_PROG", 60)}), {"COD_PROG"}});
  // The notes each user keeps on a program's form (the notes button).
  t.push_back({"GN_NOTAS", WithAudit({Fix("COD_USUA", 8, true), Var("NOM_FORM", 60, true), Memo("TXT_NOTA")}),
               {"COD_USUA", "NOM_FORM"}});
  // Error log, its header, the process register, flags and counters.
  {
    std::vector<TColumnDef> c;
    // Called before the other columns are added, so in this table the audit columns come first,
    // and they are required. An insert that names no columns must follow that order.
    Audit(c, true);
    for (TColumnDef col : {Small("COD_EMPR", true), Int("RMT_LOGP", true), Fix("COD_USUA", 8, true),
                           Fix("COD_PROG", 8, true), Date("FEC_PROC", true), AutoInc("RMT_ERRO"),
                           Int("RMT_THRD", true), Memo("TXT_ERRO")})
      c.push_back(col);
    // The key holds an automatically numbered column among others. On SQLite RMT_ERRO alone
    // becomes the primary key and these six columns a unique constraint.
    t.push_back({"GN_DLOGE", c, {"COD_EMPR", "RMT_LOGP", "COD_USUA", "COD_PROG", "RMT_ERRO", "RMT_THRD"}, {}, true});
  }
  t.push_back({"GN_LOGPR",
               WithAudit({Small("COD_EMPR", true), Int("RMT_LOGP", true), Fix("COD_USUA", 8, true),
                          Fix("COD_PROG", 8, true), Int("RMT_THRD", true), Date("FEC_PROC"), Date("HOR_INIC"),
                          Date("HOR_FINA")}),
               {"COD_EMPR", "RMT_LOGP", "COD_USUA", "COD_PROG", "RMT_THRD"},
               {},
               true});
  t.push_back({"GN_RGPRO",
               WithAudit({Small("COD_EMPR", true), Int("RMT_IPRO", true), Fix("COD_USUA", 8, true),
                          Fix("COD_PROG", 8, true), Date("FEC_PROC"), Date("HOR_INIC"), Date("HOR_FINA"),
                          Fix("EST_PROC", 1)}),
               {"COD_EMPR", "RMT_IPRO", "COD_USUA", "COD_PROG"},
               {},
               true});
  {
    std::vector<TColumnDef> c;
    // The audit columns lead here too, and may not be null.
    Audit(c, true);
    for (TColumnDef col : {Small("COD_EMPR", true), Int("RMT_LOGP", true), Fix("COD_USUA", 8, true),
                           Fix("COD_PROG", 8, true), Date("FEC_PROC", true), Int("RMT_FLAG", true),
                           Var("TXT_FLAG", 255)})
      c.push_back(col);
    t.push_back({"GN_DLOGF", c, {"COD_EMPR", "RMT_FLAG"}, {}, true});
  }
  // Exactly three columns: the counter insert names none.
  t.push_back({"GN_CORMT", {Small("COD_EMPR", true), Var("NOM_TABL", 30, true), Int("RMT_MAXI")},
               {"COD_EMPR", "NOM_TABL"}, {}, true});
  // Political division: countries, and departments, municipalities and
  // localities in one table.
  t.push_back({"gn_paise",
               {Small("cod_pais", true), Var("nom_pais", 40), Var("abr_pais", 8), Int("ind_pais"),
                Small("cod_mone"), Var("act_usua", 8), Date("act_hora"), Var("act_esta", 1)},
               {"cod_pais"}});
  // All four codes are required because all are in the key; a level that does not apply is stored
  // as 0, not null.
  t.push_back({"gn_divip",
               WithAudit({Small("cod_pais", true), Small("cod_dpto", true), Small("cod_mpio", true),
                          Small("cod_loca", true), Var("nom_mpio", 30)}),
               {"cod_pais", "cod_dpto", "cod_mpio", "cod_loca"}});
  // Organisation: levels of each tree and its nodes.
  t.push_back({"GN_NIVEL",
               WithAudit({Small("COD_EMPR", true), Small("COD_ARBO", true), Fix("IDE_ARBO", 2, true),
                          Small("NUM_NIVE", true), Int("COD_NIVE", true), Fix("NOM_NIVE", 90)}),
               {"COD_EMPR", "COD_ARBO", "IDE_ARBO", "NUM_NIVE", "COD_NIVE"},
               {},
               true});
  // Nodes are numbered within a company, across its trees, so RMT_ANIV alone tells them apart
  // there. RMT_PADR may be null, as it is for the root of a tree.
  t.push_back({"GN_ANIVE",
               WithAudit({Small("COD_EMPR", true), Int("RMT_ANIV", true), Small("COD_ARBO", true),
                          Fix("IDE_ARBO", 2, true), Small("NUM_NIVE", true), Int("COD_NIVE", true),
                          Int("RMT_PADR")}),
               {"COD_EMPR", "RMT_ANIV"},
               {},
               true});
  // Posts, employees, contracts, plant positions.
  t.push_back({"BI_CARGO",
               WithAudit({Small("COD_EMPR", true), Fix("COD_CARG", 6, true), Fix("NOM_CARG", 40),
                          Fix("GRA_CARG", 4)}),
               {"COD_EMPR", "COD_CARG"},
               {},
               true});
  // Employee codes are doubles and part of the key. Comparing them for equality works because they
  // are whole numbers such as 1000001, which a double holds exactly.
  t.push_back({"BI_EMPLE",
               WithAudit({Small("COD_EMPR", true), Flt("COD_EMPL", true), Fix("APE_EMPL", 40), Fix("NOM_EMPL", 25)}),
               {"COD_EMPR", "COD_EMPL"},
               {},
               true});
  {
    std::vector<TColumnDef> c = {Small("COD_EMPR", true), Flt("COD_EMPL", true), Fix("NRO_CONT", 12, true),
                                 Fix("COD_CARG", 6), Small("COD_ARBO"), Fix("IDE_ARBO", 2)};
    // Adds COD_NIV1 to COD_NIV7, one for each possible level of the tree. The loop runs before the
    // next columns are added so that the seven stand between IDE_ARBO and RMT_NIVE.
    for (int i = 1; i <= 7; ++i) c.push_back(Int("COD_NIV" + std::to_string(i)));
    for (TColumnDef col : {Int("RMT_NIVE"), Date("FEC_INGR"), Flt("SUE_BASI"), Fix("IND_ACTI", 1)}) c.push_back(col);
    Audit(c);
    t.push_back({"NM_CONTR", c, {"COD_EMPR", "COD_EMPL", "NRO_CONT"}, {}, true});
  }
  {
    std::vector<TColumnDef> c = {Small("COD_EMPR", true), Int("RMT_PLAN", true), Flt("COD_EMPL"),
                                 Fix("COD_CARG", 6), Small("COD_ARBO"), Fix("IDE_ARBO", 2)};
    for (int i = 1; i <= 7; ++i) c.push_back(Int("COD_NIV" + std::to_string(i)));
    c.push_back(Int("RMT_NIVE"));
    Audit(c);
    // A position is keyed by its own number and COD_EMPL may be null. The index serves the search
    // the other way, from an employee to positions.
    t.push_back({"AC_PLANT", c, {"COD_EMPR", "RMT_PLAN"}, {{"COD_EMPR", "COD_EMPL", "COD_CARG"}}, true});
  }
  // Acting assignments, in the column order of the employee selection.
  {
    std::vector<TColumnDef> c = {
        Small("COD_EMPR", true), Fix("TIP_ENCA", 1, true), Flt("POR_ENCA"), Fix("NRO_CONT", 12, true),
        Flt("COD_EMPL", true), Fix("COD_CARG", 6), Flt("SUE_BASI", true), Flt("CON_FIJ1"), Flt("CON_FIJ2"),
        Flt("CON_FIJ3"), Int("RMT_PLAN", true), Fix("COD_ESCA", 4), Flt("COD_EMRE", true),
        Fix("NRO_CONR", 12, true), Fix("COD_CARR", 6), Flt("SUE_BASR"), Flt("CON_FI1R"), Flt("CON_FI2R"),
        Flt("CON_FI3R"), Int("RMT_PLAR", true), Fix("COD_ESCR", 4), Date("FEC_INIC", true),
        Date("FEC_FINA", true), Fix("TIP_ACTU", 1), Fix("IND_ESTA", 1)};
    // The audit columns stand in the middle here, as columns 26 to 28, with the remaining ones
    // after them. Moving this call would change the table's column order.
    Audit(c);
    for (TColumnDef col :
         {Date("FEC_IENC"), Date("FEC_FENC"), Fix("IND_PLAN", 1), Fix("COD_ECPA", 4), Fix("COD_ECPN", 4),
          Fix("COD_ECRA", 4), Fix("COD_ECRN", 4), Fix("COD_EPRA", 4), Fix("COD_EPRN", 4), Fix("IND_INIC", 1),
          Fix("IND_FINA", 1), Fix("ENC_ATRA", 1), Fix("ENC_UNIC", 1), Int("RMT_ENCA"), Int("RMT_ANTE"),
          Fix("OCU_PADO", 1), Fix("TOM_UBER", 1), Flt("SEC_CADE"), Date("FEC_NOMI"), Flt("POR_DIEN"),
          Fix("CRG_REML", 6), Date("FEC_RESO"), Fix("COD_RESO", 10), Date("FEC_POSE"), Fix("RES_POSE", 10),
          Fix("RES_MOVI", 10), Date("FEC_RMOV")})
      c.push_back(col);
    // One index finds assignments by the person who takes the post, the other by the person
    // replaced.
    t.push_back({"NM_ENCAR", c, {"COD_EMPR", "RMT_ENCA"},
                 {{"COD_EMPR", "COD_EMPL", "NRO_CONT"}, {"COD_EMPR", "COD_EMRE", "NRO_CONR"}}, true});
  }
  // SEC_CADE may be null, since a past assignment need not belong to a chain. The person replaced
  // (COD_EMRE) comes before the person assigned (COD_EMPL) in this table.
  t.push_back({"NM_HENCA",
               WithAudit({Small("COD_EMPR", true), Int("RMT_HENC", true), Int("RMT_PLAN", true),
                          Date("FEC_INIC", true), Date("FEC_FINA"), Flt("SEC_CADE"), Fix("TIP_ENCA", 1, true),
                          Flt("COD_EMRE", true), Fix("NRO_CONR", 12), Flt("COD_EMPL", true),
                          Fix("NRO_CONT", 12, true), Fix("COD_CARG", 6), Fix("COD_CARR", 6),
                          Int("RMT_PLAR", true), Fix("COD_RESO", 10), Date("FEC_RESO")}),
               {"COD_EMPR", "RMT_HENC"},
               {{"COD_EMPR", "COD_EMPL"}},
               true});
  // Links of the chains of acting assignments: the head row of a chain has
  // no member (COD_EMPL null) and names who originates it.
  t.push_back({"NM_CENCA",
               WithAudit({Small("COD_EMPR", true), Flt("SEC_CADE", true), Int("RMT_CENC", true),
                          Date("FEC_INIC"), Date("FEC_FINA"), Fix("IND_ACTI", 1), Flt("COD_EMOC"),
                          Fix("NRO_CTOC", 12), Flt("COD_EMPL"), Fix("NRO_CONT", 12), Flt("COD_EMRE"),
                          Fix("NRO_CONR", 12), Int("RMT_PLAR"), Flt("SUE_BASR"), Fix("COD_CARR", 6),
                          Flt("SUE_BASI")}),
               {"COD_EMPR", "SEC_CADE", "RMT_CENC"},
               {{"COD_EMPR", "COD_EMPL"}},
               true});
  return t;
}

// Gives a column's SQL type for a dialect returned by SchemaDialect. The tests compare the exact
// spelling, so "sqlite" in place of "SQLite" would silently lose the collation.
std::string TypeText(const TColumnDef& c, const std::string& dialect) {
  switch (c.Type) {
    case T::SmallInt: return "SMALLINT";
    case T::Integer: return "INTEGER";
    case T::LargeInt: return "BIGINT";
    case T::Float: return "DOUBLE PRECISION";
    case T::DateTime: return "TIMESTAMP";
    // The suite's server databases compare text without its trailing blanks,
    // and the report queries send fixed-width values as they read them,
    // blank-padded: SQLite must compare them the same way.
    case T::FixedChar: return "CHAR(" + std::to_string(c.Size) + ")" + (dialect == "SQLite" ? " COLLATE RTRIM" : "");
    case T::String: return "VARCHAR(" + std::to_string(c.Size) + ")" + (dialect == "SQLite" ? " COLLATE RTRIM" : "");
    case T::Memo: return "TEXT";
    // PostgreSQL has no BLOB type; BYTEA is its type for binary data.
    case T::Blob: return dialect == "PG" ? "BYTEA" : "BLOB";
    case T::Boolean: return "BOOLEAN";
    // Leaves the switch for the throw below, so a column without a type stops the schema with its
    // name and no faulty statement is produced.
    case T::Unknown: break;
  }
  throw db::EDbError("Column " + c.Name + " has no type");
}

// Used for key and index columns: COD_EMPR and COD_EMPL give "COD_EMPR, COD_EMPL". An empty list
// gives an empty string.
std::string Join(const std::vector<std::string>& names) {
  std::string s;
  for (const auto& n : names) s += (s.empty() ? "" : ", ") + n;
  return s;
}

}  // namespace

const TColumnDef* TTableDef::Column(const std::string& name) const {
  // Wraps each name in a one-column result so that ColumnIndex does the comparing; a schema column
  // is thus matched by the same rule as a result column. The pointer refers into Columns and holds
  // only while this table definition exists unchanged. An unknown name gives nullptr, which the
  // caller must check.
  for (const auto& c : Columns)
    if (db::TDbResult{{{c.Name}}, {}, 0}.ColumnIndex(name) == 0) return &c;
  return nullptr;
}

const std::vector<TTableDef>& SuiteTables() {
  // Built on the first call and kept until the program ends; C++ makes this initialisation run
  // once even when several threads call together. References and pointers into the list therefore
  // stay usable.
  static const std::vector<TTableDef> tables = BuildTables();
  return tables;
}

std::string SchemaDialect(const std::string& driverId) {
  std::string u = driverId;
  // The cast to unsigned char matters: std::toupper is undefined for negative values, which a
  // plain char may hold for letters outside ASCII.
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (u == "SQLITE") return "SQLite";
  if (u == "PG") return "PG";
  // The message shows the name as the caller gave it, not the upper-case copy.
  throw db::EDbError("The suite database has no schema for the driver '" + driverId + "'");
}

// Returns each table's CREATE TABLE followed at once by its indexes, since an index needs its
// table. Nothing is run here, and the statements have no IF NOT EXISTS, so they fail where the
// tables already exist.
std::vector<std::string> SchemaStatements(const std::string& driverId) {
  const std::string dialect = SchemaDialect(driverId);
  std::vector<std::string> out;
  for (const TTableDef& t : SuiteTables()) {
    std::string sql = "CREATE TABLE " + t.Name + " (";
    // Starts again for each table. It records that a column has already been declared the primary
    // key, because a table can have only one.
    bool rowidKey = false;
    for (size_t i = 0; i < t.Columns.size(); ++i) {
      const TColumnDef& c = t.Columns[i];
      if (i) sql += ", ";
      sql += c.Name + " ";
      if (c.AutoIncrement && dialect == "SQLite") {
        // SQLite numbers only its row key; a wider key becomes a unique constraint.
        sql += "INTEGER PRIMARY KEY AUTOINCREMENT";
        rowidKey = true;
        // Skips the type, the identity clause and NOT NULL below: the text just added is the
        // column's complete definition on SQLite.
        continue;
      }
      sql += TypeText(c, dialect);
      // BY DEFAULT lets PostgreSQL number the rows while an insert may still give its own value.
      if (c.AutoIncrement) sql += " GENERATED BY DEFAULT AS IDENTITY";
      if (c.Required) sql += " NOT NULL";
    }
    // GN_SESIO on SQLite declares RMT_SESI as the primary key in its column and ends with UNIQUE
    // (RMT_SESI); on PostgreSQL it ends with PRIMARY KEY (RMT_SESI).
    if (!t.Key.empty()) sql += std::string(rowidKey ? ", UNIQUE (" : ", PRIMARY KEY (") + Join(t.Key) + ")";
    sql += ")";
    out.push_back(sql);
    // Indexes are numbered from 1 within each table, so the two of NM_ENCAR become NM_ENCAR_I1 and
    // NM_ENCAR_I2. Their order in BuildTables decides their names.
    int n = 0;
    for (const auto& idx : t.Indexes)
      out.push_back("CREATE INDEX " + t.Name + "_I" + std::to_string(++n) + " ON " + t.Name + " (" + Join(idx) + ")");
  }
  return out;
}

void CreateSuiteSchema(db::TDbConnection& conn) {
  // The statements are made before the transaction starts, so an unsupported driver or an untyped
  // column throws with nothing to undo.
  std::vector<std::string> ddl = SchemaStatements(conn.DriverId());
  conn.StartTransaction();
  try {
    for (const auto& s : ddl) conn.ExecuteDirect(s);
    conn.Commit();
  } catch (...) {
    // Both databases can roll back CREATE statements, so a failure halfway leaves none of the new
    // tables behind. The error then goes on to the caller.
    conn.Rollback();
    throw;
  }
}

}  // namespace suite
