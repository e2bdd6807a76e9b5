/*
 * Gives the programs of a suite one data module of common services: date, number and text helpers,
 * free file names, an error log and process flags kept in the database, sequence numbers,
 * geographic look-ups and re-querying. The constructor builds the queries, fields and report
 * adapters in code and puts the queries on the module's own connection, which InicLog and
 * InicBanderas later replace with the caller's. InicLog with a connection has to run before
 * GrabarLog, because it stores the company, session, user, program and thread that identify a log
 * row and writes the statements that use them. InicBanderas has to run before GenerarBandera for
 * the same reason, and it uses the company that InicLog left. The methods ending in Cli need no
 * database: they collect their lines in CdsRptErrores, in memory, once either InicLog has opened
 * it.
 */
#include "library/UGnLibre.h"

#include <cmath>
#include <cstdio>

#include <filesystem>

#include "platform/data/Text.h"
#include "platform/forms/Forms.h"
#include "platform/os/Random.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/Paths.h"

// The error report's layout, built into the library.
extern const std::string_view kRptErroresLayout;

rtl::TComponentRef<TDtmGnLibre> DtmGnLibre;
// Start times of the five stopwatches, shared by every instance of the module. Stopwatch n is at
// index n - 1, and a stopwatch that was not started holds date zero.
std::array<rtl::TDateTime, 5> gDtInicCronometro{};

namespace {

const char* const kUnidadInvalida = "Unidad de Tiempo inválida para la función SumaAFecha";
const char* const kAccionInvalida = "Accion inválida para la función Cronometro";
const char* const kCronometroInvalido = "Número de cronómetro inválido para la función Cronometro";
const char* const kSinFormatoServidor = "No se ha configurado un formato para fecha de servidor";
const char* const kSinNombreLibre = "No hay un nombre de archivo libre para ";

const char* const kTextos = "C:\\Zenvar\\Version\\Textos.ini";
const char* const kTextosVersion = "c:\\zenvar\\version\\textos.ini";

// Raises ASCII letters only and ignores the locale, so a unit letter may come in either case.
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Only the first letter of a calendar text counts; an empty text selects
// nothing, as any other letter.
char PrimeraLetra(const std::string& s) { return s.empty() ? '\0' : s[0]; }

// Widens the 16-bit parts to int, so that callers can add an amount, or go below zero, before the
// carry is worked out.
void Decode(rtl::TDateTime dt, int& y, int& m, int& d) {
  uint16_t wy, wm, wd;
  rtl::DecodeDate(dt, wy, wm, wd);
  y = wy;
  m = wm;
  d = wd;
}

// The date encoding takes 16-bit unsigned parts: a part below 0 arrives as a
// large number and is refused there, as the runtime refuses any bad triple.
rtl::TDateTime Encode(int y, int m, int d) {
  return rtl::EncodeDate(static_cast<uint16_t>(y), static_cast<uint16_t>(m),
                         static_cast<uint16_t>(d));
}

bool Bisiesto(int y) { return y % 4 == 0; }

// Month carried into the year, then the day cut to the month's length.
// Works in full integers so that a large amount cannot wrap into a valid date.
rtl::TDateTime EncodeDateCarry(int ano, int mes, int dia) {
  // Month 14 of 2023 carries (14 - 1) / 12 = 1 year and leaves 13 % 12 + 1 = 2, February 2024.
  // Subtracting one first keeps month 24 as December of the next year, not month 0 of the year
  // after.
  if (mes > 12) {
    ano += (mes - 1) / 12;
    mes = (mes - 1) % 12 + 1;
  } else if (mes < 1) {
    // Month -13 goes back (12 + 13) / 12 = 2 years and becomes -13 + 24 = 11, November.
    int years = (12 - mes) / 12;  // month 0 is December of the year before
    ano -= years;
    mes += 12 * years;
  }
  if (mes == 2) {
    // Only days 29 to 31 are cut, after the year is final: 31 January 2024 plus a month becomes 29
    // February. A day such as 0 or 32 is left as it is, for the encoding to refuse.
    if (dia >= 29 && dia <= 31) dia = Bisiesto(ano) ? 29 : 28;
  } else if (mes == 4 || mes == 6 || mes == 9 || mes == 11) {
    if (dia == 31) dia = 30;
  }
  return Encode(ano, mes, dia);
}

// --- files -----------------------------------------------------------------
std::string Numero3(int n) {
  // Three digits are a minimum, not a limit: 7 gives 007 and 1234 stays 1234.
  char buf[16];
  std::snprintf(buf, sizeof buf, "%.3d", n);
  return buf;
}

}  // namespace


// --- day counts --------------------------------------------------------------

int16_t TDtmGnLibre::DiasEntre(rtl::TDateTime pDTFechaIni, rtl::TDateTime pDTFechaFin,
                               const std::string& pStTipoDeCalentario) {
  // 'A' counts real days and 'C' counts commercial ones, with every month taken as 30 days;
  // another letter gives 0. The letter is compared as given, so a lower-case one selects nothing.
  switch (PrimeraLetra(pStTipoDeCalentario)) {
    case 'A':
      // The absolute difference makes the order of the dates irrelevant, and the 1 counts both
      // ends: 10 to 12 March gives 2 + 1 = 3, in either direction.
      return static_cast<int16_t>(rtl::Trunc(std::fabs(pDTFechaFin - pDTFechaIni)) + 1);
    case 'C': {
      uint16_t y1, m1, d1, y2, m2, d2;
      rtl::DecodeDate(pDTFechaIni, y1, m1, d1);
      rtl::DecodeDate(pDTFechaFin, y2, m2, d2);
      // The extra day counts both ends. The February test below compares with whole dates, so a
      // time of day in either date makes it false and the general branch is taken.
      int extra = 1;
      if (m1 == 2 && m2 == 2 && UltimoDiaDelMes(pDTFechaIni) == pDTFechaIni &&
          UltimoDiaDelMes(pDTFechaFin) == pDTFechaFin + 1) {
        // From the last day of a February to the day before the last day of
        // another: both ends count as the 30th.
        ++d2;
        // From 28 February 2023 to 28 February 2024 the start becomes 30, and the end goes from 28
        // to 29 and then to 30. The result is 360 + 0 + 0 + 0, exactly one commercial year.
        ValidarLimFecCalCom(y1, m1, d1);
        ValidarLimFecCalCom(y2, m2, d2);
        extra = 0;
      } else {
        // A start in February keeps its real day here, while the end is always adjusted. From 15
        // January to 31 March 2023 the end becomes 30, and 30 * 2 + (30 - 15) + 1 gives 76.
        if (m1 != 2) ValidarLimFecCalCom(y1, m1, d1);
        ValidarLimFecCalCom(y2, m2, d2);
      }
      return static_cast<int16_t>(360 * (y2 - y1) + 30 * (m2 - m1) + (d2 - d1) + extra);
    }
    default:
      return 0;
  }
}

int16_t TDtmGnLibre::DiasEntreConsol(rtl::TDateTime pDTFechaIni, rtl::TDateTime pDTFechaFin,
                                     const std::string& pStTipoDeCalentario) {
  switch (PrimeraLetra(pStTipoDeCalentario)) {
    case 'A':
      // Unlike DiasEntre this keeps the direction: from 12 back to 10 March gives -2 + 1 = -1.
      return static_cast<int16_t>(rtl::Trunc(pDTFechaFin - pDTFechaIni + 1));
    case 'C': {
      uint16_t y1, m1, d1, y2, m2, d2;
      rtl::DecodeDate(pDTFechaIni, y1, m1, d1);
      rtl::DecodeDate(pDTFechaFin, y2, m2, d2);
      int extra = 1;
      if (m1 == 2 && m2 == 2 && UltimoDiaDelMes(pDTFechaIni) == pDTFechaIni &&
          UltimoDiaDelMes(pDTFechaFin) == pDTFechaFin + 1) {
        ++d2;
        extra = 0;
      }
      // The start is only cut from 31 to 30. A start on the last day of February therefore keeps
      // its number, where DiasEntre may turn it into 30.
      ValidarLimFecCalComInic(y1, m1, d1);
      ValidarLimFecCalCom(y2, m2, d2);
      return static_cast<int16_t>(360 * (y2 - y1) + 30 * (m2 - m1) + (d2 - d1) + extra);
    }
    default:
      return 0;
  }
}

// Takes year and month only to have the same form as ValidarLimFecCalCom, whose February rule does
// not apply to this start day.
void TDtmGnLibre::ValidarLimFecCalComInic(uint16_t&, uint16_t&, uint16_t& pWoDay) {
  if (pWoDay == 31) pWoDay = 30;
}

void TDtmGnLibre::ValidarLimFecCalCom(uint16_t& pWoYear, uint16_t& pWoMonth, uint16_t& pWoDay) {
  if (pWoMonth == 2) {
    // The last day of February counts as the 30th, so that a full February weighs as much as any
    // other month; the 27th is left alone. Only the day is changed, although all three parts come
    // by reference.
    if (pWoDay == (EsBisiesto(pWoYear) ? 29 : 28)) pWoDay = 30;
  } else if (pWoDay == 31) {
    pWoDay = 30;
  }
}

// --- date arithmetic -----------------------------------------------------------

rtl::TDateTime TDtmGnLibre::EncodeDateC(int16_t pSmAno, int16_t pSmMes, int16_t pSmDia) {
  // The 16-bit parts are widened before the carry, so a month outside 1 to 12 is accepted: year
  // 2023, month 13, day 31 is 31 January 2024.
  return EncodeDateCarry(pSmAno, pSmMes, pSmDia);
}

rtl::TDateTime TDtmGnLibre::SumaAFecha(int16_t pSmCantidad, char pChUnidad,
                                       rtl::TDateTime pTDFecha, bool pBoAjusteUnDia) {
  // The extra day goes in before the amount, which matters at a month's end: 30 January 2023 with
  // the adjustment starts from the 31st, and one month later is 28 February.
  if (pBoAjusteUnDia) pTDFecha += 1;
  int y, m, d;
  switch (Upper(pChUnidad)) {
    case 'A':
    case 'Y':
      // Years and months are worked on calendar parts, which drops the time of day; weeks and days
      // are added to the value and keep it. One year after 29 February 2024 is 28 February 2025.
      Decode(pTDFecha, y, m, d);
      return EncodeDateCarry(y + pSmCantidad, m, d);
    case 'M':
      Decode(pTDFecha, y, m, d);
      return EncodeDateCarry(y, m + pSmCantidad, d);
    case 'S':
      return pTDFecha + 7.0 * pSmCantidad;
    case 'D':
      return pTDFecha + pSmCantidad;
    default:
      throw rtl::Exception(kUnidadInvalida);
  }
}

rtl::TDateTime TDtmGnLibre::SumaAFechaComerc(int16_t pSmCantidad, char pChUnidad,
                                             rtl::TDateTime pTDFecha, bool pBoAjusteUnDia,
                                             char pChTipoCalen) {
  // Only a number of days on calendar 'C' is treated as commercial. The unit may come in either
  // case, but the calendar letter must be a capital.
  if (Upper(pChUnidad) != 'D' || pChTipoCalen != 'C')
    return SumaAFecha(pSmCantidad, pChUnidad, pTDFecha, pBoAjusteUnDia);
  if (pBoAjusteUnDia) pTDFecha += 1;
  // Commercial months have 30 days: every 31st inside the span is skipped.
  // The walk runs from the start to the end of the span, both included.
  int dias31 = 0;
  // Two days from 30 January 2023 look at 30 January, 31 January and 1 February. One of them is a
  // 31st, so the result is 30 January + 2 + 1, which is 2 February. A negative amount never enters
  // the loop and simply subtracts days.
  for (int i = 0; i <= pSmCantidad; ++i)
    if (Day(pTDFecha + i) == 31) ++dias31;
  return pTDFecha + pSmCantidad + dias31;
}

uint16_t TDtmGnLibre::Year(rtl::TDateTime pTDFecha) {
  uint16_t y, m, d;
  rtl::DecodeDate(pTDFecha, y, m, d);
  return y;
}

uint16_t TDtmGnLibre::Month(rtl::TDateTime pTDFecha) {
  uint16_t y, m, d;
  rtl::DecodeDate(pTDFecha, y, m, d);
  return m;
}

uint16_t TDtmGnLibre::Day(rtl::TDateTime pTDFecha) {
  uint16_t y, m, d;
  rtl::DecodeDate(pTDFecha, y, m, d);
  return d;
}

rtl::TDateTime TDtmGnLibre::EneroPrimero(rtl::TDateTime pDTFecha) {
  return rtl::EncodeDate(Year(pDTFecha), 1, 1);
}

rtl::TDateTime TDtmGnLibre::DiciembreUltimo(rtl::TDateTime pDTFecha) {
  return rtl::EncodeDate(Year(pDTFecha), 12, 31);
}

rtl::TDateTime TDtmGnLibre::PrimerDiaDelMes(rtl::TDateTime pDTFecha) {
  uint16_t y, m, d;
  rtl::DecodeDate(pDTFecha, y, m, d);
  return rtl::EncodeDate(y, m, 1);
}

rtl::TDateTime TDtmGnLibre::UltimoDiaDelMes(rtl::TDateTime pDTFecha) {
  // Steps to the next month, takes its first day and goes back one. For 31 January 2023 the step
  // gives 28 February, its first day is 1 February, and the day before is 31 January. The result
  // has no time of day, which DiasEntre relies on when it compares.
  return PrimerDiaDelMes(SumaAFecha(1, 'M', pDTFecha, false)) - 1;
}

bool TDtmGnLibre::EsBisiesto(uint16_t Year) { return Bisiesto(Year); }

// --- times ---------------------------------------------------------------------

rtl::TDateTime TDtmGnLibre::SumaATiempo(int16_t pSmCantidad, char pChUnidad,
                                        rtl::TDateTime pTDTiempo) {
  uint16_t wh, wm, ws, wms;
  rtl::DecodeTime(pTDTiempo, wh, wm, ws, wms);
  // Signed copies, because a negative amount takes a part below zero until the carries have run.
  int h = wh, m = wm, s = ws, ms = wms;
  // An unknown unit leaves the time as it was, where SumaAFecha throws.
  switch (Upper(pChUnidad)) {
    case 'H': h += pSmCantidad; break;
    case 'M': m += pSmCantidad; break;
    case 'S': s += pSmCantidad; break;
    case 'L': ms += pSmCantidad; break;
    default: break;
  }
  // Carries run both ways: a negative amount borrows from the next larger unit.
  auto carry = [](int& small, int& large, int base) {
    // Division cuts towards zero, so a negative part needs correcting: 10 seconds minus 25 is -15,
    // giving q = 0 and r = -15, which become r = 45 and q = -1. The minutes then lose one.
    int q = small / base, r = small % base;
    if (r < 0) {
      r += base;
      --q;
    }
    small = r;
    large += q;
  };
  // The smallest unit goes first, because each carry can push the next unit out of its own range.
  carry(ms, s, 1000);
  carry(s, m, 60);
  carry(m, h, 60);
  // Hours do not run into days: below 0 or from 24 the time encoding refuses them.
  return rtl::EncodeTime(static_cast<uint16_t>(h), static_cast<uint16_t>(m),
                         static_cast<uint16_t>(s), static_cast<uint16_t>(ms));
}

std::string TDtmGnLibre::TimeEllapsed(rtl::TDateTime pDtHorInic, rtl::TDateTime pDtHorFina) {
  // To the nearest millisecond: date-times hold milliseconds only up to the
  // float's noise, and cutting 999.99999 ms would drop a whole second.
  const int64_t msDia = 86400000;
  int64_t total = std::llround(static_cast<long double>(pDtHorFina - pDtHorInic) * msDia);
  // A difference of 1.5 days is 129600000 ms: one day, with 43200000 ms left, which is 12 hours.
  // The text is 1D:12H:0M:0S. Whatever remains under a second is dropped.
  int64_t dias = total / msDia;
  int64_t resto = total - dias * msDia;
  int64_t horas = resto / 3600000;
  resto -= horas * 3600000;
  int64_t minutos = resto / 60000;
  resto -= minutos * 60000;
  int64_t segundos = resto / 1000;
  return std::to_string(dias) + "D:" + std::to_string(horas) + "H:" + std::to_string(minutos) +
         "M:" + std::to_string(segundos) + "S.";
}

std::string TDtmGnLibre::FormatearFecha(rtl::TDateTime pTDFecha, const std::string& pStFormato) {
  // Lowers the whole mask, any literal text in it included, so masks may be passed in capitals.
  return rtl::FormatDateTime(rtl::LowerCase(pStFormato), pTDFecha);
}

std::string TDtmGnLibre::FechaServidor(rtl::TDateTime pDTFecha) {
  std::string formato;
  {
    rtl::TIniFile ini(kTextos);
    // The empty default makes an absent setting reach the error below, so that no format is
    // assumed silently. The mask is used as it is written, without the lowering that
    // FormatearFecha does.
    formato = ini.ReadString("FormatoFechaServidor", "Formato", "");
  }
  if (formato.empty()) throw rtl::Exception(kSinFormatoServidor);
  return rtl::FormatDateTime(formato, pDTFecha);
}

std::string TDtmGnLibre::NombreMes(int16_t pSmMes, char pChTipo) {
  static const char* const kLargo[12] = {"ENERO", "FEBRERO", "MARZO", "ABRIL",
                                         "MAYO", "JUNIO", "JULIO", "AGOSTO",
                                         "SEPTIEMBRE", "OCTUBRE", "NOVIEMBRE", "DICIEMBRE"};
  static const char* const kCorto[12] = {"ENE", "FEB", "MAR", "ABR", "MAY", "JUN",
                                         "JUL", "AGO", "SEP", "OCT", "NOV", "DIC"};
  // A month outside 1 to 12 gives an empty text and no error. 'C' selects the full name and any
  // other letter the short one: month 3 is MARZO or MAR.
  if (pSmMes < 1 || pSmMes > 12) return "";
  return pChTipo == 'C' ? kLargo[pSmMes - 1] : kCorto[pSmMes - 1];
}

// --- stopwatches -----------------------------------------------------------------

rtl::TDateTime TDtmGnLibre::Cronometro(uint8_t pByCronometro, char pChAccion) {
  // The action is checked before the number, and in capitals only. Both checks come before the
  // array is touched, since the number becomes an index.
  if (pChAccion != 'I' && pChAccion != 'R') throw rtl::Exception(kAccionInvalida);
  if (pByCronometro < 1 || pByCronometro > gDtInicCronometro.size())
    throw rtl::Exception(kCronometroInvalido);
  rtl::TDateTime& inicio = gDtInicCronometro[pByCronometro - 1];
  rtl::TDateTime ahora = rtl::Now();
  if (pChAccion == 'I') {
    inicio = ahora;
    return ahora;
  }
  // Reading does not stop or restart the stopwatch, so it can be read repeatedly. The elapsed time
  // is in days, as every date-time difference: 0.5 is twelve hours.
  return ahora - inicio;
}

void TDtmGnLibre::IniciarCronometro(uint8_t pByCronometro) { Cronometro(pByCronometro, 'I'); }

rtl::TDateTime TDtmGnLibre::GetTiempoCronometro(uint8_t pByCronometro) {
  return Cronometro(pByCronometro, 'R');
}

// --- rounding ------------------------------------------------------------------------

long double TDtmGnLibre::RedondearFloat(long double pExNumero, int16_t pSmPotenciaDiez) {
  // Ten to a negative power as one over the positive one: exact for the
  // powers a caller passes, where a product of tenths would gather error.
  long double p = 1;
  // The power names the digit to round to: 2 rounds to hundreds and -2 to hundredths.
  for (int i = 0; i < std::abs(static_cast<int>(pSmPotenciaDiez)); ++i) p *= 10;
  if (pSmPotenciaDiez < 0) p = 1 / p;
  long double q = pExNumero / p;
  // Halves go away from zero on either side of it.
  long double a = std::fabs(q);
  // Works on the absolute value and puts the sign back at the end. For -1250 and power 2, q is
  // -12.5, a is 12.5 and r is 13, so the result is -1300.
  long double r = rtl::Int(a) + (rtl::Frac(a) >= 0.5L ? 1 : 0);
  return p * (q < 0 ? -r : r);
}

long double TDtmGnLibre::RedondearValor(long double pNumeroARedondear, int32_t pNumeroDeRedondeo,
                                        TTipoRedondeo pTipoRedondeo) {
  // Tested beforehand because a floating-point division by zero would quietly give infinity or
  // NaN. Zero and NaN get the invalid-operation error, and any other number the zero-divide one.
  if (pNumeroDeRedondeo == 0) {
    if (pNumeroARedondear == 0 || std::isnan(pNumeroARedondear))
      throw rtl::EInvalidOp("Invalid floating point operation");
    throw rtl::EZeroDivide("Floating point division by zero");
  }
  // Narrowing to double first removes noise that only the long double shows, so such a quotient
  // can still count as whole. A whole quotient skips the rounding, which keeps trPorArriba from
  // raising an exact multiple.
  double q = static_cast<double>(pNumeroARedondear / pNumeroDeRedondeo);
  if (rtl::Frac(q) != 0) {
    // The mode acts on the size of the quotient; its sign is put back after.
    long double a = std::fabs(static_cast<long double>(q));
    long double r = rtl::Int(a);
    // For 1249 in steps of 50 the quotient is 24.98: trNormal and trPorArriba give 25 and so 1250,
    // trPorAbajo gives 24 and so 1200. Up means away from zero, so -1249 becomes -1250. An unknown
    // mode leaves the quotient unrounded.
    switch (pTipoRedondeo) {
      case trNormal: if (rtl::Frac(a) >= 0.5L) r += 1; break;
      case trPorArriba: r += 1; break;
      case trPorAbajo: break;
      default: r = a; break;
    }
    q = static_cast<double>(q < 0 ? -r : r);
  }
  return static_cast<long double>(pNumeroDeRedondeo) * q;
}

long double TDtmGnLibre::RedondearVenez(long double pExNumero) {
  long double x = pExNumero;
  // Rounds to two decimals by the third. For 2.346, c is 34.6 and d is 6, so x becomes 2 + 35 /
  // 100 = 2.35. The third decimal is itself rounded first: 2.3449 gives c = 34.49 and d = 5, and
  // so also ends as 2.35.
  long double c = (x - rtl::Int(x)) * 100;
  double fc = static_cast<double>(rtl::Frac(c));
  int64_t d = rtl::Round(static_cast<long double>(fc) * 10);
  if (d >= 5) x = rtl::Int(x) + (rtl::Int(c) + 1) / 100;
  // Cutting the doubled fraction adds one from a half upwards, so a y of 234.9999 left by binary
  // noise still becomes 235. For negative numbers d is never positive and this step does all the
  // rounding: -2.346 gives -234 - 1 = -235, and so -2.35.
  long double y = x * 100;
  return (rtl::Int(y) + rtl::Int(rtl::Frac(y) * 2)) / 100;
}

long double TDtmGnLibre::FormatearFloat(const std::string& pStFormato, long double pExNumero) {
  // The mask does the rounding and the text is read back as a number, so the mask must produce a
  // text that StrToFloat accepts.
  return rtl::StrToFloat(rtl::FormatFloat(pStFormato, pExNumero));
}

// --- number texts ------------------------------------------------------------------------

std::string TDtmGnLibre::FormatearNumero(long double pExNumero, const std::string& pStSeparador,
                                         int16_t pSmDecimales) {
  // Built on the size of the number; a negative one gets one leading minus.
  long double a = std::fabs(pExNumero);
  long double entero = rtl::Int(a);
  // Ten to the decimals in single precision, exact for 0 to 10 decimals.
  float potencia = static_cast<float>(std::pow(10.0L, static_cast<long double>(pSmDecimales)));
  // The fraction is turned into a whole number of the last decimal's units and rounded by the
  // mask: for 1234.5 and two decimals it is 0.5 * 100, the text 50.
  std::string decimales = rtl::FormatFloat("0", rtl::Frac(a) * potencia);
  long double redondeado = 0;
  if (rtl::TryStrToFloat(decimales, redondeado) && redondeado >= potencia) {
    // The fraction rounded up to a whole unit: 0.999 with two decimals is 1.00.
    entero += 1;
    decimales = "0";
  }
  // Decided on the rounded digits and not on the number, so that -0.001 with two decimals gives
  // zero without a minus.
  bool cero = entero == 0 && decimales.find_first_not_of('0') == std::string::npos;
  // The fraction's text has lost its leading zeros, so they are put back on the left: 3.05 with
  // two decimals arrives here as 5 and leaves as 05.
  decimales = CorregirLongitud(pSmDecimales, decimales, 'D', '0', 'D');
  std::string texto = rtl::FormatFloat("0", entero) + pStSeparador + decimales;
  return (pExNumero < 0 && !cero) ? "-" + texto : texto;
}

std::string TDtmGnLibre::FormatFloatDef(const std::string& Format, const rtl::Variant& Value,
                                        long double Default) {
  // Null and anything that does not convert to a number get Default, so the conversion in this
  // line is only made on a value already tried.
  if (EsNumero(Value)) return rtl::FormatFloat(Format, Value.AsDouble());
  return rtl::FormatFloat(Format, Default);
}

std::string TDtmGnLibre::FStFormatearFlotante(long double PExValFlot) {
  std::string s = rtl::FloatToStr(PExValFlot);
  // A number's text has at most one decimal separator, so changing the first comma is enough to
  // give a point.
  auto coma = s.find(',');
  if (coma != std::string::npos) s[coma] = '.';
  return s;
}

// --- texts ----------------------------------------------------------------------------------

std::string TDtmGnLibre::CorregirLongitud(int16_t pSmLongitud, const std::string& pStCadena,
                                          char pChTruncamiento, char pChRelleno,
                                          char pChJustificacion) {
  const long n = pSmLongitud;
  // Lengths are counted in characters, not bytes, so an accented letter counts as one. A text that
  // already fits is returned before any of the option letters is looked at.
  const long len = static_cast<long>(rtl::Utf8Length(pStCadena));
  if (len == n) return pStCadena;
  if (len < n) {
    std::string relleno(static_cast<size_t>(n - len), pChRelleno);
    // The letter says where the text goes, not the filling: AB to five places with '*' is ***AB
    // for 'D' and AB*** for 'I'. Another letter gives an empty text.
    if (pChJustificacion == 'D') return relleno + pStCadena;
    if (pChJustificacion == 'I') return pStCadena + relleno;
    return "";
  }
  // A length of zero or less keeps nothing. Otherwise 'D' cuts at the right end and 'I' at the
  // left: ABCDE to three places is ABC or CDE. The cut is made at a character's byte offset, so no
  // multi-byte letter is split.
  const size_t keep = n > 0 ? static_cast<size_t>(n) : 0;
  if (pChTruncamiento == 'D') return pStCadena.substr(0, rtl::Utf8Offset(pStCadena, keep));
  if (pChTruncamiento == 'I')
    return pStCadena.substr(rtl::Utf8Offset(pStCadena, static_cast<size_t>(len) - keep));
  return "";
}

TArrayPalabras TDtmGnLibre::SepararPalabras(const std::string& pStFrase) {
  TArrayPalabras palabras;
  std::string palabra;
  auto cerrar = [&] {
    // Runs of spaces produce no empty words, and a piece holding only other blanks, such as a tab,
    // is dropped. A word that is kept is stored untrimmed.
    if (!rtl::Trim(palabra).empty()) palabras.push_back(palabra);
    palabra.clear();
  };
  for (char c : pStFrase) {
    if (c == ' ')
      cerrar();
    else
      palabra += c;
  }
  // The last word has no space after it to close it.
  cerrar();
  return palabras;
}

// --- values ------------------------------------------------------------------------------

TArrayVar TDtmGnLibre::IntersecRangNum(const rtl::Variant& pVrRango1Izq,
                                       const rtl::Variant& pVrRango1Der,
                                       const rtl::Variant& pVrRango2Izq,
                                       const rtl::Variant& pVrRango2Der) {
  // The common part runs from the larger left end to the smaller right end: 1 to 10 and 5 to 20
  // give 5 to 10. Ranges that only touch share one point, so 1 to 5 and 5 to 9 give 5 to 5; ranges
  // apart give two nulls.
  const rtl::Variant& izq = pVrRango1Izq > pVrRango2Izq ? pVrRango1Izq : pVrRango2Izq;
  const rtl::Variant& der = pVrRango1Der < pVrRango2Der ? pVrRango1Der : pVrRango2Der;
  if (izq <= der) return {izq, der};
  return {rtl::Variant::Null(), rtl::Variant::Null()};
}

bool TDtmGnLibre::EsFecha(const rtl::Variant& pVrFecha) {
  // Null is ruled out first; for the rest, the conversion itself is the test and its result is
  // dropped. Only a variant error means no, and other errors reach the caller.
  if (pVrFecha.IsNull()) return false;
  try {
    pVrFecha.AsDateTime();
    return true;
  } catch (const rtl::EVariantError&) {
    return false;
  }
}

bool TDtmGnLibre::EsNumero(const rtl::Variant& pVrNumero) {
  // As EsFecha, but any standard exception from the conversion means no. FormatFloatDef,
  // LineaCodificada and LocalQuerys rely on this before they call AsDouble.
  if (pVrNumero.IsNull()) return false;
  try {
    pVrNumero.AsDouble();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// --- file names ----------------------------------------------------------------------------

std::string TDtmGnLibre::GenerarSecuenciaArchivo(const std::string& pStFileName,
                                                 bool pBoUseExist) {
  const std::string carpeta = rtl::ExtractFilePath(pStFileName);
  const std::string ext = rtl::ExtractFileExt(pStFileName);
  std::string base = rtl::ExtractFileName(pStFileName);
  // The extension includes its dot, so the number goes before it: acta.txt becomes acta_001.txt. A
  // name without extension loses nothing here.
  base.resize(base.size() - ext.size());
  // The number is a 16-bit count: past 32767 there is no name to give.
  for (int n = 1; n <= 32767; ++n) {
    std::string candidato = carpeta + base + "_" + Numero3(n) + ext;
    if (!rtl::FileExists(candidato)) return candidato;
    // With pBoUseExist an existing file that nobody holds is acceptable, so the lowest such number
    // is used again. Only a name is returned; the file is not created here.
    if (pBoUseExist && !ArchivoenUso(candidato)) return candidato;
  }
  throw rtl::Exception(kSinNombreLibre + pStFileName);
}

void TDtmGnLibre::GenerarSecuenciaArchivo(const std::string& pStFileName,
                                          const std::string& pStFileExt,
                                          std::string& pStArchivoError) {
  os::Randomize();
  // The drawing gives up once every one of the hundred names has been
  // refused (and in any case after ten thousand draws).
  std::array<bool, 100> rechazado{};
  int rechazados = 0;
  for (int intento = 0; intento < 10000 && rechazados < 100; ++intento) {
    int r = static_cast<int>(os::Random(100));
    pStArchivoError = pStFileName + rtl::FormatFloat("00#", r) + "." + pStFileExt;
    // The name is written to the caller's variable before it is tested, so after the final
    // exception the variable still holds the last name tried.
    if (!rtl::FileExists(pStArchivoError)) return;
    // An existing name is taken when it can be written and nobody holds it.
    if (rtl::TryOpenExclusive(pStArchivoError)) return;
    // A number drawn again is counted once, so rechazados reaches 100 only when each of the
    // hundred names has been refused.
    if (!rechazado[r]) {
      rechazado[r] = true;
      ++rechazados;
    }
  }
  throw rtl::Exception(kSinNombreLibre + pStFileName + "000." + pStFileExt + " a " + pStFileName +
                       "099." + pStFileExt);
}

bool TDtmGnLibre::ArchivoenUso(const std::string& pStFileName) {
  // Asked first so that a file that does not exist is reported as free, whatever the exclusive
  // open would say of it.
  if (!rtl::FileExists(pStFileName)) return false;
  // This platform has no share modes: the unshared open is an exclusive
  // lock, which fails while another holder has the file.
  return !rtl::TryOpenExclusive(pStFileName);
}

// =============================================================================
// The module's description, its connection and the error log
// =============================================================================

namespace {

const char* const kSinPrograma =
    "Error al iniciar Log de Errores: El código de programa no ha sido encontrado en el maestro de programas.";
const char* const kPrefijoGrabarLog = "Error GrabarLog: ";
const char* const kSinBanderas = "No se han iniciado las banderas del proceso";
const char* const kNombreNoValido = "Nombre de tabla o columna no válido para el secuencial: ";
const char* const kOrdenNoValido = "Lista de orden no válida: ";

// Longest text that starts a log row, and the width of the client list's line.
constexpr int kLargoLinea = 1024;
// Pending rows of the cached log that make a write send them all.
constexpr int kLoteCache = 50;

// These parameter names have no underscore after their prefix, unlike those of the GN_DLOGE
// statements; GenerarBandera binds them by exactly these names.
const char* const kInsertaBandera =
    "INSERT INTO GN_DLOGF(ACT_USUA, ACT_HORA, ACT_ESTA,                      COD_EMPR, RMT_LOGP, COD_USUA, "
    "COD_PROG,                      FEC_PROC, RMT_FLAG, TXT_FLAG )               VALUES(:PSTACT_USUA, "
    ":PDTACT_HORA,                      :PSTACT_ESTA, :PSMCOD_EMPR,                      :PINRMT_LOGP,          "
    "                          :PSTCOD_USUA, :PSTCOD_PROG,                      :PDTFEC_PROC, :PINRMT_FLAG,    "
    "                  :PSTTXT_FLAG ) ";

const char* const kLeeContador =
    " SELECT RMT_MAXI  FROM GN_CORMT  WHERE (COD_EMPR = :P_COD_EMPR) AND  (UPPER (NOM_TABL) = UPPER (:P_NOM_TABL)) ";
const char* const kActualizaContador =
    " UPDATE GN_CORMT SET RMT_MAXI = :P_RMT_MAXI  WHERE (COD_EMPR = :P_COD_EMPR) AND  (UPPER (NOM_TABL) = UPPER "
    "(:P_NOM_TABL)) ";
// The parameters of this and the next two statements stand in the order company, session, user,
// program, which is the order in which EjecutarEnServidor packs the values.
const char* const kBorraDetalleLog =
    " DELETE FROM GN_DLOGE  WHERE (COD_EMPR = :PSM_COD_EMPR)    AND (RMT_LOGP = :PIN_RMT_LOGP)    AND "
    "(UPPER(RTRIM(COD_USUA)) = UPPER(RTRIM(:PST_COD_USUA)))    AND (UPPER(RTRIM(COD_PROG)) = "
    "UPPER(RTRIM(:PST_COD_PROG))) ";
const char* const kBorraLog =
    " DELETE FROM GN_LOGPR  WHERE (COD_EMPR = :PSM_COD_EMPR)    AND (RMT_LOGP = :PIN_RMT_LOGP)    AND "
    "(UPPER(RTRIM(COD_USUA)) = UPPER(RTRIM(:PST_COD_USUA)))    AND (UPPER(RTRIM(COD_PROG)) = "
    "UPPER(RTRIM(:PST_COD_PROG))) ";
const char* const kBorraRegistroProc =
    " DELETE FROM GN_RGPRO  WHERE (COD_EMPR = :PSM_COD_EMPR) AND        (RMT_IPRO = :PIN_RMT_IPRO) AND        "
    "(UPPER (COD_USUA) = UPPER (:PST_COD_USUA)) AND        (UPPER (COD_PROG) = UPPER (:PST_COD_PROG)) ";

// With no column list, the values go to the table's columns by position, so GN_CORMT must have
// just these three in this order.
const char* const kInsertaContador = " INSERT INTO GN_CORMT  VALUES (:P_COD_EMPR, UPPER (:P_NOM_TABL), :P_RMT_MAXI) ";

// The bracketed prefixes the data-access layers put before a database's
// message, and the owner prefix of object names, in the order removed.
const char* const kPrefijosError[] = {"[Phys]",
                                      "[ODBC]",
                                      "[Microsoft]",
                                      "[SQL Server Native Client 10.0]",
                                      "[SQL Server Native Client 11.0]",
                                      "[SQL Server Native Client 12.0]",
                                      "[SQL Server]",
                                      "dbo.",
                                      "[Firedac]"};

template <class F>
F* Campo(rtl::TComponent* owner, data::TDataSet* ds, const char* column, int size = -1,
         const char* label = "") {
  // The component's name is the dataset's name plus the column, as in QryPaiscod_pais. The dataset
  // must therefore have its name already, and two datasets can have a column of the same name
  // under one owner.
  F* f = data::NewField<F>(owner, ds->Name() + column, ds, column, size);
  f->DisplayLabel = label;
  return f;
}

data::TStringField* CampoFijo(rtl::TComponent* owner, data::TDataSet* ds, const char* column, int size,
                              bool required) {
  auto* f = Campo<data::TStringField>(owner, ds, column, size);
  f->SetFixedChar(true);
  f->Required = required;
  return f;
}

template <class F>
F* Clave(F* f) {
  // Replaces the provider flags instead of adding to them. A key column is both written and used
  // to find its row when cached changes are applied.
  f->ProviderFlags = data::pfInUpdate | data::pfInWhere | data::pfInKey;
  return f;
}

template <class F>
F* Requerido(F* f) {
  f->Required = true;
  return f;
}

void Lineas(rtl::TStringList& sql, std::initializer_list<const char*> lines) {
  sql.Clear();
  for (const char* l : lines) sql.Add(l);
}

pkg::YQuery* Consulta(rtl::TComponent* owner, const char* name) {
  auto* q = owner->Create<pkg::YQuery>(name);
  q->Company = 0;
  q->DebugMode = false;
  q->YLogSQL = false;
  return q;
}

pkg::YClientDataSet* ListaGeografica(rtl::TComponent* owner, const char* name, const char* sql,
                                     const char* filter) {
  auto* q = owner->Create<pkg::YClientDataSet>(name);
  q->Company = 0;
  q->YAuditFields = false;
  q->SQL().Clear();
  q->SQL().Add(sql);
  // The filter acts on rows already fetched and hides those whose code is not above zero, so
  // Locate cannot land on them. The dataset stays closed until LocalQuerys opens it.
  q->SetFilter(filter);
  q->SetFiltered(true);
  return q;
}

// A report adapter that shows the layout only the fields named, each under
// its own name.
report::TfrxDBDataset* Adaptador(rtl::TComponent* owner, const char* name, const char* userName,
                                 std::initializer_list<const char*> fields) {
  auto* a = owner->Create<report::TfrxDBDataset>(name);
  a->UserName = userName;
  a->CloseDataSource = false;
  a->BCDToCurrency = false;
  // Each alias is written as field=shown name, with the same name on both sides.
  for (const char* f : fields) a->FieldAliases.push_back(std::string(f) + "=" + f);
  return a;
}

// The executable's file name without its folder and with every ".exe" in it
// removed, as the suite names a program that did not say its code.
std::string ProgramaDelEjecutable() {
  std::error_code ec;
  // The link names the running executable on Linux. If it cannot be read the result is empty,
  // which InicLog refuses and InicBanderas accepts.
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::string();
  return rtl::StringReplace(exe.filename().string(), ".exe", "", rtl::rfReplaceAll | rtl::rfIgnoreCase);
}

// For values compared with UPPER(RTRIM(column)) in statements that raise the parameter but do not
// trim it.
std::string Mayusculas(const std::string& s) { return rtl::AnsiUpperCase(rtl::Trim(s)); }

// A schema name that may stand in a statement's text: letters, digits and
// underscores, not starting with a digit.
bool EsNombreDeEsquema(const std::string& s) {
  // Table and column names cannot be passed as parameters, so they are checked before they are
  // joined to a statement. A dot is refused as well, which is why EsListaDeOrden splits a
  // qualified name and checks its parts.
  if (s.empty() || (s[0] >= '0' && s[0] <= '9')) return false;
  for (char c : s)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

}  // namespace

TDtmGnLibre::TDtmGnLibre(rtl::TComponent* owner) : rtl::TDataModule(owner) {
  std::string name = "DtmGnLibre";
  // The first module under an owner is DtmGnLibre, the next DtmGnLibre_1, then DtmGnLibre_2.
  // Without an owner there is nothing to clash with and the plain name stays. BuscarDataset looks
  // for the underscore in an owner's name.
  for (int n = 1; owner && owner->FindComponent(name); ++n) name = "DtmGnLibre_" + std::to_string(n);
  SetName(name);

  QryPais = ListaGeografica(this, "QryPais", "select * from gn_paise", "cod_pais > 0");
  QryPaiscod_pais = Campo<data::TSmallintField>(this, QryPais, "cod_pais", -1, "Pais");
  QryPaisnom_pais = Campo<data::TStringField>(this, QryPais, "nom_pais", 40, "Nombre Pais");
  QryPaisabr_pais = Campo<data::TStringField>(this, QryPais, "abr_pais", 8);
  QryPaisind_pais = Campo<data::TIntegerField>(this, QryPais, "ind_pais");
  QryPaiscod_mone = Campo<data::TSmallintField>(this, QryPais, "cod_mone");
  QryPaisact_usua = Campo<data::TStringField>(this, QryPais, "act_usua", 8);
  QryPaisact_hora = Campo<data::TDateTimeField>(this, QryPais, "act_hora");
  QryPaisact_esta = Campo<data::TStringField>(this, QryPais, "act_esta", 1);

  QryDpto = ListaGeografica(this, "QryDpto",
                            "select  cod_pais,cod_dpto,nom_mpio from gn_divip where  cod_mpio =  0",
                            "cod_dpto > 0");
  QryDptocod_dpto = Campo<data::TSmallintField>(this, QryDpto, "cod_dpto");
  QryDptonom_mpio = Campo<data::TStringField>(this, QryDpto, "nom_mpio", 30, "Nombre Departamento");
  QryDptocod_pais = Campo<data::TSmallintField>(this, QryDpto, "cod_pais");

  QryMpio = ListaGeografica(
      this, "QryMpio",
      "select   cod_pais,cod_dpto,cod_mpio,nom_mpio from gn_divip where   cod_mpio  >  0 and cod_loca = 0",
      "cod_mpio > 0");
  QryMpiocod_pais = Campo<data::TSmallintField>(this, QryMpio, "cod_pais");
  QryMpiocod_dpto = Campo<data::TSmallintField>(this, QryMpio, "cod_dpto");
  QryMpiocod_mpio = Campo<data::TSmallintField>(this, QryMpio, "cod_mpio");
  QryMpionom_mpio = Campo<data::TStringField>(this, QryMpio, "nom_mpio", 30);

  // No field components are made for this list, so LocalQuerys reads its name column with
  // FieldByName.
  QryLoca = ListaGeografica(
      this, "QryLoca", "select cod_pais,cod_dpto,cod_mpio,cod_loca,nom_mpio from gn_divip where cod_loca > 0",
      "cod_loca > 0");

  CdsRptErrores = Create<data::TClientDataSet>("CdsRptErrores");
  CdsRptErroresTXT_ERRO = Campo<data::TStringField>(this, CdsRptErrores, "TXT_ERRO", kLargoLinea);

  RptErrores = Create<report::TfrxReport>("RptErrores");
  frxDtsErrorres = Adaptador(this, "frxDtsErrorres", "CdsRptErrores", {"TXT_ERRO"});
  frxDtsGnEmpre = Adaptador(this, "frxDtsGnEmpre", "QryGnEmpre", {"NOM_EMPR", "NIT_EMPR", "PAI_EMPR", "BMP_REPO"});

  CdsRptErrorAux = Create<data::TClientDataSet>("CdsRptErrorAux");
  CdsRptErrorAuxTEX_EROR = Campo<data::TMemoField>(this, CdsRptErrorAux, "TEX_EROR");

  QryTemporal = Consulta(this, "QryTemporal");

  QryInsGnDloge = Consulta(this, "QryInsGnDloge");
  Lineas(QryInsGnDloge->SQL(), {"SELECT ACT_USUA, ACT_HORA, ACT_ESTA,", "COD_EMPR, RMT_LOGP, COD_USUA,",
                                "COD_PROG, FEC_PROC, RMT_ERRO,", "RMT_THRD, TXT_ERRO", "FROM GN_DLOGE"});

  // The server and the password are settings of the installation: none is
  // built in.
  DBGnLibre = Create<pkg::YDatabase>("DBGnLibre");
  DBGnLibre->Params().Set("SERVER", "");
  DBGnLibre->Params().Set("DATABASE", "ZENVAR");
  DBGnLibre->Params().Set("USER_NAME", "ZENVAR");
  DBGnLibre->Params().Set("PASSWORD", "");
  DBGnLibre->SetDriverName("MSSQL");
  DBGnLibre->LoginPrompt = false;
  DBGnLibre->YTransac = false;
  DBGnLibre->YIsolationLevel = 0;

  QryUpdGnDloge = Consulta(this, "QryUpdGnDloge");
  Lineas(QryUpdGnDloge->SQL(),
         {" UPDATE GN_DLOGE SET ", " TXT_ERRO = CAST(TXT_ERRO AS NVARCHAR(MAX)) + CHAR(13) + CHAR(10) + :PST_TXT_ERRO ",
          " WHERE COD_EMPR = :PSM_COD_EMPR ", "   AND RMT_LOGP = :PIN_RMT_LOGP ",
          "   AND UPPER(RTRIM(COD_USUA)) = UPPER(:PST_COD_USUA) ", "   AND UPPER(RTRIM(COD_PROG)) = UPPER(:PST_COD_PROG) ",
          "   AND RMT_THRD = :PIN_RMT_THRD "});

  QryGnProgr = Consulta(this, "QryGnProgr");
  Lineas(QryGnProgr->SQL(), {"SELECT COD_PROG", "FROM GN_PROGR", "WHERE UPPER (COD_PROG) = UPPER (:PSTCODPROG)"});
  // The statement has to be in place first, because its text is what gives the query this
  // parameter.
  QryGnProgr->ParamByName("PSTCODPROG").DataType = data::ftString;
  QryGnProgrCOD_PROG = Clave(CampoFijo(this, QryGnProgr, "COD_PROG", 8, true));

  QryGnDloge = Create<pkg::YClientDataSet>("QryGnDloge");
  QryGnDloge->Company = 0;
  QryGnDloge->YAuditFields = false;
  QryGnDloge->ProviderName = "DtsPGnDloge";
  QryGnDloge->Params().CreateParam(data::ftSmallint, "PSM_COD_EMPR", data::ptInput);
  QryGnDloge->Params().CreateParam(data::ftInteger, "PIN_RMT_LOGP", data::ptInput);
  QryGnDloge->Params().CreateParam(data::ftString, "PST_COD_PROG", data::ptInput);
  QryGnDlogeCOD_EMPR = Requerido(Campo<data::TSmallintField>(this, QryGnDloge, "COD_EMPR"));
  QryGnDlogeRMT_LOGP = Requerido(Campo<data::TIntegerField>(this, QryGnDloge, "RMT_LOGP"));
  QryGnDlogeCOD_USUA = CampoFijo(this, QryGnDloge, "COD_USUA", 8, true);
  QryGnDlogeCOD_PROG = CampoFijo(this, QryGnDloge, "COD_PROG", 8, true);
  QryGnDlogeFEC_PROC = Requerido(Campo<data::TDateTimeField>(this, QryGnDloge, "FEC_PROC"));
  QryGnDlogeRMT_ERRO = Requerido(Campo<data::TIntegerField>(this, QryGnDloge, "RMT_ERRO"));
  QryGnDlogeTXT_ERRO = Campo<data::TMemoField>(this, QryGnDloge, "TXT_ERRO");

  frxDtsGnDloge = Adaptador(this, "frxDtsGnDloge", "QryGnDloge",
                            {"COD_EMPR", "RMT_LOGP", "COD_USUA", "COD_PROG", "FEC_PROC", "RMT_ERRO", "TXT_ERRO"});

  QryInsGnDlogeCache = Create<db::TADQuery>("QryInsGnDlogeCache");
  QryInsGnDlogeCache->CachedUpdates = true;
  // The condition is never true, so opening brings the columns without reading any of the log. The
  // dataset only gathers new rows, which CachedUpdates holds back until AplicarLogCache.
  Lineas(QryInsGnDlogeCache->SQL(), {"SELECT ACT_USUA, ACT_HORA, ACT_ESTA,", "COD_EMPR, RMT_LOGP, COD_USUA,",
                                     "COD_PROG, FEC_PROC, RMT_ERRO,", "RMT_THRD, TXT_ERRO", "FROM GN_DLOGE",
                                     "WHERE 1 = 0"});
  {
    db::TADQuery* q = QryInsGnDlogeCache;
    QryInsGnDlogeCacheACT_USUA = Requerido(Campo<data::TStringField>(this, q, "ACT_USUA", 8));
    QryInsGnDlogeCacheACT_HORA = Requerido(Campo<data::TDateTimeField>(this, q, "ACT_HORA"));
    QryInsGnDlogeCacheACT_ESTA = CampoFijo(this, q, "ACT_ESTA", 1, true);
    QryInsGnDlogeCacheCOD_EMPR = Clave(Requerido(Campo<data::TSmallintField>(this, q, "COD_EMPR")));
    QryInsGnDlogeCacheRMT_LOGP = Clave(Requerido(Campo<data::TIntegerField>(this, q, "RMT_LOGP")));
    QryInsGnDlogeCacheCOD_USUA = Clave(CampoFijo(this, q, "COD_USUA", 8, true));
    QryInsGnDlogeCacheCOD_PROG = Clave(CampoFijo(this, q, "COD_PROG", 8, true));
    QryInsGnDlogeCacheFEC_PROC = Requerido(Campo<data::TDateTimeField>(this, q, "FEC_PROC"));
    // The database numbers this column, so the field is read-only and its flags leave out
    // pfInUpdate to keep it from being written. InicLogCache lifts the read-only state for the ORA
    // driver.
    QryInsGnDlogeCacheRMT_ERRO = Campo<db::TADAutoIncField>(this, q, "RMT_ERRO");
    QryInsGnDlogeCacheRMT_ERRO->ReadOnly = true;
    QryInsGnDlogeCacheRMT_ERRO->AutoIncrementSeed = 1;
    QryInsGnDlogeCacheRMT_ERRO->AutoIncrementStep = 1;
    QryInsGnDlogeCacheRMT_ERRO->ProviderFlags = data::pfInWhere | data::pfInKey;
    QryInsGnDlogeCacheRMT_THRD = Clave(Requerido(Campo<data::TIntegerField>(this, q, "RMT_THRD")));
    QryInsGnDlogeCacheTXT_ERRO = Campo<data::TMemoField>(this, q, "TXT_ERRO");
  }

  // Counts the rows with the current log key; EscribirLinea uses the count to choose between
  // QryGnDlogeIns and QryUpdGnDloge.
  QryGnDlogeCount = Consulta(this, "QryGnDlogeCount");
  Lineas(QryGnDlogeCount->SQL(),
         {"SELECT COUNT(COD_EMPR) AS CONTEO", "FROM GN_DLOGE", "WHERE COD_EMPR = :PSM_COD_EMPR",
          "  AND RMT_LOGP = :PIN_RMT_LOGP", "  AND UPPER(RTRIM(COD_USUA)) = UPPER(:PST_COD_USUA)",
          "  AND UPPER(RTRIM(COD_PROG)) = UPPER(:PST_COD_PROG)", "  AND RMT_THRD = :PIN_RMT_THRD"});
  QryGnDlogeCount->ParamByName("PSM_COD_EMPR").DataType = data::ftSmallint;
  QryGnDlogeCount->ParamByName("PIN_RMT_LOGP").DataType = data::ftInteger;
  QryGnDlogeCount->ParamByName("PST_COD_USUA").DataType = data::ftString;
  QryGnDlogeCount->ParamByName("PST_COD_PROG").DataType = data::ftString;
  QryGnDlogeCount->ParamByName("PIN_RMT_THRD").DataType = data::ftInteger;

  QryGnDlogeIns = Consulta(this, "QryGnDlogeIns");

  // Every stored query runs on the module's own connection until a log or
  // the flags are started on another; QryTemporal is stored with none.
  for (rtl::TComponent* c : ComponentList())
    if (auto* q = dynamic_cast<db::TADQuery*>(c); q && q != QryTemporal) q->SetConnection(DBGnLibre);

  // Has to come after the adapters and the datasets are created, since it joins them to the
  // report.
  DescribirReporteErrores();

  // Event bindings.
  DBGnLibre->AfterConnect = [this](rtl::TObject* sender) { DBGnLibreAfterConnect(sender); };
  RptErrores->OnGetValue = [this](const std::string& name, rtl::Variant& value) {
    RptErroresGetValue(name, value);
  };
}

TDtmGnLibre::~TDtmGnLibre() {
  // The flags' query has no owner and runs on DBGnLibre: it goes first.
  delete gQrTemporalB;
  gQrTemporalB = nullptr;
}

// --- the connection ---------------------------------------------------------------------

void TDtmGnLibre::DBGnLibreAfterConnect(rtl::TObject*) {
  // Sets the session to day-month-year, so that a date text such as 05/03/2024 is read as 5 March.
  // These are session settings and must be repeated at each connection; other drivers get none.
  const std::string driver = rtl::UpperCase(DBGnLibre->DriverName());
  if (driver == "MSSQL") {
    DBGnLibre->ExecSQL("SET NOCOUNT OFF");
    DBGnLibre->ExecSQL("SET DATEFORMAT dmy");
  } else if (driver == "ORA") {
    DBGnLibre->ExecSQL("ALTER SESSION SET NLS_DATE_FORMAT = 'DD/MM/YYYY'");
  }
}

int16_t TDtmGnLibre::VersionMSSQL() {
  std::string texto;
  try {
    rtl::TIniFile ini(kTextosVersion);
    // 65 is the answer in each doubtful case: no setting, a text that is not a number, or a file
    // that raises an error.
    texto = ini.ReadString("VERSION", "MSSQL", "65");
  } catch (const rtl::Exception&) {
    return 65;
  }
  return static_cast<int16_t>(static_cast<uint16_t>(rtl::StrToIntDef(rtl::Trim(texto), 65)));
}

// --- error log ------------------------------------------------------------------------

std::string TDtmGnLibre::LimpiarMensajeError(const std::string& pStMensaje) {
  std::string s = pStMensaje;
  // Each prefix is removed wherever it stands and in any case, not just at the start: "[ODBC]Falta
  // dbo.GN_PROGR" becomes "Falta GN_PROGR".
  for (const char* patron : kPrefijosError) s = rtl::StringReplace(s, patron, "", rtl::rfReplaceAll | rtl::rfIgnoreCase);
  return s;
}

std::string TDtmGnLibre::LineaCodificada(const rtl::Variant& pVaCodigo, const std::string& pStMensaje) {
  // A numeric code is written without decimals and any other code as its text: code 12 with the
  // message Falta gives "<b>12</b>  Falta".
  std::string codigo = EsNumero(pVaCodigo) ? rtl::FormatFloat("0", pVaCodigo.AsDouble()) : rtl::VarToStr(pVaCodigo);
  return "<b>" + codigo + "</b>  " + pStMensaje;
}

void TDtmGnLibre::AbrirListaErrores() {
  // The dataset must be open before it can be emptied. It is created only once, and later calls
  // just clear the lines of the run before.
  if (!CdsRptErrores->Active()) CdsRptErrores->CreateDataSet();
  CdsRptErrores->EmptyDataSet();
}

void TDtmGnLibre::InicLog(const std::string& pStNomProg, int16_t pSmCodigoEmpresa, int32_t pInSessionID,
                          pkg::YDatabase* pDataBase, const std::string& pStCodUsua, rtl::TDateTime pDtFecProc,
                          const std::string&, int32_t pInThreadID) {
  if (!pDataBase) throw rtl::EInvalidPointer("InicLog: no se ha dado la conexión del log");
  gBoCacheLogErrores = false;
  // Closes the program query however InicLog ends, by exception too. Errors of the close are
  // swallowed, because an exception leaving a destructor during unwinding would end the program.
  struct CerrarProgr {
    pkg::YQuery* q;
    ~CerrarProgr() {
      try {
        q->Close();
      } catch (...) {
      }
    }
  } cerrar{QryGnProgr};

  // A user already set is kept, while program, company and error flag are replaced at each call.
  if (rtl::Trim(gStCodUsua).empty()) gStCodUsua = pStCodUsua;
  gStCodProg = pStNomProg;
  gSmCodigoEmpresa = pSmCodigoEmpresa;
  gBoIndErro = false;
  AbrirListaErrores();
  // Moves all the stored queries, QryTemporal included this time, to the caller's connection. It
  // must happen before QryGnProgr is opened below and before the connection's driver is asked for.
  for (rtl::TComponent* c : ComponentList())
    if (auto* q = dynamic_cast<db::TADQuery*>(c)) q->SetConnection(pDataBase);

  if (rtl::Trim(gStCodProg).empty()) gStCodProg = ProgramaDelEjecutable();
  if (rtl::Trim(gStCodProg).empty()) throw rtl::Exception(kSinPrograma);

  // Closed first, so that the query runs again with the new code. The comparison ignores case, and
  // the code as the program table spells it then replaces the one given, so that log rows carry
  // that spelling.
  QryGnProgr->Close();
  QryGnProgr->ParamByName("PSTCODPROG").SetAsString(gStCodProg);
  QryGnProgr->Open();
  gStCodProg = QryGnProgr->IsEmpty() ? std::string() : rtl::Trim(QryGnProgrCOD_PROG->AsString());

  gDtFecProc = pDtFecProc;
  // With company, user and program, the session and thread complete the key of a log row. Two
  // threads of one session thus write to separate rows.
  gInRmtLogP = pInSessionID;
  gInRmtThrd = pInThreadID;

  // The statement is written anew for the connection just given, as joining texts differs: MSSQL
  // uses + on a cast column, and the other drivers use ||. The new line goes after a line break at
  // the end of the stored text.
  QryUpdGnDloge->Close();
  QryUpdGnDloge->SQL().Clear();
  QryUpdGnDloge->SQL().Add(" UPDATE GN_DLOGE SET ");
  if (pDataBase->DriverName() == "MSSQL")
    QryUpdGnDloge->SQL().Add(" TXT_ERRO = CAST(TXT_ERRO AS NVARCHAR(MAX)) + CHAR(13) + CHAR(10) + :PST_TXT_ERRO ");
  else
    QryUpdGnDloge->SQL().Add(" TXT_ERRO = TXT_ERRO || CHR(13)||CHR(10) || :PST_TXT_ERRO ");
  for (const char* l : {" WHERE COD_EMPR = :PSM_COD_EMPR ", "   AND RMT_LOGP = :PIN_RMT_LOGP ",
                        "   AND UPPER(RTRIM(COD_USUA)) = UPPER(:PST_COD_USUA) ",
                        "   AND UPPER(RTRIM(COD_PROG)) = UPPER(:PST_COD_PROG) ", "   AND RMT_THRD = :PIN_RMT_THRD "})
    QryUpdGnDloge->SQL().Add(l);

  // On ORA the statement also names RMT_ERRO. EscribirLinea sets PIN_RMT_ERRO under the same test,
  // so the two conditions must stay alike, or it would set a parameter the statement does not
  // have.
  const bool ora = QryGnDlogeIns->Connection() && QryGnDlogeIns->Connection()->DriverName() == "ORA";
  QryGnDlogeIns->Close();
  QryGnDlogeIns->SQL().Clear();
  for (const char* l : {" INSERT INTO GN_DLOGE (ACT_USUA, ACT_HORA, ACT_ESTA, ",
                        "                       COD_EMPR, RMT_LOGP, COD_USUA, ", "                       COD_PROG, FEC_PROC, ",
                        "                       RMT_THRD, TXT_ERRO  "})
    QryGnDlogeIns->SQL().Add(l);
  if (ora) QryGnDlogeIns->SQL().Add(", RMT_ERRO ");
  for (const char* l : {") ", " VALUES (:PST_ACT_USUA, :PDT_ACT_HORA, :PST_ACT_ESTA, ",
                        "         :PSM_COD_EMPR, :PIN_RMT_LOGP, :PST_COD_USUA, ", "         :PST_COD_PROG, :PDT_FEC_PROC, ",
                        "         :PIN_RMT_THRD, :PST_TXT_ERRO  "})
    QryGnDlogeIns->SQL().Add(l);
  if (ora) QryGnDlogeIns->SQL().Add(", :PIN_RMT_ERRO ");
  QryGnDlogeIns->SQL().Add(") ");
}

void TDtmGnLibre::InicLogCache(const std::string& pStNomProg, int16_t pSmCodigoEmpresa, int32_t pInSessionID,
                               pkg::YDatabase* pDataBase, const std::string& pStCodUsua, rtl::TDateTime pDtFecProc,
                               const std::string& pStSqlQbe, int32_t pInThreadID) {
  InicLog(pStNomProg, pSmCodigoEmpresa, pInSessionID, pDataBase, pStCodUsua, pDtFecProc, pStSqlQbe, pInThreadID);
  db::TADConnection* c = QryInsGnDlogeCache->Connection();
  if (c && c->DriverName() == "ORA") {
    // The library numbers the row itself there (0), so the field is written.
    QryInsGnDlogeCacheRMT_ERRO->ReadOnly = false;
    QryInsGnDlogeCacheRMT_ERRO->AutoGenerateValue = db::arNone;
    QryInsGnDlogeCacheRMT_ERRO->ServerAutoIncrement = false;
  }
  // Raised last because InicLog clears it; if anything above throws, lines keep being written
  // directly.
  gBoCacheLogErrores = true;
}

void TDtmGnLibre::AplicarLogCache() {
  if (QryInsGnDlogeCache->ChangeCount() <= 0) return;
  // The limit of -1 lets the update go on past rows that fail, and the result is the number of
  // errors. Only with none are the changes marked as sent; otherwise they stay pending for a later
  // call. EscribirLinea calls this at fifty rows, so a smaller remainder waits until it is called
  // again.
  if (QryInsGnDlogeCache->ApplyUpdates(-1) == 0) QryInsGnDlogeCache->CommitUpdates();
}

void TDtmGnLibre::EscribirLinea(const std::string& pStInicio, const std::string& pStLinea) {
  // QryInsGnDloge is not run here: it only supplies the log's connection, which InicLog gave to
  // all the queries.
  db::TADConnection* log = QryInsGnDloge->Connection();
  const bool mssql = log && rtl::UpperCase(log->DriverName()) == "MSSQL";
  auto nocountOn = [&] {
    if (mssql) log->ExecSQL("SET NOCOUNT ON");
  };
  try {
    // In cached mode every line becomes a row of its own and takes pStInicio. In direct mode the
    // first line makes a row and later ones are added to its text.
    if (gBoCacheLogErrores) {
      db::TADQuery* q = QryInsGnDlogeCache;
      if (!q->Active()) q->Open();
      q->Append();
      QryInsGnDlogeCacheACT_USUA->SetAsString(gStCodUsua);
      QryInsGnDlogeCacheACT_HORA->SetAsDateTime(rtl::Now());
      QryInsGnDlogeCacheACT_ESTA->SetAsString("A");
      QryInsGnDlogeCacheCOD_EMPR->SetAsInteger(gSmCodigoEmpresa);
      QryInsGnDlogeCacheRMT_LOGP->SetAsInteger(gInRmtLogP);
      QryInsGnDlogeCacheCOD_USUA->SetAsString(gStCodUsua);
      QryInsGnDlogeCacheCOD_PROG->SetAsString(gStCodProg);
      QryInsGnDlogeCacheFEC_PROC->SetAsDateTime(gDtFecProc);
      if (q->Connection() && q->Connection()->DriverName() == "ORA") QryInsGnDlogeCacheRMT_ERRO->SetAsInteger(0);
      QryInsGnDlogeCacheRMT_THRD->SetAsInteger(gInRmtThrd);
      QryInsGnDlogeCacheTXT_ERRO->SetAsString(pStInicio);
      q->Post();
      if (q->ChangeCount() >= kLoteCache) AplicarLogCache();
    } else {
      // Makes the server report affected rows while the log statements run. Both ways out of this
      // method turn the setting on again.
      if (mssql) log->ExecSQL("SET NOCOUNT OFF");
      try {
        QryGnDlogeCount->Close();
        QryGnDlogeCount->ParamByName("PSM_COD_EMPR").SetAsSmallInt(gSmCodigoEmpresa);
        QryGnDlogeCount->ParamByName("PIN_RMT_LOGP").SetAsInteger(gInRmtLogP);
        // Trimmed and raised here because the statement trims only its column. The insert further
        // down stores user and program as they are.
        QryGnDlogeCount->ParamByName("PST_COD_USUA").SetAsString(Mayusculas(gStCodUsua));
        QryGnDlogeCount->ParamByName("PST_COD_PROG").SetAsString(Mayusculas(gStCodProg));
        QryGnDlogeCount->ParamByName("PIN_RMT_THRD").SetAsInteger(gInRmtThrd);
        QryGnDlogeCount->Open();
        const int32_t conteo = QryGnDlogeCount->FieldByName("CONTEO")->AsInteger();
        QryGnDlogeCount->Close();
        // The first line under this key inserts a row with pStInicio and the following ones append
        // pStLinea. With GrabarLog, a line of 1500 characters is cut to 1024 when it starts the
        // row and is added whole when it does not.
        if (conteo <= 0) {
          pkg::YQuery* q = QryGnDlogeIns;
          q->Close();
          q->ParamByName("PST_ACT_USUA").SetAsString(gStCodUsua);
          q->ParamByName("PDT_ACT_HORA").SetAsDateTime(rtl::Now());
          q->ParamByName("PST_ACT_ESTA").SetAsString("A");
          q->ParamByName("PSM_COD_EMPR").SetAsInteger(gSmCodigoEmpresa);
          q->ParamByName("PIN_RMT_LOGP").SetAsInteger(gInRmtLogP);
          q->ParamByName("PST_COD_USUA").SetAsString(gStCodUsua);
          q->ParamByName("PST_COD_PROG").SetAsString(gStCodProg);
          q->ParamByName("PDT_FEC_PROC").SetAsDateTime(gDtFecProc);
          if (q->Connection() && q->Connection()->DriverName() == "ORA") q->ParamByName("PIN_RMT_ERRO").SetAsInteger(0);
          q->ParamByName("PIN_RMT_THRD").SetAsInteger(gInRmtThrd);
          q->ParamByName("PST_TXT_ERRO").SetAsString(pStInicio);
          q->ExecSQL();
        } else {
          pkg::YQuery* q = QryUpdGnDloge;
          q->Close();
          q->ParamByName("PST_TXT_ERRO").SetAsString(pStLinea);
          q->ParamByName("PSM_COD_EMPR").SetAsSmallInt(gSmCodigoEmpresa);
          q->ParamByName("PIN_RMT_LOGP").SetAsInteger(gInRmtLogP);
          q->ParamByName("PST_COD_USUA").SetAsString(Mayusculas(gStCodUsua));
          q->ParamByName("PST_COD_PROG").SetAsString(Mayusculas(gStCodProg));
          q->ParamByName("PIN_RMT_THRD").SetAsInteger(gInRmtThrd);
          q->ExecSQL();
        }
      } catch (rtl::Exception& e) {
        // The exception is caught by reference, changed and thrown on, so the caller still gets
        // its own type with the prefix in front. Errors of the cached branch do not pass here and
        // keep their text.
        e.Message = kPrefijoGrabarLog + e.Message;
        throw;
      }
    }
  } catch (...) {
    // The original failure is the one the caller must see.
    try {
      nocountOn();
    } catch (...) {
    }
    throw;
  }
  nocountOn();
}

void TDtmGnLibre::GrabarLog(const rtl::Variant& pVaCodigo, const std::string& pStMenErro) {
  const std::string mensaje = LimpiarMensajeError(pStMenErro);
  // Raised before the line is written, so the run counts as having errors even if the log cannot
  // be reached.
  gBoIndErro = true;
  const std::string linea = LineaCodificada(pVaCodigo, mensaje);
  EscribirLinea(data::text::CutChars(linea, kLargoLinea), linea);
}

void TDtmGnLibre::GrabarLogQ2(const std::string& pStMenErro) {
  gBoIndErro = true;
  const std::string mensaje = LimpiarMensajeError(pStMenErro);
  // Passes the message without a code and without the cut that GrabarLog makes, so a first line
  // goes in whole as well.
  EscribirLinea(mensaje, mensaje);
}

void TDtmGnLibre::GrabarTitulo(const std::string& pStMenErro) {
  // Goes to the text file gTxArcErro and not to the log table; the format adds one space after the
  // text.
  gTxArcErro.WriteLn(rtl::Format("%s ", {rtl::Variant(pStMenErro)}));
}

// Only reports the closing time. It sends no cached rows and leaves the connection and the list as
// they are.
void TDtmGnLibre::CerrarLog(rtl::TDateTime, rtl::TDateTime& pDtHorFina) { pDtHorFina = rtl::Now(); }

// --- client-side error list --------------------------------------------------------------

void TDtmGnLibre::InicLog() {
  // The start for a program that logs only to the list in memory: it touches no connection and
  // stores no key.
  gBoCacheLogErrores = false;
  gBoIndErro = false;
  AbrirListaErrores();
}

void TDtmGnLibre::AgregarAListaErrores(const std::string& pStTexto) {
  // The list must be open, which both forms of InicLog see to through AbrirListaErrores.
  CdsRptErrores->Append();
  CdsRptErroresTXT_ERRO->SetAsString(pStTexto);
  CdsRptErrores->Post();
}

void TDtmGnLibre::GrabarLogCli(const rtl::Variant& pVaCodigo, const std::string& pStMenErro) {
  gBoIndErro = true;
  const std::string mensaje = LimpiarMensajeError(pStMenErro);
  // The message is trimmed before the code is joined to it, and the cut is made on the whole line,
  // tags included, to fit the width of the list's field.
  AgregarAListaErrores(data::text::CutChars(LineaCodificada(pVaCodigo, rtl::Trim(mensaje)), kLargoLinea));
}

void TDtmGnLibre::GrabarLogQ2Cli(const std::string& pStMenErro) {
  const std::string mensaje = LimpiarMensajeError(pStMenErro);
  gBoIndErro = true;
  AgregarAListaErrores(data::text::CutChars(rtl::Trim(mensaje), kLargoLinea));
}

void TDtmGnLibre::CopiarErrores(const std::string& pStErrores) {
  // The auxiliary dataset is cleared before the new text is loaded, but CdsRptErrores is not: the
  // copied lines are added after those it already holds.
  if (CdsRptErrorAux->Active()) CdsRptErrorAux->EmptyDataSet();
  CdsRptErrorAux->SetXMLData(pStErrores);
  CdsRptErrorAux->First();
  while (!CdsRptErrorAux->Eof()) {
    AgregarAListaErrores(CdsRptErrorAuxTEX_EROR->AsString());
    CdsRptErrorAux->Next();
  }
}

// --- process flags and sequence counters ----------------------------------------------------

void TDtmGnLibre::InicBanderas(const std::string& pStArchivoBanderas, pkg::YDatabase* pDataBase,
                               const std::string& pStCodUsua, rtl::TDateTime pDtFecProc) {
  // The folder must exist before the file can be created in it.
  rtl::ForceDirectories(rtl::ExtractFilePath(pStArchivoBanderas));
  // The flag file is opened here unless its caller did so already; an
  // existing file is continued.
  if (!gBoBanderasAbierto) {
    gTxArcBand.Assign(pStArchivoBanderas);
    if (rtl::FileExists(pStArchivoBanderas))
      gTxArcBand.Append();
    else
      gTxArcBand.Rewrite();
    gBoBanderasAbierto = true;
  }
  // Only the YQuery components are moved here, so QryInsGnDlogeCache, a plain TADQuery, keeps the
  // connection it had.
  for (rtl::TComponent* c : ComponentList())
    if (auto* q = dynamic_cast<pkg::YQuery*>(c)) q->SetConnection(pDataBase);
  // A second call replaces the query of the first. It is made without an owner, so the module
  // itself must delete it, here, in CerrarBanderas or in the destructor. It runs on DBGnLibre, not
  // on pDataBase.
  delete gQrTemporalB;
  gQrTemporalB = new pkg::YQuery(nullptr);
  gQrTemporalB->SetConnection(DBGnLibre);
  // Program and user set earlier by InicLog are kept; the process date is always replaced.
  if (gStCodProg.empty()) gStCodProg = ProgramaDelEjecutable();
  if (gStCodUsua.empty()) gStCodUsua = pStCodUsua;
  gDtFecProc = pDtFecProc;
  // Company, table and column, in the order GenerarRMT reads them. The company is copied now, so a
  // later change of gSmCodigoEmpresa does not reach the numbering until this method runs again.
  gDataIB = rtl::Variant::ArrayOf({rtl::Variant(gSmCodigoEmpresa), rtl::Variant("GN_DLOGF"), rtl::Variant("RMT_FLAG")});
}

void TDtmGnLibre::GenerarBandera(const std::string& pStMenBand) {
  // The file comes first, so the flag is on record there even when the database part throws.
  gTxArcBand.WriteLn(pStMenBand);
  if (!gQrTemporalB) throw rtl::EInvalidOperation(kSinBanderas);
  pkg::YQuery* q = gQrTemporalB;
  q->Close();
  q->SQL().Clear();
  q->SQL().Add(kInsertaBandera);
  q->ParamByName("PSTACT_USUA").SetAsString(gStCodUsua);
  q->ParamByName("PDTACT_HORA").SetAsDateTime(rtl::Now());
  q->ParamByName("PSTACT_ESTA").SetAsString("A");
  q->ParamByName("PSMCOD_EMPR").SetAsSmallInt(gSmCodigoEmpresa);
  q->ParamByName("PINRMT_LOGP").SetAsInteger(gInRmtLogP);
  q->ParamByName("PSTCOD_USUA").SetAsString(gStCodUsua);
  q->ParamByName("PSTCOD_PROG").SetAsString(gStCodProg);
  q->ParamByName("PDTFEC_PROC").SetAsDateTime(gDtFecProc);
  // If no transaction is open on DBGnLibre, GenerarRMT commits the number at once, and an insert
  // that fails afterwards leaves a gap in the sequence.
  q->ParamByName("PINRMT_FLAG").SetAsInteger(GenerarRMT(gDataIB));
  q->ParamByName("PSTTXT_FLAG").SetAsString(pStMenBand);
  q->ExecSQL();
}

void TDtmGnLibre::CerrarBanderas(rtl::TDateTime, rtl::TDateTime) {
  if (gBoBanderasAbierto) gTxArcBand.Close();
  // Cleared so that the next InicBanderas opens its file again; an existing one is then continued
  // at its end.
  gBoBanderasAbierto = false;
  delete gQrTemporalB;
  gQrTemporalB = nullptr;
}

int32_t TDtmGnLibre::GenerarRMT(rtl::OleVariant pDataIn) {
  const int16_t empresa = static_cast<int16_t>(pDataIn[0].AsInteger());
  const std::string tabla = rtl::VarToStr(pDataIn[1]);
  const std::string columna = rtl::VarToStr(pDataIn[2]);
  // The names go into the maximum's text: only names of the schema's form pass.
  if (!EsNombreDeEsquema(tabla) || !EsNombreDeEsquema(columna))
    throw rtl::EDatabaseError(kNombreNoValido + tabla + "." + columna);
  const std::string maximo =
      std::string(" SELECT MAX (") + columna + ") AS SECUENCIAL " + " FROM " + tabla + " WHERE (COD_EMPR = :P_COD_EMPR) ";

  pkg::YQuery q(nullptr);
  q.SetConnection(DBGnLibre);
  // Loads a statement and binds what it has in common with the others. The maximum has no
  // P_NOM_TABL, hence the check. With rows false nothing is run, so that the caller can add the
  // new number before ExecSQL.
  auto run = [&](const char* sql, bool rows) {
    q.Close();
    q.SQL().Clear();
    q.SQL().Add(sql);
    q.ParamByName("P_COD_EMPR").SetAsInteger(empresa);
    if (q.FindParam("P_NOM_TABL")) q.ParamByName("P_NOM_TABL").SetAsString(tabla);
    if (rows) q.Open();
  };
  auto mayor = [&]() {
    run(maximo.c_str(), true);
    // For a company with no rows the maximum is null and reads as 0, so its first number is 1.
    const int32_t m = q.FieldByName("SECUENCIAL")->AsInteger();
    q.Close();
    return m;
  };

  // The read of the counter and its write are one step against every other
  // session that draws numbers: the counter table is locked first.
  const bool own = !DBGnLibre->InTransaction();
  if (own) DBGnLibre->StartTransaction();
  try {
    // The lock must come before the read: two sessions reading the same counter would both draw
    // the same number. Each of these locks is held until the transaction ends.
    const std::string driver = rtl::UpperCase(DBGnLibre->DriverName());
    if (driver == "PG" || driver == "ORA")
      DBGnLibre->ExecSQL("LOCK TABLE GN_CORMT IN EXCLUSIVE MODE");
    else if (driver == "MSSQL")
      DBGnLibre->ExecSQL("SELECT COUNT(*) FROM GN_CORMT WITH (TABLOCKX, HOLDLOCK)");

    run(kLeeContador, true);
    // Tells apart two cases that both lack a number: no counter row at all, and a row whose number
    // is null. The first needs an insert and the second an update.
    const bool hay = !q.IsEmpty() && !q.FieldByName("RMT_MAXI")->IsNull();
    const int32_t n = hay ? q.FieldByName("RMT_MAXI")->AsInteger() : 0;
    const bool fila = !q.IsEmpty();
    q.Close();
    int32_t nuevo;
    if (hay) {
      const int32_t m = mayor();
      // Takes the higher of the counter and the largest number in the table, plus one. Counter 41
      // and maximum 45 give 46; counter 50 and maximum 45 give 51. Rows numbered without the
      // counter are thus not repeated.
      nuevo = (n < m ? m : n) + 1;
    } else {
      nuevo = mayor() + 1;
    }
    // A counter row without a number is given one in place: inserting it
    // again would clash with its key.
    run(hay || fila ? kActualizaContador : kInsertaContador, false);
    // Set after run, which has just replaced the statement and with it the parameters.
    q.ParamByName("P_RMT_MAXI").SetAsInteger(nuevo);
    q.ExecSQL();
    if (own) DBGnLibre->Commit();
    return nuevo;
  } catch (...) {
    // Gives up the table lock and undoes a half-made change, but only in a transaction started
    // here. The error then goes on to the caller.
    if (own && DBGnLibre->InTransaction()) DBGnLibre->Rollback();
    throw;
  }
}

// --- log clean-up and error report ------------------------------------------------------

void TDtmGnLibre::DescribirReporteErrores() {
  RptErrores->LoadFromText(kRptErroresLayout);
  // Two adapters get their datasets now. The company's adapter has none until GenerarRptError
  // receives one, but it is registered below with the others so that the layout knows it.
  frxDtsErrorres->SetDataSet(CdsRptErrores);
  frxDtsGnDloge->SetDataSet(QryGnDloge);
  for (report::TfrxDBDataset* a : {frxDtsErrorres, frxDtsGnEmpre, frxDtsGnDloge}) RptErrores->AddDataSet(a);
}

void TDtmGnLibre::EjecutarEnServidor(data::TCustomRemoteServer* pDcomCnction, const char* pStSentencia,
                                     int16_t pSmCodEmpr, int32_t pInSessionID, const std::string& pStCodUsua,
                                     const std::string& pStCodProg, const char* pStError) {
  // The statement goes first, followed by its four values in parameter order. The application
  // server runs it, so this needs no local connection.
  rtl::Variant datos = rtl::Variant::ArrayOf({rtl::Variant(pStSentencia), rtl::Variant(pSmCodEmpr),
                                              rtl::Variant(pInSessionID), rtl::Variant(pStCodUsua),
                                              rtl::Variant(pStCodProg)});
  rtl::Variant resultado;
  rtl::Variant error{std::string()};
  const rtl::Variant estado = pDcomCnction->AppServer().Call("EjecutarSQL", datos, resultado, error);
  // Only state 1 is an error here, while DiviPol treats everything but 0 as one. The server's text
  // follows the caller's prefix, which says which step failed.
  if (estado.AsInteger() == 1) throw rtl::Exception(pStError + rtl::VarToStr(error));
}

void TDtmGnLibre::LimpiarLogErrores(data::TCustomRemoteServer* pDcomCnction, int16_t pSmCodEmpr,
                                    int32_t pInSessionID, const std::string& pStCodUsua,
                                    const std::string& pStCodProg) {
  const std::string usuario = rtl::UpperCase(rtl::Trim(pStCodUsua));
  const std::string programa = rtl::UpperCase(rtl::Trim(pStCodProg));
  // The detail is deleted before the log row it belongs to, in two separate calls. If the first
  // throws, the log row is still there and the clean-up can be repeated.
  EjecutarEnServidor(pDcomCnction, kBorraDetalleLog, pSmCodEmpr, pInSessionID, usuario, programa,
                     "Error al Borrar el Detalle del Log de Errores: ");
  EjecutarEnServidor(pDcomCnction, kBorraLog, pSmCodEmpr, pInSessionID, usuario, programa,
                     "Error al Borrar el Log de Errores: ");
}

void TDtmGnLibre::LimpiarRegistroProc(data::TCustomRemoteServer* pDcomCnction, int16_t pSmCodEmpr,
                                      int32_t pInSessionID, const std::string& pStCodUsua,
                                      const std::string& pStCodProg) {
  // User and program go as given: the statement raises both sides itself, though it does not trim
  // them.
  EjecutarEnServidor(pDcomCnction, kBorraRegistroProc, pSmCodEmpr, pInSessionID, pStCodUsua, pStCodProg,
                     "Error al Borrar el Registro del Proceso: ");
}

void TDtmGnLibre::GenerarRptError(int32_t pInSessionID, pkg::YClientDataSet* pQryGnEmpre, bool) {
  frxDtsGnEmpre->SetDataSet(pQryGnEmpre);
  // The errors are read through the same remote server as the company's data. Closing before the
  // parameters are set makes the open fetch the rows of this session. The company is the one
  // InicLog stored.
  QryGnDloge->SetRemoteServer(pQryGnEmpre->RemoteServer());
  QryGnDloge->Close();
  QryGnDloge->Params().ParamByName("PSM_COD_EMPR").SetAsSmallInt(gSmCodigoEmpresa);
  QryGnDloge->Params().ParamByName("PIN_RMT_LOGP").SetAsInteger(pInSessionID);
  QryGnDloge->Open();
  RptErrores->ShowReport(true);
}

void TDtmGnLibre::RptErroresGetValue(const std::string& VarName, rtl::Variant& Value) {
  // Called for names the layout does not find in its datasets. A name not listed here leaves Value
  // untouched. The name gStNomProg is answered with the program's code.
  if (VarName == "gStCodUsua") Value = rtl::Variant(gStCodUsua);
  if (VarName == "gStNomProg") Value = rtl::Variant(gStCodProg);
  // A title of exactly one space stands for the default title; an empty one is passed on empty.
  if (VarName == "gStTituloReporte") Value = rtl::Variant(gStTituloRpt == " " ? std::string("Reporte Errores") : gStTituloRpt);
  if (VarName == "gStRptDefinicion") Value = rtl::Variant(gStRptDefinicion);
}

// --- geographic look-ups --------------------------------------------------------------------

void TDtmGnLibre::LocalQuerys(data::TCustomRemoteServer* DComConnection, const rtl::Variant& Pais,
                              const rtl::Variant& Dpto, const rtl::Variant& Mpio, const rtl::Variant& Loca,
                              std::string& NomPais, std::string& NomDpto, std::string& NomMpio,
                              std::string& NomLoca) {
  // The division is read once; every later look-up is made in memory.
  for (pkg::YClientDataSet* q : {QryPais, QryDpto, QryMpio, QryLoca}) {
    // A list already open is used as it is, so a later call with another connection does not read
    // it again.
    if (q->Active()) continue;
    q->SetRemoteServer(DComConnection);
    q->ProviderName = "DtsPTemporal";
    q->Open();
  }
  const char* const kNoExiste = "NO EXISTE";
  using rtl::Variant;
  NomPais = QryPais->Locate("cod_pais", Pais) ? QryPaisnom_pais->AsString() : kNoExiste;
  // Each level is searched with all the codes above it, because a lower code identifies a place
  // only within its parent.
  NomDpto = QryDpto->Locate("cod_pais;cod_dpto", Variant::ArrayOf({Pais, Dpto})) ? QryDptonom_mpio->AsString()
                                                                                 : kNoExiste;
  NomMpio = QryMpio->Locate("cod_pais;cod_dpto;cod_mpio", Variant::ArrayOf({Pais, Dpto, Mpio}))
                ? QryMpionom_mpio->AsString()
                : kNoExiste;
  NomLoca.clear();
  // A null locality gives an empty name. The list holds only codes above zero, so 0 is never
  // found; it means that no locality was given and also stays empty, while any other unknown code
  // gives NO EXISTE.
  if (!Loca.IsNull()) {
    if (QryLoca->Locate("cod_pais;cod_dpto;cod_mpio;cod_loca", Variant::ArrayOf({Pais, Dpto, Mpio, Loca})))
      NomLoca = QryLoca->FieldByName("nom_mpio")->AsString();
    else if (!(EsNumero(Loca) && Loca.AsDouble() == 0))
      NomLoca = kNoExiste;
  }
}

void TDtmGnLibre::DiviPol(data::TCustomRemoteServer* pDcomCnction, data::TDataSet* pDataSet,
                          std::span<const rtl::Variant> pValores, std::span<const std::string> pCampos) {
  std::vector<rtl::Variant> valores;
  valores.reserve(pValores.size());
  // Nulls travel as zero, so the server receives a number at each position.
  for (const rtl::Variant& v : pValores) valores.push_back(v.IsNull() ? rtl::Variant(uint8_t{0}) : v);
  rtl::Variant datos = rtl::Variant::ArrayOf(std::span<const rtl::Variant>(valores));
  // Starts as an empty array, from 0 to -1, for the server to replace with its answer.
  rtl::Variant resultado = rtl::Variant::CreateArray(0, -1);
  rtl::Variant error{std::string()};
  const rtl::Variant estado = pDcomCnction->AppServer().Call("DiviPol", datos, resultado, error);
  if (estado.AsInteger() != 0) throw rtl::Exception(rtl::VarToStr(error));
  // Results and fields are matched by position, counted from the array's own lower bound, which
  // need not be 0. The answer must have at least as many items as pCampos.
  for (size_t i = 0; i < pCampos.size(); ++i)
    pDataSet->FieldByName(pCampos[i])->SetAsString(
        rtl::VarToStr(resultado[resultado.ArrayLowBound() + static_cast<int>(i)]));
}

// --- re-query on changed parameters -----------------------------------------------------------

namespace {
// The string argument kinds of a call by name, narrow and Unicode.
constexpr rtl::TVarType kVarStrArg = 0x0048;
constexpr rtl::TVarType kVarUStrArg = 0x004A;
}  // namespace

void TDtmGnLibre::ReConsultarParams(data::TDataSet* pDataSet, data::TParams& pParams,
                                    std::span<const rtl::Variant> pValores, bool pBoForzar) {
  auto parametrosIguales = [&]() {
    // Starting from false makes an empty list count as changed, so a query without values is read
    // again at each call. A value left unassigned counts as changed too, as there is nothing to
    // compare.
    bool igual = false;
    for (size_t i = 0; i < pValores.size(); ++i) {
      igual = false;
      const rtl::Variant& v = pValores[i];
      if (!rtl::VarIsClear(v)) igual = pParams[static_cast<int>(i)].Value() == v;
      if (!igual) break;
    }
    return igual;
  };

  // A closed dataset is always opened; an open one is read again only if a value differs or the
  // caller insists. Values and parameters are paired by position, so there may not be more values
  // than parameters.
  if (pBoForzar || !pDataSet->Active() || !parametrosIguales()) {
    pDataSet->Close();
    for (size_t i = 0; i < pValores.size(); ++i) {
      const rtl::Variant& v = pValores[i];
      // An unassigned value leaves its parameter with what it held, which lets a caller change
      // some parameters and keep the rest.
      if (rtl::VarIsClear(v)) continue;
      data::TParam& p = pParams[static_cast<int>(i)];
      // The parameter's declared type decides the conversion when it is one of these, and continue
      // goes straight to the next value. Any other type leaves this switch and is handled by the
      // kind of the value itself.
      switch (p.DataType) {
        case data::ftString: p.SetAsString(v.AsString()); continue;
        case data::ftSmallint: p.SetAsSmallInt(static_cast<int16_t>(static_cast<uint16_t>(v.AsInteger()))); continue;
        case data::ftInteger:
        case data::ftWord:
        case data::ftLongWord:
        case data::ftShortint:
        case data::ftByte: p.SetAsInteger(v.AsInteger()); continue;
        case data::ftFloat:
        case data::ftCurrency:
        case data::ftSingle: p.SetAsFloat(v.AsDouble()); continue;
        case data::ftDate: p.SetAsDate(v.AsDouble()); continue;
        case data::ftDateTime: p.SetAsDateTime(v.AsDouble()); continue;
        default: break;
      }
      // The mask removes the array and by-reference bits, so that a value passed by reference is
      // treated as its plain type.
      switch (v.VarType() & 0xFFF) {
        case rtl::varSmallint: p.SetAsSmallInt(v.AsInteger()); break;
        case rtl::varInteger:
        case rtl::varShortInt:
        case rtl::varByte:
        case rtl::varWord:
        case rtl::varLongWord:
        case rtl::varUInt64: p.SetAsInteger(v.AsInteger()); break;
        case rtl::varSingle:
        case rtl::varDouble:
        case rtl::varCurrency: p.SetAsFloat(v.AsDouble()); break;
        case rtl::varDate: p.SetAsDateTime(v.AsDouble()); break;
        case rtl::varOleStr:
        case kVarStrArg:
        case kVarUStrArg:
        case rtl::varString:
        case rtl::varUString: p.SetAsString(v.AsString()); break;
        default: p.SetAsVariant(v); break;
      }
    }
    // An input parameter still null, whether skipped now or given as null, stops the query before
    // it runs, and the dataset stays closed. The message counts from 1, so index 0 is reported as
    // parameter 1.
    for (int i = 0; i < pParams.Count(); ++i)
      if (pParams[i].ParamType == data::ptInput && pParams[i].IsNull())
        throw rtl::Exception(rtl::Format("No se ha asignado el parámetro %d de la consulta %s",
                                         {rtl::Variant(int32_t{i + 1}), rtl::Variant(pDataSet->Name())}));
    pDataSet->Open();
  }
  // Done even when nothing was read again, so the caller finds the first row in both cases.
  if (pDataSet->Active() && !pDataSet->IsEmpty()) pDataSet->First();
}

void TDtmGnLibre::ReConsultar(data::TCustomClientDataSet* pDataSet, std::span<const rtl::Variant> pValores) {
  ReConsultarParams(pDataSet, pDataSet->Params(), pValores, false);
}

void TDtmGnLibre::ReConsultar(db::TADQuery* pDataSet, std::span<const rtl::Variant> pValores) {
  ReConsultarParams(pDataSet, pDataSet->Params(), pValores, false);
}

void TDtmGnLibre::ReConsultar(data::TCustomClientDataSet* pDataSet, std::span<const rtl::Variant> pValores,
                              bool pBoForzar) {
  ReConsultarParams(pDataSet, pDataSet->Params(), pValores, pBoForzar);
}

void TDtmGnLibre::ReConsultar(db::TADQuery* pDataSet, std::span<const rtl::Variant> pValores, bool pBoForzar) {
  ReConsultarParams(pDataSet, pDataSet->Params(), pValores, pBoForzar);
}

// --- dataset and SQL text helpers --------------------------------------------------------------

namespace {

// Only the ASCII letters are raised, so positions match the text as written.
std::string MayusculasAscii(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// An ORDER BY list that can stand in a statement's text: items separated by
// commas, each a column (qualified or not) or a column number, with ASC or
// DESC after it.
bool EsListaDeOrden(const std::string& s) {
  size_t p = 0;
  while (true) {
    // The list is checked item by item. In "T.COD_EMPR DESC, 2" the first item has the words
    // T.COD_EMPR and DESC, the second only the number 2, and both pass.
    size_t coma = s.find(',', p);
    std::vector<std::string> palabras;
    std::string palabra;
    for (char c : s.substr(p, coma == std::string::npos ? std::string::npos : coma - p)) {
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
        if (!palabra.empty()) palabras.push_back(palabra);
        palabra.clear();
      } else {
        palabra += c;
      }
    }
    if (!palabra.empty()) palabras.push_back(palabra);
    // No words means an empty item, as a comma at the end leaves; more than two cannot be a column
    // and a direction.
    if (palabras.empty() || palabras.size() > 2) return false;
    if (palabras.size() == 2 && !rtl::SameText(palabras[1], "ASC") && !rtl::SameText(palabras[1], "DESC")) return false;
    const std::string& columna = palabras[0];
    const bool numero = columna.find_first_not_of("0123456789") == std::string::npos;
    if (!numero) {
      size_t q = 0;
      while (true) {
        // Each part between dots must be a name by itself, so "T." and "T..X" are refused for
        // their empty part.
        size_t punto = columna.find('.', q);
        if (!EsNombreDeEsquema(columna.substr(q, punto == std::string::npos ? std::string::npos : punto - q)))
          return false;
        if (punto == std::string::npos) break;
        q = punto + 1;
      }
    }
    if (coma == std::string::npos) return true;
    p = coma + 1;
  }
}

}  // namespace

std::string TDtmGnLibre::SentenciaWhere(pkg::YClientDataSet* pQry) {
  const std::string texto = pQry->CommandText();
  // The key words are looked for in the raised copy and the result is cut from the text as
  // written. Both have the same length, so a position in one holds in the other.
  const std::string mayus = MayusculasAscii(texto);
  const size_t where = mayus.find("WHERE");
  if (where == std::string::npos) return std::string();
  size_t fin = texto.size();  // one past the clause's last character
  if (size_t g = mayus.find("GROUP BY"); g != std::string::npos) fin = g;
  if (size_t o = mayus.find("ORDER BY"); o != std::string::npos) fin = o;
  // A closing word found before WHERE leaves no clause to return. Otherwise "SELECT A FROM T WHERE
  // B = 1 ORDER BY A" gives "WHERE B = 1 ", with the key word and the final space.
  if (fin <= where) return std::string();
  return texto.substr(where, fin - where);
}

void TDtmGnLibre::VerOrden(pkg::YQuery* pQuery, const std::string& pStFiltro) {
  // The list goes into the statement's text: only columns and directions pass.
  if (!rtl::Trim(pStFiltro).empty() && !EsListaDeOrden(pStFiltro))
    throw rtl::EDatabaseError(kOrdenNoValido + pStFiltro);
  // The list was checked before this, so a refused one leaves the query open with its statement
  // unchanged. The statement is edited only while the query is closed.
  pQuery->Close();
  std::string texto;
  for (int i = 0; i < pQuery->SQL().Count(); ++i) texto += pQuery->SQL()[i] + rtl::sLineBreak;
  const size_t orden = MayusculasAscii(texto).find("ORDER BY");
  // Everything from the first ORDER BY on is dropped, so calling again replaces the order instead
  // of adding a second one. An empty list just removes it.
  if (orden != std::string::npos) {
    pQuery->SQL().Clear();
    pQuery->SQL().Add(texto.substr(0, orden));
  }
  if (!rtl::Trim(pStFiltro).empty()) pQuery->SQL().Add(" ORDER BY " + pStFiltro);
  pQuery->Open();
}

data::TDataSet* TDtmGnLibre::BuscarDataset(data::TDataSet* pDataset) {
  rtl::TComponent* dueno = pDataset->Owner();
  // An underscore in the owner's name is the sign that the dataset must be looked up again, by
  // owner name and dataset name, among the application's components. Without an owner or an
  // underscore the dataset given is the answer.
  if (!dueno || dueno->Name().find('_') == std::string::npos) return pDataset;
  rtl::TComponent* enAplicacion = forms::Application()->FindComponent(dueno->Name());
  // Owner or dataset not found gives null, which callers must check. A component found under that
  // name that is no dataset is an error instead.
  if (!enAplicacion) return nullptr;
  rtl::TComponent* c = enAplicacion->FindComponent(pDataset->Name());
  if (!c) return nullptr;
  auto* ds = dynamic_cast<data::TDataSet*>(c);
  if (!ds) throw rtl::EInvalidCast("Invalid class typecast");
  return ds;
}

// Gives the position, from 0, of the first column shown for the field. The names are compared
// exactly, capitals included.
int32_t TDtmGnLibre::NumeroColumna(forms::TDBGrid* Grilla, const std::string& NomCampo) {
  // Past the last column the list's own range error ends the search.
  for (int i = 0;; ++i)
    if (Grilla->Columns().Items(i)->FieldName() == NomCampo) return i;
}
