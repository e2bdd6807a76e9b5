// The long report of the report and preview benchmarks: A4 pages of 65 rows
// of an in-memory dataset between a header and a footer.
#pragma once

#include "platform/data/ClientDataSet.h"
#include "platform/report/DBDataSet.h"
#include "platform/report/Report.h"
#include "platform/rtl/Component.h"

namespace bench {

// Supplies a fixed report layout and a function that fills a dataset with generated rows and binds
// the two together. The row count per page has to agree with the band heights in the layout,
// because callers ask for pages and get pages times this many rows. Taking 96 units to the inch,
// 297 mm less two margins of 10 is about 1046 units; less 40 for the header and 20 for the footer,
// 986 remain, which hold 65 rows of 15.
constexpr int kRowsPerPage = 65;

// The name Rows and the quoted field names must match the adapter and the columns made in
// MakeLongReport. The highlight condition shades odd lines.
inline const char* const kLongLayout = R"(<report name="Bench">
  <page name="Page1" width="210" height="297" margins="10">
    <pageheader name="PH" height="40">
      <memo name="Title" left="0" top="0" width="500" height="20" fontheight="-16" fontstyle="bold">Relación de encargos de función</memo>
      <sysmemo name="PageNo" left="560" top="0" width="100" height="20" halign="right">Página [PAGE#]</sysmemo>
    </pageheader>
    <masterdata name="MD" height="15" dataset="Rows">
      <memo name="Cod" left="0" top="0" width="80" height="15" frame="left right" halign="right" format="###,###,###,###">[Rows."COD_EMPL"]</memo>
      <memo name="Nom" left="80" top="0" width="300" height="15" frame="right">[Rows."NOMBRE"]</memo>
      <memo name="Sue" left="380" top="0" width="120" height="15" frame="right" halign="right" format="###,###,###,###">[Rows."SUELDO"]</memo>
      <memo name="Lin" left="500" top="0" width="60" height="15" halign="right" text="[LINE]">
        <highlight condition="(&lt;LINE&gt; MOD 2)&lt;&gt;0" fill="15329769"/>
      </memo>
    </masterdata>
    <pagefooter name="PF" height="20">
      <memo name="Foot" left="0" top="0" width="500" height="20">Programa ZNmTobrel · Usuario ADMIN</memo>
    </pagefooter>
  </page></report>)";

/// The report over `pages` pages' worth of rows, owned by `owner`, not yet
/// prepared.
inline report::TfrxReport* MakeLongReport(rtl::TComponent& owner, int pages) {
  // Row i takes name i % 4, so row 5 gets the second one.
  const char* names[] = {"Núñez Peña, José", "Muñoz Ibáñez, María", "Pérez Gómez, Ángel", "Ortúzar Díaz, Inés"};
  auto* cds = owner.Create<data::TClientDataSet>("CdsRows");
  cds->FieldDefs().Add("COD_EMPL", data::ftInteger);
  cds->FieldDefs().Add("NOMBRE", data::ftString, 60);
  cds->FieldDefs().Add("SUELDO", data::ftFloat);
  cds->CreateDataSet();
  for (int i = 0; i < pages * kRowsPerPage; ++i)
    cds->AppendRecord({rtl::Variant(int32_t(100000 + i)), rtl::Variant(names[i % 4]), rtl::Variant(1234567.0 + i)});
  auto* adapter = owner.Create<report::TfrxDBDataset>("frxRows");
  // This is the name the layout refers to, not the component name frxRows.
  adapter->UserName = "Rows";
  adapter->SetDataSet(cds);
  auto* r = owner.Create<report::TfrxReport>("frxBench");
  r->LoadFromText(kLongLayout);
  r->AddDataSet(adapter);
  return r;
}

}  // namespace bench
