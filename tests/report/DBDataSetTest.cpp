#include <gtest/gtest.h>

#include <algorithm>

#include "platform/data/ClientDataSet.h"
#include "platform/report/DBDataSet.h"
#include "platform/report/Render.h"
#include "platform/report/Report.h"

using namespace report;
using rtl::Variant;

namespace {

const char* kLayout = R"(<report><page name="P" width="100" height="80" margins="0">
  <masterdata name="M" height="12" dataset="Enc" printifdetailempty="true">
    <memo name="MT" left="0" top="0" width="300" height="12">emp [Enc."EMPLEADO"]</memo>
  </masterdata>
  <detaildata name="D" height="12" dataset="Det">
    <memo name="DT" left="12" top="0" width="300" height="12">[Det."PLAN"]</memo>
  </detaildata>
</page></report>)";

std::vector<std::string> Lines(const TfrxReport& r) {
  std::vector<std::string> out;
  for (int p = 0; p < r.PreparedPages().Count(); ++p)
    for (auto& l : RenderPageText(r.PreparedPages(), p))
      if (!l.empty()) out.push_back(l);
  return out;
}

struct Fixture {
  rtl::TComponent owner;
  data::TClientDataSet* enc = owner.Create<data::TClientDataSet>("CdsEnc");
  data::TClientDataSet* det = owner.Create<data::TClientDataSet>("CdsDet");
  TfrxDBDataset* frxEnc = owner.Create<TfrxDBDataset>("frxEnc");
  TfrxDBDataset* frxDet = owner.Create<TfrxDBDataset>("frxDet");
  TfrxReport* report = owner.Create<TfrxReport>("frxR");
  std::vector<std::string> scrolled;

  Fixture() {
    enc->FieldDefs().Add("COD_EMPL", data::ftInteger);
    enc->CreateDataSet();
    for (int e : {7, 8, 7}) enc->AppendRecord({e});
    det->FieldDefs().Add("RMT_PLAN", data::ftString, 10);
    det->CreateDataSet();
    // The detail is rebuilt for every master row, as a data module does it.
    enc->AfterScroll = [this](data::TDataSet* ds) {
      int e = ds->FieldByName("COD_EMPL")->AsInteger();
      scrolled.push_back(std::to_string(e));
      det->EmptyDataSet();
      for (int i = 1; i <= (e == 7 ? 2 : 0); ++i) det->AppendRecord({"P" + std::to_string(e * 10 + i)});
      det->First();
    };
    frxEnc->UserName = "Enc";
    frxEnc->FieldAliases = {"EMPLEADO=COD_EMPL"};
    frxEnc->SetDataSet(enc);
    frxDet->UserName = "Det";
    frxDet->FieldAliases = {"PLAN=RMT_PLAN"};
    frxDet->SetDataSet(det);
    report->LoadFromText(kLayout);
    report->AddDataSet(frxEnc);
    report->AddDataSet(frxDet);
  }
};

}  // namespace

// The adapter walks the dataset through its own cursor (so
// the scroll handler rebuilds the detail at every row) and reads fields by
// their aliases; with close-data-source off it leaves the dataset open.
TEST(DBDataset, WalksTheRealDatasetAndItsScrollHandlerFeedsTheDetail) {
  Fixture f;
  ASSERT_TRUE(f.report->PrepareReport());
  EXPECT_EQ(Lines(*f.report), (std::vector<std::string>{"emp 7", "  P71", "  P72", "emp 8", "emp 7",
                                                          "  P71", "  P72"}));
  // Leaving the last row scrolls once more, as the dataset does.
  EXPECT_EQ(f.scrolled, (std::vector<std::string>{"7", "8", "7", "7"}));
  EXPECT_TRUE(f.enc->Active());

  f.frxEnc->CloseDataSource = true;
  ASSERT_TRUE(f.report->PrepareReport());
  EXPECT_FALSE(f.enc->Active());
  EXPECT_TRUE(f.det->Active());
}

// A name hidden by the aliases, an adapter without a dataset and one whose
// dataset was destroyed all fail the preparation with the adapter's name.
TEST(DBDataset, MissingFieldsAndDatasetsAreNamedInTheError) {
  {
    Fixture f;
    f.frxDet->FieldAliases = {"OTRO=RMT_PLAN"};
    EXPECT_THROW(f.report->PrepareReport(), EReportError);
  }
  for (bool destroy : {false, true}) {
    Fixture f;
    if (destroy) delete f.det;
    else f.frxDet->SetDataSet(nullptr);
    EXPECT_EQ(f.frxDet->DataSet(), nullptr);
    try {
      f.report->PrepareReport();
      ADD_FAILURE() << "prepared without a dataset";
    } catch (const EReportError& e) {
      EXPECT_NE(e.Message.find("'Det'"), std::string::npos) << e.Message;
    }
  }
}
