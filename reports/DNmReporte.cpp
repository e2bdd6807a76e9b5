#include "reports/DNmReporte.h"

#include "reports/ModuleDescription.h"

TDtmReporte* DtmReporte = nullptr;
data::TCustomClientDataSet* gQryNmHenca = nullptr;
data::TCustomClientDataSet* gQryNmEncarD = nullptr;
int32_t gInEmpresa = 0;

namespace {

using describe::Kind;
using data::ftFloat;
using data::ftSmallint;
using data::ftString;

// The history texts take one contract more than the chain module's.
const std::vector<describe::ParamDef> kParams = {
    {"P_COD_EMPR", ftSmallint}, {"P_COD_EMPL", ftFloat}, {"P_NRO_CONT", ftString}};

}  // namespace

TDtmReporte::TDtmReporte(rtl::TComponent* owner) : rtl::TDataModule(owner) {
  using describe::Lines;
  describe::NameModule(this, "DtmReporte");

  frxRCadeEmpl = Create<report::TfrxReport>("frxRCadeEmpl");
  describe::SetUpLayout(frxRCadeEmpl);
  // Their datasets are the run's: the caller's company record and this module's tables.
  frxDBQryGnEmpre = describe::MakeAdapter(this, "frxDBQryGnEmpre", "QryGnEmpre");
  frxDBCdsNmEncar = describe::MakeAdapter(this, "frxDBCdsNmEncar", "CdsNmEncar");
  frxDBCdsDetalle = describe::MakeAdapter(this, "frxDBCdsDetalle", "CdsDetalle");
  for (report::TfrxDBDataset* a : {frxDBCdsDetalle, frxDBCdsNmEncar, frxDBQryGnEmpre}) frxRCadeEmpl->AddDataSet(a);

  // Folder mode writes the file without asking anything.
  frxPDFExport1 = Create<report::TfrxPDFExport>("frxPDFExport1");
  describe::SetUpPdfExport(frxPDFExport1);
  frxPDFExport1->ShowDialog = false;
  frxPDFExport1->ShowProgress = false;

  CdsNmEncar = Create<data::TClientDataSet>("CdsNmEncar");
  describe::MakeFields(this, CdsNmEncar,
                       {{Kind::FixedChar, "TIP_ENCA", 1, "TIPO ENCARGO", true},
                        {Kind::Float, "POR_ENCA", 0, "PORCENTAJE"},
                        {Kind::Float, "COD_EMPL", 0, "IDENTIFICACIÓN", true},
                        {Kind::FixedChar, "NRO_CONT", 12, "NUMERO CONTRATO", true},
                        {Kind::String, "APE_EMPL", 40},
                        {Kind::String, "NOM_EMPL", 40},
                        {Kind::FixedChar, "COD_CARG", 6, "CARGO"},
                        {Kind::String, "NOM_CARG", 40},
                        {Kind::Float, "SUE_BASI", 0, "SUELDO BÁSICO", true},
                        {Kind::SmallInt, "COD_EMPR", 0, "", true}});

  CdsDetalle = Create<data::TClientDataSet>("CdsDetalle");
  describe::MakeFields(this, CdsDetalle,
                       {{Kind::Integer, "RMT_PLAN", 0, "", true},
                        {Kind::DateTime, "FEC_INIC"},
                        {Kind::DateTime, "FEC_FINA"},
                        {Kind::Float, "SEC_CADE"},
                        {Kind::FixedChar, "TIP_ENCA", 1, "", true},
                        {Kind::Float, "COD_EMRE", 0, "", true},
                        {Kind::Float, "COD_EMPL", 0, "", true},
                        {Kind::FixedChar, "NRO_CONT", 12, "", true},
                        {Kind::String, "APE_EMPL", 40},
                        {Kind::String, "NOM_EMPL", 40},
                        {Kind::FixedChar, "COD_CARR", 6},
                        {Kind::Integer, "RMT_PLAR", 0, "", true},
                        {Kind::FixedChar, "COD_RESO", 10},
                        {Kind::DateTime, "FEC_RESO"}});

  // Nothing opens these two; they have no provider until a run connects them.
  QryNmEncarD = describe::MakeQuery(
      this, "QryNmEncarD", "",
      Lines({" SELECT A.RMT_PLAN, A.FEC_INIC, A.FEC_FINA, A.SEC_CADE, A.TIP_ENCA, A.COD_EMRE, ",
             "        A.COD_EMPL, A.NRO_CONT, B.APE_EMPL, B.NOM_EMPL, A.COD_CARR, A.RMT_PLAR, ",
             "        A.COD_RESO, A.FEC_RESO", " FROM NM_ENCAR A, BI_EMPLE B ", " WHERE B.COD_EMPR = A.COD_EMPR",
             "   AND B.COD_EMPL = A.COD_EMRE", "   AND A.COD_EMPR = :P_COD_EMPR", "   AND A.COD_EMPL = :P_COD_EMPL",
             "   AND A.NRO_CONT = :P_NRO_CONT", ""}),
      kParams, describe::AssignmentFields(true), true);
  QryNmHenca = describe::MakeQuery(
      this, "QryNmHenca", "",
      Lines({"SELECT A.RMT_PLAN, A.FEC_INIC, A.FEC_FINA, A.SEC_CADE, A.TIP_ENCA, A.COD_EMRE, ",
             "       A.COD_EMPL, A.NRO_CONT, B.APE_EMPL, B.NOM_EMPL, A.COD_CARR, A.RMT_PLAR, ",
             "       A.COD_RESO, A.FEC_RESO", " FROM NM_HENCA A, BI_EMPLE B ", " WHERE B.COD_EMPR = A.COD_EMPR",
             "      AND B.COD_EMPL = A.COD_EMRE", "     AND A.COD_EMPR = :P_COD_EMPR",
             "     AND A.COD_EMPL = :P_COD_EMPL", "     AND A.NRO_CONT = :P_NRO_CONT", ""}),
      kParams, describe::AssignmentFields(false), true);

  CdsNmEncar->AfterScroll = [this](data::TDataSet* ds) { CdsNmEncarAfterScroll(ds); };
  frxRCadeEmpl->OnGetValue = [this](const std::string& name, rtl::Variant& value) {
    frxRCadeEmplGetValue(name, value);
  };

  BindFields();
  // Stored with their definitions and no rows: open from the start.
  CdsNmEncar->CreateDataSet();
  CdsDetalle->CreateDataSet();
}

void TDtmReporte::BindFields() {
  ZEN_BIND(CdsNmEncarTIP_ENCA);
  ZEN_BIND(CdsNmEncarPOR_ENCA);
  ZEN_BIND(CdsNmEncarCOD_EMPL);
  ZEN_BIND(CdsNmEncarNRO_CONT);
  ZEN_BIND(CdsNmEncarAPE_EMPL);
  ZEN_BIND(CdsNmEncarNOM_EMPL);
  ZEN_BIND(CdsNmEncarCOD_CARG);
  ZEN_BIND(CdsNmEncarNOM_CARG);
  ZEN_BIND(CdsNmEncarSUE_BASI);
  ZEN_BIND(CdsNmEncarCOD_EMPR);
  ZEN_BIND(CdsDetalleRMT_PLAN);
  ZEN_BIND(CdsDetalleFEC_INIC);
  ZEN_BIND(CdsDetalleFEC_FINA);
  ZEN_BIND(CdsDetalleSEC_CADE);
  ZEN_BIND(CdsDetalleTIP_ENCA);
  ZEN_BIND(CdsDetalleCOD_EMRE);
  ZEN_BIND(CdsDetalleCOD_EMPL);
  ZEN_BIND(CdsDetalleNRO_CONT);
  ZEN_BIND(CdsDetalleAPE_EMPL);
  ZEN_BIND(CdsDetalleNOM_EMPL);
  ZEN_BIND(CdsDetalleCOD_CARR);
  ZEN_BIND(CdsDetalleRMT_PLAR);
  ZEN_BIND(CdsDetalleCOD_RESO);
  ZEN_BIND(CdsDetalleFEC_RESO);
}

TDtmReporte::~TDtmReporte() {
  if (DtmReporte == this) DtmReporte = nullptr;
}

void TDtmReporte::ConectarBase(data::TCustomRemoteServer* pDcom) {
  for (rtl::TComponent* c : ComponentList())
    if (auto* q = dynamic_cast<pkg::YClientDataSet*>(c)) q->SetRemoteServer(pDcom);
}

void TDtmReporte::ConsultaDetalle() {}

void TDtmReporte::CdsNmEncarAfterScroll(data::TDataSet*) {
  // Only a run names the queries; rows added to the table outside one have no history to show.
  if (!gQryNmHenca || !gQryNmEncarD) return;
  auto reopen = [](data::TCustomClientDataSet* q, double codEmpl) {
    q->Close();
    q->Params().ParamByName("P_COD_EMPR").SetAsSmallInt(gInEmpresa);
    q->Params().ParamByName("P_COD_EMPL").SetAsFloat(codEmpl);
    q->Open();
  };
  double codEmpl = CdsNmEncarCOD_EMPL->AsFloat();
  reopen(gQryNmHenca, codEmpl);
  if (gQryNmHenca->IsEmpty()) reopen(gQryNmEncarD, codEmpl);
  CdsDetalle->EmptyDataSet();
  // History rows take precedence: current assignments show only without any.
  data::TDataSet* source = gQryNmHenca->IsEmpty() ? gQryNmEncarD : gQryNmHenca;
  source->First();
  while (!source->Eof()) {
    auto from = [source](const char* name) { return source->FieldByName(name); };
    CdsDetalle->Append();
    CdsDetalleRMT_PLAN->SetAsInteger(from("RMT_PLAN")->AsInteger());
    CdsDetalleFEC_INIC->SetAsDateTime(from("FEC_INIC")->AsDateTime());
    CdsDetalleFEC_FINA->SetAsDateTime(from("FEC_FINA")->AsDateTime());
    CdsDetalleSEC_CADE->SetAsFloat(from("SEC_CADE")->AsFloat());
    CdsDetalleTIP_ENCA->SetAsString(from("TIP_ENCA")->AsString());
    CdsDetalleCOD_EMRE->SetAsFloat(from("COD_EMRE")->AsFloat());
    CdsDetalleCOD_EMPL->SetAsFloat(from("COD_EMPL")->AsFloat());
    CdsDetalleNRO_CONT->SetAsString(from("NRO_CONT")->AsString());
    CdsDetalleAPE_EMPL->SetAsString(from("APE_EMPL")->AsString());
    CdsDetalleNOM_EMPL->SetAsString(from("NOM_EMPL")->AsString());
    CdsDetalleCOD_CARR->SetAsString(from("COD_CARR")->AsString());
    CdsDetalleRMT_PLAR->SetAsInteger(from("RMT_PLAR")->AsInteger());
    CdsDetalleCOD_RESO->SetAsString(from("COD_RESO")->AsString());
    CdsDetalleFEC_RESO->SetAsDateTime(from("FEC_RESO")->AsDateTime());
    CdsDetalle->Post();
    source->Next();
  }
}

void TDtmReporte::frxRCadeEmplGetValue(const std::string& VarName, rtl::Variant& Value) {
  if (VarName == "gStCodUsua") Value = rtl::Variant(gStUsuar);
  if (VarName == "gStNomProg") Value = rtl::Variant(std::string("ZNmTobrel"));
}
