#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "platform/forms/Dialogs.h"
#include "platform/report/PDFExport.h"
#include "platform/report/Preview.h"
#include "platform/report/Report.h"
#include "tests/support/TempDir.h"

using namespace report;

namespace {

const char* kLayout = R"(<report><page name="P" width="100" height="80" margins="0">
  <masterdata name="M" height="200" rowcount="3"><memo name="T" left="0" top="0" width="300" height="12">fila [LINE] de [PAGE#]</memo></masterdata>
</page></report>)";

TfrxPreviewForm& AsPreview(forms::TDialog& d) { return dynamic_cast<TfrxPreviewForm&>(d); }

}  // namespace

// ShowReport prepares, tells the preview event (the window exists then), and
// hands the window to the UI driver; it returns when the driver has closed it.
TEST(Preview, ShowReportRunsThePreviewEventAndTheDriverModally) {
  forms::TScriptedDriver ui;
  TfrxReport r;
  r.LoadFromText(kLayout);
  std::vector<std::string> events;
  r.OnPreview = [&](rtl::TObject* sender) {
    EXPECT_EQ(sender, &r);
    ASSERT_NE(r.PreviewForm(), nullptr);
    r.PreviewForm()->BorderIcons = biSystemMenu;
    r.PreviewForm()->Caption = "Título de la aplicación";
    events.push_back("preview");
  };
  zentest::TempDir dir;
  TfrxPDFExport pdf;
  pdf.ShowDialog = false;
  pdf.FileName = dir.file("from-preview.pdf");
  ui.Then([&](forms::TDialog& d) {
    TfrxPreviewForm& f = AsPreview(d);
    events.push_back("shown " + f.Caption);
    EXPECT_EQ(f.BorderIcons, unsigned(biSystemMenu));
    EXPECT_EQ(r.PreviewForm(), &f);
    EXPECT_EQ(f.PageCount(), 3);
    EXPECT_EQ(f.PageText(1), "fila 2 de 2\n");
    auto filters = f.ExportFilters();
    EXPECT_NE(std::find(filters.begin(), filters.end(), &pdf), filters.end());
    EXPECT_TRUE(f.Export(&pdf));
    f.Close();
    return forms::mrClose;
  });
  r.ShowReport();
  events.push_back("returned");
  EXPECT_EQ(events, (std::vector<std::string>{"preview", "shown Título de la aplicación", "returned"}));
  ASSERT_EQ(ui.History().size(), 1u);
  EXPECT_EQ(ui.History()[0].kind, "ReportPreview");
  // The text form shows every page, not the first alone.
  EXPECT_EQ(ui.History()[0].lines,
            (std::vector<std::string>{"Título de la aplicación", "3 pages", "[Print] [Export] [Close]",
                                      "--- page 1 of 3 ---", "fila 1 de 1", "--- page 2 of 3 ---", "fila 2 de 2",
                                      "--- page 3 of 3 ---", "fila 3 de 3"}));
  EXPECT_EQ(r.PreviewForm(), nullptr);
  EXPECT_TRUE(std::filesystem::exists(dir.file("from-preview.pdf")));

  // ShowReport clears the last report; PrepareReport(false) appends to it.
  r.ShowReport(true);
  EXPECT_EQ(r.PreparedPages().Count(), 3);
  r.PrepareReport(false);
  EXPECT_EQ(r.PreparedPages().Count(), 6);

  // A preview without print and export buttons offers neither command.
  r.PreviewOptions.Buttons = pbZoom;
  ui.Then([&](forms::TDialog& d) {
    EXPECT_EQ(d.Describe()[2], "[Close]");
    EXPECT_THROW(AsPreview(d).Print(), EReportError);
    EXPECT_THROW(AsPreview(d).Export(&pdf), EReportError);
    return forms::mrClose;
  });
  r.ShowPreparedReport();
}

TEST(Preview, ADefaultUserClosesThePreviewAtOnce) {
  forms::TScriptedDriver ui;
  TfrxReport r;
  r.LoadFromText(kLayout);
  bool told = false;
  r.OnPreview = [&](rtl::TObject*) { told = true; };
  r.ShowReport();
  EXPECT_TRUE(told);
  EXPECT_EQ(r.PreparedPages().Count(), 3);
  ASSERT_EQ(ui.History().size(), 1u);
  EXPECT_EQ(ui.History()[0].result, forms::mrClose);
}

TEST(Preview, AFailureInTheDriverLeavesNoWindowBehind) {
  forms::TScriptedDriver ui;
  TfrxReport r;
  r.LoadFromText(kLayout);
  ui.Then([](forms::TDialog&) -> int { throw EReportError("driver failed"); });
  EXPECT_THROW(r.ShowReport(), EReportError);
  EXPECT_EQ(r.PreviewForm(), nullptr);
}

// The export command asks for the file name when the filter shows its
// dialog, and before replacing a file when it prompts; a cancel writes
// nothing; a filter that does not ask but has no file name asks all the same.
// Printing without a printer tells the user and keeps the window.
TEST(Preview, ExportAsksThroughTheDriverAndPrintingWithoutAPrinterIsReported) {
  forms::TScriptedDriver ui;
  TfrxReport r;
  r.LoadFromText(kLayout);
  zentest::TempDir dir;
  TfrxPDFExport pdf, unnamed;
  unnamed.ShowDialog = false;
  std::string target = dir.file("elegido");
  std::vector<bool> exported;
  setenv("CUPS_SERVER", "/nonexistent/cups.sock", 1);
  unsetenv("PRINTER");
  unsetenv("LPDEST");
  ui.Then([&](forms::TDialog& d) {
    TfrxPreviewForm& f = AsPreview(d);
    exported.push_back(f.Export(&pdf));  // the save dialog is cancelled
    exported.push_back(f.Export(&pdf));  // a name is chosen
    pdf.ShowDialog = false;
    pdf.OverwritePrompt = true;
    exported.push_back(f.Export(&pdf));  // the file exists: the user says no
    exported.push_back(f.Export(&unnamed));
    exported.push_back(f.Print());
    return forms::mrClose;
  });
  ui.ThenResult(forms::mrCancel);
  ui.Then([&](forms::TDialog& d) {
    dynamic_cast<forms::TSaveDialog&>(d).FileName = target;
    return forms::mrOk;
  });
  ui.ThenResult(forms::mrNo);
  ui.Then([&](forms::TDialog& d) {
    dynamic_cast<forms::TSaveDialog&>(d).FileName = target + "2.pdf";
    return forms::mrOk;
  });
  r.ShowReport();
  EXPECT_EQ(exported, (std::vector<bool>{false, true, false, true, false}));
  EXPECT_TRUE(std::filesystem::exists(target + "2.pdf"));
  EXPECT_EQ(pdf.FileName, target + ".pdf");
  EXPECT_TRUE(std::filesystem::exists(target + ".pdf"));
  std::vector<std::string> kinds;
  for (auto& s : ui.History()) kinds.push_back(s.kind);
  EXPECT_EQ(kinds, (std::vector<std::string>{"ReportPreview", "SaveDialog", "SaveDialog", "MessageDlg",
                                             "SaveDialog", "MessageDlg"}));
  auto& error = ui.History().back().lines;
  EXPECT_NE(std::find(error.begin(), error.end(), "cannot print: there is no default printer"), error.end())
      << ui.Transcript();
}

TEST(Preview, ADataSetThatGoesAwayLeavesTheReport) {
  struct Ds : TfrxDataSet {
    using TfrxDataSet::TfrxDataSet;
    void First() override {}
    void Next() override {}
    bool Eof() const override { return true; }
    bool IsEmpty() const override { return true; }
    rtl::Variant Value(const std::string&) const override { return {}; }
    std::string BlobValue(const std::string&) const override { return {}; }
    bool HasField(const std::string&) const override { return false; }
  };
  rtl::TDataModule dm;
  auto* report = dm.Create<TfrxReport>("frxR");
  auto* ds = dm.Create<Ds>("frxDBQ");
  ds->UserName = "Q";
  EXPECT_EQ(report->GetDataSet("q"), ds);  // the owner's adapters are found by user name
  report->AddDataSet(ds);
  delete ds;
  EXPECT_TRUE(report->DataSets().empty());
  EXPECT_EQ(report->GetDataSet("Q"), nullptr);
}

// A person uses the window's commands by typing them: the export picks the
// filter of the report's own module before an equal one elsewhere.
TEST(Preview, TypedCommandsExportThroughTheReportsOwnFilter) {
  forms::TScriptedDriver ui;
  rtl::TDataModule otro, propio;
  auto* ajeno = otro.Create<TfrxPDFExport>("frxPDFExport1");
  auto* suyo = propio.Create<TfrxPDFExport>("frxPDFExport1");
  auto* r = propio.Create<TfrxReport>("frxR");
  r->LoadFromText(kLayout);
  zentest::TempDir dir;
  std::vector<bool> taken;
  ui.Then([&](forms::TDialog& d) {
    for (const char* line : {"export PDF", "export xls", "export", "exportpdf", "imprimir"})
      taken.push_back(d.Enter(line));
    r->PreviewOptions.Buttons &= ~unsigned(pbExport);
    taken.push_back(d.Enter("export pdf"));
    return d.AnswerDefault();
  });
  ui.Then([&](forms::TDialog& d) {
    EXPECT_TRUE(d.Enter(dir.file("tecleado.pdf")));
    return forms::mrOk;
  });
  r->ShowReport();
  EXPECT_EQ(taken, (std::vector<bool>{true, false, false, false, false, false}));
  EXPECT_EQ(suyo->FileName, dir.file("tecleado.pdf"));
  EXPECT_TRUE(ajeno->FileName.empty());
  EXPECT_TRUE(std::filesystem::exists(dir.file("tecleado.pdf")));
}

// A filter that asks to show its progress gets a progress window for the
// export, told of every page written, closed when the export ends, also when
// it fails; a filter that does not ask gets none.
TEST(Preview, ExportShowsItsProgressWhenTheFilterAsks) {
  forms::TScriptedDriver ui;
  TfrxReport r;
  r.LoadFromText(kLayout);
  r.PrepareReport();
  zentest::TempDir dir;
  struct Case {
    bool showProgress;
    std::string file;
    bool fails;
  } cases[] = {
      {true, dir.file("con.pdf"), false},
      {false, dir.file("sin.pdf"), false},
      {true, dir.file("no/such/folder/x.pdf"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ui.Clear();
    TfrxPDFExport pdf;
    pdf.ShowDialog = false;
    pdf.ShowProgress = c.showProgress;
    pdf.FileName = c.file;
    if (c.fails) {
      EXPECT_THROW(r.Export(&pdf), EReportError);
    } else {
      EXPECT_TRUE(r.Export(&pdf));
    }
    const auto& shown = ui.ProgressShown();
    if (!c.showProgress) {
      EXPECT_TRUE(shown.empty());
      continue;
    }
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, "Exporting to PDF file");
    EXPECT_TRUE(shown[0].closed);
    if (!c.fails)
      EXPECT_EQ(shown[0].steps, (std::vector<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
  }
}
