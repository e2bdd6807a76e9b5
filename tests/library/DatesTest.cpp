#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "library/UGnLibre.h"
#include "platform/rtl/Paths.h"
#include "tests/support/TempDir.h"

using rtl::TDateTime;

namespace {

TDateTime D(int y, int m, int d) {
  return rtl::EncodeDate(static_cast<uint16_t>(y), static_cast<uint16_t>(m),
                         static_cast<uint16_t>(d));
}
TDateTime T(int h, int n, int s = 0, int ms = 0) {
  return rtl::EncodeTime(static_cast<uint16_t>(h), static_cast<uint16_t>(n),
                         static_cast<uint16_t>(s), static_cast<uint16_t>(ms));
}

class Dates : public ::testing::Test {
 protected:
  TDtmGnLibre L;
};

}  // namespace

TEST(GnLibre, GlobalIsClearedWhenTheInstanceGoes) {
  auto* owner = new rtl::TComponent();
  DtmGnLibre = new TDtmGnLibre(owner);
  EXPECT_TRUE(DtmGnLibre);
  EXPECT_EQ(DtmGnLibre->gSmCodigoEmpresa, 0);
  EXPECT_TRUE(DtmGnLibre->gDataIB.IsEmpty());
  delete owner;
  EXPECT_FALSE(DtmGnLibre);
}

TEST_F(Dates, DayCountsInBothCalendars) {
  struct Case {
    TDateTime ini, fin;
    const char* cal;
    int dias, consol;
  } cases[] = {
      {D(2023, 1, 1), D(2023, 12, 31), "C", 360, 360},
      {D(2023, 1, 31), D(2023, 2, 28), "C", 31, 31},
      {D(2023, 2, 28), D(2023, 3, 30), "C", 33, 33},  // a February start is not raised to 30
      {D(2024, 2, 15), D(2024, 2, 29), "C", 16, 16},
      // Last day of a February to the day before the last day of another.
      {D(2023, 2, 28), D(2024, 2, 28), "C", 360, 362},
      {D(2024, 2, 29), D(2025, 2, 27), "C", 360, 361},
      {D(2023, 2, 28), D(2024, 2, 29), "C", 363, 363},
      {D(2023, 2, 28) + T(12, 0), D(2024, 2, 28), "C", 361, 361},
      {D(2024, 1, 1), D(2024, 1, 31), "A", 31, 31},
      {D(2024, 1, 31), D(2024, 1, 1), "A", 31, -29},
      {D(2024, 1, 1) + T(18, 0), D(2024, 1, 2) + T(6, 0), "A", 1, 1},
      {D(2024, 1, 1), D(2024, 1, 31), "Comercial", 30, 30},
      {D(2024, 1, 1), D(2024, 1, 31), "c", 0, 0},
      {D(2024, 1, 1), D(2024, 1, 31), "X", 0, 0},
      {D(2024, 1, 1), D(2024, 1, 31), "", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ini << " " << c.fin << " " << c.cal);
    EXPECT_EQ(L.DiasEntre(c.ini, c.fin, c.cal), c.dias);
    EXPECT_EQ(L.DiasEntreConsol(c.ini, c.fin, c.cal), c.consol);
  }
}

TEST_F(Dates, CommercialDateRules) {
  struct Case {
    uint16_t y, m, d, inic, fin;
  } cases[] = {
      {2023, 1, 31, 30, 30}, {2023, 2, 28, 28, 30}, {2024, 2, 28, 28, 28},
      {2024, 2, 29, 29, 30}, {1900, 2, 29, 29, 30}, {2023, 4, 30, 30, 30},
  };
  for (const auto& c : cases) {
    uint16_t y = c.y, m = c.m, d = c.d;
    L.ValidarLimFecCalComInic(y, m, d);
    EXPECT_EQ(d, c.inic) << c.y << "-" << c.m << "-" << c.d;
    d = c.d;
    L.ValidarLimFecCalCom(y, m, d);
    EXPECT_EQ(d, c.fin) << c.y << "-" << c.m << "-" << c.d;
    EXPECT_EQ(y, c.y);
    EXPECT_EQ(m, c.m);
  }
}

TEST_F(Dates, EncodeDateCCarriesMonthsAndCutsDays) {
  struct Case {
    int16_t y, m, d;
    TDateTime expected;
  } cases[] = {
      {2024, 14, 31, D(2025, 2, 28)}, {2024, 0, 15, D(2023, 12, 15)},
      {2024, -12, 1, D(2022, 12, 1)}, {2024, -11, 1, D(2023, 1, 1)},
      {2024, 24, 5, D(2025, 12, 5)},  {2023, 2, 30, D(2023, 2, 28)},
      {2024, 2, 31, D(2024, 2, 29)},  {2023, 11, 31, D(2023, 11, 30)},
  };
  for (const auto& c : cases)
    EXPECT_EQ(L.EncodeDateC(c.y, c.m, c.d), c.expected) << c.y << "-" << c.m << "-" << c.d;

  // Day 32, day 0, and 29 February of a century year that the divisible-by-4
  // rule keeps but the calendar refuses.
  EXPECT_THROW(L.EncodeDateC(2023, 1, 32), rtl::EConvertError);
  EXPECT_THROW(L.EncodeDateC(2023, 3, 0), rtl::EConvertError);
  EXPECT_THROW(L.EncodeDateC(2100, 2, 29), rtl::EConvertError);
  EXPECT_THROW(L.EncodeDateC(-1, 1, 1), rtl::EConvertError);
}

TEST_F(Dates, SumaAFecha) {
  const TDateTime enero31 = D(2024, 1, 31) + T(10, 30);
  struct Case {
    int16_t n;
    char unidad;
    TDateTime fecha;
    bool ajuste;
    TDateTime expected;
  } cases[] = {
      {1, 'm', enero31, false, D(2024, 2, 29)},  // time of day dropped
      {1, 'D', enero31, true, D(2024, 2, 2) + T(10, 30)},
      {-1, 'M', D(2024, 1, 15), false, D(2023, 12, 15)},
      {13, 'M', D(2024, 1, 15), false, D(2025, 2, 15)},
      {1, 'A', D(2024, 2, 29), false, D(2025, 2, 28)},
      {-4, 'y', D(2024, 2, 29), false, D(2020, 2, 29)},
      {1, 'Y', D(2024, 2, 28), true, D(2025, 2, 28)},
      {2, 's', D(2024, 1, 1) + T(8, 0), false, D(2024, 1, 15) + T(8, 0)},
      {-10, 'd', D(2024, 3, 5), false, D(2024, 2, 24)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.n << c.unidad << " " << c.fecha);
    EXPECT_DOUBLE_EQ(L.SumaAFecha(c.n, c.unidad, c.fecha, c.ajuste), c.expected);
    // Outside the commercial day addition both behave alike.
    EXPECT_DOUBLE_EQ(L.SumaAFechaComerc(c.n, c.unidad, c.fecha, c.ajuste, 'A'), c.expected);
  }
  for (char bad : {'X', 'H', '\0'}) {
    try {
      L.SumaAFecha(1, bad, enero31, false);
      ADD_FAILURE() << "no error for unit " << int(bad);
    } catch (const rtl::Exception& e) {
      EXPECT_EQ(e.Message, "Unidad de Tiempo inválida para la función SumaAFecha");
    }
    try {
      L.SumaAFechaComerc(1, bad, enero31, false, 'C');
      ADD_FAILURE() << "no error for unit " << int(bad);
    } catch (const rtl::Exception& e) {
      EXPECT_EQ(e.Message, "Unidad de Tiempo inválida para la función SumaAFecha");
    }
  }
}

TEST_F(Dates, SumaAFechaComercSkipsThirtyFirsts) {
  struct Case {
    int16_t n;
    TDateTime fecha;
    bool ajuste;
    char cal;
    TDateTime expected;
  } cases[] = {
      {1, D(2024, 1, 30), false, 'C', D(2024, 2, 1)},
      {1, D(2024, 1, 30), false, 'A', D(2024, 1, 31)},
      {1, D(2024, 1, 30), false, 'c', D(2024, 1, 31)},  // upper case only
      {30, D(2024, 1, 1), false, 'C', D(2024, 2, 1)},
      {1, D(2024, 1, 30), true, 'C', D(2024, 2, 2)},    // the adjusted start is a 31st
      {0, D(2024, 3, 31), false, 'C', D(2024, 4, 1)},   // both ends take part
      {61, D(2024, 7, 1), false, 'C', D(2024, 9, 2)},   // 31 July and 31 August
      {-5, D(2024, 3, 3), false, 'C', D(2024, 2, 27)},  // walks nothing
  };
  for (const auto& c : cases)
    for (char unidad : {'D', 'd'})  // the unit in either case, the calendar in capitals only
      EXPECT_DOUBLE_EQ(L.SumaAFechaComerc(c.n, unidad, c.fecha, c.ajuste, c.cal), c.expected)
          << c.n << unidad << " " << c.fecha << " " << c.cal;
}

TEST_F(Dates, PartsAndBoundsOfADate) {
  const TDateTime f = D(2024, 2, 10) + T(15, 20);
  EXPECT_EQ(L.Year(f), 2024);
  EXPECT_EQ(L.Month(f), 2);
  EXPECT_EQ(L.Day(f), 10);
  EXPECT_EQ(L.EneroPrimero(f), D(2024, 1, 1));
  EXPECT_EQ(L.DiciembreUltimo(f), D(2024, 12, 31));
  EXPECT_EQ(L.PrimerDiaDelMes(f), D(2024, 2, 1));
  EXPECT_EQ(L.UltimoDiaDelMes(f), D(2024, 2, 29));
  EXPECT_EQ(L.UltimoDiaDelMes(D(2023, 2, 28)), D(2023, 2, 28));
  EXPECT_EQ(L.UltimoDiaDelMes(D(2023, 12, 5)), D(2023, 12, 31));
  EXPECT_EQ(L.UltimoDiaDelMes(D(2023, 4, 30)), D(2023, 4, 30));

  for (uint16_t y : {1900, 2000, 2024, 2100}) EXPECT_TRUE(L.EsBisiesto(y)) << y;
  for (uint16_t y : {1901, 2023, 2099}) EXPECT_FALSE(L.EsBisiesto(y)) << y;
}

TEST_F(Dates, SumaATiempoCarriesAndBorrows) {
  struct Case {
    int16_t n;
    char unidad;
    TDateTime tiempo, expected;
  } cases[] = {
      {90, 'M', T(10, 45), T(12, 15)},
      {1500, 'L', T(10, 0, 59), T(10, 1, 0, 500)},
      {3599, 's', T(10, 0, 1), T(11, 0, 0)},
      {2, 'h', D(2024, 3, 1) + T(10, 0), T(12, 0)},
      {5, 'X', D(2024, 3, 1) + T(10, 45), T(10, 45)},  // no such unit: only the date goes
      {-30, 'M', T(10, 15), T(9, 45)},                 // borrows from the hour
      {-1, 'L', T(10, 0), T(9, 59, 59, 999)},
      {-61, 'S', T(0, 1, 30), T(0, 0, 29)},
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(L.SumaATiempo(c.n, c.unidad, c.tiempo), c.expected)
        << c.n << c.unidad << " " << c.tiempo;

  // Hours never run into days, either way.
  EXPECT_THROW(L.SumaATiempo(1, 'H', T(23, 30)), rtl::EConvertError);
  EXPECT_THROW(L.SumaATiempo(-1, 'L', T(0, 0)), rtl::EConvertError);
}

TEST_F(Dates, TimeEllapsed) {
  const TDateTime d = D(2024, 5, 6);
  EXPECT_EQ(L.TimeEllapsed(d + T(8, 0), d + 1 + T(9, 30, 15, 700)), "1D:1H:30M:15S.");
  EXPECT_EQ(L.TimeEllapsed(d + T(10, 0), d + T(8, 30)), "0D:-1H:-30M:0S.");
  EXPECT_EQ(L.TimeEllapsed(d, d + 1 + T(2, 3, 4, 900)), "1D:2H:3M:4S.");
  EXPECT_EQ(L.TimeEllapsed(d, d), "0D:0H:0M:0S.");

  // A span of exactly one second reads as one second wherever it lies.
  for (int s = 0; s < 86400; s += 7) {
    TDateTime a = d + s / 86400.0, b = d + (s + 1) / 86400.0;
    ASSERT_EQ(L.TimeEllapsed(a, b), "0D:0H:0M:1S.") << "at second " << s;
  }
}

TEST_F(Dates, NombreMes) {
  struct Case {
    int16_t mes;
    char tipo;
    const char* expected;
  } cases[] = {
      {9, 'C', "SEPTIEMBRE"}, {9, 'c', "SEP"}, {1, 'C', "ENERO"}, {12, 'X', "DIC"},
      {8, 'L', "AGO"},        {13, 'C', ""},   {0, 'C', ""},      {-1, 'X', ""},
  };
  for (const auto& c : cases) EXPECT_EQ(L.NombreMes(c.mes, c.tipo), c.expected) << c.mes;
}

TEST_F(Dates, FormatearFechaLowersTheFormat) {
  const TDateTime f = D(2024, 3, 5) + T(14, 7);
  EXPECT_EQ(L.FormatearFecha(f, "DD/MM/YYYY"), rtl::FormatDateTime("dd/mm/yyyy", f));
  EXPECT_EQ(L.FormatearFecha(f, "DD/MM/YYYY"), "05/03/2024");
  EXPECT_EQ(L.FormatearFecha(f, "YYYY-MM-DD HH:NN"), "2024-03-05 14:07");
}

TEST_F(Dates, FechaServidorReadsTheSettingsFileAtEveryCall) {
  zentest::TempDir drive;
  setenv("ZEN_DRIVE_C", drive.str().c_str(), 1);
  const TDateTime f = D(2024, 3, 5) + T(15, 0);
  auto expectError = [&] {
    try {
      L.FechaServidor(f);
      ADD_FAILURE() << "no error";
    } catch (const rtl::Exception& e) {
      EXPECT_EQ(e.Message, "No se ha configurado un formato para fecha de servidor");
    }
  };
  expectError();  // no settings file

  std::filesystem::create_directories(drive.path() / "Zenvar" / "Version");
  auto write = [&](const std::string& text) {
    std::ofstream(drive.path() / "Zenvar" / "Version" / "Textos.ini") << text;
  };
  write("[GRILLA]\r\nColor=1\r\n");
  expectError();  // no key
  write("[FormatoFechaServidor]\r\nFormato=\r\n");
  expectError();  // empty value

  // The format is used as written, not lowered as FormatearFecha does.
  write("[formatofechaservidor]\r\nformato=yyyy-mm-dd hh AM/PM\r\n");
  EXPECT_EQ(L.FechaServidor(f), rtl::FormatDateTime("yyyy-mm-dd hh AM/PM", f));
  EXPECT_EQ(L.FechaServidor(f), "2024-03-05 03 PM");
  write("[FormatoFechaServidor]\r\nFormato=dd/mm/yyyy\r\n");
  EXPECT_EQ(L.FechaServidor(f), "05/03/2024");
  unsetenv("ZEN_DRIVE_C");
}

TEST_F(Dates, Stopwatches) {
  // Stopwatch 4 is left alone by every other test: before its first start it
  // reads the current date-time itself.
  TDateTime antes = rtl::Now();
  TDateTime leido = L.GetTiempoCronometro(4);
  EXPECT_GE(leido, antes);
  EXPECT_LE(leido, rtl::Now());

  TDateTime inicio = L.Cronometro(2, 'I');
  EXPECT_EQ(gDtInicCronometro[1], inicio);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  TDateTime transcurrido = L.GetTiempoCronometro(2);
  EXPECT_GE(transcurrido * rtl::MSecsPerDay, 29.0);
  EXPECT_LT(transcurrido * rtl::MSecsPerDay, 5000.0);
  EXPECT_EQ(gDtInicCronometro[1], inicio);  // reading does not stop it

  // One table for the process: another instance sees the same start, and
  // starting again starts from now.
  TDtmGnLibre otro;
  EXPECT_GE(otro.GetTiempoCronometro(2), transcurrido);
  otro.IniciarCronometro(2);
  EXPECT_GT(gDtInicCronometro[1], inicio);
  EXPECT_LT(L.GetTiempoCronometro(2), transcurrido);

  for (char accion : {'X', 'i', 'r'}) {
    try {
      L.Cronometro(2, accion);
      ADD_FAILURE() << "no error for action " << accion;
    } catch (const rtl::Exception& e) {
      EXPECT_EQ(e.Message, "Accion inválida para la función Cronometro");
    }
  }
  for (uint8_t n : {0, 6, 255}) {
    EXPECT_THROW(L.Cronometro(n, 'I'), rtl::Exception) << int(n);
    EXPECT_THROW(L.GetTiempoCronometro(n), rtl::Exception) << int(n);
  }
}
