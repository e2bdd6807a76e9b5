/*
 * Converts a packet to and from the XML form, in which each row is one element and each value an
 * attribute named after its column. Writer and reader share the kTypes table for type names, and
 * ValueText and ReadValue are the two halves of the value conversion, so a change to one needs its
 * match in the other. Reading takes the columns first, because row attributes are looked up and
 * converted by column. Null is an attribute left out, in both directions. Content that cannot be
 * represented or understood raises EDBClient.
 */
#include "platform/data/DataPacket.h"

#include <cmath>
#include <cstdio>

#include "platform/data/AppServer.h"
#include "platform/data/Text.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/XmlTree.h"

namespace data {

// Ignores letter case and gives the first match, or -1 when there is none.
int TDataPacket::IndexOf(const std::string& columnName) const {
  for (size_t i = 0; i < Columns.size(); ++i)
    if (rtl::SameText(Columns[i].Name, columnName)) return static_cast<int>(i);
  return -1;
}

TPacketColumn& TDataPacket::AddColumn(const std::string& name, TFieldType type, int size,
                                      bool required) {
  TPacketColumn c;
  c.Name = name;
  c.DataType = type;
  c.Size = size;
  c.Required = required;
  Columns.push_back(c);
  // The reference points into Columns, so adding another column may invalidate it. Set further
  // members before the next call.
  return Columns.back();
}

namespace {

// Being noreturn, it lets a caller with a result type end on this call without a return.
[[noreturn]] void Bad(const std::string& why) { throw EDBClient("Invalid XML data packet: " + why); }

// --- types and values -----------------------------------------------------------------

struct TypeName {
  const char* fieldtype;
  const char* subtype;  // "" for none
  TFieldType type;
};

// Written with the first entry of a type; read with any.
const TypeName kTypes[] = {
    {"string", "", ftString},          {"string", "FixedChar", ftFixedChar},
    {"string", "Guid", ftGuid},        {"string.uni", "", ftWideString},
    {"string.uni", "FixedChar", ftFixedWideChar},
    {"i1", "", ftShortint},            {"ui1", "", ftByte},
    {"i2", "", ftSmallint},            {"ui2", "", ftWord},
    {"i4", "", ftInteger},             {"i4", "Autoinc", ftAutoInc},
    {"ui4", "", ftLongWord},           {"i8", "", ftLargeint},
    {"boolean", "", ftBoolean},        {"r4", "", ftSingle},
    {"r8", "", ftFloat},               {"r8", "Money", ftCurrency},
    {"fixed", "", ftBCD},              {"fixedFMT", "", ftFMTBcd},
    {"date", "", ftDate},              {"time", "", ftTime},
    {"dateTime", "", ftDateTime},      {"SQLdateTime", "", ftTimeStamp},
    {"bin.hex", "Text", ftMemo},       {"bin.hex", "WideText", ftWideMemo},
    {"bin.hex", "Formatted", ftFmtMemo}, {"bin.hex", "Binary", ftBlob},
    {"bin.hex", "Graphics", ftGraphic}, {"bin.hex", "TypedBinary", ftTypedBinary},
    {"bin.hex", "", ftBlob},           {"r8", "", ftExtended},
};

// The first entry of a type decides how it is written: ftBlob goes out as bin.hex with subtype
// Binary, although plain bin.hex is read as ftBlob too. Null means the type has no entry, as with
// ftBytes.
const TypeName* TypeOf(TFieldType t) {
  for (const auto& n : kTypes)
    if (n.type == t) return &n;
  return nullptr;
}

// An exact pair is tried first, then the field type alone: "string" with an unlisted subtype reads
// as ftString. Table order matters here as well: plain "r8" finds ftFloat before ftExtended, so an
// extended column comes back as ftFloat. Every field type in the table needs an entry with an
// empty subtype for the second pass to work.
TFieldType TypeFromNames(const std::string& fieldtype, const std::string& subtype) {
  for (const auto& n : kTypes)
    if (rtl::SameText(n.fieldtype, fieldtype) && rtl::SameText(n.subtype, subtype)) return n.type;
  // A subtype this reader does not know leaves the plain type.
  for (const auto& n : kTypes)
    if (rtl::SameText(n.fieldtype, fieldtype) && n.subtype[0] == '\0') return n.type;
  return ftUnknown;
}

// Decides which values travel as base64. Memo types are not among them: they are written as
// escaped text although their field type is bin.hex.
bool IsBinary(TFieldType t) {
  return t == ftBlob || t == ftGraphic || t == ftTypedBinary || t == ftBytes || t == ftVarBytes ||
         t == ftOraBlob || t == ftOraClob;
}

void Escape(std::string& out, const std::string& s) {
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      // Line breaks and tabs must be character references, because an XML parser turns raw ones
      // inside an attribute value into spaces.
      case '\r': out += "&#13;"; break;
      case '\n': out += "&#10;"; break;
      case '\t': out += "&#9;"; break;
      default:
        // The cast keeps bytes from 0x80 up, such as those of UTF-8 text, out of this branch;
        // where char is signed they would compare as negative.
        if (static_cast<unsigned char>(c) < 0x20) {
          out += "&#" + std::to_string(static_cast<unsigned char>(c)) + ";";
        } else {
          out += c;
        }
    }
  }
}

// Eight digits without separators: 5 March 2024 gives "20240305".
std::string DatePart(double v) {
  uint16_t y, m, d;
  rtl::DecodeDate(v, y, m, d);
  char b[16];
  std::snprintf(b, sizeof b, "%04u%02u%02u", y, m, d);
  return b;
}

// The three millisecond digits follow the seconds directly: 14:05:09 and 7 ms give "14:05:09007".
// ParseTime reads this form back.
std::string TimePart(double v) {
  uint16_t h, n, s, ms;
  rtl::DecodeTime(v, h, n, s, ms);
  char b[24];
  std::snprintf(b, sizeof b, "%02u:%02u:%02u%03u", h, n, s, ms);
  return b;
}

// The column's type picks the form, not the type the variant holds. Nulls must be filtered out
// before the call, as WriteXMLPacket does.
std::string ValueText(TFieldType t, const Variant& v) {
  switch (t) {
    case ftBoolean: return v.AsBoolean() ? "TRUE" : "FALSE";
    case ftSmallint: case ftInteger: case ftWord: case ftAutoInc: case ftShortint: case ftByte:
    case ftLongWord: case ftLargeint:
      return std::to_string(v.AsInt64());
    case ftFloat: case ftCurrency: case ftBCD: case ftFMTBcd: case ftSingle: case ftExtended:
      return text::FormatG(v.AsDouble());
    case ftDate: return DatePart(v.AsDateTime());
    case ftTime: return TimePart(v.AsDateTime());
    case ftDateTime: case ftTimeStamp: {
      double d = v.AsDateTime();
      return DatePart(d) + "T" + TimePart(d);
    }
    default:
      if (IsBinary(t)) return rtl::Base64Encode(v.AsString());
      return v.AsString();
  }
}

// Accepts exactly n decimal digits, with no sign or space. The caller keeps n at 9 or less, so the
// sum fits an int; out may hold a partial number when the result is false.
bool Digits(const std::string& s, size_t from, size_t n, int& out) {
  if (from + n > s.size()) return false;
  out = 0;
  for (size_t k = from; k < from + n; ++k) {
    if (s[k] < '0' || s[k] > '9') return false;
    out = out * 10 + (s[k] - '0');
  }
  return true;
}

// "hh:nn:ss" with milliseconds after it (zzz, or .zzz).
bool ParseTime(const std::string& s, double& out) {
  int h, n, sec, ms = 0;
  // The length test comes first, so that the fixed positions 2 and 5 exist. Ranges such as hours
  // up to 23 are left to TryEncodeTime.
  if (s.size() < 8 || !Digits(s, 0, 2, h) || s[2] != ':' || !Digits(s, 3, 2, n) || s[5] != ':' ||
      !Digits(s, 6, 2, sec))
    return false;
  size_t p = 8;
  if (p < s.size() && (s[p] == '.' || s[p] == ',')) ++p;
  if (p < s.size()) {
    std::string frac = s.substr(p);
    int all = 0;
    // All fraction digits are checked, including those cut off below, and nine is the most that an
    // int surely holds.
    if (frac.size() > 9 || !Digits(frac, 0, frac.size(), all)) return false;
    // Pads or cuts to three digits, so the fraction reads as a decimal: ".5" becomes "500", or 500
    // ms, and ".1239" becomes 123 ms without rounding.
    frac.resize(3, '0');
    Digits(frac, 0, 3, ms);
  }
  return rtl::TryEncodeTime(static_cast<uint16_t>(h), static_cast<uint16_t>(n),
                            static_cast<uint16_t>(sec), static_cast<uint16_t>(ms), out);
}

// Looks at the first eight characters and ignores what follows; ReadValue judges the rest by
// length.
bool ParseDate(const std::string& s, double& out) {
  int y, m, d;
  if (!Digits(s, 0, 4, y) || !Digits(s, 4, 2, m) || !Digits(s, 6, 2, d)) return false;
  return rtl::TryEncodeDate(static_cast<uint16_t>(y), static_cast<uint16_t>(m), static_cast<uint16_t>(d), out);
}

// Turns an attribute's text into a variant of the column's type, or raises with the column's name
// and the text. An empty string is a value here, not null: it is valid for a text column and an
// error for a number.
Variant ReadValue(const TPacketColumn& c, const std::string& s) {
  TFieldType t = c.DataType;
  // Never returns in fact; the Variant result type just lets each branch write "return bad()".
  auto bad = [&]() -> Variant { Bad("column '" + c.Name + "' holds '" + s + "', not a valid " + FieldTypeName(t)); };
  switch (t) {
    case ftBoolean:
      if (rtl::SameText(s, "true") || s == "1") return Variant(true);
      if (rtl::SameText(s, "false") || s == "0") return Variant(false);
      return bad();
    case ftSmallint: case ftShortint: case ftByte: case ftWord: case ftInteger: case ftAutoInc:
    case ftLongWord: case ftLargeint: {
      int64_t n = 0;
      if (!rtl::TryStrToInt64(rtl::Trim(s), n)) return bad();
      // The range is tested on the 64-bit number before it is narrowed. "40000" fits ftWord but
      // not ftSmallint, where the cast alone would turn it into -25536.
      bool fits = t == ftLargeint ? true
                  : t == ftSmallint ? (n >= -32768 && n <= 32767)
                  : t == ftShortint ? (n >= -128 && n <= 127)
                  : t == ftByte ? (n >= 0 && n <= 255)
                  : t == ftWord ? (n >= 0 && n <= 65535)
                  : t == ftLongWord ? (n >= 0 && n <= 4294967295LL)
                                    : (n >= INT32_MIN && n <= INT32_MAX);
      if (!fits) return bad();
      // The 8-bit types share the 16-bit variant, which holds both -128 and 255.
      if (t == ftSmallint || t == ftShortint || t == ftByte) return Variant(static_cast<int16_t>(n));
      // ftLongWord goes up to 4294967295, beyond a signed 32-bit variant, so it is kept in 64
      // bits.
      if (t == ftLargeint || t == ftLongWord) return Variant(n);
      if (t == ftWord) return Variant(static_cast<uint16_t>(n));
      return Variant(static_cast<int32_t>(n));
    }
    case ftFloat: case ftCurrency: case ftBCD: case ftFMTBcd: case ftSingle: case ftExtended: {
      double d = 0;
      // Infinity and NaN are refused even if the parser accepts them.
      if (!text::ParseDouble(s, d) || !std::isfinite(d)) return bad();
      return Variant(d);
    }
    case ftDate: case ftTime: case ftDateTime: case ftTimeStamp: {
      double d = 0, tm = 0;
      std::string v = rtl::Trim(s);
      if (t == ftTime) {
        if (ParseTime(v, tm)) return Variant::FromDate(tm);
      } else if (ParseDate(v, d)) {
        // A date alone is accepted for the date-and-time types too and means midnight.
        if (v.size() == 8) return Variant::FromDate(d);
        // The time starts at position 9, after the separator. Before day zero the fraction counts
        // away from zero, so the time is subtracted: day -1 at 06:00 is -1.25, while adding would
        // give -0.75.
        if (v.size() > 9 && (v[8] == 'T' || v[8] == ' ') && ParseTime(v.substr(9), tm))
          return Variant::FromDate(d < 0 ? d - tm : d + tm);
      }
      return bad();
    }
    default:
      if (IsBinary(t)) {
        // The decoded bytes are carried in an ANSI string variant, the counterpart of the AsString
        // that ValueText encodes.
        std::string bytes;
        if (!rtl::Base64Decode(s, bytes))
          Bad("column '" + c.Name + "' holds a binary value that is not base64");
        return Variant::FromAnsiString(bytes);
      }
      // Text is kept as it stands, outer spaces included; numbers and dates are trimmed.
      return Variant(s);
  }
}

}  // namespace

// Builds the whole text in memory. A column whose type has no entry in kTypes raises before any
// row is looked at. ProviderFlags and row states are not written, so they do not survive a round
// trip.
std::string WriteXMLPacket(const TDataPacket& packet) {
  std::string out = "<?xml version=\"1.0\" standalone=\"yes\"?>\n<DATAPACKET Version=\"2.0\">";
  out += "<METADATA><FIELDS>";
  for (const auto& c : packet.Columns) {
    const TypeName* n = TypeOf(c.DataType);
    if (!n) throw EDBClient("Column '" + c.Name + "' of type " + FieldTypeName(c.DataType) +
                            " cannot be written to a data packet");
    out += "<FIELD attrname=\"";
    Escape(out, c.Name);
    out += "\" fieldtype=\"";
    out += n->fieldtype;
    out += "\"";
    if (c.Required) out += " required=\"true\"";
    if (c.ReadOnly) out += " readonly=\"true\"";
    if (n->subtype[0]) out += std::string(" SUBTYPE=\"") + n->subtype + "\"";
    // Size is written for text columns alone, and the reader likewise keeps a width just for
    // those.
    if (IsTextType(c.DataType)) out += " WIDTH=\"" + std::to_string(c.Size) + "\"";
    out += "/>";
  }
  out += "</FIELDS><PARAMS/></METADATA><ROWDATA>";
  for (const auto& row : packet.Rows) {
    out += "<ROW";
    // A row shorter than the column list ends early; its missing values read back as null. Values
    // beyond the last column are not written.
    for (size_t i = 0; i < packet.Columns.size() && i < row.size(); ++i) {
      if (rtl::VarIsClear(row[i])) continue;  // no attribute: null
      out += ' ';
      out += packet.Columns[i].Name;
      out += "=\"";
      Escape(out, ValueText(packet.Columns[i].DataType, row[i]));
      out += '"';
    }
    out += "/>";
  }
  out += "</ROWDATA></DATAPACKET>\n";
  return out;
}

TDataPacket ReadXMLPacket(const std::string& xml) {
  std::unique_ptr<rtl::TXmlElement> doc;
  // Parser errors are raised again as EDBClient, so callers meet one error class for a malformed
  // packet.
  try {
    doc = rtl::ReadXmlDocument(xml);
  } catch (const rtl::EXmlError& e) {
    Bad(e.Message);
  }
  const rtl::TXmlElement& root = *doc;
  if (!rtl::SameText(root.Name, "DATAPACKET")) Bad("the root element is <" + root.Name + ">, not <DATAPACKET>");
  const rtl::TXmlElement* meta = root.Child("METADATA");
  if (!meta) Bad("<METADATA> missing");
  const rtl::TXmlElement* fields = meta->Child("FIELDS");
  if (!fields) Bad("<FIELDS> missing");

  TDataPacket p;
  for (const auto& fp : fields->Children) {
    const rtl::TXmlElement& f = *fp;
    if (!rtl::SameText(f.Name, "FIELD")) Bad("<" + f.Name + "> inside <FIELDS>");
    const std::string* name = f.Attr("attrname");
    if (!name || name->empty()) Bad("a <FIELD> without attrname");
    // IndexOf ignores letter case, so "Name" and "NAME" count as the same column. The row lookup
    // below relies on this to find one column at most.
    if (p.IndexOf(*name) >= 0) Bad("column '" + *name + "' twice");
    const std::string* ft = f.Attr("fieldtype");
    if (!ft) Bad("column '" + *name + "' without fieldtype");
    const std::string* st = f.Attr("subtype");
    TFieldType type = TypeFromNames(*ft, st ? *st : std::string());
    if (type == ftUnknown) Bad("column '" + *name + "' of unknown fieldtype '" + *ft + "'");
    TPacketColumn c;
    c.Name = *name;
    c.DataType = type;
    if (const std::string* w = f.Attr("width")) {
      int32_t n = 0;
      // A bad width is an error for any type, even one whose width is then ignored.
      if (!rtl::TryStrToInt(*w, n) || n < 0) Bad("column '" + *name + "' has width '" + *w + "'");
      if (IsTextType(type)) c.Size = n;
    }
    // Any text other than "true" means false; without the attribute the column keeps its default.
    if (const std::string* r = f.Attr("required")) c.Required = rtl::SameText(*r, "true");
    if (const std::string* r = f.Attr("readonly")) c.ReadOnly = rtl::SameText(*r, "true");
    p.Columns.push_back(c);
  }

  // The element may be missing: the result then has columns and no rows.
  if (const rtl::TXmlElement* rows = root.Child("ROWDATA")) {
    for (const auto& rp : rows->Children) {
      const rtl::TXmlElement& r = *rp;
      if (!rtl::SameText(r.Name, "ROW")) Bad("<" + r.Name + "> inside <ROWDATA>");
      int state = 0;
      // Starting from nulls gives every column a value, whichever attributes the row has.
      std::vector<Variant> values(p.Columns.size(), Variant::Null());
      for (const auto& a : r.Attributes) {
        // RowState is metadata and is taken out before the column lookup, in any letter case, so a
        // column of that name is never filled.
        if (rtl::SameText(a.first, "RowState")) {
          if (!rtl::TryStrToInt(a.second, state)) Bad("RowState '" + a.second + "'");
          continue;
        }
        int i = -1;
        for (size_t k = 0; k < p.Columns.size(); ++k)
          if (p.Columns[k].Name == a.first) i = static_cast<int>(k);
        // The exact spelling is tried first, then one that differs in letter case.
        if (i < 0) i = p.IndexOf(a.first);
        if (i < 0) Bad("a row holds '" + a.first + "', which is no column");
        // Values are converted before the row state is considered, so a bad value raises even in a
        // row marked deleted.
        values[static_cast<size_t>(i)] = ReadValue(p.Columns[static_cast<size_t>(i)], a.second);
      }
      // Change-log rows: a deleted row is gone; a modified row's values
      // replace those of the original row before it.
      if (state & 2) continue;
      // Tests bits, not the whole number, and deletion wins: a state of 10 is dropped above. After
      // a row with A=1 and B=2, a row of state 8 holding B=5 leaves one row, A=1 and B=5;
      // attributes it omits keep the earlier value. With no row before it, it is added as an
      // ordinary row.
      if ((state & 8) && !p.Rows.empty()) {
        for (size_t k = 0; k < values.size(); ++k)
          if (!rtl::VarIsClear(values[k])) p.Rows.back()[k] = values[k];
        continue;
      }
      p.Rows.push_back(std::move(values));
    }
  }
  return p;
}

}  // namespace data
