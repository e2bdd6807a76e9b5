// The report window on screen (a private X server): the time from the load
// call to the first frame drawn of the logged-in form on the sample
// database, and what one step of scrolling a grid over 10,000 rows costs to
// draw, for a plain dataset and for the report form's chain grid (whose
// rows look up their names on the application server as they are drawn);
// and what opening and closing the preview many times leaves behind: the
// heap in use, resident memory, the program's windows and open files.
//   bench_window [ROUNDS [STEPS [PREVIEWS]]]
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/BenchClock.h"
#include "bench/Resident.h"
#include "bench/SampleDatabase.h"
#include "bench/Usage.h"
#include "platform/data/ClientDataSet.h"
#include "platform/forms/DBGrids.h"
#include "platform/forms/Forms.h"
#include "platform/forms/gtk/GtkUI.h"
#include "platform/forms/gtk/Views.h"
#include "shell/UPARAREP.h"
#include "suite/menuhost/MenuHost.h"
#include "suite/menuhost/MenuWindow.h"
#include "suite/setup/Installation.h"
#include "tests/forms/gtk/Xvfb.h"

namespace {

namespace fs = std::filesystem;

struct Figures {
  std::vector<double> ms;
  double Median() const {
    std::vector<double> v = ms;
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
  }
  double Best() const { return ms.empty() ? 0 : *std::min_element(ms.begin(), ms.end()); }
  double Worst() const { return ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end()); }
  double Share(double limit) const {
    return ms.empty() ? 0
                      : 100.0 * std::count_if(ms.begin(), ms.end(), [&](double v) { return v <= limit; }) /
                            static_cast<double>(ms.size());
  }
};

menuhost::TLoadSettings Settings(const std::string& database) {
  menuhost::TLoadSettings s;
  s.serverDatabase = database;
  s.args = {"", "LOCAL", "", "", suite::sample::kUserQuery, "zenvar", "1CNNNNS", "", "Menú;01/02/2026 08:15:00"};
  return s;
}

// From the load call until the frame has drawn the logged-in form once.
double FirstFrame(const std::string& database) {
  std::ostringstream out;
  menuhost::TMenuHost host(Settings(database), out);
  menuhost::TMenuWindow window(host);
  window.Frame().show();
  zentest::Pump();
  bool drawn = false;
  auto t0 = bench::Now();
  double ms = 0;
  sigc::connection c = window.Frame().signal_draw().connect(
      [&](const Cairo::RefPtr<Cairo::Context>&) {
        if (!drawn && window.ModuleWidget() && window.ModuleWidget()->get_mapped()) {
          drawn = true;
          ms = bench::Seconds(t0) * 1000;
        }
        return false;
      },
      true);
  if (!window.Open()) {
    std::fprintf(stderr, "bench_window: the module did not load\n%s\n", out.str().c_str());
    std::exit(1);
  }
  zentest::PumpUntil([&] { return drawn; }, std::chrono::milliseconds(10000));
  c.disconnect();
  window.Close();
  return ms;
}

// One scrolling step at a time: the view moves `rows` rows on (3 as the
// wheel moves it, or a page, so that every row drawn is read anew), and the
// grid's rows are drawn as a frame draws them.
Figures Scroll(Gtk::Widget& cells, forms::TCustomDBGrid& grid, int steps, int by) {
  Figures f;
  auto* bar = dynamic_cast<Gtk::Scrollbar*>(
      zentest::FindWidget(*forms::gtk::WidgetOf(&grid), grid.Name() + ".vbar"));
  if (!bar) {
    std::fprintf(stderr, "bench_window: the grid has no scroll bar\n");
    std::exit(1);
  }
  const int rows = grid.DataSet()->RecordCount();
  for (int i = 0; i < steps; ++i) {
    const double top = static_cast<double>((i * by) % std::max(1, rows - 40));
    auto t0 = bench::Now();
    bar->set_value(top);
    zentest::Draw(cells);
    f.ms.push_back(bench::Seconds(t0) * 1000);
  }
  return f;
}

struct GridFigures {
  Figures wheel, page;
};

GridFigures PlainGrid(int steps) {
  rtl::TComponent owner;
  auto* form = forms::CreateForm<forms::TForm>(&owner);
  form->SetBounds(0, 0, 700, 400);
  auto* cds = owner.Create<data::TClientDataSet>("Cds");
  const char* names[] = {"Núñez Peña, José", "Muñoz Ibáñez, María", "Pérez Gómez, Ángel", "Ortúzar Díaz, Inés"};
  cds->FieldDefs().Add("COD_EMPL", data::ftInteger);
  cds->FieldDefs().Add("NOMBRE", data::ftString, 60);
  cds->FieldDefs().Add("SUELDO", data::ftFloat);
  cds->FieldDefs().Add("FECHA", data::ftDateTime);
  cds->CreateDataSet();
  for (int i = 0; i < 10000; ++i)
    cds->AppendRecord({rtl::Variant(int32_t(100000 + i)), rtl::Variant(names[i % 4]),
                       rtl::Variant(1234567.0 + i), rtl::Variant::FromDate(45000.0 + i % 400)});
  cds->First();
  auto* dts = owner.Create<data::TDataSource>("Dts");
  dts->SetDataSet(cds);
  auto* grid = owner.Create<forms::TDBGrid>("Grid");
  grid->SetParent(form);
  grid->SetAlign(forms::alClient);
  grid->SetDataSource(dts);
  form->SetVisible(true);
  Gtk::Window window;
  window.add(*forms::gtk::WidgetOf(form));
  window.show();
  zentest::Pump();
  Gtk::Widget& cells = *zentest::FindWidget(*forms::gtk::WidgetOf(grid), "Grid.cells");
  GridFigures f{Scroll(cells, *grid, steps, 3), Scroll(cells, *grid, steps, 25)};
  window.remove();
  return f;
}

// The menu's window with the module in it, open and drawn; a module that
// does not load ends the benchmark with what the menu said. Closed when it goes.
struct ModuleWindow {
  std::ostringstream out;
  menuhost::TMenuHost host;
  menuhost::TMenuWindow window;
  TfrmFormaReporte* form = nullptr;

  explicit ModuleWindow(const std::string& database) : host(Settings(database), out), window(host) {
    if (!window.Open()) {
      std::fprintf(stderr, "bench_window: the module did not load\n%s\n", out.str().c_str());
      std::exit(1);
    }
    zentest::Pump();
    form = dynamic_cast<TfrmFormaReporte*>(host.Form());
  }
  ~ModuleWindow() { window.Close(); }
};

GridFigures ChainGrid(const std::string& database, int steps, int& rows) {
  ModuleWindow module(database);
  auto* form = module.form;
  rows = form->DBGFrm->DataSet()->RecordCount();
  Gtk::Widget& cells = *zentest::FindWidget(*forms::gtk::WidgetOf(form->DBGFrm), "DBGFrm.cells");
  GridFigures f{Scroll(cells, *form->DBGFrm, steps, 3), Scroll(cells, *form->DBGFrm, steps, 11)};
  return f;
}

// What the program holds now: heap in use, resident memory, its windows
// (the toolkit's toplevels, shown or not) and its open files.
struct Held {
  double heapMb = 0, residentMb = 0;
  int windows = 0, files = 0;
};

Held HeldNow() {
  Held h;
  h.heapMb = static_cast<double>(mallinfo2().uordblks) / (1024.0 * 1024.0);
  h.residentMb = bench::ResidentMB();
  h.windows = static_cast<int>(Gtk::Window::list_toplevels().size());
  for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd")) ++h.files;
  return h;
}

// The chain report's preview opened from "Preliminar" and closed with Escape,
// `times` times over, after `warm` openings that fill the caches.
std::vector<Held> PreviewAgain(const std::string& database, int warm, int times) {
  ModuleWindow module(database);
  auto* form = module.form;
  std::vector<Held> held;
  int shown = 0;
  auto once = [&] {
    zentest::WhenWindow("Preview", [&](Gtk::Window& w) {
      ++shown;
      zentest::FocusWindow(w);
      zentest::Key("Escape");
    });
    forms::gtk::Dispatch([&] { form->BitBtnPrelimin->Click(); });
    zentest::Pump(std::chrono::milliseconds(5));
  };
  for (int i = 0; i < warm; ++i) once();
  malloc_trim(0);
  held.push_back(HeldNow());
  for (int i = 0; i < times; ++i) {
    once();
    if ((i + 1) % std::max(1, times / 4) == 0) {
      malloc_trim(0);
      held.push_back(HeldNow());
    }
  }
  if (shown != warm + times) {
    std::fprintf(stderr, "bench_window: the preview showed %d times of %d\n", shown, warm + times);
    std::exit(1);
  }
  return held;
}

void Print(const char* what, const Figures& f, double limit) {
  std::printf("%-36s median %7.2f ms  best %7.2f ms  worst %7.2f ms  within %.0f ms: %5.1f %%\n", what,
              f.Median(), f.Best(), f.Worst(), limit, f.Share(limit));
}

}  // namespace

int main(int argc, char** argv) {
  if (bench::AskedForHelp(argc, argv,
                          "usage: bench_window [ROUNDS [STEPS [PREVIEWS]]]\n"
                          "\n"
                          "Starts a private X server and measures the report window on it: the time\n"
                          "from the load call to the first frame drawn of the logged-in form on the\n"
                          "sample database (ROUNDS loads), and what one step of scrolling costs to draw\n"
                          "(STEPS steps, of 3 rows and of a page) for a grid over 10,000 rows of a\n"
                          "plain dataset and for the report form's chain grid over a database of\n"
                          "about 10,000 links, whose rows look up names on the server as they show;\n"
                          "then what opening and closing the chain report's preview PREVIEWS times\n"
                          "leaves behind (heap in use, resident memory, windows, open files).\n"
                          "\n"
                          "  ROUNDS      loads of the module (10 unless given)\n"
                          "  STEPS       scrolling steps per grid (300 unless given)\n"
                          "  PREVIEWS    openings of the preview (200 unless given)\n"
                          "  -h, --help  this text\n"))
    return 0;
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  const int steps = argc > 2 ? std::max(1, std::atoi(argv[2])) : 300;
  const int previews = argc > 3 ? std::max(4, std::atoi(argv[3])) : 200;
  if (!zentest::StartWindows()) return 1;

  const fs::path dir = fs::temp_directory_path() / ("zen-bench-window-" + std::to_string(getpid()));
  fs::create_directories(dir);
  setenv("ZEN_ROOT", dir.c_str(), 1);
  setenv("ZEN_PARAMS", (dir / "token").c_str(), 1);
  setenv("ZEN_REGISTRY", (dir / "registry.ini").c_str(), 1);
  suite::LayDownInstallation();

  Figures first;
  for (int i = 0; i < rounds; ++i) first.ms.push_back(FirstFrame(suite::kSuiteDatabase));
  GridFigures plain = PlainGrid(steps);
  int chainRows = 0;
  GridFigures chain = ChainGrid(bench::MakeSampleDatabase(dir / "chain.db", 3333), steps, chainRows);

  Print("load call to first drawn frame", first, 300);
  Print("10,000 plain rows, 3 rows a step", plain.wheel, 16);
  Print("10,000 plain rows, a page a step", plain.page, 16);
  char what[64];
  std::snprintf(what, sizeof what, "%d chain rows, 3 rows a step", chainRows);
  Print(what, chain.wheel, 16);
  std::snprintf(what, sizeof what, "%d chain rows, a page a step", chainRows);
  Print(what, chain.page, 16);
  const std::vector<Held> held = PreviewAgain(suite::kSuiteDatabase, 10, previews);
  for (size_t i = 0; i < held.size(); ++i)
    std::printf("preview opened and closed %4d times   heap in use %7.2f MB  resident %7.2f MB  windows %d  "
                "files %d\n",
                10 + static_cast<int>(i) * std::max(1, previews / 4), held[i].heapMb, held[i].residentMb,
                held[i].windows, held[i].files);
  fs::remove_all(dir);
  return 0;
}
