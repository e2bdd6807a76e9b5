// What the two reports show over the sample database stays what it showed:
// the chain report as the report run makes it and the employee report as its
// data module makes it, each exported to PDF, held page by page against the
// reference in reference/ (the PDF's text, its pages as pixels, and the
// prepared pages as the preview draws them). The runs read a clock that
// stands still: the page header shows the run's date and time, and
// pdftotext lays out a whole page by the widths of all its words, so a
// blanked time would still move other columns at some hours.
#include <gtest/gtest.h>

#include <string>

#include "platform/forms/UIDriver.h"
#include "platform/report/Preview.h"
#include "platform/rtl/Paths.h"
#include "platform/rtl/SysUtils.h"
#include "reports/DNmReporte.h"
#include "reports/DNmTobrel.h"
#include "reports/UNmTobrel.h"
#include "tests/report/Reference.h"
#include "tests/reports/ChainFixture.h"
#include "tests/support/TempDir.h"

using namespace forms;


namespace {

const std::string kReferencia = ZEN_SOURCE_DIR "/tests/reports/reference";

// When the menu of the load call opened the session.
rtl::TDateTime Inicio() { return rtl::EncodeDate(2026, 2, 1) + rtl::EncodeTime(8, 15, 0, 0); }

class SalidaReportes : public zentest::ChainFixture {
 protected:
  void SetUp() override {
    rtl::SetClock(Inicio);
    ChainFixture::SetUp();
    if (IsSkipped()) return;
    // The employee report's listing goes to the payroll's work folder.
    rtl::ForceDirectories("C:\\Zenvar\\Welm\\nm\\wrk\\");
    Mostrar();
  }
  void TearDown() override {
    ChainFixture::TearDown();
    rtl::SetClock(nullptr);
  }
};

TEST_F(SalidaReportes, TheChainReportShowsWhatItShowed) {
  const std::string pdf = dir_.file("cadena.pdf");
  TScriptedDriver ui;
  ui.Then([&](TDialog& d) {
    EXPECT_TRUE(dynamic_cast<report::TfrxPreviewForm&>(d).Export(datos_->frxPDFExport1));
    return d.AnswerDefault();
  });
  ui.Then([&](TDialog& d) {
    dynamic_cast<TSaveDialog&>(d).FileName = pdf;
    return mrOk;
  });
  forma_->BtnReporteClick(forma_->BitBtnPrelimin);
  ASSERT_EQ(ui.History().size(), 2u) << ui.Transcript();
  const report::TfrxPreparedPages& pages = datos_->frxRNmTobrel->PreparedPages();
  ASSERT_GT(pages.Count(), 1);
  zentest::CheckReference(kReferencia, "cadena", pages, pdf);
}

TEST_F(SalidaReportes, TheEmployeeReportShowsWhatItShowed) {
  pkg::YClientDataSet* seleccion = datos_->QryNmEncar2;
  seleccion->Params().ParamByName("P_COD_EMPR").SetAsSmallInt(suite::sample::kCompanyMain);
  seleccion->Open();
  // The run as the chain module makes it.
  auto* reporte = new TDtmReporte(datos_.get());
  reporte->ConectarBase(datos_->QryGnEmpre->RemoteServer());
  reporte->gStUsuar = forma_->CodiUsua();
  reporte->gInSessionID = forma_->getSessionID();
  // Its filter asks for no file name: the preview's export writes where it points.
  const std::string pdf = dir_.file("empleado.pdf");
  reporte->frxPDFExport1->FileName = pdf;
  TScriptedDriver ui;
  ui.Then([&](TDialog& d) {
    EXPECT_TRUE(dynamic_cast<report::TfrxPreviewForm&>(d).Export(reporte->frxPDFExport1));
    return d.AnswerDefault();
  });
  reporte->Reporte(forma_->CodiUsua(), datos_->QryGnEmpre, seleccion, datos_->QryNmHenca, datos_->QryNmEncarD, true,
                   suite::sample::kCompanyMain, "", 0);
  ASSERT_EQ(ui.History().size(), 1u) << ui.Transcript();
  const report::TfrxPreparedPages& pages = reporte->frxRCadeEmpl->PreparedPages();
  ASSERT_GT(pages.Count(), 0);
  zentest::CheckReference(kReferencia, "empleado", pages, pdf);
}

}  // namespace
