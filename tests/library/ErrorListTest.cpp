// The client-side error list: coded and plain lines in memory, and the
// error texts of a data packet copied into it.
#include <gtest/gtest.h>

#include "library/UGnLibre.h"

namespace {

using rtl::Variant;

std::vector<std::string> Lines(TDtmGnLibre& m) {
  std::vector<std::string> out;
  for (m.CdsRptErrores->First(); !m.CdsRptErrores->Eof(); m.CdsRptErrores->Next())
    out.push_back(m.CdsRptErroresTXT_ERRO->AsString());
  return out;
}

// A packet with TEX_EROR rows (and another field the copy does not read).
std::string Packet(const std::vector<std::string>& texts) {
  data::TClientDataSet ds;
  data::NewField<data::TMemoField>(&ds, "", &ds, "TEX_EROR");
  data::NewField<data::TIntegerField>(&ds, "", &ds, "NUM_EROR");
  ds.CreateDataSet();
  for (const std::string& t : texts) ds.AppendRecord({Variant(t), Variant(int32_t{1})});
  return ds.XMLData();
}

TEST(ErrorList, CodedAndPlainLinesAreCleanedTrimmedAndCut) {
  TDtmGnLibre m(nullptr);
  m.InicLog();
  m.GrabarLogCli(Variant(int32_t{12}), "Disk full");
  EXPECT_TRUE(m.gBoIndErro);
  m.GrabarLogCli(Variant::Null(), "  [ODBC]sin codigo \t");
  m.GrabarLogCli(Variant("007"), "siete");
  m.GrabarLogCli(Variant("E-1"), "texto");
  m.GrabarLogQ2Cli("  plana [SQL Server] ");
  m.GrabarLogCli(Variant(int32_t{1}), std::string(1100, 'x'));
  m.GrabarLogQ2Cli(std::string(1100, 'y'));
  EXPECT_EQ(Lines(m), (std::vector<std::string>{"<b>12</b>  Disk full", "<b></b>  sin codigo", "<b>7</b>  siete",
                                                "<b>E-1</b>  texto", "plana", ("<b>1</b>  " + std::string(1100, 'x')).substr(0, 1024),
                                                std::string(1024, 'y')}));

  // Starting again empties the list and clears the indicator.
  m.InicLog();
  EXPECT_TRUE(m.CdsRptErrores->Active());
  EXPECT_TRUE(m.CdsRptErrores->IsEmpty());
  EXPECT_FALSE(m.gBoIndErro);
}

TEST(ErrorList, WritingBeforeTheListIsStartedFailsButMarksTheError) {
  TDtmGnLibre m(nullptr);
  EXPECT_THROW(m.GrabarLogQ2Cli("antes"), rtl::EDatabaseError);
  EXPECT_TRUE(m.gBoIndErro);
  EXPECT_THROW(m.CopiarErrores(Packet({"uno"})), rtl::EDatabaseError);
}

TEST(ErrorList, CopiesThePacketsErrorTextsAfterTheLinesAlreadyThere) {
  TDtmGnLibre m(nullptr);
  m.InicLog();
  m.GrabarLogQ2Cli("propia");
  m.gBoIndErro = false;
  m.CopiarErrores(Packet({}));  // on a fresh module: the auxiliary table was never open
  EXPECT_EQ(Lines(m).size(), 1u);
  m.CopiarErrores(Packet({"  uno [Phys]", "dos", std::string(1100, 'z')}));
  m.CopiarErrores(Packet({"cuatro"}));
  EXPECT_EQ(Lines(m), (std::vector<std::string>{"propia", "  uno [Phys]", "dos", std::string(1024, 'z'), "cuatro"}));
  EXPECT_EQ(m.CdsRptErrorAux->RecordCount(), 1);  // the last packet replaced the one before
  EXPECT_FALSE(m.gBoIndErro);

  EXPECT_ANY_THROW(m.CopiarErrores("<no es un paquete"));
  EXPECT_EQ(Lines(m).size(), 5u);
}

}  // namespace

namespace {

TEST(ErrorReport, AnswersItsFourVariablesAndLeavesTheOthers) {
  TDtmGnLibre m(nullptr);
  m.gStCodUsua = "ADMIN";
  m.gStCodProg = "ZGNLIBRE";
  m.gStRptDefinicion = "Definición";
  struct Case {
    const char* title;
    const char* shown;
  } titles[] = {{"", ""}, {" ", "Reporte Errores"}, {"  ", "  "}, {"Cierre", "Cierre"}};
  for (const Case& c : titles) {
    m.gStTituloRpt = c.title;
    Variant v("guardado");
    m.RptErroresGetValue("gStTituloReporte", v);
    EXPECT_EQ(v.AsString(), c.shown) << "'" << c.title << "'";
  }
  struct Name {
    const char* name;
    const char* value;
  } names[] = {{"gStCodUsua", "ADMIN"},           {"gStNomProg", "ZGNLIBRE"},   {"gStRptDefinicion", "Definición"},
               {"gStDateFormat", "guardado"},     {"gSmCodEmpr", "guardado"},   {"gstcodusua", "guardado"}};
  for (const Name& n : names) {
    Variant v("guardado");
    m.RptErroresGetValue(n.name, v);
    EXPECT_EQ(v.AsString(), n.value) << n.name;
  }
}

}  // namespace
