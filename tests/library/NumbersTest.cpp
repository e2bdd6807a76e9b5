/*
 * Runs tables of inputs through the library module's rounding, formatting, text and range
 * functions and compares each result with a worked one. The fixture gives each test a module of
 * its own, and no test hands it a connection. The format settings are shared by the whole program
 * and one test changes them, so they are put back after every test. Extended-precision results are
 * narrowed to double before they are compared, so a difference in the last bits of the extended
 * value does not show here.
 */
#include <gtest/gtest.h>

#include "library/UGnLibre.h"

using rtl::Variant;

namespace {

class Numbers : public ::testing::Test {
 protected:
  // A decimal comma left behind would change how later tests write and read numbers.
  void TearDown() override { rtl::ResetFormatSettings(); }
  TDtmGnLibre L;
};

}  // namespace

TEST_F(Numbers, RedondearFloat) {
  // The second value is the power of ten of the last place kept: -2 keeps hundredths, 2 keeps
  // hundreds. 1234.5678 with -2 is 123456.78 hundredths, rounded to 123457 and so 1234.57. A half
  // goes away from zero: 1250 is 12.5 hundreds and gives 1300.
  struct Case {
    long double x;
    int16_t potencia;
    double expected;
  } cases[] = {
      {1234.5678L, -2, 1234.57}, {1234.5678L, 2, 1200}, {1250, 2, 1300}, {1249.99L, 2, 1200},
      {2.5L, 0, 3},              {2.49L, 0, 2},         {0.06251L, -3, 0.063},
      // Negative numbers round as their size does.
      {-2.7L, 0, -3},            {-2.5L, 0, -3},        {-2.3L, 0, -2},  {-1250, 2, -1300},
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(static_cast<double>(L.RedondearFloat(c.x, c.potencia)), c.expected)
        << static_cast<double>(c.x) << " 10^" << c.potencia;
}

TEST_F(Numbers, RedondearValor) {
  // The value is counted in steps, the count is made whole by the mode, and the result is
  // multiplied back. 1234.5 is 12.345 steps of 100: normal and down give 12, up gives 13. An exact
  // multiple such as 1200 must stay where it is in both directions. For -1201, up works on 12.01,
  // so the result is -1300, further from zero.
  struct Case {
    long double x;
    int32_t paso;
    TTipoRedondeo modo;
    double expected;
  } cases[] = {
      {1234.5L, 100, trNormal, 1200},   {1234.5L, 100, trPorArriba, 1300},
      {1234.5L, 100, trPorAbajo, 1200}, {1250, 100, trNormal, 1300},
      {1200, 100, trPorArriba, 1200},   {1200, 100, trPorAbajo, 1200},
      {1201, 100, trPorArriba, 1300},   {0.4L, 1, trNormal, 0},
      // Negative numbers: the mode acts on the size, the sign is kept.
      {-1234.5L, 100, trNormal, -1200}, {-1250, 100, trNormal, -1300},
      {-1201, 100, trPorArriba, -1300}, {-1299, 100, trPorAbajo, -1200},
      {-1200, 100, trPorArriba, -1200},
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(static_cast<double>(L.RedondearValor(c.x, c.paso, c.modo)), c.expected)
        << static_cast<double>(c.x) << " step " << c.paso << " mode " << int(c.modo);

  // A step of zero is not checked for but divided by, and the two cases differ: 10 / 0 is a
  // division by zero, while 0 / 0 has no value at all and raises the other exception.
  EXPECT_THROW(L.RedondearValor(10, 0, trNormal), rtl::EZeroDivide);
  EXPECT_THROW(L.RedondearValor(0, 0, trNormal), rtl::EInvalidOp);
}

TEST_F(Numbers, RedondearVenez) {
  // Cents are decided by the thousandths digit after that digit has itself been rounded. 0.12495
  // is 12.495 cents: 4.95 rounds to 5, so the cents go up to 13. 0.12449 gives 4.49, which stays
  // 4. The double 1.005 lies just under its decimal value and still gives 1.01 this way. Negative
  // numbers do not get the first rounding, so -0.12495 stays at -0.12 while the exact half -0.125
  // moves to -0.13.
  struct Case {
    long double x;
    double expected;
  } cases[] = {
      {0.12495L, 0.13},  // the thousandths digit 4 is raised by the 5 below it
      {0.12449L, 0.12}, {2.5L, 2.5},     {-0.125L, -0.13}, {-0.12495L, -0.12},
      {7.455L, 7.46},   {3.14159L, 3.14}, {1.005, 1.01},   {12, 12},
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(static_cast<double>(L.RedondearVenez(c.x)), c.expected)
        << static_cast<double>(c.x);
}

TEST_F(Numbers, FormatearFloatReadsBackWhatTheMaskWrites) {
  // The number is written with the mask and that text is read back, so the mask does the rounding,
  // with halves away from zero: 2.5 gives 3 and -2.25 gives -2.3.
  EXPECT_DOUBLE_EQ(static_cast<double>(L.FormatearFloat("0.00", 1234.5678L)), 1234.57);
  EXPECT_DOUBLE_EQ(static_cast<double>(L.FormatearFloat("0", 2.5L)), 3);
  EXPECT_DOUBLE_EQ(static_cast<double>(L.FormatearFloat("0.0", -2.25L)), -2.3);
  // Thousands separators and literal text can be written but not read back as a number, so such
  // masks raise an error instead of giving a rounded value.
  EXPECT_THROW(L.FormatearFloat("#,##0.00", 1234.5L), rtl::EConvertError);
  EXPECT_THROW(L.FormatearFloat("0.00 'Bs'", 1), rtl::EConvertError);
}

TEST_F(Numbers, FormatearNumero) {
  // The separator is placed as given, even when no decimals follow it: 12.34 without decimals is
  // "12,". The fraction keeps its leading zeros, so 0.05 with three decimals is "0.050" and not
  // "0.50".
  struct Case {
    long double x;
    const char* separador;
    int16_t decimales;
    const char* expected;
  } cases[] = {
      {1234.5L, ",", 2, "1234,50"},
      {7.05, "", 2, "705"},  // implied decimal point
      {3, ".", 2, "3.00"},
      {12.34L, ",", 0, "12,"},
      {0.05L, ".", 3, "0.050"},
      {1234567890123.25L, ".", 1, "1234567890123.3"},
      // A fraction that rounds up to a whole unit carries into the whole part.
      {0.999L, ",", 2, "1,00"},
      {9.9996L, ".", 3, "10.000"},
      {12.5L, ",", 0, "13,"},
      // Negative numbers have one leading minus sign; a zero has none.
      {-1234.5L, ",", 2, "-1234,50"},
      {-0.05L, ".", 2, "-0.05"},
      {-0.999L, ".", 2, "-1.00"},
      {-0.001L, ".", 2, "0.00"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(L.FormatearNumero(c.x, c.separador, c.decimales), c.expected)
        << static_cast<double>(c.x) << " '" << c.separador << "' " << c.decimales;
}

TEST_F(Numbers, FormatFloatDefAndTheValueTests) {
  // The last argument replaces a value that does not convert, and goes through the same mask:
  // "dos" gives 9, written "9.00".
  EXPECT_EQ(L.FormatFloatDef("0.00", Variant(3.14159), 9), "3.14");
  EXPECT_EQ(L.FormatFloatDef("0.00", Variant("2.5"), 9), "2.50");
  EXPECT_EQ(L.FormatFloatDef("0.00", Variant("dos"), 9), "9.00");
  EXPECT_EQ(L.FormatFloatDef("0.00", Variant::Null(), 1.5L), "1.50");

  // Dates are numbers of days, so any number here also passes as a date. The reverse does not
  // hold: a date written as text is a date but no number.
  struct Case {
    Variant v;
    bool numero, fecha;
  } cases[] = {
      {Variant::Null(), false, false},
      {Variant(int32_t{5}), true, true},
      {Variant(2.5), true, true},
      {Variant("dos"), false, false},
      {Variant(""), false, false},
      {Variant("05/03/2024"), false, true},
      {Variant::FromDate(45356.5), true, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(L.EsNumero(c.v), c.numero) << rtl::VarToStr(c.v);
    EXPECT_EQ(L.EsFecha(c.v), c.fecha) << rtl::VarToStr(c.v);
  }
  EXPECT_TRUE(L.EsNumero(Variant("12.5")));
}

TEST_F(Numbers, FStFormatearFlotanteWritesAPoint) {
  // The shared separator is changed under the function, and the text must come out with a point
  // both times. A whole number has no point at all.
  for (char sep : {'.', ','}) {
    rtl::FormatSettings().DecimalSeparator = sep;
    EXPECT_EQ(L.FStFormatearFlotante(1234.5L), "1234.5") << sep;
    EXPECT_EQ(L.FStFormatearFlotante(-0.25L), "-0.25") << sep;
    EXPECT_EQ(L.FStFormatearFlotante(42), "42") << sep;
  }
}

TEST_F(Numbers, CorregirLongitud) {
  struct Case {
    int16_t n;
    const char* s;
    char corte, relleno, justificacion;
    const char* expected;
  } cases[] = {
      {5, "12", 'D', '0', 'D', "00012"},
      {5, "12", 'D', ' ', 'I', "12   "},
      {2, "12345", 'D', '0', 'D', "12"},
      {2, "12345", 'I', '0', 'D', "45"},
      {5, "12345", 'X', '0', 'X', "12345"},  // the exact length comes back as it is
      {5, "12", 'D', '0', 'X', ""},
      {2, "12345", 'd', '0', 'D', ""},
      {0, "abc", 'D', '0', 'D', ""},
      {-3, "abc", 'I', '0', 'D', ""},
      {0, "", 'X', '0', 'X', ""},
      // Lengths count letters, not bytes: a cut never splits one.
      {3, "ñandú", 'D', ' ', 'D', "ñan"},
      {3, "ñandú", 'I', ' ', 'D', "ndú"},
      {5, "año", 'D', '*', 'I', "año**"},
      {3, "año", 'D', '*', 'X', "año"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(L.CorregirLongitud(c.n, c.s, c.corte, c.relleno, c.justificacion), c.expected)
        << c.n << " '" << c.s << "' " << c.corte << c.justificacion;
}

TEST_F(Numbers, SepararPalabras) {
  // Only the blank separates, and runs of blanks leave no empty words between them. The sixth
  // phrase splits into three words, of which the first two hold nothing but control characters and
  // are dropped.
  struct Case {
    const char* frase;
    TArrayPalabras expected;
  } cases[] = {
      {"  uno  dos tres ", {"uno", "dos", "tres"}},
      {"", {}},
      {"    ", {}},
      {"una", {"una"}},
      {"a\tb c", {"a\tb", "c"}},  // a tab is no separator
      {"\t \x01\r\n x", {"x"}},   // words of control characters only are dropped
      {" x\t ", {"x\t"}},         // and a word keeps the ones it has
      {"año ñandú", {"año", "ñandú"}},
  };
  for (const auto& c : cases) EXPECT_EQ(L.SepararPalabras(c.frase), c.expected) << c.frase;
}

TEST_F(Numbers, IntersecRangNum) {
  // The result runs from the larger left end to the smaller right end: 1 to 10 with 5 to 20 gives
  // 5 to 10. Ends may be numbers in text: "2" is compared as 2 and so beats 1.5.
  struct Case {
    Variant i1, d1, i2, d2;
    Variant izq, der;
  } cases[] = {
      {1, 10, 5, 20, 5, 10},
      {5, 20, 1, 10, 5, 10},
      {1, 5, 5, 9, 5, 5},  // ranges that touch share one point
      {2, 3, 1, 9, 2, 3},
      {1.5, 4.5, Variant("2"), 9, Variant("2"), 4.5},
  };
  for (const auto& c : cases) {
    TArrayVar r = L.IntersecRangNum(c.i1, c.d1, c.i2, c.d2);
    EXPECT_TRUE(r[0] == c.izq) << rtl::VarToStr(r[0]);
    EXPECT_TRUE(r[1] == c.der) << rtl::VarToStr(r[1]);
  }
  // 4 lies below 5, so the ranges share nothing; both ends are then null, which a caller must test
  // before using them.
  TArrayVar ninguno = L.IntersecRangNum(1, 4, 5, 9);
  EXPECT_TRUE(ninguno[0].IsNull());
  EXPECT_TRUE(ninguno[1].IsNull());

  // A text that is no number cannot be compared with one, and the error reaches the caller instead
  // of an empty range.
  EXPECT_THROW(L.IntersecRangNum(Variant("uno"), 4, 5, 9), rtl::EVariantError);
}
