#include <gtest/gtest.h>

#include "platform/report/PDFExport.h"
#include "platform/report/Preview.h"
#include "platform/report/Report.h"
#include "tests/support/TempDir.h"

using namespace report;

namespace {

const char* kLayout = R"(<report><page name="P" width="100" height="80" margins="0">
  <masterdata name="M" height="200" rowcount="3"><memo name="T" left="0" top="0" width="300" height="12">fila [LINE] de [PAGE#]</memo></masterdata>
</page></report>)";

struct DriverReset {
  ~DriverReset() { SetPreviewDriver(nullptr); }
};

}  // namespace

// ShowReport prepares, tells the preview event (the window exists then), and
// hands the window to the driver; it returns when the driver has closed it.
TEST(Preview, ShowReportRunsThePreviewEventAndTheDriverModally) {
  DriverReset reset;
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
  SetPreviewDriver([&](TfrxPreviewForm& f) {
    events.push_back("shown " + f.Caption);
    EXPECT_EQ(f.BorderIcons, unsigned(biSystemMenu));
    ASSERT_EQ(f.PageCount(), 3);
    EXPECT_EQ(f.PageText(1), "fila 2 de 2\n");
    TfrxPDFExport pdf;
    pdf.FileName = dir.file("from-preview.pdf");
    EXPECT_TRUE(f.Export(&pdf));
    f.Close();
  });
  r.ShowReport();
  events.push_back("returned");
  EXPECT_EQ(events, (std::vector<std::string>{"preview", "shown Título de la aplicación", "returned"}));
  EXPECT_EQ(r.PreviewForm(), nullptr);
  EXPECT_TRUE(std::filesystem::exists(dir.file("from-preview.pdf")));

  // ShowReport clears the last report; PrepareReport(false) appends to it.
  r.ShowReport(true);
  EXPECT_EQ(r.PreparedPages().Count(), 3);
  r.PrepareReport(false);
  EXPECT_EQ(r.PreparedPages().Count(), 6);
}

TEST(Preview, WithoutADriverThePreviewClosesAtOnce) {
  TfrxReport r;
  r.LoadFromText(kLayout);
  bool told = false;
  r.OnPreview = [&](rtl::TObject*) { told = true; };
  r.ShowReport();
  EXPECT_TRUE(told);
  EXPECT_EQ(r.PreparedPages().Count(), 3);
}

TEST(Preview, AFailureInTheDriverLeavesNoWindowBehind) {
  DriverReset reset;
  TfrxReport r;
  r.LoadFromText(kLayout);
  SetPreviewDriver([](TfrxPreviewForm&) { throw EReportError("driver failed"); });
  EXPECT_THROW(r.ShowReport(), EReportError);
  EXPECT_EQ(r.PreviewForm(), nullptr);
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
