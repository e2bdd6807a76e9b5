#include "suite/server/Wire.h"

#include <cstring>

namespace suite {

using rtl::Variant;

namespace {
// Arrays nest no deeper than the calls need (a login result holds texts).
constexpr int kMaxDepth = 8;
}  // namespace

void TWireWriter::U32(uint32_t v) {
  for (int i = 3; i >= 0; --i) U8(static_cast<uint8_t>(v >> (8 * i)));
}

void TWireWriter::I64(int64_t v) {
  auto u = static_cast<uint64_t>(v);
  for (int i = 7; i >= 0; --i) U8(static_cast<uint8_t>(u >> (8 * i)));
}

void TWireWriter::F64(double v) {
  int64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  I64(bits);
}

void TWireWriter::Str(std::string_view s) {
  U32(static_cast<uint32_t>(s.size()));
  out_.append(s);
}

void TWireWriter::Var(const Variant& v) {
  const rtl::TVarType vt = v.VarType();
  if (v.IsArray()) {
    U32(rtl::varArray | rtl::varVariant);
    I64(v.ArrayLowBound());
    I64(v.ArrayHighBound());
    for (int i = v.ArrayLowBound(); i <= v.ArrayHighBound(); ++i) Var(v[i]);
    return;
  }
  U32(vt);
  switch (vt & rtl::varTypeMask) {
    case rtl::varEmpty: case rtl::varNull: break;
    case rtl::varSmallint: case rtl::varInteger: case rtl::varShortInt: case rtl::varByte:
    case rtl::varWord: case rtl::varLongWord: case rtl::varInt64:
      I64(v.AsInt64());
      break;
    case rtl::varUInt64: I64(static_cast<int64_t>(v.AsUInt64())); break;
    case rtl::varBoolean: U8(v.AsBoolean() ? 1 : 0); break;
    case rtl::varSingle: case rtl::varDouble: case rtl::varDate: F64(v.AsDouble()); break;
    case rtl::varCurrency: I64(v.AsCurrency().Scaled); break;
    case rtl::varOleStr: case rtl::varString: case rtl::varUString: Str(v.AsString()); break;
    default: throw EWireError("A value of type " + rtl::VarTypeAsText(vt) + " cannot travel");
  }
}

void TWireWriter::Request(const data::TProviderRequest& r) {
  Str(r.ProviderName);
  Str(r.CommandText);
  U32(static_cast<uint32_t>(r.Params.size()));
  for (const auto& p : r.Params) {
    Str(p.Name);
    U8(p.DataType);
    U8(p.ParamType);
    Var(p.Value);
  }
}

void TWireWriter::Packet(const data::TDataPacket& p) {
  U32(static_cast<uint32_t>(p.Columns.size()));
  for (const auto& c : p.Columns) {
    Str(c.Name);
    U8(c.DataType);
    I64(c.Size);
    U8(static_cast<uint8_t>((c.Required ? 1 : 0) | (c.ReadOnly ? 2 : 0)));
    U32(static_cast<uint32_t>(c.ProviderFlags));
  }
  U32(static_cast<uint32_t>(p.Rows.size()));
  for (const auto& row : p.Rows)
    for (size_t i = 0; i < p.Columns.size(); ++i) Var(i < row.size() ? row[i] : Variant::Null());
}

std::string_view TWireReader::Take(size_t n) {
  if (n > in_.size() - pos_) throw EWireError("The message ends too soon");
  auto s = in_.substr(pos_, n);
  pos_ += n;
  return s;
}

uint8_t TWireReader::U8() { return static_cast<uint8_t>(Take(1)[0]); }

uint32_t TWireReader::U32() {
  auto s = Take(4);
  uint32_t v = 0;
  for (char c : s) v = (v << 8) | static_cast<uint8_t>(c);
  return v;
}

int64_t TWireReader::I64() {
  auto s = Take(8);
  uint64_t v = 0;
  for (char c : s) v = (v << 8) | static_cast<uint8_t>(c);
  return static_cast<int64_t>(v);
}

double TWireReader::F64() {
  int64_t bits = I64();
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

std::string TWireReader::Str() {
  uint32_t n = U32();
  return std::string(Take(n));
}

Variant TWireReader::Var() { return Var(0); }

Variant TWireReader::Var(int depth) {
  const uint32_t vt = U32();
  if (vt & rtl::varArray) {
    if (vt != (rtl::varArray | rtl::varVariant) || depth >= kMaxDepth) throw EWireError("A malformed array");
    int64_t lo = I64(), hi = I64();
    // Each element takes at least four bytes: a count beyond that is a lie.
    if (lo < -1000000 || hi < lo - 1 || hi - lo + 1 > static_cast<int64_t>((in_.size() - pos_) / 4))
      throw EWireError("A malformed array");
    Variant a = Variant::CreateArray(static_cast<int>(lo), static_cast<int>(hi));
    for (int64_t i = lo; i <= hi; ++i) a[static_cast<int>(i)] = Var(depth + 1);
    return a;
  }
  switch (vt) {
    case rtl::varEmpty: return Variant();
    case rtl::varNull: return Variant::Null();
    case rtl::varSmallint: return Variant(static_cast<int16_t>(I64()));
    case rtl::varInteger: return Variant(static_cast<int32_t>(I64()));
    case rtl::varShortInt: return Variant(static_cast<int8_t>(I64()));
    case rtl::varByte: return Variant(static_cast<uint8_t>(I64()));
    case rtl::varWord: return Variant(static_cast<uint16_t>(I64()));
    case rtl::varLongWord: return Variant(static_cast<uint32_t>(I64()));
    case rtl::varInt64: return Variant(I64());
    case rtl::varUInt64: return Variant(static_cast<uint64_t>(I64()));
    case rtl::varBoolean: return Variant(U8() != 0);
    case rtl::varSingle: return Variant(static_cast<float>(F64()));
    case rtl::varDouble: return Variant(F64());
    case rtl::varDate: return Variant::FromDate(F64());
    case rtl::varCurrency: return Variant(rtl::Currency{I64()});
    case rtl::varOleStr: return Variant::FromOleStr(Str());
    case rtl::varString: return Variant::FromAnsiString(Str());
    case rtl::varUString: return Variant(Str());
    default: throw EWireError("A value of an unknown type");
  }
}

data::TProviderRequest TWireReader::Request() {
  data::TProviderRequest r;
  r.ProviderName = Str();
  r.CommandText = Str();
  uint32_t n = U32();
  if (n > (in_.size() - pos_) / 10) throw EWireError("A malformed parameter list");
  for (uint32_t i = 0; i < n; ++i) {
    data::TRequestParam p;
    p.Name = Str();
    p.DataType = static_cast<data::TFieldType>(U8());
    uint8_t pt = U8();
    if (p.DataType > data::ftSingle || pt > data::ptResult) throw EWireError("A malformed parameter");
    p.ParamType = static_cast<data::TParamType>(pt);
    p.Value = Var();
    r.Params.push_back(std::move(p));
  }
  return r;
}

data::TDataPacket TWireReader::Packet() {
  data::TDataPacket p;
  uint32_t nc = U32();
  if (nc > (in_.size() - pos_) / 18) throw EWireError("A malformed packet");
  for (uint32_t i = 0; i < nc; ++i) {
    data::TPacketColumn c;
    c.Name = Str();
    uint8_t t = U8();
    if (t > data::ftSingle) throw EWireError("A malformed packet");
    c.DataType = static_cast<data::TFieldType>(t);
    c.Size = static_cast<int>(I64());
    uint8_t flags = U8();
    c.Required = flags & 1;
    c.ReadOnly = flags & 2;
    c.ProviderFlags = static_cast<data::TProviderFlags>(U32());
    p.Columns.push_back(std::move(c));
  }
  uint32_t nr = U32();
  if (nc == 0 ? nr != 0 : nr > (in_.size() - pos_) / (4 * nc)) throw EWireError("A malformed packet");
  p.Rows.reserve(nr);
  for (uint32_t r = 0; r < nr; ++r) {
    std::vector<Variant> row;
    row.reserve(nc);
    for (uint32_t i = 0; i < nc; ++i) row.push_back(Var());
    p.Rows.push_back(std::move(row));
  }
  return p;
}

void TWireReader::End() const {
  if (pos_ != in_.size()) throw EWireError("The message is longer than its content");
}

}  // namespace suite
