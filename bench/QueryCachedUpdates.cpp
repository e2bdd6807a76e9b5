// Appends N rows to a query with cached updates on an in-memory SQLite
// database, edits every tenth, then applies the change log in one batch:
//   bench_query_cached [rows]
// Prints rows per second for each step; run it at two sizes and compare the
// rates to see how the cost of a row grows with the rows already cached.
#include <cstdio>
#include <string>

#include "bench/BenchClock.h"
#include "bench/Usage.h"
#include "platform/db/ADQuery.h"

using namespace db;

int main(int argc, char** argv) {
  if (bench::AskedForHelp(argc, argv,
                         "usage: bench_query_cached [ROWS]\n"
                         "\n"
                         "Appends rows to a query with cached updates on an in-memory SQLite database,\n"
                         "edits every tenth and applies the change log in one batch; prints rows per\n"
                         "second for each step. Run it at two sizes and compare the rates.\n"
                         "\n"
                         "  ROWS        rows to append (100000 unless given)\n"
                         "  -h, --help  this text\n"))
    return 0;
  const int rows = argc > 1 ? std::stoi(argv[1]) : 100000;
  rtl::TComponent owner;
  auto* con = owner.Create<TADConnection>("ConBench");
  con->SetDriverName("SQLite");
  con->Params().Set("DATABASE", ":memory:");
  con->ExecSQL("CREATE TABLE T_LOG (ID INTEGER PRIMARY KEY AUTOINCREMENT, COD_EMPR INTEGER, TXT VARCHAR(60))");
  auto* q = owner.Create<TADQuery>("QryBench");
  q->SetConnection(con);
  q->SQL().SetText("SELECT ID, COD_EMPR, TXT FROM T_LOG WHERE 1 = 0");
  q->CachedUpdates = true;
  auto* id = data::NewField<TADAutoIncField>(&owner, "", q, "ID");
  id->ProviderFlags = data::pfInWhere | data::pfInKey;
  auto* emp = data::NewField<data::TIntegerField>(&owner, "", q, "COD_EMPR");
  auto* txt = data::NewField<data::TStringField>(&owner, "", q, "TXT", 60);
  q->Open();

  auto t0 = bench::Now();
  q->DisableControls();
  for (int i = 0; i < rows; ++i) {
    q->Append();
    emp->SetAsInteger(i);
    txt->SetAsString("ERROR " + std::to_string(i));
    q->Post();
  }
  double append = bench::Seconds(t0);

  t0 = bench::Now();
  int edited = 0;
  q->First();
  for (int i = 0; i < rows && !q->Eof(); i += 10, q->MoveBy(10), ++edited) {
    q->Edit();
    txt->SetAsString("EDITED " + std::to_string(i));
    q->Post();
  }
  double edit = bench::Seconds(t0);

  t0 = bench::Now();
  int failed = q->ApplyUpdates(0);
  double apply = bench::Seconds(t0);
  q->EnableControls();

  t0 = bench::Now();
  int modified = 0;
  q->First();
  for (int i = 0; i < rows && !q->Eof(); i += 10, q->MoveBy(10), ++modified) {
    q->Edit();
    emp->SetAsInteger(-i);
    q->Post();
  }
  int failed2 = q->ApplyUpdates(0);
  double modify = bench::Seconds(t0);
  q->CommitUpdates();

  std::printf("query cached updates: %d rows: append+post %.0f rows/s, edit+post %.0f rows/s, "
              "apply %.0f rows/s, edit+apply after apply %.0f rows/s (failed %d, %d)\n",
              rows, rows / append, edited / edit, rows / apply, modified / modify, failed, failed2);
  return failed + failed2 == 0 ? 0 : 1;
}
