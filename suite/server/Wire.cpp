/*
 * Turns variants, provider requests and data packets into bytes and back, and cuts the byte stream
 * into length-prefixed frames. The writer appends to one buffer; the reader walks a view of a
 * received body with a shared position, so fields must be read in exactly the order they were
 * written. A variant travels as a type tag followed by its payload, which lets arrays, parameters
 * and packet cells share one encoding. Counts are checked against the bytes left before anything
 * is built from them, and malformed input raises EWireError.
 */
#include "suite/server/Wire.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace suite {

using rtl::Variant;

namespace {
// Arrays nest no deeper than the calls need (a login result holds texts).
constexpr int kMaxDepth = 8;
// A frame's body is first given room for this much; it doubles as it fills.
constexpr size_t kFirstRoom = 64 * 1024;

// A number of the wire in the type that holds it here: one that does not
// fit is a malformed message, never a silently different value.
template <class T>
T Narrow(int64_t v) {
  // A smallint tag carrying 70000 throws here, where a bare cast would give 4464. T cannot be
  // uint64_t: its maximum cast to int64_t is -1, so every value would be refused, which is why
  // varUInt64 is read without this check.
  if (v < static_cast<int64_t>(std::numeric_limits<T>::min()) ||
      v > static_cast<int64_t>(std::numeric_limits<T>::max()))
    throw EWireError("A number out of its type's range");
  return static_cast<T>(v);
}
}  // namespace

// The length counts the body alone, not these four bytes. A head for an empty body is refused by
// ReadFrame.
std::string FrameHead(size_t bodyLength) {
  TWireWriter w;
  w.U32(static_cast<uint32_t>(bodyLength));
  return w.Bytes();
}

std::string ReadFrame(const TByteSource& source, uint32_t limit) {
  std::string body;
  ReadFrame(source, limit, body);
  return body;
}

// The caller may pass the same buffer for frame after frame, as its size is kept and only grown
// when too small. After an exception its content is partial and must not be used.
void ReadFrame(const TByteSource& source, uint32_t limit, std::string& body) {
  // Reads until `got` reaches `upto`; false when the stream ends first.
  auto fill = [&](char* buf, size_t upto, size_t& got) {
    while (got < upto) {
      size_t r = source(buf + got, upto - got);
      if (r == 0) return false;
      got += r;
    }
    return true;
  };
  char head[4];
  size_t got = 0;
  // `got` is updated even when the fill fails, so zero tells a close between frames from one that
  // cut a frame short.
  if (!fill(head, 4, got))
    throw EWireError(got == 0 ? "The connection was closed" : "The connection was closed inside a frame");
  const uint32_t n = TWireReader(std::string_view(head, 4)).U32();
  if (n == 0 || n > limit) throw EWireError("A frame of " + std::to_string(n) + " bytes is refused");
  got = 0;
  // The announced length alone does not decide the allocation; the body grows only as bytes
  // arrive. For n = 200000 the sizes are 65536, 131072 and 200000.
  if (body.size() < std::min<size_t>(n, kFirstRoom)) body.resize(std::min<size_t>(n, kFirstRoom));
  while (got < n) {
    if (got == body.size()) body.resize(std::min<size_t>(n, 2 * got));
    if (!fill(body.data(), std::min<size_t>(n, body.size()), got))
      throw EWireError("The connection was closed inside a frame");
  }
  // Cuts off what a longer earlier frame left in a reused buffer.
  body.resize(n);
}

void TWireWriter::Str(std::string_view s) {
  U32(static_cast<uint32_t>(s.size()));
  out_.append(s);
}

void TWireWriter::Var(const Variant& v) {
  const rtl::TVarType vt = v.VarType();
  if (v.IsArray()) {
    // Arrays are always sent as arrays of variants, whatever their element type, because each
    // element carries its own tag. The reader accepts no other array tag.
    U32(rtl::varArray | rtl::varVariant);
    const int64_t lo = v.ArrayLowBound(), hi = v.ArrayHighBound();
    I64(lo);
    I64(hi);
    // 64-bit steps: an array may end at the largest index.
    for (int64_t i = lo; i <= hi; ++i) Var(v[static_cast<int>(i)]);
    return;
  }
  // The tag is already in the buffer when an unsupported type throws below, so the writer's
  // content must then be dropped.
  U32(vt);
  switch (vt & rtl::varTypeMask) {
    case rtl::varEmpty: case rtl::varNull: break;
    case rtl::varSmallint: case rtl::varInteger: case rtl::varShortInt: case rtl::varByte:
    case rtl::varWord: case rtl::varLongWord: case rtl::varInt64:
      I64(v.AsInt64());
      break;
    // The bit pattern travels: the largest unsigned value goes out as -1 and the reader's cast
    // restores it.
    case rtl::varUInt64: I64(static_cast<int64_t>(v.AsUInt64())); break;
    case rtl::varBoolean: U8(v.AsBoolean() ? 1 : 0); break;
    case rtl::varSingle: case rtl::varDouble: case rtl::varDate: F64(v.AsDouble()); break;
    // Sent as the scaled integer, so the amount never passes through a floating-point value.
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
    // Bit 0 is Required and bit 1 is ReadOnly, so a column with both sends 3.
    U8(static_cast<uint8_t>((c.Required ? 1 : 0) | (c.ReadOnly ? 2 : 0)));
    U32(static_cast<uint32_t>(c.ProviderFlags));
  }
  U32(static_cast<uint32_t>(p.Rows.size()));
  for (const auto& row : p.Rows)
    for (size_t i = 0; i < p.Columns.size(); ++i) {
      // The row's own length is not sent, so each row must yield exactly one value per column:
      // short rows are filled with Null and surplus cells are left out.
      if (i < row.size()) Var(row[i]);
      else Var(Variant::Null());
    }
}

std::string TWireReader::Str() {
  uint32_t n = U32();
  return std::string(Take(n));
}

Variant TWireReader::Var() { return Var(0); }

Variant TWireReader::Var(int depth) {
  const uint32_t vt = U32();
  if (vt & rtl::varArray) {
    // The outermost value has depth 0, so eight arrays may nest and a ninth is refused, which
    // bounds the recursion.
    if (vt != (rtl::varArray | rtl::varVariant) || depth >= kMaxDepth) throw EWireError("A malformed array");
    const int64_t lo = I64(), hi = I64();
    // Bounds are 32-bit here; within them the count cannot overflow. Each
    // element takes at least four bytes: a count beyond that is a lie.
    constexpr int64_t kLow = std::numeric_limits<int32_t>::min(), kHigh = std::numeric_limits<int32_t>::max();
    // An upper bound of lo - 1 is an empty array, such as 0 to -1. With 40 bytes left, at most 10
    // elements are accepted.
    if (lo < -1000000 || lo > kHigh || hi < kLow || hi > kHigh || hi < lo - 1 ||
        hi - lo + 1 > static_cast<int64_t>((in_.size() - pos_) / 4))
      throw EWireError("A malformed array");
    Variant a = Variant::CreateArray(static_cast<int>(lo), static_cast<int>(hi));
    for (int64_t i = lo; i <= hi; ++i) a[static_cast<int>(i)] = Var(depth + 1);
    return a;
  }
  switch (vt) {
    case rtl::varEmpty: return Variant();
    case rtl::varNull: return Variant::Null();
    case rtl::varSmallint: return Variant(Narrow<int16_t>(I64()));
    case rtl::varInteger: return Variant(Narrow<int32_t>(I64()));
    case rtl::varShortInt: return Variant(Narrow<int8_t>(I64()));
    case rtl::varByte: return Variant(Narrow<uint8_t>(I64()));
    case rtl::varWord: return Variant(Narrow<uint16_t>(I64()));
    case rtl::varLongWord: return Variant(Narrow<uint32_t>(I64()));
    case rtl::varInt64: return Variant(I64());
    case rtl::varUInt64: return Variant(static_cast<uint64_t>(I64()));
    case rtl::varBoolean: return Variant(U8() != 0);
    case rtl::varSingle: {
      const double d = F64();
      // Infinities and NaN pass, since a float can hold them; only finite values too large for it
      // are refused.
      if (std::isfinite(d) && std::abs(d) > std::numeric_limits<float>::max())
        throw EWireError("A number out of its type's range");
      return Variant(static_cast<float>(d));
    }
    case rtl::varDouble: return Variant(F64());
    case rtl::varDate: return Variant::FromDate(F64());
    case rtl::varCurrency: return Variant(rtl::Currency{I64()});
    case rtl::varOleStr: return Variant::FromOleStr(Str());
    case rtl::varString: return Variant::FromAnsiString(Str());
    case rtl::varUString: return Variant(Str());
    default: throw EWireError("A value of an unknown type");
  }
}

// Must decode just as Var does for the same tags, range checks included. For any other tag the
// position goes back to the tag, because Var reads it again.
void TWireReader::AppendVar(std::vector<Variant>& row) {
  // The kinds a packet is mostly made of, without a value in between.
  const size_t at = pos_;
  switch (U32()) {
    case rtl::varUString: row.emplace_back(Str()); return;
    case rtl::varDouble: row.emplace_back(F64()); return;
    case rtl::varInteger: row.emplace_back(Narrow<int32_t>(I64())); return;
    case rtl::varSmallint: row.emplace_back(Narrow<int16_t>(I64())); return;
    default:
      pos_ = at;
      row.push_back(Var(0));
  }
}

data::TProviderRequest TWireReader::Request() {
  data::TProviderRequest r;
  r.ProviderName = Str();
  r.CommandText = Str();
  uint32_t n = U32();
  // A parameter takes at least 10 bytes: 4 for the name's length, 1 for each of the two types and
  // 4 for the value's tag.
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
  // A column takes at least 18 bytes: 4 for the name's length, 1 for the type, 8 for the size, 1
  // for the flags and 4 for the provider flags.
  if (nc > (in_.size() - pos_) / 18) throw EWireError("A malformed packet");
  for (uint32_t i = 0; i < nc; ++i) {
    data::TPacketColumn c;
    c.Name = Str();
    uint8_t t = U8();
    if (t > data::ftSingle) throw EWireError("A malformed packet");
    c.DataType = static_cast<data::TFieldType>(t);
    c.Size = Narrow<int32_t>(I64());
    uint8_t flags = U8();
    c.Required = flags & 1;
    c.ReadOnly = flags & 2;
    c.ProviderFlags = static_cast<data::TProviderFlags>(U32());
    p.Columns.push_back(std::move(c));
  }
  uint32_t nr = U32();
  // Without columns only zero rows are valid, which also keeps the division from having a zero
  // divisor. Otherwise each cell needs at least its 4-byte tag: 3 columns and 120 bytes left allow
  // 10 rows.
  if (nc == 0 ? nr != 0 : nr > (in_.size() - pos_) / (4 * nc)) throw EWireError("A malformed packet");
  p.Rows.reserve(nr);
  for (uint32_t r = 0; r < nr; ++r) {
    std::vector<Variant> row;
    row.reserve(nc);
    for (uint32_t i = 0; i < nc; ++i) AppendVar(row);
    p.Rows.push_back(std::move(row));
  }
  return p;
}

// The decoding methods stop after their own value, so bytes left over go unnoticed unless this is
// called once the whole message has been read.
void TWireReader::End() const {
  if (pos_ != in_.size()) throw EWireError("The message is longer than its content");
}

}  // namespace suite
