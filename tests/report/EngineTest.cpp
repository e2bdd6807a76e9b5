/*
 * Prepares small reports from layout text and in-memory datasets, then checks the resulting pages.
 * A test loads a layout, mostly wrapped by Page() in a common header and footer, adds datasets and
 * handlers, and calls PrepareReport, which moves the datasets and calls the handlers back while it
 * builds pages. Results are read in two ways: as text rows through RenderPageText or Lines(), and
 * as positioned items through the page's Items. Datasets and handlers must be in place before
 * PrepareReport runs, and the handlers capture locals by reference, so those locals have to live
 * through that call.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "platform/report/Expression.h"
#include "platform/report/Render.h"
#include "platform/report/Report.h"
#include "platform/rtl/SysUtils.h"
#include "tests/report/MemDataSet.h"

using namespace report;
using rtl::Variant;
using zentest::MemDataSet;

namespace {

// A page 100 x 80 mm without margins: 377.95 x 302.36 units; a 24-unit header
// and a 12-unit footer leave 266 units, 22 rows of 12.
std::string Page(const std::string& bands) {
  // The bands go between header and footer, so the first one starts at 24 units. The header's memo
  // fills only the upper 12, which leaves text row 1 blank: in unfiltered page text the first band
  // is at index 2. The footer asks for gStCodUsua, so a value handler is also called for the
  // footer and not just for the bands under test.
  return R"(<report><variables><category name="Globales"><variable name="gStCodUsua"/></category></variables>
  <page name="Page1" width="100" height="80" margins="0">
    <pageheader name="PH" height="24"><memo name="PHText" left="0" top="0" width="300" height="12">HEADER p[PAGE#]</memo></pageheader>
)" + bands + R"(
    <pagefooter name="PF" height="12"><memo name="PFText" left="0" top="0" width="300" height="12">FOOTER [gStCodUsua]</memo></pagefooter>
  </page></report>)";
}

// Blank rows are dropped, so an index into the result counts printed rows, not positions on the
// page. Tests that care about an empty row or an exact row call RenderPageText directly.
std::vector<std::string> Lines(const TfrxReport& r, int page) {
  auto lines = RenderPageText(r.PreparedPages(), page);
  lines.erase(std::remove(lines.begin(), lines.end(), std::string()), lines.end());
  return lines;
}

// Picks the text items out of the page's mixed items and copies them, in the order the page holds
// them.
std::vector<TfrxTextItem> Texts(const TfrxReport& r, int page) {
  std::vector<TfrxTextItem> out;
  for (auto& it : r.PreparedPages().Page(page).Items)
    if (auto* t = std::get_if<TfrxTextItem>(&it)) out.push_back(*t);
  return out;
}

// Compares the whole stored text, markup included, and returns a copy of the first match, or
// nullopt when there is none. Callers must check the result before they dereference it.
std::optional<TfrxTextItem> FindText(const TfrxReport& r, int page, const std::string& text) {
  for (const auto& t : Texts(r, page))
    if (t.Text == text) return t;
  return std::nullopt;
}

// Lets the tests write a row as a braced list of field and value pairs.
MemDataSet::Row R(std::initializer_list<std::pair<const std::string, Variant>> l) { return MemDataSet::Row(l); }

}  // namespace

// One chain a page: the group header starts a new page for each chain, the
// head row (null member) and a member 0 are hidden by the master's handler,
// the scroll handler re-reads the chain head for every row, and COUNT counts
// only the rows printed in the whole report.
TEST(Engine, ChainsOnTheirOwnPagesWithHiddenHeadRowsAndACountOverTheReport) {
  MemDataSet q("QryNmCenca", {"SEC_CADE", "COD_EMPL"},
               {R({{"SEC_CADE", Variant(1.0)}, {"COD_EMPL", Variant::Null()}}),
                R({{"SEC_CADE", Variant(1.0)}, {"COD_EMPL", Variant(5.0)}}),
                R({{"SEC_CADE", Variant(1.0)}, {"COD_EMPL", Variant(6.0)}}),
                R({{"SEC_CADE", Variant(2.0)}, {"COD_EMPL", Variant::Null()}}),
                R({{"SEC_CADE", Variant(2.0)}, {"COD_EMPL", Variant(0.0)}}),
                R({{"SEC_CADE", Variant(2.0)}, {"COD_EMPL", Variant(8.0)}})});
  MemDataSet cab("QryCabNmCenca", {"NOMBRE"});
  // The group header prints NOMBRE from cab, so cab has to hold the new chain's name as soon as q
  // reaches that chain's first row, before the header is printed.
  q.AfterScroll = [&] {
    double chain = q.Current().at("SEC_CADE").AsDouble();
    cab.SetRows({R({{"NOMBRE", Variant(chain == 1 ? "Pérez" : "Muñoz")}})});
    cab.First();
  };
  TfrxReport r;
  r.LoadFromText(Page(R"(
    <groupheader name="GH" height="12" condition="QryNmCenca.&quot;SEC_CADE&quot;" startnewpage="true">
      <memo name="GHText" left="0" top="0" width="300" height="12">CADENA [QryNmCenca."SEC_CADE"] [QryCabNmCenca."NOMBRE"]</memo>
    </groupheader>
    <masterdata name="MasterData1" height="12" dataset="QryNmCenca" onbeforeprint="MasterData1OnBeforePrint">
      <memo name="Row" left="12" top="0" width="200" height="12">empl [QryNmCenca."COD_EMPL"] line [LINE]</memo>
    </masterdata>
    <groupfooter name="GF" height="0"><line name="Line1" left="0" top="0" width="300" height="0"/></groupfooter>
    <summary name="Sum" height="12"><memo name="Total" left="0" top="0" width="300" height="12">TOTAL [COUNT(MasterData1,0)]</memo></summary>)"));
  r.AddDataSet(&q);
  r.AddDataSet(&cab);
  r.OnGetValue = [](const std::string& name, Variant& v) {
    if (name == "gStCodUsua") v = Variant("ADMIN");
  };
  // Visible is assigned for each row, not just cleared, so a row after a hidden one shows again.
  // The null of a head row and a 0 both have to compare equal to '0' here to be hidden.
  r.BindHandler("MasterData1OnBeforePrint", [&](TfrxComponent* sender) {
    sender->Visible = !VariantIsTrue(r.Calc("floattostr(<QryNmCenca.\"COD_EMPL\">) = '0'"));
  });
  ASSERT_TRUE(r.PrepareReport());
  // The first group header asks for a new page as well, but no empty page comes out ahead of it:
  // two chains, two pages.
  ASSERT_EQ(r.PreparedPages().Count(), 2);
  EXPECT_EQ(Lines(r, 0), (std::vector<std::string>{"HEADER p1", "CADENA 1 Pérez", "  empl 5 line 2",
                                                    "  empl 6 line 3", "FOOTER ADMIN"}));
  EXPECT_EQ(Lines(r, 1), (std::vector<std::string>{"HEADER p2", "CADENA 2 Muñoz", "  empl 8 line 6",
                                                    "TOTAL 3", "FOOTER ADMIN"}));
  // The engine moved the dataset itself: first, then every row.
  EXPECT_EQ(q.Moves, (std::vector<std::string>{"First", "Next", "Next", "Next", "Next", "Next", "Next"}));

  // A second run starts from the layout as loaded, not from the last row's visibility.
  r.FindObject("MasterData1")->Visible = false;
  // The first run left seven moves: one First and six Next, the sixth stepping past the last row.
  // They are cleared before the second run.
  q.Moves.clear();
  ASSERT_TRUE(r.PrepareReport());
  EXPECT_EQ(r.PreparedPages().Count(), 2);
  // Index 3 follows the header, the chain and employee 8. The total is 3 again and not 6, so the
  // count starts afresh with each run.
  EXPECT_EQ(Lines(r, 1)[3], "TOTAL 3");
}

// The employee presentation's shape: the master's scroll handler rebuilds the
// detail table, a handler numbers the detail lines and the group header resets
// the number; a master row of the same employee continues the numbering.
TEST(Engine, DetailRebuiltByTheMastersScrollHandlerAndNumberedByAHandler) {
  // Employee 1 returns after employee 2 on purpose: a group begins when the value differs from the
  // row before, not when it is new, so employee 1 gets a second header and numbering from 1.
  MemDataSet enc("CdsNmEncar", {"COD_EMPL"},
                 {R({{"COD_EMPL", Variant(1.0)}}), R({{"COD_EMPL", Variant(1.0)}}),
                  R({{"COD_EMPL", Variant(2.0)}}), R({{"COD_EMPL", Variant(1.0)}})});
  MemDataSet det("CdsDetalle", {"RMT_PLAN"});
  int rebuilt = 0;
  // Employee 2 gets no detail rows at all. Its master row must still count and its group header
  // still print, which is what printifdetailempty on the master band is there for.
  enc.AfterScroll = [&] {
    ++rebuilt;
    double e = enc.Current().at("COD_EMPL").AsDouble();
    if (e == 1) det.SetRows({R({{"RMT_PLAN", Variant(int32_t(10))}}), R({{"RMT_PLAN", Variant(int32_t(11))}})});
    else det.SetRows({});
  };
  TfrxReport r;
  // Page() begins with a plain <report> tag of 8 characters. The substr(8) cuts it off so that the
  // tag with the onstart handler can take its place.
  r.LoadFromText(std::string(R"(<report onstart="Start">)") + Page(R"(
    <groupheader name="GroupHeader1" height="12" condition="CdsNmEncar.&quot;COD_EMPL&quot;" onbeforeprint="GroupHeader1OnBeforePrint">
      <memo name="E" left="0" top="0" width="300" height="12">EMPLEADO [CdsNmEncar."COD_EMPL"]</memo>
    </groupheader>
    <masterdata name="MasterData1" height="0" dataset="CdsNmEncar" printifdetailempty="true"/>
    <detaildata name="DetailData1" height="12" dataset="CdsDetalle" onbeforeprint="DetailData1OnBeforePrint">
      <memo name="Memo12" left="0" top="0" width="60" height="12"/>
      <memo name="Plan" left="60" top="0" width="60" height="12">[CdsDetalle."RMT_PLAN"]</memo>
    </detaildata>
    <groupfooter name="GroupFooter1" height="12"/>
    <summary name="Sum" height="12"><memo name="Total" left="0" top="0" width="300" height="12" halign="right">TOTAL DE ENCARGOS [COUNT(MasterData1,0)]</memo></summary>)")
                     .substr(8));
  r.AddDataSet(&enc);
  r.AddDataSet(&det);
  r.OnGetValue = [](const std::string&, Variant&) {};
  int gInSec = -1;
  r.BindHandler("Start", [&](TfrxComponent*) { gInSec = 0; });
  r.BindHandler("GroupHeader1OnBeforePrint", [&](TfrxComponent*) { gInSec = 0; });
  // Runs before each detail line is printed, so the text it puts into Memo12 appears on that same
  // line. The two rows of employee 1 print 1 and 2, and those of the next master row 3 and 4,
  // because no group header came between to reset gInSec.
  r.BindHandler("DetailData1OnBeforePrint", [&](TfrxComponent*) {
    ++gInSec;
    r.FindObjectAs<TfrxMemoView>("Memo12")->Text = std::to_string(gInSec);
  });
  ASSERT_TRUE(r.PrepareReport());
  ASSERT_EQ(r.PreparedPages().Count(), 1);
  auto lines = Lines(r, 0);
  std::vector<std::string> want = {"HEADER p1",  "EMPLEADO 1", "1         10", "2         11", "3         10",
                                   "4         11", "EMPLEADO 2", "EMPLEADO 1", "1         10", "2         11"};
  // The total and the footer must follow the wanted lines; stopping here when they are absent
  // keeps the index want.size() below in range. The total is searched for rather than compared,
  // since right alignment puts blanks before it.
  ASSERT_GE(lines.size(), want.size() + 2);
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + want.size()), want);
  EXPECT_NE(lines[want.size()].find("TOTAL DE ENCARGOS 4"), std::string::npos) << lines[want.size()];
  // One rebuild for each of the four master rows; the step past the last one adds none.
  EXPECT_EQ(rebuilt, 4);
}

// Rows run over several pages: every page gets its header and footer, no row
// is lost or repeated, nothing is placed over the footer, and a group header
// is repeated on continuation pages only when it asks to be.
TEST(Engine, PageOverflowKeepsHeadersFootersAndEveryRow) {
  for (bool reprint : {false, true}) {
    SCOPED_TRACE(reprint ? "reprinted" : "not reprinted");
    std::vector<MemDataSet::Row> rows;
    // G is the same in all rows, so there is a single group and any further GROUP line can only
    // come from reprinting.
    for (int i = 1; i <= 60; ++i) rows.push_back(R({{"N", Variant(int32_t(i))}, {"G", Variant(int32_t(1))}}));
    MemDataSet q("Q", {"N", "G"}, rows);
    TfrxReport r;
    r.LoadFromText(Page(std::string(R"(
      <groupheader name="GH" height="12" condition="Q.&quot;G&quot;" reprint=")") + (reprint ? "true" : "false") + R"(">
        <memo name="GT" left="0" top="0" width="300" height="12">GROUP</memo>
      </groupheader>
      <masterdata name="M" height="12" dataset="Q"><memo name="T" left="0" top="0" width="100" height="12" frame="all">row [Q."N"]</memo></masterdata>
      <summary name="S" height="30"><memo name="ST" left="0" top="0" width="300" height="30">END</memo></summary>)"));
    r.AddDataSet(&q);
    r.OnGetValue = [](const std::string& n, Variant& v) { if (n == "gStCodUsua") v = Variant("u"); };
    ASSERT_TRUE(r.PrepareReport());
    int pages = r.PreparedPages().Count();
    // Both cases need three pages. Without reprinting they hold 21, 22 and 17 rows, the first
    // losing one place to the group header. With it they hold 21, 21 and 18, and the last page
    // uses 19 times 12 plus 30 for the summary, 258 of 266 units.
    ASSERT_EQ(pages, 3);
    int next = 1;
    for (int p = 0; p < pages; ++p) {
      auto lines = Lines(r, p);
      EXPECT_EQ(lines.front(), "HEADER p" + std::to_string(p + 1));
      EXPECT_EQ(lines.back(), "FOOTER u");
      // Comparing two booleans checks both directions: the header must be there on page 1 or when
      // reprinted, and must be absent otherwise.
      EXPECT_EQ(lines[1] == "GROUP", p == 0 || reprint) << lines[1];
      for (auto& l : lines)
        if (l.rfind("row ", 0) == 0) {
        // next runs on across the pages, so a lost or repeated row at a page break shows up as a
        // wrong number.
        EXPECT_EQ(l, "row " + std::to_string(next++));
      }
      // The footer's top: page height minus its 12 units.
      double footerTop = r.PreparedPages().Page(p).Height - 12;
      for (auto& item : r.PreparedPages().Page(p).Items) {
        // The items are a variant; text and lines are checked and other kinds pass through
        // unexamined. The footer's own text is left out because it lies below the limit by design.
        std::visit([&](auto& it) {
          using T = std::decay_t<decltype(it)>;
          if constexpr (std::is_same_v<T, TfrxTextItem>) {
            if (it.Text.rfind("FOOTER", 0) != 0) {
              EXPECT_LE(it.Y + it.H, footerTop + 1e-3) << it.Text;
            }
          } else if constexpr (std::is_same_v<T, TfrxLineItem>) {
            // The lines come from the rows' frames. A line may run in either direction, so the
            // lower of its two ends is taken.
            EXPECT_LE(std::max(it.Y1, it.Y2), footerTop + 1e-3);
          }
        }, item);
      }
    }
    // Starts at 1 and advances once for each of the 60 rows; a smaller value means rows missing at
    // the end.
    EXPECT_EQ(next, 61);
    EXPECT_EQ(Lines(r, pages - 1)[Lines(r, pages - 1).size() - 2], "END");
  }
}

// In a stretched band a long text grows its memo, the memo below it moves
// down (shift when overlapped), one beside it does not, and a memo that
// stretches to the tallest reaches the band's new bottom.
TEST(Engine, StretchedBandsGrowAndShiftTheirObjects) {
  TfrxReport r;
  // Neither band has a dataset; rowcount makes each print once. Below and Aside share the same top
  // and shift rule, and only their left positions differ: Long covers 0 to 60, so it can push
  // Below but not Aside at 200.
  r.LoadFromText(Page(R"(
    <masterdata name="M" height="24" rowcount="1" stretched="true">
      <memo name="Long" left="0" top="0" width="60" height="12" stretch="actualheight">uno dos tres cuatro cinco seis siete ocho nueve diez</memo>
      <memo name="Below" left="0" top="12" width="60" height="12" shift="whenoverlapped">debajo</memo>
      <memo name="Aside" left="200" top="12" width="60" height="12" shift="whenoverlapped">al lado</memo>
      <memo name="Tall" left="100" top="0" width="60" height="12" stretch="maxheight" frame="all">alto</memo>
    </masterdata>
    <masterdata name="After" height="12" rowcount="1"><memo name="A" left="0" top="0" width="60" height="12">despues</memo></masterdata>)"));
  r.OnGetValue = [](const std::string&, Variant& v) { v = Variant("u"); };
  ASSERT_TRUE(r.PrepareReport());
  auto longT = FindText(r, 0, "uno dos tres cuatro cinco seis siete ocho nueve diez");
  auto below = FindText(r, 0, "debajo");
  auto aside = FindText(r, 0, "al lado");
  auto tall = FindText(r, 0, "alto");
  auto after = FindText(r, 0, "despues");
  // The positions below are read through these optionals, so all five texts must have been found.
  ASSERT_TRUE(longT && below && aside && tall && after);
  EXPECT_GT(longT->H, 36);                              // several lines
  EXPECT_NEAR(below->Y, longT->Y + longT->H, 1e-3);     // pushed under the long text
  EXPECT_NEAR(aside->Y, 24 + 12, 1e-3);                 // not overlapped: stays
  // Below ends lowest once it has been pushed, so its lower edge is the bottom of the grown band.
  double bandBottom = below->Y + below->H;
  EXPECT_NEAR(tall->Y + tall->H, bandBottom, 1e-3);     // to the tallest
  EXPECT_NEAR(after->Y, bandBottom, 1e-3);              // the next band follows the grown one
}

TEST(Engine, HighlightColoursOddLines) {
  std::vector<MemDataSet::Row> rows;
  for (int i = 1; i <= 5; ++i) rows.push_back(R({{"T", Variant("<b>E" + std::to_string(i) + "</b> texto")}}));
  MemDataSet q("CdsRptErrores", {"T"}, rows);
  TfrxReport r;
  r.LoadFromText(Page(R"(
    <masterdata name="M" height="12" dataset="CdsRptErrores">
      <memo name="X" left="0" top="0" width="300" height="12" html="true" text="[CdsRptErrores.&quot;T&quot;]">
        <highlight condition="(&lt;LINE&gt; MOD 2)&lt;&gt;0" fill="15329769"/>
      </memo>
    </masterdata>)"));
  r.AddDataSet(&q);
  r.OnGetValue = [](const std::string&, Variant& v) { v = Variant("u"); };
  ASSERT_TRUE(r.PrepareReport());
  std::vector<float> filled;
  for (auto& it : r.PreparedPages().Page(0).Items)
    if (auto* f = std::get_if<TfrxFillItem>(&it)) {
      EXPECT_EQ(f->Color, 0xE9E9E9u);
      filled.push_back(f->Y);
    }
  EXPECT_EQ(filled, (std::vector<float>{24, 48, 72}));  // lines 1, 3 and 5
  // The item keeps its markup and is flagged as Html; the tags are dropped only when the page is
  // rendered as text, as the last check shows.
  auto t = FindText(r, 0, "<b>E2</b> texto");
  ASSERT_TRUE(t);
  EXPECT_TRUE(t->Html);
  EXPECT_EQ(Lines(r, 0)[2], "E2 texto");
}

TEST(Engine, DisplayFormatsAndDefaultTexts) {
  // The expected texts depend on the separators and the date order, so the settings are reset
  // before any value is formatted.
  rtl::ResetFormatSettings();
  MemDataSet q("Q", {"V"});
  // The format applies to what can be read as a number: the string 98765 gains a separator, while
  // abc prints unchanged and null prints nothing. Without a format, 1/3 shows 15 digits and a date
  // is written day first, with day 0 being 30/12/1899.
  struct Case {
    Variant value;
    const char* format;
    const char* kind;
    const char* text;
  } cases[] = {
      {Variant(1234567.0), "###,###,###,###", "", "1,234,567"},
      {Variant(52.0), "###,###,###,###", "", "52"},
      {Variant::Null(), "###,###,###,###", "", ""},
      {Variant("98765"), "###,###,###,###", "", "98,765"},
      {Variant("abc"), "###,###,###,###", "", "abc"},
      {Variant(1234.5), "#,##0.00", "", "1,234.50"},
      {Variant(17.5), "", "", "17.5"},
      {Variant(1.0 / 3), "", "", "0.333333333333333"},
      {Variant(int32_t(42)), "", "", "42"},
      {Variant::FromDate(0), "", "", "30/12/1899"},
      {Variant::FromDate(45658), "", "", "01/01/2025"},
      {Variant::FromDate(45658), "yyyy-mm-dd", "datetime", "2025-01-01"},
      {Variant::Null(), "", "", ""},
      {Variant("Muñoz"), "", "", "Muñoz"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    q.SetRows({R({{"V", c.value}})});
    TfrxReport r;
    // The attribute is left out entirely when the case names no kind, so those cases also cover
    // the default.
    std::string kind = *c.kind ? std::string(" formatkind=\"") + c.kind + "\"" : "";
    r.LoadFromText(Page(std::string(R"(<masterdata name="M" height="12" dataset="Q"><memo name="X" left="0" top="0" width="300" height="12" format=")") +
                        c.format + "\"" + kind + R"(>[Q."V"]</memo></masterdata>)"));
    r.AddDataSet(&q);
    r.OnGetValue = [](const std::string&, Variant& v) { v = Variant("u"); };
    ASSERT_TRUE(r.PrepareReport());
    auto lines = RenderPageText(r.PreparedPages(), 0);
    // Reads row 2 of the unfiltered text, where the band starts. Lines() would drop the blank row
    // of a null value and move the footer up to its index.
    EXPECT_EQ(lines.size() > 2 ? lines[2] : std::string("<none>"), c.text);
  }
}

// In the page's text a box narrower than its text does not lose the text's
// end: it runs on into blank cells, or is cut where its neighbour begins; a
// wrap that would need more rows than the box has is not done.
TEST(Engine, PageTextKeepsTheEndsOfTextsWiderThanTheirBoxes) {
  // A text column is 6 units wide, so Fecha has 10 columns for 17 characters, Corto has 6 for 10,
  // and Dos starts at column 20. Fecha and Corto are one row high; Dos has two rows.
  TfrxReport r;
  r.LoadFromText(Page(R"(<masterdata name="M" height="24" rowcount="1">
      <memo name="Fecha" left="0" top="0" width="60" height="12">Fecha: 01/01/2027</memo>
      <memo name="Corto" left="0" top="12" width="36" height="12" wordwrap="false">23/12/2022</memo>
      <memo name="Vecino" left="36" top="12" width="60" height="12">X</memo>
      <memo name="Dos" left="120" top="0" width="36" height="24">IDENTIFICACIÓN DEL</memo>
    </masterdata>)"));
  ASSERT_TRUE(r.PrepareReport());
  auto lines = RenderPageText(r.PreparedPages(), 0);
  ASSERT_GE(lines.size(), 4u);
  // Fecha cannot wrap in one row and runs on to column 17, with free cells up to column 20. The
  // long word of Dos overruns its box in the same way, and DEL goes to its second row.
  EXPECT_EQ(lines[2], "Fecha: 01/01/2027   IDENTIFICACIÓN");
  // Vecino starts at column 36 / 6 = 6, so Corto keeps its first six characters, 23/12/, and the X
  // follows directly.
  EXPECT_EQ(lines[3], "23/12/X             DEL");
}

// The value handler gets every variable a text names, spelt as written; a
// variable it leaves alone prints its stored value.
TEST(Engine, ValueHandlerAskedWithTheExactName) {
  // The layout is written out here instead of using Page(), whose footer would ask for gStCodUsua
  // once more and add to the list of names.
  TfrxReport r;
  r.LoadFromText(R"(<report><variables><category name="Globales"><variable name="gStCodUsua"/>
      <variable name="gStDateFormat" value="stored"/><variable name="gStNomProg"/></category></variables>
    <page name="P" width="100" height="80" margins="0"><summary name="S" height="12">
      <memo name="X" left="0" top="0" width="370" height="12">[gStCodUsua]|[gstcodusua]|[gStDateFormat]|[gStNomProg]|[Extra]</memo>
    </summary></page></report>)");
  std::vector<std::string> asked;
  // The comparison is case-sensitive, so gstcodusua gets no answer and prints as empty. Extra is
  // not declared in the layout, and the handler can still supply it.
  r.OnGetValue = [&](const std::string& name, Variant& v) {
    asked.push_back(name);
    if (name == "gStCodUsua") v = Variant("ADMIN");
    if (name == "gStNomProg") v = Variant("ZNmTobrel");
    if (name == "Extra") v = Variant("answered");
  };
  ASSERT_TRUE(r.PrepareReport());
  EXPECT_EQ(asked, (std::vector<std::string>{"gStCodUsua", "gstcodusua", "gStDateFormat", "gStNomProg", "Extra"}));
  EXPECT_EQ(RenderPageText(r.PreparedPages(), 0)[0], "ADMIN||stored|ZNmTobrel|answered");
}

// The faults lie in band links, handlers, datasets and expressions. Loading takes place outside
// the try block, so the layouts have to load without an exception and fail only in PrepareReport.
TEST(Engine, LayoutFaultsStopThePreparationWithTheirName) {
  MemDataSet q("Q", {"A"}, {R({{"A", Variant(1.0)}})});
  struct Case {
    const char* bands;
    const char* message;
  } cases[] = {
      {R"(<masterdata name="M" height="12" dataset="Q" onbeforeprint="Nope"/>)", "the handler 'Nope' is not bound"},
      {R"(<masterdata name="M" height="12" dataset="Other"/>)", "M: the report has no dataset named 'Other'"},
      {R"(<masterdata name="M" height="12" dataset="Q"><memo name="X" width="10" height="10">[Q."B"]</memo></masterdata>)",
       "X: expression 'Q.\"B\"': dataset 'Q' has no field 'B'"},
      {R"(<masterdata name="M" height="12" dataset="Q"><memo name="X" width="10" height="10">[nothing]</memo></masterdata>)",
       "X: expression 'nothing': unknown variable 'nothing'"},
      {R"(<masterdata name="M" height="12" dataset="Q"><memo name="X" width="10" height="10">[COUNT(PH)]</memo></masterdata>)",
       "'PH', which is not a data band"},
      {R"(<masterdata name="M" height="12" dataset="Q"><memo name="X" width="10" height="10">[open</memo></masterdata>)",
       "X: unclosed '['"},
      {R"(<groupheader name="G" height="12" condition="1 +"/><masterdata name="M" height="12" dataset="Q"/>)", "G: expression"},
      // No error of the standard library or of the runtime leaves without the object's name.
      {R"(<masterdata name="M" height="12" dataset="Q"><memo name="X" width="10" height="10">[.]</memo></masterdata>)",
       "X: expression '.': unexpected '.'"},
      {R"(<masterdata name="M" height="12" dataset="Q"><memo name="X" width="10" height="10">[99999999999999999999]</memo></masterdata>)",
       "X: expression '99999999999999999999': the number 99999999999999999999 is too large"},
      {R"(<masterdata name="M" height="12" dataset="Q"><memo name="X" width="10" height="10">[1 div 0]</memo></masterdata>)",
       "X: Division by zero"},
      {R"(<masterdata name="M" height="12" dataset="Q"><memo name="X" width="10" height="10"><highlight condition="1 / 0"/></memo></masterdata>)",
       "X highlight: Floating point division by zero"},
      {R"(<groupheader name="G" height="12" condition="Q.A div 0"/><masterdata name="M" height="12" dataset="Q"/>)",
       "G: Division by zero"},
      {R"(<detaildata name="D" height="12" dataset="Q"/>)", "D: a detail band needs a master band"},
      {R"(<masterdata name="M" height="12" dataset="Q"/><groupfooter name="F" height="12"/>)", "F: a group footer needs a group header"},
  };
  for (const auto& c : cases) {
    TfrxReport r;
    r.LoadFromText(Page(c.bands));
    r.AddDataSet(&q);
    // Answers the footer's variable and nothing else. A handler that answered every name, as in
    // other tests here, would also give a value to 'nothing', and the unknown variable would no
    // longer be reported.
    r.OnGetValue = [](const std::string& n, Variant& v) { if (n == "gStCodUsua") v = Variant("u"); };
    try {
      r.PrepareReport();
      ADD_FAILURE() << c.bands;
    } catch (const EReportError& e) {
      // Looks for the message as a part of the whole, so the engine may put more text around the
      // object's name and the reason.
      EXPECT_NE(e.Message.find(c.message), std::string::npos) << e.Message;
    }
  }
}

// A band that may split carries on over the next pages, line by line; one that
// may not is cut at the footer rather than printed over it.
TEST(Engine, TallBandsSplitOrStopAtTheFooter) {
  std::string text;
  for (int i = 1; i <= 60; ++i) text += "linea " + std::to_string(i) + "\n";
  text.pop_back();
  for (bool split : {true, false}) {
    SCOPED_TRACE(split ? "split" : "cut");
    MemDataSet q("Q", {"T"}, {R({{"T", Variant(text)}})});
    TfrxReport r;
    r.LoadFromText(Page(std::string(R"(<masterdata name="M" height="12" dataset="Q" stretched="true" allowsplit=")") +
                        (split ? "true" : "false") +
                        R"("><memo name="X" left="0" top="0" width="300" height="12" stretch="actualheight">[Q."T"]</memo></masterdata>)"));
    r.AddDataSet(&q);
    r.OnGetValue = [](const std::string&, Variant& v) { v = Variant("u"); };
    ASSERT_TRUE(r.PrepareReport());
    std::vector<int> seen;
    for (int p = 0; p < r.PreparedPages().Count(); ++p) {
      double footerTop = r.PreparedPages().Page(p).Height - 12;
      for (const auto& t : Texts(r, p)) {
        if (t.Text.rfind("linea", 0) != 0) continue;
        EXPECT_LE(t.Y + t.H, footerTop + 1e-3);
        // An item holds the whole text and tells which slice of it is shown: from FirstLine,
        // counted from 0, over LineCount lines, where a negative count means up to the end. With
        // FirstLine 40 and a count of -1, that is 20 lines, 40 to 59.
        int first = t.FirstLine, n = t.LineCount < 0 ? 60 - first : t.LineCount;
        for (int k = first; k < first + n; ++k) seen.push_back(k);
      }
    }
    if (split) {
      EXPECT_GE(r.PreparedPages().Count(), 3);
      ASSERT_EQ(seen.size(), 60u);
      for (int k = 0; k < 60; ++k) EXPECT_EQ(seen[k], k);
    } else {
      // The lines that did not fit are not carried over to a second page; the loop above has
      // checked that the shown ones end above the footer.
      EXPECT_EQ(r.PreparedPages().Count(), 1);
    }
  }
}

// Two master bands one after the other: the second walks its own dataset
// once the first is done, and each counts its lines from 1.
TEST(Engine, MasterBandsInSequenceEachCountTheirOwnLines) {
  MemDataSet a("CdsRptErrores", {"TXT_ERRO"}, {R({{"TXT_ERRO", Variant("<b>E1</b> uno")}}),
                                               R({{"TXT_ERRO", Variant("<b>E2</b> dos")}})});
  MemDataSet b("QryGnDloge", {"TXT_ERRO"}, {R({{"TXT_ERRO", Variant("tres")}})});
  TfrxReport r;
  r.LoadFromText(Page(R"(
    <masterdata name="MasterData1" height="12" dataset="CdsRptErrores" allowsplit="true" stretched="true">
      <memo name="M1" left="0" top="0" width="300" height="12" html="true" text="[LINE] [CdsRptErrores.&quot;TXT_ERRO&quot;]">
        <highlight condition="(&lt;LINE&gt; MOD 2)&lt;&gt;0" fill="15329769"/>
      </memo>
    </masterdata>
    <masterdata name="MasterData2" height="12" dataset="QryGnDloge" allowsplit="true" stretched="true">
      <memo name="M2" left="0" top="0" width="300" height="12" text="[LINE] [QryGnDloge.&quot;TXT_ERRO&quot;]">
        <highlight condition="(&lt;LINE&gt; MOD 2)&lt;&gt;0" fill="15329769"/>
      </memo>
    </masterdata>)"));
  r.AddDataSet(&a);
  r.AddDataSet(&b);
  // No value handler is bound here, so gStCodUsua prints its empty stored value and the footer
  // reads just FOOTER.
  ASSERT_TRUE(r.PrepareReport());
  EXPECT_EQ(Lines(r, 0), (std::vector<std::string>{"HEADER p1", "1 E1 uno", "2 E2 dos", "1 tres", "FOOTER"}));
  int grey = 0;
  for (auto& it : r.PreparedPages().Page(0).Items)
    if (auto* f = std::get_if<TfrxFillItem>(&it)) grey += f->Color == 15329769;
  EXPECT_EQ(grey, 2);
}
