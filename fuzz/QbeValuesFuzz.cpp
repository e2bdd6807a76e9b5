// Values typed into the selection button's dialog. Whatever is typed, the
// statement the button writes is one read-only statement of the database,
// and a text compared with '=' (or LIKE) selects the row that holds exactly
// that text and no other: no value can change what the statement does.
#include <sqlite3.h>

#include "fuzz/Fuzz.h"
#include "package/TZYDBQbe.h"
#include "package/YClientDataSet.h"
#include "platform/data/Fields.h"

namespace {

using pkg::TQbeCondicion;
using pkg::TQbeOperador;

struct Button {
  rtl::TComponent owner;
  pkg::YClientDataSet* q = owner.Create<pkg::YClientDataSet>("QryNmCenca");
  pkg::TZYDBQbe* qbe = owner.Create<pkg::TZYDBQbe>("DBQbe1");
  sqlite3* db = nullptr;

  Button() {
    q->SetCommandText("SELECT NOM_EMPL, COD_EMPL, SUE_BASI, FEC_INGR, HOR_INGR, IND_ACTI FROM NM_CENCA");
    data::NewField<data::TStringField>(&owner, "QryNmCencaNOM_EMPL", q, "NOM_EMPL", 40);
    data::NewField<data::TIntegerField>(&owner, "QryNmCencaCOD_EMPL", q, "COD_EMPL");
    data::NewField<data::TFloatField>(&owner, "QryNmCencaSUE_BASI", q, "SUE_BASI");
    data::NewField<data::TDateField>(&owner, "QryNmCencaFEC_INGR", q, "FEC_INGR");
    data::NewField<data::TTimeField>(&owner, "QryNmCencaHOR_INGR", q, "HOR_INGR");
    data::NewField<data::TBooleanField>(&owner, "QryNmCencaIND_ACTI", q, "IND_ACTI");
    qbe->SetDataset(q);
    qbe->FormatoFecha = "dd/mm/yyyy";
    if (sqlite3_open(":memory:", &db) != SQLITE_OK ||
        sqlite3_exec(db,
                     "CREATE TABLE NM_CENCA (NOM_EMPL TEXT, COD_EMPL INTEGER, SUE_BASI REAL, FEC_INGR TEXT, "
                     "HOR_INGR TEXT, IND_ACTI BOOLEAN)",
                     nullptr, nullptr, nullptr) != SQLITE_OK)
      zenfuzz::Fail("no database for the check");
  }
};

Button& TheButton() {
  static Button b;
  return b;
}

// The statement as the database reads it; null when it is not exactly one statement.
sqlite3_stmt* Prepare(sqlite3* db, const std::string& text) {
  sqlite3_stmt* st = nullptr;
  const char* tail = nullptr;
  if (sqlite3_prepare_v2(db, text.c_str(), static_cast<int>(text.size()), &st, &tail) != SQLITE_OK) return nullptr;
  for (; tail && *tail; ++tail)
    if (*tail != ' ' && *tail != '\t' && *tail != '\n' && *tail != '\r') {
      sqlite3_finalize(st);
      return nullptr;
    }
  return st;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Button& b = TheButton();
  zenfuzz::TInput in(data, size);
  static const char* const kFields[] = {"NOM_EMPL", "COD_EMPL", "SUE_BASI", "FEC_INGR", "HOR_INGR", "IND_ACTI"};
  TQbeCondicion c;
  c.Campo = kFields[in.Byte() % 6];
  c.Operador = static_cast<TQbeOperador>(in.Byte() % 9);
  c.Valor = in.Rest();
  std::string text;
  try {
    text = b.qbe->ArmarTexto({c}, {{c.Campo, c.Valor.size() % 2 == 0}});
  } catch (const rtl::EConvertError&) {
    return 0;
  }

  sqlite3_stmt* st = Prepare(b.db, text);
  zenfuzz::Check(st != nullptr, "not one statement: " + text);
  zenfuzz::Check(sqlite3_stmt_readonly(st) != 0, "a statement that writes: " + text);
  const bool exact = c.Campo == "NOM_EMPL" && (c.Operador == TQbeOperador::Igual || c.Operador == TQbeOperador::Como);
  if (exact) {
    // One row holds the text typed, the other a text that differs from it.
    sqlite3_exec(b.db, "DELETE FROM NM_CENCA", nullptr, nullptr, nullptr);
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(b.db, "INSERT INTO NM_CENCA (rowid, NOM_EMPL) VALUES (?, ?)", -1, &ins, nullptr);
    const std::string other = c.Valor + "\x01";
    for (int row = 1; row <= 2; ++row) {
      const std::string& v = row == 1 ? c.Valor : other;
      sqlite3_bind_int(ins, 1, row);
      sqlite3_bind_text(ins, 2, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
      sqlite3_step(ins);
      sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    int rows = 0;
    bool found = false;
    while (sqlite3_step(st) == SQLITE_ROW) {
      ++rows;
      const auto* nom = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
      found = found || (nom && std::string(nom, static_cast<size_t>(sqlite3_column_bytes(st, 0))) == c.Valor);
    }
    zenfuzz::Check(found, "the row that holds the text is not selected: " + text);
    if (c.Operador == TQbeOperador::Igual) zenfuzz::Check(rows == 1, "another row is selected: " + text);
  }
  sqlite3_finalize(st);
  return 0;
}
