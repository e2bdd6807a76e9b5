/*
 * Loads XML layouts into a TfrxReport and checks the objects that come out, or the error that
 * names the fault. One full layout, kGood, serves both the field-by-field test and the load from a
 * file; the other tests write small layouts of their own. Loading builds pages, bands and views
 * that are then looked up by name, so the names in the XML and in the checks must change together.
 * Refused layouts are held to two rules: the message gives a line, and the report keeps no pages.
 */
#include <gtest/gtest.h>

#include "platform/report/Render.h"
#include "platform/report/Report.h"
#include "tests/support/TempDir.h"

#include <fstream>
#include <string_view>

// Declared outside the unnamed namespace below, since inside it the name would have internal
// linkage and would not link to the definition made by the build.
extern const std::string_view kEmbeddedLayout;

using namespace report;

namespace {

// The raw string ends at the first closing parenthesis followed by a double quote, so the layout
// must not contain that pair. Quotes and angle brackets inside attributes are written as entities,
// which the checks expect to find decoded.
const char* kGood = R"(<?xml version="1.0" encoding="utf-8"?>
<!-- a layout with one of each kind -->
<report version="5.6.1" name="Cadena" script="PascalScript" onstart="Start">
  <print printer="Por defecto" sheet="0"/>
  <preview buttons="print export zoom" zoom="1" modal="true"/>
  <variables>
    <category name="Globales">
      <variable name="gStCodUsua"/>
      <variable name="gStNomProg" value="x"/>
    </category>
  </variables>
  <datasets><dataset name="QryNmCenca"/></datasets>
  <datapage name="Data" width="1000" height="1000"/>
  <page name="Page1" paper="5" width="355.6" height="215.9" orientation="landscape" margins="10">
    <pageheader name="PageHeader1" height="108" stretched="true">
      <picture name="Picture1" left="0" top="0" width="151.18" height="94.49" dataset="QryGnEmpre" field="BMP_REPO" center="true"/>
      <memo name="Memo1" left="151.18" top="63.24" width="453.54" height="15.12" fontheight="-11" fontstyle="bold" shift="whenoverlapped" stretch="maxheight">Nómina &amp; más</memo>
      <sysmemo name="SysMemo1" left="642.52" top="30.24" width="98.27" height="15.12" fontheight="-8" valign="center">Página: [PAGE#]</sysmemo>
      <shape name="Shape1" left="0" top="96" width="80" height="12" visible="false"/>
    </pageheader>
    <groupheader name="GroupHeader1" height="112" condition="QryNmCenca.&quot;SEC_CADE&quot;" startnewpage="true" onbeforeprint="GH"/>
    <masterdata name="MasterData1" height="12" dataset="QryNmCenca">
      <memo name="Memo2" left="0" top="0" width="80" height="12" frame="left right" halign="right" format="###,###,###,###" text="[QryNmCenca.&quot;COD_EMPL&quot;]">
        <highlight condition="(&lt;LINE&gt; MOD 2)&lt;&gt;0" fill="15329769"/>
      </memo>
    </masterdata>
    <groupfooter name="GroupFooter1" height="0"><line name="Line1" left="0" top="0" width="1268" height="0" color="clBlack"/></groupfooter>
    <pagefooter name="PageFooter1" height="15.12"/>
  </page>
</report>)";

}  // namespace

TEST(LayoutReader, ReadsEveryPartOfALayout) {
  TfrxReport r;
  r.LoadFromText(kGood);
  EXPECT_EQ(r.Version, "5.6.1");
  EXPECT_EQ(r.OnStartReport, "Start");
  EXPECT_EQ(r.PrintOptions.Printer, "Por defecto");
  // The words of the attribute become bits of one mask, so their order does not matter.
  EXPECT_EQ(r.PreviewOptions.Buttons, unsigned(pbPrint | pbExport | pbZoom));
  // The list is flat: the category is an item of its own, followed by its two variables.
  ASSERT_EQ(r.Variables.Items().size(), 3u);
  EXPECT_TRUE(r.Variables.Items()[0].IsCategory());
  // A category is stored with a leading blank in its name, which the XML does not have.
  EXPECT_EQ(r.Variables.Items()[0].Name, " Globales");
  EXPECT_EQ(r.Variables["gStNomProg"].AsString(), "x");

  // The layout says Page1; finding it as page1 shows that lookup ignores case.
  auto* page = r.FindObjectAs<TfrxReportPage>("page1");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->Orientation, TPrinterOrientation::poLandscape);
  // The page size stays in millimetres as written, unlike the object positions, which are in
  // layout units.
  EXPECT_DOUBLE_EQ(page->PaperWidth, 355.6);
  EXPECT_EQ(page->Bands().size(), 5u);

  auto* memo = r.FindObjectAs<TfrxMemoView>("Memo1");
  // A fatal check, because the lines after it dereference the pointer.
  ASSERT_NE(memo, nullptr);
  EXPECT_EQ(memo->Text, "Nómina & más");
  // Memo1 names no font, so this is the default.
  EXPECT_EQ(memo->Font.Name, "Arial");
  EXPECT_DOUBLE_EQ(memo->Font.Height, -11);
  EXPECT_EQ(memo->Font.Style, unsigned(fsBold));
  EXPECT_EQ(memo->StretchMode, TfrxStretchMode::smMaxHeight);
  EXPECT_EQ(memo->ShiftMode, TfrxShiftMode::smWhenOverlapped);

  auto* m2 = r.FindObjectAs<TfrxMemoView>("Memo2");
  EXPECT_EQ(m2->Frame.Typ, unsigned(ftLeft | ftRight));
  EXPECT_EQ(m2->HAlign, TfrxHAlign::haRight);
  // The layout gives only a pattern of # signs; the numeric kind is derived from it.
  EXPECT_EQ(m2->DisplayFormat.Kind, TfrxFormatKind::fkNumeric);
  EXPECT_EQ(m2->Highlight.Condition, "(<LINE> MOD 2)<>0");
  // The fill is written in decimal: 15329769 is 0xE9E9E9.
  EXPECT_EQ(m2->Highlight.Color, 0xE9E9E9u);

  auto* g = r.FindObjectAs<TfrxGroupHeader>("GroupHeader1");
  EXPECT_EQ(g->Condition, "QryNmCenca.\"SEC_CADE\"");
  EXPECT_TRUE(g->StartNewPage);
  EXPECT_FALSE(r.FindObject("Shape1")->Visible);
  // A sysmemo must be built as its own class; a plain memo with the same text would fail here.
  EXPECT_NE(dynamic_cast<TfrxSysMemoView*>(r.FindObject("SysMemo1")), nullptr);
}

TEST(LayoutReader, RefusesMalformedLayoutsNamingTheFault) {
  struct Case {
    const char* xml;
    const char* message;  // a part of the error text
  };
  // Each row is cut down to the fault it is about, so that another error does not come first.
  // Names are unique across the layout and not per kind: band S and memo S clash. XML faults and
  // layout faults go through the same checks below.
  const Case cases[] = {
      {"", "the layout is empty"},
      {"<report><page name='P'>", "is not closed"},
      {"<report></raport>", "</raport> closes <report>"},
      {"<report a='1' a='2'/>", "repeated"},
      {"<report x=1/>", "not well-formed"},
      {"<report>&nbsp;</report>", "unknown entity"},
      {"<layout/>", "root element must be <report>"},
      {"<report><pages/></report>", "unknown element <pages>"},
      {"<report colour='red'/>", "unknown attribute 'colour'"},
      {"<report><page width='210'/></report>", "needs the attribute 'name'"},
      {"<report><page name='P' width='wide'/></report>", "'wide' is not a number"},
      {"<report><page name='P' margins='200'/></report>", "margins leave no room"},
      {"<report><page name='P' width='1e300'/></report>", "'1e300' is out of range"},
      {"<report><page name='P' height='nan'/></report>", "'nan' is out of range"},
      {"<report><page name='P'><summary name='S' height='-inf'/></page></report>", "'-inf' is out of range"},
      {"<report><page name='P'><band name='B'/></page></report>", "unknown band <band>"},
      {"<report><page name='P'><masterdata name='M' height='10'/></page></report>", "needs a dataset or a row count"},
      {"<report><page name='P'><pageheader name='A'/><pageheader name='B'/></page></report>", "one page header"},
      {"<report><page name='P'><summary name='S'><memo name='S'/></summary></page></report>", "'S' is used twice"},
      {"<report><page name='P'><summary name='S'><text name='T'/></summary></page></report>", "unknown object <text>"},
      {"<report><page name='P'><summary name='S'><memo name='M' halign='middle'/></summary></page></report>",
       "'middle' is not one of left, right, center, justify"},
      {"<report><page name='P'><summary name='S'><memo name='M' fill='pink'/></summary></page></report>", "'pink' is not a colour"},
      {"<report><page name='P'><summary name='S'><memo name='M' frame='left middle'/></summary></page></report>", "unknown word 'middle'"},
      {"<report><page name='P'><summary name='S'><memo name='M' text='a'>b</memo></summary></page></report>", "both a text attribute"},
      {"<report><page name='P'><summary name='S'><memo name='M' visible='maybe'/></summary></page></report>", "not true or false"},
      {"<report><variables><variable name='v'/><variable name='v'/></variables></report>", "declared twice"},
      // What XML forbids, and nesting that once took the stack with it.
      {"<report>&#xD800;</report>", "invalid character"},
      {"<report name='&#0;'/>", "invalid character"},
      {"<1report/>", "not well-formed"},
      {"<report><page name='P' name='Q'/></report>", "repeated"},
  };
  std::string deep = "<report>";
  // The tags are never closed, so the depth limit has to stop the reader before it reaches the end
  // and could report an unclosed element instead.
  for (int i = 0; i < 200000; ++i) deep += "<page>";
  std::vector<Case> all(std::begin(cases), std::end(cases));
  // The row keeps only a pointer into deep, so deep must outlive the loop and must not be changed
  // from here on.
  all.push_back({deep.c_str(), "nest deeper than"});
  for (const auto& c : all) {
    // A fresh report for each case, so that pages found at the end can only come from the refused
    // layout.
    TfrxReport r;
    try {
      r.LoadFromText(c.xml);
      ADD_FAILURE() << "accepted: " << c.xml;
    } catch (const ELayoutError& e) {
      EXPECT_NE(e.Message.find(c.message), std::string::npos) << c.xml << " -> " << e.Message;
      // Even the empty layout has to give a line.
      EXPECT_NE(e.Message.find("line "), std::string::npos) << e.Message;
    }
    // Some cases fail after a page has begun, such as the masterdata without a dataset, so the
    // part already read must be dropped too.
    EXPECT_TRUE(r.Pages().empty()) << "a refused layout leaves nothing behind: " << c.xml;
  }
}

// An entity declared in the document's own DOCTYPE is expanded, while the undeclared &nbsp; is
// refused in the test above.
TEST(LayoutReader, ReadsALayoutWithAnInternalDocumentType) {
  TfrxReport r;
  r.LoadFromText(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!DOCTYPE report [<!ENTITY titulo \"Reporte cadena de encargos\">]>\n"
      "<report><page name='P'><summary name='S' height='10'>"
      "<memo name='M' width='10' height='10'>&titulo;</memo></summary></page></report>");
  auto* m = dynamic_cast<TfrxMemoView*>(r.FindObject("M"));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->Text, "Reporte cadena de encargos");
}

TEST(LayoutReader, LoadsFromAFileAndNamesTheFileInErrors) {
  zentest::TempDir dir;
  std::string good = dir.file("good.xml"), bad = dir.file("bad.xml");
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before it is loaded.
  std::ofstream(good) << kGood;
  std::ofstream(bad) << "<report>\n<page name='P' height='x'/>\n</report>";
  TfrxReport r;
  r.LoadFromFile(good);
  EXPECT_NE(r.FindObject("MasterData1"), nullptr);
  try {
    r.LoadFromFile(bad);
    FAIL();
  } catch (const ELayoutError& e) {
    EXPECT_NE(e.Message.find("bad.xml: line 2:"), std::string::npos) << e.Message;
  }
  // A file that cannot be opened gives the same exception type as a malformed one, so callers need
  // one handler.
  EXPECT_THROW(r.LoadFromFile(dir.file("missing.xml")), ELayoutError);
}

// A layout built into the program reads as its file does, byte for byte.
TEST(LayoutReader, LoadsALayoutEmbeddedAtBuildTime) {
  // Compared with the source file first, so a difference made by embedding is told apart from a
  // fault in reading.
  EXPECT_EQ(kEmbeddedLayout, zentest::ReadFile(ZEN_SOURCE_DIR "/tests/report/Embedded.xml"));
  TfrxReport r;
  r.LoadFromText(kEmbeddedLayout);
  ASSERT_TRUE(r.PrepareReport());
  // Index 0 is the first page and [0] its first line; the accented letters and quotation marks
  // must come through whole.
  EXPECT_EQ(RenderPageText(r.PreparedPages(), 0)[0], "Año, niño y acción: «1»");
}

TEST(LayoutReader, MillimetreLayoutsAreConvertedToLayoutUnits) {
  TfrxReport r;
  // With units="mm" one millimetre becomes 96 / 25.4 = 3.7795 units. The row count takes the place
  // of a dataset, which a masterdata band otherwise needs.
  r.LoadFromText(R"(<report><page name="P" paper="1" width="215.9" height="279.4" units="mm">
    <masterdata name="M" height="6" rowcount="1"><memo name="T" left="0" top="1" width="195.9" height="5"/></masterdata>
  </page></report>)");
  auto* m = r.FindObjectAs<TfrxMemoView>("T");
  EXPECT_NEAR(m->Top, 3.7795, 1e-3);
  // 195.9 mm x 3.7795 is 740.41; the band's 6 mm below become 22.677, so bands are converted as
  // well as the objects in them.
  EXPECT_NEAR(m->Width, 740.41, 0.01);
  EXPECT_NEAR(r.FindObject("M")->Height, 22.677, 1e-3);
}
