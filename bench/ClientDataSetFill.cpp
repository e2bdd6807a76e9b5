// Fills a client dataset with N rows the way report preparation does (Append,
// set the fields, Post), then takes and revisits a bookmark per row, edits
// every tenth row, locates every seventh by its code, inserts a tenth as many
// rows at the first and deletes every row from the first:
//   bench_cds_fill [rows] [filtered]
// With "filtered", a filter that every row passes is on throughout.
// Prints rows per second for each step; run it at two sizes and compare the
// rates to see how the cost of a row grows with the rows already there.
#include <cstdio>
#include <string>
#include <vector>

#include "bench/BenchClock.h"
#include "bench/Usage.h"
#include "platform/data/ClientDataSet.h"

using namespace data;

int main(int argc, char** argv) {
  if (bench::AskedForHelp(argc, argv,
                         "usage: bench_cds_fill [ROWS [filtered]]\n"
                         "\n"
                         "Fills a client dataset the way report preparation does, then takes and\n"
                         "revisits a bookmark per row, edits, locates, inserts and deletes; prints rows\n"
                         "per second for each step. Run it at two sizes and compare the rates.\n"
                         "\n"
                         "  ROWS        rows to fill (100000 unless given)\n"
                         "  filtered    with a filter that every row passes on throughout\n"
                         "  -h, --help  this text\n"))
    return 0;
  const int rows = argc > 1 ? std::stoi(argv[1]) : 100000;
  const bool filtered = argc > 2 && std::string(argv[2]) == "filtered";
  rtl::TComponent owner;
  auto* ds = owner.Create<TClientDataSet>("CdsFill");
  ds->FieldDefs().Add("COD_EMPL", ftInteger);
  ds->FieldDefs().Add("NOMBRE", ftString, 60);
  ds->FieldDefs().Add("SUELDO", ftFloat);
  ds->CreateDataSet();
  ds->SetFilter("COD_EMPL > -1000000000");
  ds->SetFiltered(filtered);
  TField* cod = ds->FieldByName("COD_EMPL");
  TField* nom = ds->FieldByName("NOMBRE");
  TField* sue = ds->FieldByName("SUELDO");

  auto t0 = bench::Now();
  ds->DisableControls();
  for (int i = 0; i < rows; ++i) {
    ds->Append();
    cod->SetAsInteger(i);
    nom->SetAsString("EMPLEADO " + std::to_string(i));
    sue->SetAsFloat(1000.0 + i);
    ds->Post();
  }
  ds->EnableControls();
  double fill = bench::Seconds(t0);

  t0 = bench::Now();
  std::vector<TBookmark> marks;
  marks.reserve(static_cast<size_t>(rows));
  for (ds->First(); !ds->Eof(); ds->Next()) marks.push_back(ds->GetBookmark());
  long check = 0;
  for (size_t i = 0; i < marks.size(); i += 7) {
    ds->GotoBookmark(marks[i]);
    check += cod->AsInteger();
  }
  double marksTime = bench::Seconds(t0);

  t0 = bench::Now();
  ds->First();
  int edited = 0;
  for (int i = 0; i < rows && !ds->Eof(); i += 10, ds->MoveBy(10)) {
    ds->Edit();
    sue->SetAsFloat(2000.0 + i);
    ds->Post();
    ++edited;
  }
  double edit = bench::Seconds(t0);

  t0 = bench::Now();
  int located = 0;
  for (int i = 0; i < rows; i += 7, ++located)
    if (ds->Locate("COD_EMPL", rtl::Variant(int32_t(rows - 1 - i)))) check += cod->AsInteger();
  double locate = bench::Seconds(t0);

  t0 = bench::Now();
  ds->First();
  const int inserted = rows / 10;
  for (int i = 0; i < inserted; ++i) {
    ds->Insert();
    cod->SetAsInteger(-i);
    ds->Post();
  }
  double insert = bench::Seconds(t0);

  t0 = bench::Now();
  const int all = ds->RecordCount();
  for (ds->First(); !ds->IsEmpty();) ds->Delete();
  double erase = bench::Seconds(t0);

  std::printf("client dataset fill: %d rows%s: append+post %.0f rows/s, bookmarks %.0f rows/s, "
              "edit+post %.0f rows/s, locate %.0f rows/s, insert at first %.0f rows/s, "
              "delete from first %.0f rows/s (check %ld)\n",
              rows, filtered ? " (filtered)" : "", rows / fill, marks.size() / marksTime, edited / edit, located / locate,
              inserted / insert, all / erase, check);
  return 0;
}
