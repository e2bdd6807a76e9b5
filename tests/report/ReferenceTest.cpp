// A fixed report that uses what the outputs draw (coloured texts over
// coloured fills, frames in colours of their own, headings that wrap, a text
// cut at its box, marked-up text, a picture, shapes and lines, page numbers)
// shows what it showed when its reference was made, in the PDF and in the
// prepared pages (see Reference.h).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/report/PDFExport.h"
#include "platform/report/Report.h"
#include "tests/report/MemDataSet.h"
#include "tests/report/Reference.h"
#include "tests/support/TempDir.h"

using namespace report;
using rtl::Variant;

namespace {

// The geometry is in units of 96 to the inch while the paper is in millimetres: the printable
// width is (355.6 - 20) / 25.4 * 96, about 1268, which is the length of Raya. Expressions inside
// an attribute need &quot; and &lt; where element text can hold plain quotes. The raw string ends
// at the first closing parenthesis followed by a double quote, so no text in the layout may
// contain that pair. A change here that shows in the output makes the stored reference stale, and
// it must then be written anew with ZEN_UPDATE_REFERENCE=1.
const char* const kLayout = R"(<report name="Referencia"><page name="P" paper="5" width="355.6" height="215.9" orientation="landscape" margins="10">
  <pageheader name="PH" height="100">
    <picture name="Logo" left="0" top="0" width="90" height="60" center="true" keepaspect="true" image="Qk1aAAAAAAAAADYAAAAoAAAABAAAAAMAAAABABgAAAAAACQAAAATCwAAEwsAAAAAAAAAAAAAAAD/AP8A/wAA////AP8A/wAA////AAD//wAA////AAD/AP8A"/>
    <memo name="Titulo" left="100" top="4" width="600" height="30" fontheight="-20" fontstyle="bold" fontcolor="clNavy">Relación de encargos — Ñandú</memo>
    <memo name="Marcado" left="100" top="40" width="600" height="18" html="true" text="Texto con &lt;b&gt;negrilla&lt;/b&gt;, &lt;i&gt;cursiva&lt;/i&gt; y &lt;u&gt;subrayado&lt;/u&gt;"/>
    <shape name="Elipse" left="720" top="4" width="60" height="40" kind="ellipse" fill="clYellow" color="clRed" linewidth="2"/>
    <shape name="Rombo" left="800" top="4" width="40" height="40" kind="diamond" color="clGreen"/>
    <sysmemo name="Pagina" left="1100" top="4" width="160" height="20" halign="right" fontstyle="bold">Página [PAGE#]</sysmemo>
    <line name="Raya" left="0" top="70" width="1268" height="0" color="clMaroon" linewidth="3"/>
  </pageheader>
  <groupheader name="GH" height="40" condition="Q.&quot;GRUPO&quot;">
    <memo name="HGrupo" left="0" top="0" width="400" height="16" fontstyle="bold" fill="clInfoBk">Grupo [Q."GRUPO"]</memo>
    <memo name="H1" left="0" top="16" width="100" height="24" fontheight="-9" frame="all" framecolor="clGray" fill="clSilver" halign="center">IDENTIFICACIÓN</memo>
    <memo name="H2" left="100" top="16" width="300" height="24" fontheight="-9" frame="all" framecolor="clGray" fill="clSilver" halign="center">APELLIDOS Y NOMBRES</memo>
    <memo name="H3" left="400" top="16" width="80" height="24" fontheight="-9" frame="all" framecolor="clGray" fill="clSilver" halign="center">FECHA RESOLUCIÓN DE ENCARGO</memo>
    <memo name="H4" left="480" top="16" width="100" height="24" fontheight="-9" frame="all" framecolor="clGray" fill="clSilver" halign="center">SUELDO BÁSICO</memo>
    <memo name="H5" left="580" top="16" width="120" height="24" fontheight="-9" frame="all" framecolor="clGray" fill="clSilver">OBSERVACIÓN</memo>
  </groupheader>
  <masterdata name="M" height="14" dataset="Q">
    <memo name="C1" left="0" top="0" width="100" height="14" fontheight="-9" frame="left right" halign="right" format="###,###,###,###" text="[Q.&quot;CODIGO&quot;]">
      <highlight condition="(&lt;LINE&gt; MOD 2)&lt;&gt;0" fill="#E8F0FF"/>
    </memo>
    <memo name="C2" left="100" top="0" width="300" height="14" fontheight="-9" frame="left right" framecolor="clBlue" text="[Q.&quot;NOMBRE&quot;]">
      <highlight condition="(&lt;LINE&gt; MOD 2)&lt;&gt;0" fill="#E8F0FF" fontcolor="clMaroon"/>
    </memo>
    <memo name="C3" left="400" top="0" width="80" height="14" fontheight="-9" frame="left right" halign="center">[Q."FECHA"]</memo>
    <memo name="C4" left="480" top="0" width="100" height="14" fontheight="-9" frame="left right" halign="right" format="#,##0.00">[Q."SUELDO"]</memo>
    <memo name="C5" left="580" top="0" width="120" height="14" fontheight="-9" frame="left right bottom" wordwrap="false">[Q."NOTA"]</memo>
  </masterdata>
  <groupfooter name="GF" height="20">
    <line name="Cierre" left="0" top="2" width="700" height="0" color="clTeal"/>
    <memo name="Total" left="400" top="4" width="300" height="16" halign="right" fontstyle="italic" fill="clYellow" fontcolor="clRed">Filas del grupo: [COUNT(M,1)]</memo>
  </groupfooter>
  <pagefooter name="PF" height="16">
    <memo name="Pie" left="0" top="0" width="600" height="16" fontstyle="italic">Zenvar by Quorvel · Ferrowind</memo>
  </pagefooter>
</page></report>)";

TEST(Referencia, AFixedReportShowsWhatItShowed) {
  // The name Q and the column names are what the layout's expressions and its masterdata band
  // refer to, so a rename has to be made in both places.
  zentest::MemDataSet q{"Q", {"GRUPO", "CODIGO", "NOMBRE", "FECHA", "SUELDO", "NOTA"}};
  const char* nombres[] = {"Núñez Peña, José", "Muñoz Ibáñez, María del Carmen", "Pérez Gómez, Ángel",
                           "Ortúzar Díaz, Inés"};
  // Integer division splits the 95 rows into groups 1, 2 and 3 of 40, 40 and 15 rows. They stay in
  // group order, so GRUPO changes just twice and the header band starts three groups.
  std::vector<zentest::MemDataSet::Row> rows;
  // The values come from the row number alone, so each run gives the same report. SUELDO moves in
  // steps of 1000.25, which a double holds exactly: row 1 is 1235567.75 and row 94 is 1328591.
  // NOTA is the long text on rows 0, 3, 6 and so on, 32 in total, and as C5 has word wrap off and
  // is 120 units wide, these are the texts cut at their box.
  for (int i = 0; i < 95; ++i)
    rows.push_back({{"GRUPO", Variant(int32_t(1 + i / 40))},
                    {"CODIGO", Variant(double(79000000 + 1237 * i))},
                    {"NOMBRE", Variant(nombres[i % 4])},
                    {"FECHA", Variant::FromDate(45292 + 17 * i)},
                    {"SUELDO", Variant(1234567.5 + 1000.25 * i)},
                    {"NOTA", Variant(i % 3 ? "sin novedad" : "una observación demasiado larga para su casilla")}});
  q.SetRows(rows);
  TfrxReport r;
  r.LoadFromText(kLayout);
  r.AddDataSet(&q);
  ASSERT_TRUE(r.PrepareReport());
  // The rows take 95 * 14 = 1330 units and three group headers and footers another 180. A page has
  // about 740 units of height, less 116 for its header and footer, so 1510 units cannot fit on two
  // pages. Fewer rows could lose the page breaks inside groups that the reference is meant to
  // cover.
  ASSERT_GE(r.PreparedPages().Count(), 3);
  // The PDF is written into this folder and read again by CheckReference, so the folder has to
  // outlive that call.
  zentest::TempDir dir;
  TfrxPDFExport pdf;
  pdf.ShowDialog = false;
  pdf.FileName = dir.file("referencia.pdf");
  ASSERT_TRUE(r.Export(&pdf));
  // The PDF and the listing both come from the same prepared pages, so a difference in just one of
  // them points at the output rather than at the layout. ZEN_SOURCE_DIR must be a string literal,
  // as it is joined to the path by the compiler.
  zentest::CheckReference(ZEN_SOURCE_DIR "/tests/report/reference", "referencia", r.PreparedPages(), pdf.FileName);
}

}  // namespace
