#pragma once
// The suite's general library: one data module with the shared services of
// the suite's programs (error log, flags, counters, dates, numbers, texts).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <span>

#include "package/YClientDataSet.h"
#include "package/YDatabase.h"
#include "package/YProvider.h"
#include "package/YQuery.h"
#include "platform/data/AppServer.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Fields.h"
#include "platform/db/ADQuery.h"
#include "platform/forms/DBGrids.h"
#include "platform/report/DBDataSet.h"
#include "platform/report/Report.h"
#include "platform/rtl/Component.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TextFile.h"
#include "platform/rtl/Variant.h"

/// Rounding mode of RedondearValor.
enum TTipoRedondeo : uint8_t { trNormal = 0, trPorArriba = 1, trPorAbajo = 2 };

/// A range as (left end, right end).
using TArrayVar = std::array<rtl::Variant, 2>;

/// The words of a phrase, in their order.
using TArrayPalabras = std::vector<std::string>;

class TDtmGnLibre : public rtl::TDataModule {
 public:
  /// Builds the module from its description: components, statements,
  /// fields and event bindings. The connection stays closed.
  explicit TDtmGnLibre(rtl::TComponent* owner = nullptr);
  ~TDtmGnLibre() override;
  std::string ClassName() const override { return "TDtmGnLibre"; }

  // --- components, in the order the description creates them ----------------
  pkg::YClientDataSet* QryPais;
  pkg::YClientDataSet* QryDpto;
  pkg::YClientDataSet* QryMpio;
  pkg::YClientDataSet* QryLoca;
  data::TClientDataSet* CdsRptErrores;
  report::TfrxReport* RptErrores;
  report::TfrxDBDataset* frxDtsErrorres;
  report::TfrxDBDataset* frxDtsGnEmpre;
  data::TClientDataSet* CdsRptErrorAux;
  pkg::YQuery* QryTemporal;
  pkg::YQuery* QryInsGnDloge;
  /// The library's own connection; opens on the first statement run on it.
  pkg::YDatabase* DBGnLibre;
  pkg::YQuery* QryUpdGnDloge;
  pkg::YQuery* QryGnProgr;
  pkg::YClientDataSet* QryGnDloge;
  report::TfrxDBDataset* frxDtsGnDloge;
  db::TADQuery* QryInsGnDlogeCache;
  pkg::YQuery* QryGnDlogeCount;
  pkg::YQuery* QryGnDlogeIns;

  // --- persistent fields, by dataset ------------------------------------------
  data::TSmallintField* QryPaiscod_pais;
  data::TStringField* QryPaisnom_pais;
  data::TStringField* QryPaisabr_pais;
  data::TIntegerField* QryPaisind_pais;
  data::TSmallintField* QryPaiscod_mone;
  data::TStringField* QryPaisact_usua;
  data::TDateTimeField* QryPaisact_hora;
  data::TStringField* QryPaisact_esta;
  data::TSmallintField* QryDptocod_dpto;
  data::TStringField* QryDptonom_mpio;
  data::TSmallintField* QryDptocod_pais;
  data::TSmallintField* QryMpiocod_pais;
  data::TSmallintField* QryMpiocod_dpto;
  data::TSmallintField* QryMpiocod_mpio;
  data::TStringField* QryMpionom_mpio;
  data::TStringField* CdsRptErroresTXT_ERRO;
  data::TMemoField* CdsRptErrorAuxTEX_EROR;
  data::TStringField* QryGnProgrCOD_PROG;
  data::TSmallintField* QryGnDlogeCOD_EMPR;
  data::TIntegerField* QryGnDlogeRMT_LOGP;
  data::TStringField* QryGnDlogeCOD_USUA;
  data::TStringField* QryGnDlogeCOD_PROG;
  data::TDateTimeField* QryGnDlogeFEC_PROC;
  data::TIntegerField* QryGnDlogeRMT_ERRO;
  data::TMemoField* QryGnDlogeTXT_ERRO;
  data::TStringField* QryInsGnDlogeCacheACT_USUA;
  data::TDateTimeField* QryInsGnDlogeCacheACT_HORA;
  data::TStringField* QryInsGnDlogeCacheACT_ESTA;
  data::TSmallintField* QryInsGnDlogeCacheCOD_EMPR;
  data::TIntegerField* QryInsGnDlogeCacheRMT_LOGP;
  data::TStringField* QryInsGnDlogeCacheCOD_USUA;
  data::TStringField* QryInsGnDlogeCacheCOD_PROG;
  data::TDateTimeField* QryInsGnDlogeCacheFEC_PROC;
  db::TADAutoIncField* QryInsGnDlogeCacheRMT_ERRO;
  data::TIntegerField* QryInsGnDlogeCacheRMT_THRD;
  data::TMemoField* QryInsGnDlogeCacheTXT_ERRO;

  // --- the connection -----------------------------------------------------------
  /// Session set-up of DBGnLibre by its driver: "MSSQL" and "ORA" get their
  /// date format (any letter case); other drivers nothing.
  void DBGnLibreAfterConnect(rtl::TObject* Sender);
  /// Key MSSQL of section VERSION of the settings file; 65 when missing or no number.
  int16_t VersionMSSQL();

  // --- error log ------------------------------------------------------------------
  /// Starts the log in direct mode: every line goes to GN_DLOGE at once.
  void InicLog(const std::string& pStNomProg, int16_t pSmCodigoEmpresa, int32_t pInSessionID,
               pkg::YDatabase* pDataBase, const std::string& pStCodUsua, rtl::TDateTime pDtFecProc,
               const std::string& pStSqlQbe, int32_t pInThreadID);
  /// Starts the log in cached mode: lines are kept and sent 50 at a time.
  void InicLogCache(const std::string& pStNomProg, int16_t pSmCodigoEmpresa, int32_t pInSessionID,
                    pkg::YDatabase* pDataBase, const std::string& pStCodUsua, rtl::TDateTime pDtFecProc,
                    const std::string& pStSqlQbe, int32_t pInThreadID);
  /// Sends the pending lines of the cached mode; those that fail stay pending.
  void AplicarLogCache();
  /// A line with its error code in bold tags.
  void GrabarLog(const rtl::Variant& pVaCodigo, const std::string& pStMenErro);
  /// A plain line.
  void GrabarLogQ2(const std::string& pStMenErro);
  /// A title line of the caller's text log gTxArcErro.
  void GrabarTitulo(const std::string& pStMenErro);
  /// The end time.
  void CerrarLog(rtl::TDateTime pDtHorInic, rtl::TDateTime& pDtHorFina);

  // --- client-side error list -------------------------------------------------------
  /// Starts the in-memory list; leaves the database log's key and connection alone.
  void InicLog();
  void GrabarLogCli(const rtl::Variant& pVaCodigo, const std::string& pStMenErro);
  void GrabarLogQ2Cli(const std::string& pStMenErro);
  /// Appends the TEX_EROR texts of an XML data packet.
  void CopiarErrores(const std::string& pStErrores);

  // --- process flags and sequence counters --------------------------------------------
  void InicBanderas(const std::string& pStArchivoBanderas, pkg::YDatabase* pDataBase,
                    const std::string& pStCodUsua, rtl::TDateTime pDtFecProc);
  void GenerarBandera(const std::string& pStMenBand);
  void CerrarBanderas(rtl::TDateTime pDtHorInic, rtl::TDateTime pDtHorFina);
  /// The next number of column [2] of table [1] for company [0], drawn
  /// atomically against other sessions.
  int32_t GenerarRMT(rtl::OleVariant pDataIn);

  // --- fields ---------------------------------------------------------------
  int16_t gSmCodigoEmpresa = 0;
  /// The text log; its caller opens it.
  rtl::TextFile gTxArcErro;
  /// The flag file.
  rtl::TextFile gTxArcBand;
  bool gBoBanderasAbierto = false;
  bool gBoIndErro = false;
  bool gBoArchivoAbierto = false;
  std::string gStCodUsua;
  std::string gStCodProg;
  std::string gStRptDefinicion;
  std::string gStTituloRpt;
  rtl::TDateTime gDtFecProc = 0;
  int32_t gInRmtLogP = 0;
  int32_t gInRmtThrd = 0;
  rtl::OleVariant gDataIB;
  /// The flags' insert query (no owner), between InicBanderas and CerrarBanderas.
  pkg::YQuery* gQrTemporalB = nullptr;
  pkg::YProvider* gDtsProvider = nullptr;

  // --- log clean-up and error report ----------------------------------------------------
  /// Deletes a session's error log (its lines, then its header) through the
  /// application server.
  void LimpiarLogErrores(data::TCustomRemoteServer* pDcomCnction, int16_t pSmCodEmpr, int32_t pInSessionID,
                         const std::string& pStCodUsua, const std::string& pStCodProg);
  /// Deletes a process session's register rows through the application server.
  void LimpiarRegistroProc(data::TCustomRemoteServer* pDcomCnction, int16_t pSmCodEmpr, int32_t pInSessionID,
                           const std::string& pStCodUsua, const std::string& pStCodProg);
  /// Shows the error report of the session under the company of pQryGnEmpre.
  void GenerarRptError(int32_t pInSessionID, pkg::YClientDataSet* pQryGnEmpre, bool pBoCliente);
  /// The report variables of RptErrores this module answers.
  void RptErroresGetValue(const std::string& VarName, rtl::Variant& Value);

  // --- geographic look-ups ------------------------------------------------------------------
  /// The names of a country, department, municipality and locality, from
  /// lists read from the server once; "NO EXISTE" for a code not found.
  void LocalQuerys(data::TCustomRemoteServer* DComConnection, const rtl::Variant& Pais, const rtl::Variant& Dpto,
                   const rtl::Variant& Mpio, const rtl::Variant& Loca, std::string& NomPais, std::string& NomDpto,
                   std::string& NomMpio, std::string& NomLoca);
  /// The server's texts for the values, written into the named fields.
  void DiviPol(data::TCustomRemoteServer* pDcomCnction, data::TDataSet* pDataSet,
               std::span<const rtl::Variant> pValores, std::span<const std::string> pCampos);

  // --- re-query on changed parameters ---------------------------------------------------------
  /// Opens the dataset with the values as its parameters, in their order; an
  /// open dataset whose parameters already hold them is only rewound.
  void ReConsultar(data::TCustomClientDataSet* pDataSet, std::span<const rtl::Variant> pValores);
  void ReConsultar(db::TADQuery* pDataSet, std::span<const rtl::Variant> pValores);
  /// As above; with pBoForzar the dataset is always fetched again.
  void ReConsultar(data::TCustomClientDataSet* pDataSet, std::span<const rtl::Variant> pValores, bool pBoForzar);
  void ReConsultar(db::TADQuery* pDataSet, std::span<const rtl::Variant> pValores, bool pBoForzar);

  // --- dataset and SQL text helpers -------------------------------------------------------------
  /// The namesake of pDataset in the application's component named as its
  /// owner, when that name has an underscore; pDataset otherwise.
  data::TDataSet* BuscarDataset(data::TDataSet* pDataset);
  /// Position of the first column showing NomCampo (exact); EListError when none does.
  int32_t NumeroColumna(forms::TDBGrid* Grilla, const std::string& NomCampo);
  /// The WHERE clause of the command text, up to GROUP BY or ORDER BY; "" without one.
  std::string SentenciaWhere(pkg::YClientDataSet* pQry);
  /// Replaces (or, with a blank pStFiltro, removes) the ORDER BY and runs the query again.
  /// A list of anything but columns (or their numbers) with ASC or DESC is refused.
  void VerOrden(pkg::YQuery* pQuery, const std::string& pStFiltro);

  // --- dates and the commercial calendar -------------------------------------
  /// Days between two dates, both ends included; calendar "A" actual, "C"
  /// commercial (30-day months), anything else 0.
  int16_t DiasEntre(rtl::TDateTime pDTFechaIni, rtl::TDateTime pDTFechaFin,
                    const std::string& pStTipoDeCalentario);
  /// As DiasEntre, but "A" counts end - start + 1 signed, time of day included.
  int16_t DiasEntreConsol(rtl::TDateTime pDTFechaIni, rtl::TDateTime pDTFechaFin,
                          const std::string& pStTipoDeCalentario);
  /// Commercial start date: day 31 becomes 30.
  void ValidarLimFecCalComInic(uint16_t& pWoYear, uint16_t& pWoMonth, uint16_t& pWoDay);
  /// Commercial end date: the last day of February, or day 31, becomes 30.
  void ValidarLimFecCalCom(uint16_t& pWoYear, uint16_t& pWoMonth, uint16_t& pWoDay);
  /// A date from a month out of range (carried into the year) and a day past
  /// the month's end (cut to it).
  rtl::TDateTime EncodeDateC(int16_t pSmAno, int16_t pSmMes, int16_t pSmDia);
  /// Adds years ("A"/"Y"), months ("M"), weeks ("S") or days ("D").
  rtl::TDateTime SumaAFecha(int16_t pSmCantidad, char pChUnidad, rtl::TDateTime pTDFecha,
                            bool pBoAjusteUnDia);
  /// SumaAFecha whose day addition skips 31st days in calendar "C".
  rtl::TDateTime SumaAFechaComerc(int16_t pSmCantidad, char pChUnidad, rtl::TDateTime pTDFecha,
                                  bool pBoAjusteUnDia, char pChTipoCalen);
  uint16_t Year(rtl::TDateTime pTDFecha);
  uint16_t Month(rtl::TDateTime pTDFecha);
  uint16_t Day(rtl::TDateTime pTDFecha);
  rtl::TDateTime EneroPrimero(rtl::TDateTime pDTFecha);
  rtl::TDateTime DiciembreUltimo(rtl::TDateTime pDTFecha);
  rtl::TDateTime PrimerDiaDelMes(rtl::TDateTime pDTFecha);
  rtl::TDateTime UltimoDiaDelMes(rtl::TDateTime pDTFecha);
  /// Divisible by 4; no century rule.
  bool EsBisiesto(uint16_t Year);

  // --- times -------------------------------------------------------------------
  /// Adds hours ("H"), minutes ("M"), seconds ("S") or milliseconds ("L") to a
  /// time of day; the result has no date part.
  rtl::TDateTime SumaATiempo(int16_t pSmCantidad, char pChUnidad, rtl::TDateTime pTDTiempo);
  /// "1D:2H:3M:4S." for the span between two date-times.
  std::string TimeEllapsed(rtl::TDateTime pDtHorInic, rtl::TDateTime pDtHorFina);
  /// The date written with the format in lower case.
  std::string FormatearFecha(rtl::TDateTime pTDFecha, const std::string& pStFormato);
  /// The date written with the server date format of the settings file.
  std::string FechaServidor(rtl::TDateTime pDTFecha);
  /// Month name in capitals: full with "C", three letters otherwise.
  std::string NombreMes(int16_t pSmMes, char pChTipo);

  // --- stopwatches (1 to 5, shared by the whole process) ------------------------
  /// "I" starts the stopwatch and returns now; "R" returns the time since its start.
  rtl::TDateTime Cronometro(uint8_t pByCronometro, char pChAccion);
  void IniciarCronometro(uint8_t pByCronometro);
  rtl::TDateTime GetTiempoCronometro(uint8_t pByCronometro);

  // --- numbers ---------------------------------------------------------------
  /// Rounded to a multiple of ten to the power, halves away from zero.
  long double RedondearFloat(long double pExNumero, int16_t pSmPotenciaDiez);
  /// Rounded to a multiple of the step by the mode.
  long double RedondearValor(long double pNumeroARedondear, int32_t pNumeroDeRedondeo,
                             TTipoRedondeo pTipoRedondeo);
  /// Rounded to hundredths in two steps (the thousandths first).
  long double RedondearVenez(long double pExNumero);
  /// The number as the mask writes it, read back.
  long double FormatearFloat(const std::string& pStFormato, long double pExNumero);
  /// Whole part, separator, decimals: 1234,50.
  std::string FormatearNumero(long double pExNumero, const std::string& pStSeparador,
                              int16_t pSmDecimales);
  /// Value written with the mask, or Default when the value is no number.
  std::string FormatFloatDef(const std::string& Format, const rtl::Variant& Value,
                             long double Default);
  /// General float text with a point as the decimal separator.
  std::string FStFormatearFlotante(long double PExValFlot);

  // --- texts -------------------------------------------------------------------
  /// The text fitted to a length: cut "D" keeps the first characters, "I" the
  /// last; justification "D" fills on the left, "I" on the right.
  std::string CorregirLongitud(int16_t pSmLongitud, const std::string& pStCadena,
                               char pChTruncamiento, char pChRelleno, char pChJustificacion);
  /// The words of a phrase separated by blanks.
  TArrayPalabras SepararPalabras(const std::string& pStFrase);

  // --- values ----------------------------------------------------------------
  /// The common part of two ranges, or (Null, Null).
  TArrayVar IntersecRangNum(const rtl::Variant& pVrRango1Izq, const rtl::Variant& pVrRango1Der,
                            const rtl::Variant& pVrRango2Izq, const rtl::Variant& pVrRango2Der);
  bool EsFecha(const rtl::Variant& pVrFecha);
  bool EsNumero(const rtl::Variant& pVrNumero);

  // --- file names --------------------------------------------------------------
  /// The first of name_001.ext, name_002.ext, ... that does not exist (or,
  /// with pBoUseExist, exists but is not in use).
  std::string GenerarSecuenciaArchivo(const std::string& pStFileName, bool pBoUseExist);
  /// pStFileName, a random number 000 to 099, ".", pStFileExt: one that does
  /// not exist or can be written.
  void GenerarSecuenciaArchivo(const std::string& pStFileName, const std::string& pStFileExt,
                               std::string& pStArchivoError);
  /// The file exists and another holder keeps it from being opened exclusively.
  bool ArchivoenUso(const std::string& pStFileName);

 private:
  std::string LimpiarMensajeError(const std::string& pStMensaje);
  std::string LineaCodificada(const rtl::Variant& pVaCodigo, const std::string& pStMensaje);
  void EscribirLinea(const std::string& pStInicio, const std::string& pStLinea);
  void AbrirListaErrores();
  void DescribirReporteErrores();
  void EjecutarEnServidor(data::TCustomRemoteServer* pDcomCnction, const char* pStSentencia, int16_t pSmCodEmpr,
                          int32_t pInSessionID, const std::string& pStCodUsua, const std::string& pStCodProg,
                          const char* pStError);
  void ReConsultarParams(data::TDataSet* pDataSet, data::TParams& pParams, std::span<const rtl::Variant> pValores,
                         bool pBoForzar);
  void AgregarAListaErrores(const std::string& pStTexto);

  bool gBoCacheLogErrores = false;
};

/// The one instance, or null; cleared when the instance is destroyed.
extern rtl::TComponentRef<TDtmGnLibre> DtmGnLibre;

/// Start moments of stopwatches 1 to 5 (entry n - 1 for stopwatch n), one
/// table for the whole process.
extern std::array<rtl::TDateTime, 5> gDtInicCronometro;
