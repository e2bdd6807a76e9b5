#include "suite/server/Providers.h"

#include "platform/data/Text.h"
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
                        "DtsPGnAnive", "DtsPNmEncar2", "DtsPNmHenca", "DtsPNmEncarD"})
    d.push_back({n, ""});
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

}  // namespace

const std::vector<TProviderDef>& ProviderDefs() {
  static const std::vector<TProviderDef> defs = BuildDefs();
  return defs;
}

const TProviderDef* FindProvider(const std::string& name) {
  for (const auto& d : ProviderDefs())
    if (rtl::SameText(d.Name, name)) return &d;
  return nullptr;
}

std::string ProviderStatement(const TProviderDef& def, const data::TProviderRequest& request) {
  if (!Blank(request.CommandText)) return request.CommandText;
  if (def.OwnStatement.empty())
    throw data::EDBClient("El proveedor " + def.Name + " necesita el texto de la consulta");
  return def.OwnStatement;
}

TDbValue ToDbValue(const data::TRequestParam& p) {
  const Variant& v = p.Value;
  if (v.IsEmpty() || v.IsNull()) return {};
  if (v.IsArray()) throw data::EDBClient("El parámetro " + p.Name + " no puede ser un arreglo");
  try {
    switch (p.DataType) {
      case data::ftSmallint: case data::ftInteger: case data::ftWord: case data::ftLargeint:
      case data::ftAutoInc: case data::ftShortint: case data::ftByte: case data::ftLongWord:
        return TDbValue(v.AsInt64());
      case data::ftFloat: case data::ftCurrency: case data::ftBCD: case data::ftFMTBcd:
      case data::ftExtended: case data::ftSingle:
        return TDbValue(v.AsDouble());
      case data::ftDate: case data::ftTime: case data::ftDateTime: case data::ftTimeStamp:
        return TDbValue(db::TDbDateTime{v.AsDateTime()});
      case data::ftBoolean:
        return TDbValue(v.AsBoolean());
      case data::ftString: case data::ftFixedChar: case data::ftWideString: case data::ftFixedWideChar:
      case data::ftMemo: case data::ftWideMemo:
        return TDbValue(v.AsString());
      case data::ftBlob: case data::ftGraphic: case data::ftBytes: case data::ftVarBytes:
        return TDbValue(db::TDbBlob{v.AsString()});
      default: break;
    }
    // Untyped: the value's own kind decides.
    switch (v.VarType() & rtl::varTypeMask) {
      case rtl::varBoolean: return TDbValue(v.AsBoolean());
      case rtl::varDate: return TDbValue(db::TDbDateTime{v.AsDateTime()});
      case rtl::varSingle: case rtl::varDouble: case rtl::varCurrency: return TDbValue(v.AsDouble());
      case rtl::varSmallint: case rtl::varInteger: case rtl::varShortInt: case rtl::varByte:
      case rtl::varWord: case rtl::varLongWord: case rtl::varInt64: case rtl::varUInt64:
        return TDbValue(v.AsInt64());
      default: return TDbValue(v.AsString());
    }
  } catch (const data::EDBClient&) {
    throw;
  } catch (const rtl::Exception& e) {
    throw data::EDBClient("El parámetro " + p.Name + " no tiene un valor válido: " + e.Message);
  }
}

namespace {

TFieldType ToFieldType(TDbFieldType t) {
  switch (t) {
    case TDbFieldType::SmallInt: return data::ftSmallint;
    case TDbFieldType::Integer: return data::ftInteger;
    case TDbFieldType::LargeInt: return data::ftLargeint;
    case TDbFieldType::Float: return data::ftFloat;
    case TDbFieldType::DateTime: return data::ftDateTime;
    case TDbFieldType::FixedChar: return data::ftFixedChar;
    case TDbFieldType::String: return data::ftString;
    case TDbFieldType::Memo: return data::ftMemo;
    case TDbFieldType::Blob: return data::ftBlob;
    case TDbFieldType::Boolean: return data::ftBoolean;
    case TDbFieldType::Unknown: break;
  }
  return data::ftString;  // an expression the database does not type: text
}

Variant ToVariant(const TDbValue& v, TFieldType t) {
  if (v.IsNull()) return Variant::Null();
  switch (t) {
    case data::ftSmallint: return Variant(static_cast<int16_t>(v.AsInt()));
    case data::ftInteger: return Variant(static_cast<int32_t>(v.AsInt()));
    case data::ftLargeint: return Variant(static_cast<int64_t>(v.AsInt()));
    case data::ftFloat: return Variant(v.AsFloat());
    case data::ftDateTime: return Variant::FromDate(v.AsDateTime().Days);
    case data::ftBoolean: return Variant(v.AsBool());
    case data::ftBlob: return Variant::FromAnsiString(v.AsBlob());
    default: return Variant(v.AsText());
  }
}

}  // namespace

data::TDataPacket ToPacket(const db::TDbResult& result) {
  data::TDataPacket p;
  std::vector<TFieldType> types;
  types.reserve(result.Columns.size());
  for (const auto& c : result.Columns) {
    TFieldType t = ToFieldType(c.Type);
    // Untyped columns carry what the rows hold: a number stays a number.
    if (c.Type == TDbFieldType::Unknown) {
      for (const auto& row : result.Rows) {
        const auto& v = row[types.size()];
        if (v.IsNull()) continue;
        t = v.GetKind() == TDbValue::Kind::Int     ? data::ftLargeint
            : v.GetKind() == TDbValue::Kind::Float ? data::ftFloat
                                                   : data::ftString;
        break;
      }
    }
    int size = (t == data::ftString || t == data::ftFixedChar) ? (c.Size > 0 ? c.Size : 255) : 0;
    p.AddColumn(c.Name, t, size);
    types.push_back(t);
  }
  p.Rows.reserve(result.Rows.size());
  for (const auto& row : result.Rows) {
    std::vector<Variant> out;
    out.reserve(row.size());
    for (size_t i = 0; i < row.size() && i < types.size(); ++i) out.push_back(ToVariant(row[i], types[i]));
    p.Rows.push_back(std::move(out));
  }
  return p;
}

}  // namespace suite
