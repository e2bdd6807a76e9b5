#include "library/UGnLibre.h"

#include <cmath>
#include <cstdio>

#include "platform/os/Random.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/Paths.h"

rtl::TComponentRef<TDtmGnLibre> DtmGnLibre;
std::array<rtl::TDateTime, 5> gDtInicCronometro{};

namespace {

const char* const kUnidadInvalida = "Unidad de Tiempo inválida para la función SumaAFecha";
const char* const kAccionInvalida = "Accion inválida para la función Cronometro";
const char* const kCronometroInvalido = "Número de cronómetro inválido para la función Cronometro";
const char* const kSinFormatoServidor = "No se ha configurado un formato para fecha de servidor";
const char* const kSinNombreLibre = "No hay un nombre de archivo libre para ";

const char* const kTextos = "C:\\Zenvar\\Version\\Textos.ini";

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Only the first letter of a calendar text counts; an empty text selects
// nothing, as any other letter.
char PrimeraLetra(const std::string& s) { return s.empty() ? '\0' : s[0]; }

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
  if (mes > 12) {
    ano += (mes - 1) / 12;
    mes = (mes - 1) % 12 + 1;
  } else if (mes < 1) {
    int years = (12 - mes) / 12;  // month 0 is December of the year before
    ano -= years;
    mes += 12 * years;
  }
  if (mes == 2) {
    if (dia >= 29 && dia <= 31) dia = Bisiesto(ano) ? 29 : 28;
  } else if (mes == 4 || mes == 6 || mes == 9 || mes == 11) {
    if (dia == 31) dia = 30;
  }
  return Encode(ano, mes, dia);
}

// --- files -----------------------------------------------------------------
std::string Numero3(int n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%.3d", n);
  return buf;
}

}  // namespace

TDtmGnLibre::TDtmGnLibre(rtl::TComponent* owner) : rtl::TDataModule(owner) {}

// --- day counts --------------------------------------------------------------

int16_t TDtmGnLibre::DiasEntre(rtl::TDateTime pDTFechaIni, rtl::TDateTime pDTFechaFin,
                               const std::string& pStTipoDeCalentario) {
  switch (PrimeraLetra(pStTipoDeCalentario)) {
    case 'A':
      return static_cast<int16_t>(rtl::Trunc(std::fabs(pDTFechaFin - pDTFechaIni)) + 1);
    case 'C': {
      uint16_t y1, m1, d1, y2, m2, d2;
      rtl::DecodeDate(pDTFechaIni, y1, m1, d1);
      rtl::DecodeDate(pDTFechaFin, y2, m2, d2);
      int extra = 1;
      if (m1 == 2 && m2 == 2 && UltimoDiaDelMes(pDTFechaIni) == pDTFechaIni &&
          UltimoDiaDelMes(pDTFechaFin) == pDTFechaFin + 1) {
        // From the last day of a February to the day before the last day of
        // another: both ends count as the 30th.
        ++d2;
        ValidarLimFecCalCom(y1, m1, d1);
        ValidarLimFecCalCom(y2, m2, d2);
        extra = 0;
      } else {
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
      ValidarLimFecCalComInic(y1, m1, d1);
      ValidarLimFecCalCom(y2, m2, d2);
      return static_cast<int16_t>(360 * (y2 - y1) + 30 * (m2 - m1) + (d2 - d1) + extra);
    }
    default:
      return 0;
  }
}

void TDtmGnLibre::ValidarLimFecCalComInic(uint16_t&, uint16_t&, uint16_t& pWoDay) {
  if (pWoDay == 31) pWoDay = 30;
}

void TDtmGnLibre::ValidarLimFecCalCom(uint16_t& pWoYear, uint16_t& pWoMonth, uint16_t& pWoDay) {
  if (pWoMonth == 2) {
    if (pWoDay == (EsBisiesto(pWoYear) ? 29 : 28)) pWoDay = 30;
  } else if (pWoDay == 31) {
    pWoDay = 30;
  }
}

// --- date arithmetic -----------------------------------------------------------

rtl::TDateTime TDtmGnLibre::EncodeDateC(int16_t pSmAno, int16_t pSmMes, int16_t pSmDia) {
  return EncodeDateCarry(pSmAno, pSmMes, pSmDia);
}

rtl::TDateTime TDtmGnLibre::SumaAFecha(int16_t pSmCantidad, char pChUnidad,
                                       rtl::TDateTime pTDFecha, bool pBoAjusteUnDia) {
  if (pBoAjusteUnDia) pTDFecha += 1;
  int y, m, d;
  switch (Upper(pChUnidad)) {
    case 'A':
    case 'Y':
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
  if (Upper(pChUnidad) != 'D' || pChTipoCalen != 'C')
    return SumaAFecha(pSmCantidad, pChUnidad, pTDFecha, pBoAjusteUnDia);
  if (pBoAjusteUnDia) pTDFecha += 1;
  // Commercial months have 30 days: every 31st inside the span is skipped.
  // The walk runs from the start to the end of the span, both included.
  int dias31 = 0;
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
  return PrimerDiaDelMes(SumaAFecha(1, 'M', pDTFecha, false)) - 1;
}

bool TDtmGnLibre::EsBisiesto(uint16_t Year) { return Bisiesto(Year); }

// --- times ---------------------------------------------------------------------

rtl::TDateTime TDtmGnLibre::SumaATiempo(int16_t pSmCantidad, char pChUnidad,
                                        rtl::TDateTime pTDTiempo) {
  uint16_t wh, wm, ws, wms;
  rtl::DecodeTime(pTDTiempo, wh, wm, ws, wms);
  int h = wh, m = wm, s = ws, ms = wms;
  switch (Upper(pChUnidad)) {
    case 'H': h += pSmCantidad; break;
    case 'M': m += pSmCantidad; break;
    case 'S': s += pSmCantidad; break;
    case 'L': ms += pSmCantidad; break;
    default: break;
  }
  // Carries run both ways: a negative amount borrows from the next larger unit.
  auto carry = [](int& small, int& large, int base) {
    int q = small / base, r = small % base;
    if (r < 0) {
      r += base;
      --q;
    }
    small = r;
    large += q;
  };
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
  return rtl::FormatDateTime(rtl::LowerCase(pStFormato), pTDFecha);
}

std::string TDtmGnLibre::FechaServidor(rtl::TDateTime pDTFecha) {
  std::string formato;
  {
    rtl::TIniFile ini(kTextos);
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
  if (pSmMes < 1 || pSmMes > 12) return "";
  return pChTipo == 'C' ? kLargo[pSmMes - 1] : kCorto[pSmMes - 1];
}

// --- stopwatches -----------------------------------------------------------------

rtl::TDateTime TDtmGnLibre::Cronometro(uint8_t pByCronometro, char pChAccion) {
  if (pChAccion != 'I' && pChAccion != 'R') throw rtl::Exception(kAccionInvalida);
  if (pByCronometro < 1 || pByCronometro > gDtInicCronometro.size())
    throw rtl::Exception(kCronometroInvalido);
  rtl::TDateTime& inicio = gDtInicCronometro[pByCronometro - 1];
  rtl::TDateTime ahora = rtl::Now();
  if (pChAccion == 'I') {
    inicio = ahora;
    return ahora;
  }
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
  for (int i = 0; i < std::abs(static_cast<int>(pSmPotenciaDiez)); ++i) p *= 10;
  if (pSmPotenciaDiez < 0) p = 1 / p;
  long double q = pExNumero / p;
  // Halves go away from zero on either side of it.
  long double a = std::fabs(q);
  long double r = rtl::Int(a) + (rtl::Frac(a) >= 0.5L ? 1 : 0);
  return p * (q < 0 ? -r : r);
}

long double TDtmGnLibre::RedondearValor(long double pNumeroARedondear, int32_t pNumeroDeRedondeo,
                                        TTipoRedondeo pTipoRedondeo) {
  if (pNumeroDeRedondeo == 0) {
    if (pNumeroARedondear == 0 || std::isnan(pNumeroARedondear))
      throw rtl::EInvalidOp("Invalid floating point operation");
    throw rtl::EZeroDivide("Floating point division by zero");
  }
  double q = static_cast<double>(pNumeroARedondear / pNumeroDeRedondeo);
  if (rtl::Frac(q) != 0) {
    // The mode acts on the size of the quotient; its sign is put back after.
    long double a = std::fabs(static_cast<long double>(q));
    long double r = rtl::Int(a);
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
  long double c = (x - rtl::Int(x)) * 100;
  double fc = static_cast<double>(rtl::Frac(c));
  int64_t d = rtl::Round(static_cast<long double>(fc) * 10);
  if (d >= 5) x = rtl::Int(x) + (rtl::Int(c) + 1) / 100;
  long double y = x * 100;
  return (rtl::Int(y) + rtl::Int(rtl::Frac(y) * 2)) / 100;
}

long double TDtmGnLibre::FormatearFloat(const std::string& pStFormato, long double pExNumero) {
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
  std::string decimales = rtl::FormatFloat("0", rtl::Frac(a) * potencia);
  long double redondeado = 0;
  if (rtl::TryStrToFloat(decimales, redondeado) && redondeado >= potencia) {
    // The fraction rounded up to a whole unit: 0.999 with two decimals is 1.00.
    entero += 1;
    decimales = "0";
  }
  bool cero = entero == 0 && decimales.find_first_not_of('0') == std::string::npos;
  decimales = CorregirLongitud(pSmDecimales, decimales, 'D', '0', 'D');
  std::string texto = rtl::FormatFloat("0", entero) + pStSeparador + decimales;
  return (pExNumero < 0 && !cero) ? "-" + texto : texto;
}

std::string TDtmGnLibre::FormatFloatDef(const std::string& Format, const rtl::Variant& Value,
                                        long double Default) {
  if (EsNumero(Value)) return rtl::FormatFloat(Format, Value.AsDouble());
  return rtl::FormatFloat(Format, Default);
}

std::string TDtmGnLibre::FStFormatearFlotante(long double PExValFlot) {
  std::string s = rtl::FloatToStr(PExValFlot);
  auto coma = s.find(',');
  if (coma != std::string::npos) s[coma] = '.';
  return s;
}

// --- texts ----------------------------------------------------------------------------------

std::string TDtmGnLibre::CorregirLongitud(int16_t pSmLongitud, const std::string& pStCadena,
                                          char pChTruncamiento, char pChRelleno,
                                          char pChJustificacion) {
  const long n = pSmLongitud;
  const long len = static_cast<long>(rtl::Utf8Length(pStCadena));
  if (len == n) return pStCadena;
  if (len < n) {
    std::string relleno(static_cast<size_t>(n - len), pChRelleno);
    if (pChJustificacion == 'D') return relleno + pStCadena;
    if (pChJustificacion == 'I') return pStCadena + relleno;
    return "";
  }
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
    if (!rtl::Trim(palabra).empty()) palabras.push_back(palabra);
    palabra.clear();
  };
  for (char c : pStFrase) {
    if (c == ' ')
      cerrar();
    else
      palabra += c;
  }
  cerrar();
  return palabras;
}

// --- values ------------------------------------------------------------------------------

TArrayVar TDtmGnLibre::IntersecRangNum(const rtl::Variant& pVrRango1Izq,
                                       const rtl::Variant& pVrRango1Der,
                                       const rtl::Variant& pVrRango2Izq,
                                       const rtl::Variant& pVrRango2Der) {
  const rtl::Variant& izq = pVrRango1Izq > pVrRango2Izq ? pVrRango1Izq : pVrRango2Izq;
  const rtl::Variant& der = pVrRango1Der < pVrRango2Der ? pVrRango1Der : pVrRango2Der;
  if (izq <= der) return {izq, der};
  return {rtl::Variant::Null(), rtl::Variant::Null()};
}

bool TDtmGnLibre::EsFecha(const rtl::Variant& pVrFecha) {
  if (pVrFecha.IsNull()) return false;
  try {
    pVrFecha.AsDateTime();
    return true;
  } catch (const rtl::EVariantError&) {
    return false;
  }
}

bool TDtmGnLibre::EsNumero(const rtl::Variant& pVrNumero) {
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
  base.resize(base.size() - ext.size());
  // The number is a 16-bit count: past 32767 there is no name to give.
  for (int n = 1; n <= 32767; ++n) {
    std::string candidato = carpeta + base + "_" + Numero3(n) + ext;
    if (!rtl::FileExists(candidato)) return candidato;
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
    if (!rtl::FileExists(pStArchivoError)) return;
    // An existing name is taken when it can be written and nobody holds it.
    if (rtl::TryOpenExclusive(pStArchivoError)) return;
    if (!rechazado[r]) {
      rechazado[r] = true;
      ++rechazados;
    }
  }
  throw rtl::Exception(kSinNombreLibre + pStFileName + "000." + pStFileExt + " a " + pStFileName +
                       "099." + pStFileExt);
}

bool TDtmGnLibre::ArchivoenUso(const std::string& pStFileName) {
  if (!rtl::FileExists(pStFileName)) return false;
  // This platform has no share modes: the unshared open is an exclusive
  // lock, which fails while another holder has the file.
  return !rtl::TryOpenExclusive(pStFileName);
}
