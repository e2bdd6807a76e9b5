#include "suite/server/Providers.h"

#include <cctype>
#include <unordered_map>

#include "platform/db/ADQuery.h"
#include "platform/rtl/SysUtils.h"

namespace suite {

namespace {

using data::TFieldType;
using db::TDbFieldType;
using db::TDbValue;
using rtl::Variant;

std::vector<TProviderDef> BuildDefs() {
  std::vector<TProviderDef> d;
  // The company record: the session sees only the companies of its user.
  d.push_back({"DtsGnEmpre",
               "SELECT COD_EMPR, INI_EMPR, NOM_EMPR, BMP_REPO, NIT_EMPR, PAI_EMPR FROM GN_EMPRE "
               "WHERE COD_EMPR = :PSM_COD_EMPR"});
  d.push_back({"DtsPGnUempr",
               "SELECT COD_USUA, COD_EMPR FROM GN_UEMPR WHERE RTRIM(COD_USUA) = RTRIM(:P_COD_USUA) "
               "ORDER BY COD_EMPR"});
  d.push_back({"DtsPPermiso", ""});
  for (const char* n : {"DtsPNmCenca", "DtsPCabNmCenca", "DtsPNmContr", "DtsPNmEncarReem", "DtsPAcPlant",
                        "DtsPNmEncar", "DtsPBiEmple", "DtsPBiEmple2", "DtsPBiCargo", "DtsPGnNivel",
                        "DtsPGnAnive", "DtsPNmEncar2"})
    d.push_back({n, ""});
  // An employee's history and current assignments, which the employee report
  // numbers as they come: oldest first on every database. The module's texts
  // ask for no order, and the databases answer a DISTINCT each in its own.
  for (const char* n : {"DtsPNmHenca", "DtsPNmEncarD"})
    d.push_back({n, "", "FEC_INIC, RMT_PLAN, FEC_FINA, FEC_RESO, COD_RESO"});
  // A session's error log; the program narrows it only when given (see
  // TServerSession::GetRecords).
  d.push_back({"DtsPGnDloge",
               "SELECT COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG, FEC_PROC, RMT_ERRO, TXT_ERRO FROM GN_DLOGE "
               "WHERE COD_EMPR = :PSM_COD_EMPR AND RMT_LOGP = :PIN_RMT_LOGP ORDER BY RMT_ERRO"});
  d.push_back({"DtsPTemporal", ""});
  return d;
}

bool Blank(const std::string& s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) > ' ') return false;
  return true;
}

// The words ORDER and BY, whole, in any case, with blanks between them. A
// scan of its own: a regular expression costs more than the query it guards.
bool HasOrderBy(const std::string& sql) {
  auto word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  auto at = [&](size_t i, const char* w) {
    for (size_t k = 0; w[k]; ++k)
      if (i + k >= sql.size() || std::toupper(static_cast<unsigned char>(sql[i + k])) != w[k]) return false;
    return true;
  };
  for (size_t i = 0; i + 5 <= sql.size(); ++i) {
    if (!at(i, "ORDER") || (i > 0 && word(sql[i - 1])) || (i + 5 < sql.size() && word(sql[i + 5]))) continue;
    size_t j = i + 5;
    while (j < sql.size() && blank(sql[j])) ++j;
    if (j == i + 5 || !at(j, "BY")) continue;
    if (j + 2 == sql.size() || !word(sql[j + 2])) return true;
  }
  return false;
}

}  // namespace

const std::vector<TProviderDef>& ProviderDefs() {
  static const std::vector<TProviderDef> defs = BuildDefs();
  return defs;
}

const TProviderDef* FindProvider(const std::string& name) {
  static const std::unordered_map<std::string, const TProviderDef*> byName = [] {
    std::unordered_map<std::string, const TProviderDef*> m;
    for (const auto& d : ProviderDefs()) m.emplace(rtl::UpperCase(d.Name), &d);
    return m;
  }();
  auto it = byName.find(rtl::UpperCase(name));
  return it == byName.end() ? nullptr : it->second;
}

std::string ProviderStatement(const TProviderDef& def, const data::TProviderRequest& request) {
  if (!Blank(request.CommandText)) {
    if (def.RowOrder.empty() || HasOrderBy(request.CommandText)) return request.CommandText;
    return request.CommandText + " ORDER BY " + def.RowOrder;
  }
  if (def.OwnStatement.empty())
    throw data::EDBClient("El proveedor " + def.Name + " necesita el texto de la consulta");
  return def.OwnStatement;
}

TDbValue ToDbValue(const data::TRequestParam& p) {
  const Variant& v = p.Value;
  if (v.IsEmpty() || v.IsNull()) return {};
  if (v.IsArray()) throw data::EDBClient("El parámetro " + p.Name + " no puede ser un arreglo");
  try {
    return db::ToDbValue(v, p.DataType);
  } catch (const rtl::Exception& e) {
    throw data::EDBClient("El parámetro " + p.Name + " no tiene un valor válido: " + e.Message);
  }
}

data::TDataPacket ToPacket(db::TDbVariantRows&& rows) {
  data::TDataPacket p;
  p.Columns.reserve(rows.Columns.size());
  for (const auto& c : rows.Columns) {
    const TFieldType t = db::FieldTypeOf(c.Type);
    const int size = (t == data::ftString || t == data::ftFixedChar) ? (c.Size > 0 ? c.Size : 255) : 0;
    p.AddColumn(c.Name, t, size);
  }
  p.Rows = std::move(rows.Rows);
  return p;
}

data::TDataPacket ToPacket(db::TDbResult&& result) { return ToPacket(db::ToVariantRows(std::move(result))); }

}  // namespace suite
