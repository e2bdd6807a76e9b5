/*
 * Prints one employee report per run: Reporte takes the caller's queries, copies the selected
 * assignments into the in-memory table CdsNmEncar and then previews the layout or exports it as a
 * PDF. Moving through CdsNmEncar fires CdsNmEncarAfterScroll, which refills CdsDetalle with that
 * employee's history, so the layout reads master and detail from memory. The handler finds its
 * queries through the globals gQryNmHenca, gQryNmEncarD and gInEmpresa, which Reporte has to set
 * before it copies a row. The constructor builds the components first, then binds handlers and
 * fields, and opens both tables last.
 */
#include "reports/DNmReporte.h"

#include <fcntl.h>
#include <unistd.h>

#include "library/UGnLibre.h"
#include "platform/rtl/Paths.h"
#include "platform/rtl/SysUtils.h"
#include "reports/ModuleDescription.h"

// The employee layout, built into the module.
extern const std::string_view kFrxRCadeEmpl;

TDtmReporte* DtmReporte = nullptr;
rtl::TComponentRef<data::TCustomClientDataSet> gQryNmHenca;
rtl::TComponentRef<data::TCustomClientDataSet> gQryNmEncarD;
int32_t gInEmpresa = 0;

namespace {

using describe::Kind;
using data::ftFloat;
using data::ftSmallint;
using data::ftString;

// The history texts take one contract more than the chain module's.
const std::vector<describe::ParamDef> kParams = {
    {"P_COD_EMPR", ftSmallint}, {"P_COD_EMPL", ftFloat}, {"P_NRO_CONT", ftString}};

// An employee's history or current assignments, in the run's company.
void AbrirEmpleado(data::TCustomClientDataSet* q, double codEmpl) {
  // Closed first so that Open runs the query again with the new parameters. The contract parameter
  // is not set here, because the caller's queries take just the company and the employee.
  q->Close();
  q->Params().ParamByName("P_COD_EMPR").SetAsSmallInt(static_cast<int16_t>(gInEmpresa));
  q->Params().ParamByName("P_COD_EMPL").SetAsFloat(codEmpl);
  q->Open();
}

}  // namespace

TDtmReporte::TDtmReporte(rtl::TComponent* owner) : rtl::TDataModule(owner) {
  using describe::Lines;
  describe::NameModule(this, "DtmReporte");

  frxRCadeEmpl = Create<report::TfrxReport>("frxRCadeEmpl");
  frxRCadeEmpl->LoadFromText(kFrxRCadeEmpl);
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
  // CopiarSeleccion fills each of these ten fields by name. A new column needs an entry here, a
  // member in the class, a ZEN_BIND line and a copy line there.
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
  // The columns match those that QryNmHenca and QryNmEncarD both deliver, so CdsNmEncarAfterScroll
  // can fill the table from either query with the same code.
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

  // Bound before the table is opened; a scroll fired while no run has set the global queries ends
  // at the guard in CdsNmEncarAfterScroll.
  CdsNmEncar->AfterScroll = [this](data::TDataSet* ds) { CdsNmEncarAfterScroll(ds); };
  frxRCadeEmpl->OnGetValue = [this](const std::string& name, rtl::Variant& value) {
    frxRCadeEmplGetValue(name, value);
  };

  BindLayoutHandlers();
  BindFields();
  // Stored with their definitions and no rows: open from the start.
  CdsNmEncar->CreateDataSet();
  CdsDetalle->CreateDataSet();
}

// The copy loops write through these members instead of looking the target fields up by name, and
// no other method assigns them. A field left out here would leave its pointer unset when
// CopiarSeleccion or CdsNmEncarAfterScroll uses it.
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

// The layout's script: the history lines of an employee's block are
// numbered from 1, and go on numbering when the same employee's next
// selected assignment follows directly under the same block.
void TDtmReporte::BindLayoutHandlers() {
  frxRCadeEmpl->BindHandler("frxRCadeEmplOnStartReport", [this](report::TfrxComponent*) { gInSec = 0; });
  frxRCadeEmpl->BindHandler("GroupHeader1OnBeforePrint", [this](report::TfrxComponent*) { gInSec = 0; });
  auto* memo12 = frxRCadeEmpl->FindObjectAs<report::TfrxMemoView>("Memo12");
  if (!memo12) throw rtl::EComponentError("frxRCadeEmpl: the layout has no Memo12");
  frxRCadeEmpl->BindHandler("DetailData1OnBeforePrint", [this, memo12](report::TfrxComponent*) {
    // The counter rises before it is printed, so the first line shows 1. With three history rows,
    // an employee's first assignment prints 1 to 3; a second assignment under the same group
    // header prints 4 to 6.
    ++gInSec;
    memo12->Text = rtl::IntToStr(gInSec);
  });
}

TDtmReporte::~TDtmReporte() {
  // Each run of the chain module creates an instance of its own; the test keeps the end of such an
  // instance from clearing the pointer to the host's module.
  if (DtmReporte == this) DtmReporte = nullptr;
}

void TDtmReporte::ConectarBase(data::TCustomRemoteServer* pDcom) {
  // Only YClientDataSet components match, which are QryNmEncarD and QryNmHenca. The two in-memory
  // tables are plain TClientDataSet objects and stay without a server.
  for (rtl::TComponent* c : ComponentList())
    if (auto* q = dynamic_cast<pkg::YClientDataSet*>(c)) q->SetRemoteServer(pDcom);
}

void TDtmReporte::ConsultaDetalle() {}

void TDtmReporte::Reporte(const std::string& pStUsuario, data::TCustomClientDataSet* QryGnEmpre,
                          data::TCustomClientDataSet* QryNmEncar, data::TCustomClientDataSet* QryNmHenca,
                          data::TCustomClientDataSet* QryNmEncarD, bool pBlLocal, int32_t pInEmpresa,
                          const std::string& pStRuta, double pFtCodEmpl) {
  try {
    gInEmpresa = pInEmpresa;
    gStUsuar = pStUsuario;

    QryGnEmpre->Close();
    QryGnEmpre->Params().ParamByName("PSM_COD_EMPR").SetAsSmallInt(static_cast<int16_t>(gInEmpresa));
    QryGnEmpre->Open();

    frxDBQryGnEmpre->SetDataSet(QryGnEmpre);
    frxDBCdsNmEncar->SetDataSet(CdsNmEncar);
    frxDBCdsDetalle->SetDataSet(CdsDetalle);

    if (!DtmGnLibre) DtmGnLibre = new TDtmGnLibre(this);

    // The run's listing: made empty and left on disk; this report writes nothing to it.
    gStArchivoListado = "C:\\Zenvar\\Welm\\nm\\wrk\\" + gStUsuar + rtl::IntToStr(gInSessionID) + "ZNmSpenk.txt";
    // User code and session number keep the listings of parallel sessions apart: user ABC in
    // session 42 gets ABC42ZNmSpenk.txt. gInSessionID therefore has to be set before Reporte is
    // called; it is 0 otherwise.
    rtl::AssignFile(FArchivoListado, gStArchivoListado);
    rtl::Rewrite(FArchivoListado);

    // The parameters hide this class's members of the same names, so the references take the
    // caller's queries, not the module's own. They must be set before CopiarSeleccion, whose row
    // changes run the handler that reads them.
    gQryNmHenca = QryNmHenca;
    gQryNmEncarD = QryNmEncarD;

    // Folder mode opens the selection itself when it is closed; preview mode expects the caller to
    // have opened it.
    if (!pBlLocal) {
      if (!QryNmEncar->Active()) QryNmEncar->Open();
      AbrirEmpleado(gQryNmHenca, pFtCodEmpl);
      if (gQryNmHenca->IsEmpty()) AbrirEmpleado(gQryNmEncarD, pFtCodEmpl);
    }

    CopiarSeleccion(QryNmEncar);

    if (pBlLocal) frxRCadeEmpl->ShowReport(true);
    else ExportarPDF(pStRuta, pFtCodEmpl);
  } catch (...) {
    // The run is silent by design: an error ends it where it happened, with
    // nothing shown and nothing written after that point.
  }
  // Placed after the catch so that the listing is closed on success and on error alike; the test
  // covers a run that failed before the file was opened.
  if (FArchivoListado.IsOpen()) rtl::CloseFile(FArchivoListado);
}

// Every selected row, in folder mode too (not only the employee's).
void TDtmReporte::CopiarSeleccion(data::TDataSet* QryNmEncar) {
  // Rows of an earlier run are dropped first, and First is needed because the caller may have left
  // the selection on another row. The loop leaves the selection at its end.
  CdsNmEncar->EmptyDataSet();
  QryNmEncar->First();
  while (!QryNmEncar->Eof()) {
    auto from = [QryNmEncar](const char* name) { return QryNmEncar->FieldByName(name); };
    CdsNmEncar->Append();
    CdsNmEncarTIP_ENCA->SetAsString(from("TIP_ENCA")->AsString());
    CdsNmEncarPOR_ENCA->SetAsFloat(from("POR_ENCA")->AsFloat());
    CdsNmEncarCOD_EMPL->SetAsFloat(from("COD_EMPL")->AsFloat());
    CdsNmEncarNRO_CONT->SetAsString(from("NRO_CONT")->AsString());
    CdsNmEncarCOD_CARG->SetAsString(from("COD_CARG")->AsString());
    CdsNmEncarSUE_BASI->SetAsFloat(from("SUE_BASI")->AsFloat());
    CdsNmEncarCOD_EMPR->SetAsInteger(from("COD_EMPR")->AsInteger());
    CdsNmEncarAPE_EMPL->SetAsString(from("APE_EMPL")->AsString());
    CdsNmEncarNOM_EMPL->SetAsString(from("NOM_EMPL")->AsString());
    CdsNmEncarNOM_CARG->SetAsString(from("NOM_CARG")->AsString());
    CdsNmEncar->Post();
    QryNmEncar->Next();
  }
}

void TDtmReporte::ExportarPDF(const std::string& pStRuta, double pFtCodEmpl) {
  // With no folder there is no place to write to: the drive's root is not one.
  if (pStRuta.empty()) throw rtl::EInOutError("No se indicó la carpeta del archivo PDF");
  std::string carpeta = pStRuta;
  if (carpeta.back() != '\\') carpeta += '\\';
  rtl::ForceDirectories(carpeta);
  frxRCadeEmpl->PrepareReport(true);
  const std::string archivo =
      carpeta + "ZnmTobrel - " + rtl::FloatToStr(static_cast<long double>(pFtCodEmpl)) + ".pdf";
  frxRCadeEmpl->FileName = archivo;
  // Checked after the folder has been created and before the export, so an unwritable folder stops
  // the run before the export starts.
  VerificarAccesoDirectorio(archivo);
  frxPDFExport1->FileName = rtl::MapPath(archivo);
  frxRCadeEmpl->Export(frxPDFExport1);
}

void VerificarAccesoDirectorio(const std::string& pStArchivo) {
  if (rtl::FileExists(pStArchivo)) return;
  const std::string local = rtl::MapPath(pStArchivo);
  // A probe of our own: it must not replace or open anybody else's file.
  int fd = ::open(local.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  // Any failure of the open ends here, whether a right is missing or the folder does not exist. On
  // success the probe is unlinked while still open, so no trace stays in the folder.
  if (fd < 0)
    throw rtl::Exception("Acceso Denegado al Directorio: " + rtl::QuotedStr(rtl::ExtractFilePath(pStArchivo)));
  ::unlink(local.c_str());
  ::close(fd);
}

void TDtmReporte::CdsNmEncarAfterScroll(data::TDataSet*) {
  // Only a run names the queries; rows added to the table outside one have no history to show.
  if (!gQryNmHenca || !gQryNmEncarD) return;
  double codEmpl = CdsNmEncarCOD_EMPL->AsFloat();
  AbrirEmpleado(gQryNmHenca, codEmpl);
  // When history exists this second query is not opened and may still hold another employee's
  // rows; the choice of source below then takes the history and does not read it.
  if (gQryNmHenca->IsEmpty()) AbrirEmpleado(gQryNmEncarD, codEmpl);
  // Emptied at each master row, so the detail table holds the rows of one employee at a time.
  // Three history rows and two current ones give three lines; no history and two current ones give
  // two.
  CdsDetalle->EmptyDataSet();
  // History rows take precedence: current assignments show only without any.
  data::TDataSet* source = gQryNmHenca->IsEmpty() ? gQryNmEncarD.get() : gQryNmHenca.get();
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
  // A name other than these two leaves Value untouched. gStUsuar is read when the layout asks, so
  // it must be set before the report is prepared; Reporte does that near its start.
  if (VarName == "gStCodUsua") Value = rtl::Variant(gStUsuar);
  if (VarName == "gStNomProg") Value = rtl::Variant(std::string("ZNmTobrel"));
}
