/*
 * Checks the XML form of a client dataset in both directions: what it writes, what it reads back,
 * what it accepts from another writer and what it refuses. Most tests load a packet through
 * SetXMLData or LoadFromFile and then compare fields and rows, while the code page test calls
 * ReadXMLPacket directly and looks at the bare rows. EveryType and Fill supply the round trip's
 * dataset, and FieldAttrs picks column descriptions out of raw XML so that two writers can be
 * compared. Datasets belong to a TComponent local to each test, so no rows pass from one test to
 * the next.
 */
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "platform/data/ClientDataSet.h"
#include "tests/support/FpcOracle.h"
#include "tests/support/TempDir.h"

using namespace data;
using rtl::Variant;

namespace {

// One column's definition together with the value put into it. `text` is what AsString gives after
// reading back, which may differ from `value`: "ab" in a fixed column of 4 comes back as "ab  ".
// For ftBlob `text` is not looked at, as the bytes are compared instead.
struct Column {
  const char* name;
  TFieldType type;
  int size;
  Variant value;
  const char* text;  // AsString of the value after a round trip
};

// One column of every type the library writes, with a value that shows the
// type's pitfalls (escapes, padding, ranges, milliseconds, line breaks).
std::vector<Column> EveryType() {
  // 2024 is a leap year, so 29 February is a valid date. The 250 milliseconds are there for the
  // packet to carry: they show in its "13:45:30250" but not in the field's text, "13:45:30".
  double day = 0, time = 0;
  rtl::TryEncodeDate(2024, 2, 29, day);
  rtl::TryEncodeTime(13, 45, 30, 250, time);
  // Several values sit at an edge: 65535 is the largest 16-bit unsigned number, 9000000000 does
  // not fit in 32 bits, and the string holds the characters XML must escape. The blob is built
  // with an explicit length of 4, because its second byte is zero and a plain literal would end
  // there. The round trip test repeats some of these values in its packet forms, so change both
  // together.
  return {
      {"S", ftString, 10, Variant("a<b&\"c'ñ"), "a<b&\"c'ñ"},
      {"FC", ftFixedChar, 4, Variant("ab"), "ab  "},
      {"SI", ftSmallint, 0, Variant(-5), "-5"},
      {"I", ftInteger, 0, Variant(123456), "123456"},
      {"W", ftWord, 0, Variant(65535), "65535"},
      {"B", ftBoolean, 0, Variant(true), "True"},
      {"F", ftFloat, 0, Variant(1.5), "1.5"},
      {"C", ftCurrency, 0, Variant(12.34), "12.34"},
      {"D", ftDate, 0, Variant::FromDate(day), "29/02/2024"},
      {"T", ftTime, 0, Variant::FromDate(time), "13:45:30"},
      {"DT", ftDateTime, 0, Variant::FromDate(day + time), "29/02/2024 13:45:30"},
      {"AI", ftAutoInc, 0, Variant(7), "7"},
      {"BL", ftBlob, 0, Variant::FromAnsiString(std::string("x\0\xFFz", 4)), ""},
      {"M", ftMemo, 0, Variant("line1\r\nline2\tend"), "line1\r\nline2\tend"},
      {"L", ftLargeint, 0, Variant(int64_t{9000000000}), "9000000000"},
  };
}

// The definitions must be complete before CreateDataSet, which makes the fields from them. Leaves
// two rows: the first with every column's value, the second with nothing set, where only the
// ftAutoInc column gets a value, the next number on post.
void Fill(TClientDataSet* ds, const std::vector<Column>& cols) {
  for (const auto& c : cols) ds->FieldDefs().Add(c.name, c.type, c.size);
  ds->CreateDataSet();
  ds->Append();
  for (const auto& c : cols) ds->FieldByName(c.name)->SetValue(c.value);
  ds->Post();
  ds->Append();  // a row of nulls
  ds->Post();
}

// The attributes of the <FIELD> element for `name`, lower-cased names.
std::map<std::string, std::string> FieldAttrs(const std::string& xml, const std::string& name) {
  // Matches only self-closed elements, so `<FIELD ...></FIELD>` would be passed over. Letter case
  // is ignored in the element's name, and the attribute names are lower-cased as they are stored,
  // so callers look up "fieldtype" however the writer spelled it. Values keep their case and their
  // escapes.
  std::regex field("<FIELD ([^>]*)/>", std::regex::icase);
  std::regex attr("([A-Za-z]+)=\"([^\"]*)\"");
  for (std::sregex_iterator it(xml.begin(), xml.end(), field), end; it != end; ++it) {
    // A named copy is needed here: the inner iterator keeps pointing into this string while it
    // runs.
    std::string body = (*it)[1];
    std::map<std::string, std::string> out;
    for (std::sregex_iterator a(body.begin(), body.end(), attr); a != end; ++a)
      out[rtl::LowerCase((*a)[1].str())] = (*a)[2].str();
    if (out["attrname"] == name) return out;
  }
  // No such column gives an empty map, from which a lookup with [] yields an empty string.
  return {};
}

}  // namespace

// Writes through a file and reads into a second dataset that has no definitions of its own, so the
// names, types and sizes compared below can only have come from the packet.
TEST(DataPacket, EveryFieldTypeSurvivesAWriteAndARead) {
  rtl::TComponent owner;
  auto* src = owner.Create<TClientDataSet>("CdsSrc");
  std::vector<Column> cols = EveryType();
  Fill(src, cols);
  zentest::TempDir dir;
  src->SaveToFile(dir.file("all.xml"));

  auto* back = owner.Create<TClientDataSet>("CdsBack");
  back->LoadFromFile(dir.file("all.xml"));
  // Stops the test here on a mismatch, as the loops below look up every column by name.
  ASSERT_EQ(back->FieldCount(), static_cast<int>(cols.size()));
  EXPECT_EQ(back->RecordCount(), 2);
  for (const auto& c : cols) {
    TField* f = back->FieldByName(c.name);
    EXPECT_EQ(f->DataType(), c.type) << c.name;
    EXPECT_EQ(f->Size, c.size) << c.name;
    // The blob is compared byte for byte through its own field class, so the zero byte and the
    // 0xFF in it count too.
    if (c.type == ftBlob) {
      EXPECT_EQ(static_cast<TBlobField*>(f)->AsBytes(), c.value.AsString());
    } else {
      EXPECT_EQ(f->AsString(), c.text) << c.name;
    }
  }
  back->Next();
  for (const auto& c : cols) {
    // The row of nulls still has a number in this column, which is checked on its own after the
    // loop.
    if (c.type == ftAutoInc) continue;
    EXPECT_TRUE(back->FieldByName(c.name)->IsNull()) << c.name;
  }
  EXPECT_EQ(back->FieldByName("AI")->AsInteger(), 8);  // numbered on post, after the 7 given

  // The value forms of the original's packets.
  std::string xml = src->XMLData();
  // Reading back alone would not notice a writer and a reader that agree on a wrong form, so the
  // text itself is checked. A date is eight digits, a time ends in three digits of milliseconds,
  // and a blob is Base64: the bytes 78 00 FF 7A become "eAD/eg==". Line breaks and tabs must be
  // character references, because an XML parser turns raw ones in an attribute into blanks.
  for (const char* form : {"D=\"20240229\"", "T=\"13:45:30250\"", "DT=\"20240229T13:45:30250\"",
                           "B=\"TRUE\"", "BL=\"eAD/eg==\"", "M=\"line1&#13;&#10;line2&#9;end\"",
                           "S=\"a&lt;b&amp;&quot;c'ñ\"", "FC=\"ab  \""})
    EXPECT_NE(xml.find(form), std::string::npos) << form << "\n" << xml;
  // The root element has to open the second line, directly after the first line break.
  EXPECT_EQ(xml.find("<DATAPACKET Version=\"2.0\">"), xml.find('\n') + 1);
}

TEST(DataPacket, ReadsPacketsWrittenByFreePascalsClientDataSet) {
  ZEN_REQUIRE_FPC();
  // Free Pascal writes dates in its locale's short form, which is not the
  // packet's: those columns are left out of its packet.
  auto out = zentest::RunFpc(R"(program p;
uses SysUtils, Classes, DB, BufDataset, XMLDatapacketReader;
var d: TBufDataset; s: TStringStream;
begin
  d := TBufDataset.Create(nil);
  d.FieldDefs.Add('S', ftString, 10);
  d.FieldDefs.Add('SI', ftSmallint);
  d.FieldDefs.Add('I', ftInteger);
  d.FieldDefs.Add('B', ftBoolean);
  d.FieldDefs.Add('F', ftFloat);
  d.FieldDefs.Add('C', ftCurrency);
  d.FieldDefs.Add('AI', ftAutoInc);
  d.FieldDefs.Add('BL', ftBlob);
  d.FieldDefs.Add('M', ftMemo);
  d.FieldDefs.Add('L', ftLargeint);
  d.CreateDataset;
  d.Append;
  d.FieldByName('S').AsString := 'a<b&"c''';
  d.FieldByName('SI').AsInteger := -5;
  d.FieldByName('I').AsInteger := 123456;
  d.FieldByName('B').AsBoolean := True;
  d.FieldByName('F').AsFloat := 1.5;
  d.FieldByName('C').AsCurrency := 12.34;
  d.FieldByName('BL').AsString := 'x'#0#255'z';
  d.FieldByName('M').AsString := 'line1'#13#10'line2';
  d.FieldByName('L').AsLargeInt := 9000000000;
  d.Post;
  d.Append;
  d.Post;
  s := TStringStream.Create('');
  d.SaveToStream(s, dfXML);
  write(s.DataString);
end.
)");
  // Nothing below makes sense without the program's output, so the test ends here if there is
  // none.
  ASSERT_TRUE(out && !out->empty());
  std::string fpcXml;
  // The output arrives as separate lines, so the line breaks are put back before it is parsed.
  for (const auto& l : *out) fpcXml += l + "\n";

  rtl::TComponent owner;
  auto* ds = owner.Create<TClientDataSet>("CdsFpc");
  ds->SetXMLData(fpcXml);
  // The expected first row. The program never sets AI, so its 1 is the number the other library
  // gave on post, and the blank second row has 2. The blob's text is again built with its length
  // because of the zero byte.
  struct Want {
    const char* name;
    TFieldType type;
    std::string text;
  } want[] = {
      {"S", ftString, "a<b&\"c'"}, {"SI", ftSmallint, "-5"},      {"I", ftInteger, "123456"},
      {"B", ftBoolean, "True"},    {"F", ftFloat, "1.5"},         {"C", ftCurrency, "12.34"},
      {"AI", ftAutoInc, "1"},      {"BL", ftBlob, std::string("x\0\xFFz", 4)},
      {"M", ftMemo, "line1\r\nline2"}, {"L", ftLargeint, "9000000000"},
  };
  ASSERT_EQ(ds->FieldCount(), 10);
  ASSERT_EQ(ds->RecordCount(), 2);
  for (const auto& w : want) {
    EXPECT_EQ(ds->FieldByName(w.name)->DataType(), w.type) << w.name;
    EXPECT_EQ(ds->FieldByName(w.name)->AsString(), w.text) << w.name;
  }
  EXPECT_EQ(ds->FieldByName("S")->Size, 10);
  ds->Next();
  EXPECT_TRUE(ds->FieldByName("S")->IsNull());
  EXPECT_EQ(ds->FieldByName("AI")->AsInteger(), 2);

  // Our packet describes each of these columns as Free Pascal's does.
  std::string ours = ds->XMLData();
  // Types and subtypes are compared without regard to case, widths exactly. An attribute that
  // neither packet has counts as equal, since both lookups give an empty string.
  for (const auto& w : want) {
    auto theirs = FieldAttrs(fpcXml, w.name), mine = FieldAttrs(ours, w.name);
    EXPECT_TRUE(rtl::SameText(theirs["fieldtype"], mine["fieldtype"])) << w.name << " " << mine["fieldtype"];
    EXPECT_TRUE(rtl::SameText(theirs["subtype"], mine["subtype"])) << w.name << " " << mine["subtype"];
    EXPECT_EQ(theirs["width"], mine["width"]) << w.name;
  }
}

TEST(DataPacket, AttributeOrderAndLetterCaseDoNotMatter) {
  // Three spellings of the same two rows. The second also swaps the order of the columns, writes
  // the row attributes in lower case and carries a RowState that is no column of the packet, which
  // must not be refused as an unknown one.
  const char* packets[] = {
      R"(<?xml version="1.0" standalone="yes"?><DATAPACKET Version="2.0"><METADATA><FIELDS>)"
      R"(<FIELD attrname="COD" fieldtype="i4" required="true"/><FIELD attrname="NOM" fieldtype="string" WIDTH="6"/>)"
      R"(</FIELDS><PARAMS/></METADATA><ROWDATA><ROW COD="1" NOM="Ana"/><ROW NOM="Luis" COD="2"/></ROWDATA></DATAPACKET>)",
      // Upper-case attribute names, lower-case elements, single quotes, blanks and comments.
      "<datapacket version='2.0'>\n <!-- kept by hand -->\n <metadata>\n  <fields>\n"
      "   <field WIDTH='6' FIELDTYPE='string' ATTRNAME='NOM'/>\n"
      "   <field REQUIRED='TRUE' FIELDTYPE='I4' ATTRNAME='COD'></field>\n"
      "  </fields>\n </metadata>\n <rowdata>\n  <row cod='1' nom='Ana'/>\n  <row nom='Luis' cod='2' RowState='4'/>\n"
      " </rowdata>\n</datapacket>\n",
      // A document type of its own, with an entity.
      "<?xml version='1.0'?>\n<!DOCTYPE DATAPACKET [<!ENTITY ana 'Ana'>]>\n<DATAPACKET><METADATA><FIELDS>"
      "<FIELD attrname='COD' fieldtype='i4' required='true'/><FIELD attrname='NOM' fieldtype='string' WIDTH='6'/>"
      "</FIELDS></METADATA><ROWDATA><ROW COD='1' NOM='&ana;'/><ROW COD='2' NOM='Luis'/></ROWDATA></DATAPACKET>",
  };
  // A new owner and dataset for each packet, so that no definitions are left from the packet
  // before.
  for (const char* xml : packets) {
    rtl::TComponent owner;
    auto* ds = owner.Create<TClientDataSet>("Cds");
    ds->SetXMLData(xml);
    EXPECT_TRUE(ds->FieldByName("COD")->Required);
    EXPECT_EQ(ds->FieldByName("NOM")->Size, 6);
    // The columns are read by name and joined, COD first, so the result is the same whichever
    // column the packet declares first: "1" and "Ana" give "1Ana".
    std::vector<std::string> rows;
    for (ds->First(); !ds->Eof(); ds->Next())
      rows.push_back(ds->FieldByName("COD")->AsString() + ds->FieldByName("NOM")->AsString());
    EXPECT_EQ(rows, (std::vector<std::string>{"1Ana", "2Luis"}));
  }
}

TEST(DataPacket, EightBitPacketsAreReadInTheSystemCodePage) {
  // The literal is split after \xF1 because the `a` that follows is a hexadecimal digit and would
  // be taken into the escape.
  const std::string body =
      "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS><FIELD attrname=\"NOM\" fieldtype=\"string\" WIDTH=\"9\"/>"
      "</FIELDS></METADATA><ROWDATA><ROW NOM=\"Pe\xF1" "a \x80\x93\"/></ROWDATA></DATAPACKET>";
  // No declaration, ISO-8859-1 and windows-1252 must all give the same text. The bytes 0x80 and
  // 0x93 tell the two encodings apart: they are € and “ in windows-1252 but control codes in
  // ISO-8859-1, so a reader that took the second declaration literally would fail here.
  for (const std::string& xml : {body, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + body,
                                 "<?xml version=\"1.0\" encoding=\"windows-1252\"?>" + body}) {
    TDataPacket p = ReadXMLPacket(xml);
    ASSERT_EQ(p.Rows.size(), 1u);
    EXPECT_EQ(p.Rows[0][0].AsString(), "Peña €“") << xml;
  }
}

TEST(DataPacket, AMalformedPacketIsRefusedAndTheDataSetKeepsItsRows) {
  const std::string head =
      R"(<DATAPACKET Version="2.0"><METADATA><FIELDS><FIELD attrname="COD" fieldtype="i2"/></FIELDS></METADATA>)";
  // Each entry breaks one kind of rule: the XML itself, the packet's structure, a column's
  // description or a row's value. 70000 is well formed but does not fit the 16 bits of an i2
  // column, and the columns X and x clash because names are compared without case.
  const std::string bad[] = {
      "",
      "not xml at all",
      R"(<DATAPACKET Version="2.0"><METADATA><FIELDS></FIELDS></METADATA>)",  // never closed
      R"(<PACKET><METADATA><FIELDS/></METADATA></PACKET>)",
      R"(<DATAPACKET Version="2.0"><ROWDATA/></DATAPACKET>)",
      R"(<DATAPACKET><METADATA><FIELDS><FIELD fieldtype="i4"/></FIELDS></METADATA></DATAPACKET>)",
      R"(<DATAPACKET><METADATA><FIELDS><FIELD attrname="X" fieldtype="quux"/></FIELDS></METADATA></DATAPACKET>)",
      R"(<DATAPACKET><METADATA><FIELDS><FIELD attrname="X" fieldtype="i4"/><FIELD attrname="x" fieldtype="i4"/></FIELDS></METADATA></DATAPACKET>)",
      head + R"(<ROWDATA><ROW COD="70000"/></ROWDATA></DATAPACKET>)",  // out of range
      head + R"(<ROWDATA><ROW COD="1x"/></ROWDATA></DATAPACKET>)",
      head + R"(<ROWDATA><ROW OTRO="1"/></ROWDATA></DATAPACKET>)",
      head + R"(<ROWDATA><ROW COD="1&bogus;"/></ROWDATA></DATAPACKET>)",
      R"(<DATAPACKET><METADATA><FIELDS><FIELD attrname="NOM" fieldtype="string" WIDTH="9"/></FIELDS></METADATA>)"
      R"(<ROWDATA><ROW NOM="&#x110000;"/></ROWDATA></DATAPACKET>)",  // past the last code point
      head + R"(<ROWDATA><ROW COD="1"></ROWDATA></DATAPACKET>)",
      head + R"(<ROWDATA><ROW COD="1"/></ROWDATA></DATAPACKET><extra/>)",
      std::string(200, '<'),
      // What XML forbids, and nesting that once went as deep as the stack.
      R"(<DATAPACKET><METADATA><FIELDS><FIELD attrname="NOM" fieldtype="string" WIDTH="9"/></FIELDS></METADATA>)"
      R"(<ROWDATA><ROW NOM="&#xD800;"/></ROWDATA></DATAPACKET>)",
      R"(<DATAPACKET><METADATA><FIELDS><FIELD attrname="NOM" fieldtype="string" WIDTH="9"/></FIELDS></METADATA>)"
      R"(<ROWDATA><ROW NOM="&#0;"/></ROWDATA></DATAPACKET>)",
      head + R"(<ROWDATA><ROW COD="1" COD="2"/></ROWDATA></DATAPACKET>)",
      R"(<1DATAPACKET/>)",
      [] {
        // 200000 open elements that are never closed: the reader has to raise its error instead of
        // running out of stack.
        std::string deep = "<DATAPACKET>";
        for (int i = 0; i < 200000; ++i) deep += "<METADATA>";
        return deep;
      }(),
  };
  rtl::TComponent owner;
  auto* ds = owner.Create<TClientDataSet>("CdsKeep");
  ds->FieldDefs().Add("NOM", ftString, 10);
  ds->CreateDataSet();
  ds->AppendRecord({"Ana"});
  ds->AppendRecord({"Eva"});
  // The same dataset takes every bad packet in turn, so damage done by one would show in the next.
  // The cursor must hold as well: it stands on "Eva", the row appended last, and has to be there
  // after each refusal.
  for (const auto& xml : bad) {
    EXPECT_THROW(ds->SetXMLData(xml), EDBClient) << xml;
    EXPECT_TRUE(ds->Active());
    EXPECT_EQ(ds->RecordCount(), 2) << xml;
    EXPECT_EQ(ds->FieldByName("NOM")->AsString(), "Eva") << xml;
  }
  // Persistent fields: a packet without their column is refused the same way.
  auto* cds = owner.Create<TClientDataSet>("CdsPersist");
  // This field is created by code instead of from a packet, so it stays part of the dataset
  // whatever is loaded. The packet below is well formed and fails only because it has no COD
  // column.
  NewField<TIntegerField>(&owner, "CdsPersistCOD", cds, "COD");
  cds->CreateDataSet();
  cds->AppendRecord({5});
  const std::string other =
      R"(<DATAPACKET Version="2.0"><METADATA><FIELDS><FIELD attrname="NOM" fieldtype="string" WIDTH="3"/></FIELDS></METADATA><ROWDATA/></DATAPACKET>)";
  EXPECT_THROW(cds->SetXMLData(other), rtl::EDatabaseError);
  EXPECT_EQ(cds->FieldByName("COD")->AsInteger(), 5);
}
