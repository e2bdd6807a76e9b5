#pragma once
// The suite's general library: one data module with the shared services of
// the suite's programs (error log, flags, counters, dates, numbers, texts).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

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
  explicit TDtmGnLibre(rtl::TComponent* owner = nullptr);
  std::string ClassName() const override { return "TDtmGnLibre"; }

  // --- components -----------------------------------------------------------
  // The stored components (geographic datasets, error list and report, the
  // log queries and the connection DBGnLibre), the flags' query gQrTemporalB
  // and the provider gDtsProvider are added here with the error log and the
  // flags.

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
  bool gBoCacheLogErrores = false;
};

/// The one instance, or null; cleared when the instance is destroyed.
extern rtl::TComponentRef<TDtmGnLibre> DtmGnLibre;

/// Start moments of stopwatches 1 to 5 (entry n - 1 for stopwatch n), one
/// table for the whole process.
extern std::array<rtl::TDateTime, 5> gDtInicCronometro;
