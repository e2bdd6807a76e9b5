#pragma once
// The employee report data module: the selected acting assignments copied
// into an in-memory master table, each employee's history rebuilt in an
// in-memory detail table at every master row, and the employee layout.
#include <cstdint>
#include <string>

#include "package/YClientDataSet.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Fields.h"
#include "platform/report/DBDataSet.h"
#include "platform/report/PDFExport.h"
#include "platform/report/Report.h"
#include "platform/rtl/Component.h"
#include "platform/rtl/TextFile.h"
#include "platform/rtl/Variant.h"

class TDtmReporte : public rtl::TDataModule {
 public:
  /// Builds the module from its description; both in-memory tables are
  /// open and empty when it returns.
  explicit TDtmReporte(rtl::TComponent* owner);
  ~TDtmReporte() override;
  std::string ClassName() const override { return "TDtmReporte"; }

  // --- components, in the order the description creates them ---------------
  report::TfrxReport* frxRCadeEmpl;
  report::TfrxDBDataset* frxDBQryGnEmpre;
  report::TfrxDBDataset* frxDBCdsNmEncar;
  report::TfrxDBDataset* frxDBCdsDetalle;
  report::TfrxPDFExport* frxPDFExport1;
  data::TClientDataSet* CdsNmEncar;
  data::TClientDataSet* CdsDetalle;
  pkg::YClientDataSet* QryNmEncarD;
  pkg::YClientDataSet* QryNmHenca;

  // --- persistent fields ------------------------------------------------------
  data::TStringField* CdsNmEncarTIP_ENCA;
  data::TFloatField* CdsNmEncarPOR_ENCA;
  data::TFloatField* CdsNmEncarCOD_EMPL;
  data::TStringField* CdsNmEncarNRO_CONT;
  data::TStringField* CdsNmEncarAPE_EMPL;
  data::TStringField* CdsNmEncarNOM_EMPL;
  data::TStringField* CdsNmEncarCOD_CARG;
  data::TStringField* CdsNmEncarNOM_CARG;
  data::TFloatField* CdsNmEncarSUE_BASI;
  data::TSmallintField* CdsNmEncarCOD_EMPR;

  data::TIntegerField* CdsDetalleRMT_PLAN;
  data::TDateTimeField* CdsDetalleFEC_INIC;
  data::TDateTimeField* CdsDetalleFEC_FINA;
  data::TFloatField* CdsDetalleSEC_CADE;
  data::TStringField* CdsDetalleTIP_ENCA;
  data::TFloatField* CdsDetalleCOD_EMRE;
  data::TFloatField* CdsDetalleCOD_EMPL;
  data::TStringField* CdsDetalleNRO_CONT;
  data::TStringField* CdsDetalleAPE_EMPL;
  data::TStringField* CdsDetalleNOM_EMPL;
  data::TStringField* CdsDetalleCOD_CARR;
  data::TIntegerField* CdsDetalleRMT_PLAR;
  data::TStringField* CdsDetalleCOD_RESO;
  data::TDateTimeField* CdsDetalleFEC_RESO;

  // --- public fields ------------------------------------------------------------
  /// The user code: names the listing file and answers gStCodUsua.
  std::string gStUsuar;
  std::string gStArchivoDeErrores;
  /// Full path of the listing file.
  std::string gStArchivoListado;
  /// The session identifier; part of the listing file's name.
  int32_t gInSessionID = 0;
  rtl::TextFile FArchivoListado;

  /// Gives every server-backed query of the module the connection `pDcom`.
  void ConectarBase(data::TCustomRemoteServer* pDcom);
  void ConsultaDetalle();
  /// The run: copies the selection `QryNmEncar` into CdsNmEncar and shows the
  /// employee report in the preview (pBlLocal) or writes it as a PDF file in
  /// the folder pStRuta, named by the employee pFtCodEmpl. Every error of the
  /// run is swallowed: the run stops where it failed and returns normally.
  void Reporte(const std::string& pStUsuario, data::TCustomClientDataSet* QryGnEmpre,
               data::TCustomClientDataSet* QryNmEncar, data::TCustomClientDataSet* QryNmHenca,
               data::TCustomClientDataSet* QryNmEncarD, bool pBlLocal, int32_t pInEmpresa,
               const std::string& pStRuta, double pFtCodEmpl);

  // --- handlers bound by the description ------------------------------------
  void CdsNmEncarAfterScroll(data::TDataSet* DataSet);
  void frxRCadeEmplGetValue(const std::string& VarName, rtl::Variant& Value);

 private:
  void BindFields();
  void BindLayoutHandlers();
  void CopiarSeleccion(data::TDataSet* QryNmEncar);
  void ExportarPDF(const std::string& pStRuta, double pFtCodEmpl);
  /// The running number of the history lines within an employee's block.
  int32_t gInSec = 0;
};

/// Proves that a file can be created at `pStArchivo` (a path of the system);
/// raises "Acceso Denegado al Directorio: '<folder>'" when it cannot. An
/// existing file passes without a probe.
void VerificarAccesoDirectorio(const std::string& pStArchivo);

/// The module the host creates at load; cleared when it is freed.
extern TDtmReporte* DtmReporte;

// The latest run's history and current-assignment queries and company,
// shared by every instance (the detail rebuild reads them). The queries
// belong to the chain data module; the references let go when it frees them.
extern rtl::TComponentRef<data::TCustomClientDataSet> gQryNmHenca;
extern rtl::TComponentRef<data::TCustomClientDataSet> gQryNmEncarD;
extern int32_t gInEmpresa;
