// Walks a client dataset of 100,000 rows with one calculated field and
// reports rows per second: the reference figure for a report's data pass.
#include <cstdio>
#include <string>

#include "bench/BenchClock.h"
#include "bench/Usage.h"
#include "platform/data/ClientDataSet.h"

using namespace data;

// Builds an in-memory dataset whose calculated field joins two others, then walks it five times
// from first to last row and prints the fastest rate. Building the rows is not timed.
int main(int argc, char** argv) {
  if (bench::AskedForHelp(argc, argv,
                         "usage: bench_cds_walk [ROWS]\n"
                         "\n"
                         "Walks a client dataset with one calculated field and prints rows per second\n"
                         "(best of 5): the reference figure for a report's data pass.\n"
                         "\n"
                         "  ROWS        rows to walk (100000 unless given)\n"
                         "  -h, --help  this text\n"))
    return 0;
  const int rows = argc > 1 ? std::stoi(argv[1]) : 100000;
  const int rounds = 5;
  rtl::TComponent owner;
  auto* ds = owner.Create<TClientDataSet>("CdsBench");
  NewField<TIntegerField>(&owner, "CdsBenchCOD", ds, "COD_EMPL");
  NewField<TStringField>(&owner, "CdsBenchNOM", ds, "NOM_EMPL", 40);
  NewField<TFloatField>(&owner, "CdsBenchSAL", ds, "SAL_BASI");
  auto* label = NewField<TStringField>(&owner, "CdsBenchDtf", ds, "DtfNombre", 60, fkCalculated);
  // Runs for the dataset's current row and fills the label from the code and the name, for example
  // "7 EMPLEADO 7". The lambda captures local variables by reference, so it must not be called
  // after main returns.
  ds->OnCalcFields = [&](TDataSet* d) {
    label->SetAsString(d->FieldByName("COD_EMPL")->AsString() + " " + d->FieldByName("NOM_EMPL")->AsString());
  };
  ds->CreateDataSet();
  ds->DisableControls();
  for (int i = 0; i < rows; ++i) ds->AppendRecord({i, "EMPLEADO " + std::to_string(i), 1000.0 + i});
  ds->EnableControls();

  double best = 0;
  size_t check = 0;
  for (int r = 0; r < rounds; ++r) {
    auto t0 = bench::Now();
    ds->DisableControls();
    int n = 0;
    for (ds->First(); !ds->Eof(); ds->Next()) {
      // Reading the label makes the walk use the calculated value, and printing the summed lengths
      // keeps that work from being dropped.
      check += label->AsString().size();
      ++n;
    }
    ds->EnableControls();
    double s = bench::Seconds(t0);
    double rate = n / s;
    // The highest rate counts, since other load on the machine can only slow a round down.
    if (rate > best) best = rate;
  }
  std::printf("client dataset walk: %d rows, 1 calculated field: %.0f rows/s (best of %d; check %zu)\n",
              rows, best, rounds, check);
  return 0;
}
