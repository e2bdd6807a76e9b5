#include <gtest/gtest.h>

#include <cmath>
#include <ctime>

#include "platform/rtl/SysUtils.h"

using namespace rtl;

namespace {
class DateTime : public ::testing::Test {
 protected:
  void SetUp() override { ResetFormatSettings(); }
  void TearDown() override { ResetFormatSettings(); }
};

template <typename F>
std::string ConvertMessage(F f) {
  try {
    f();
  } catch (const EConvertError& e) {
    return e.Message;
  }
  return "no error";
}
}  // namespace

TEST_F(DateTime, EncodingRefusesInvalidParts) {
  struct Date {
    uint16_t y, m, d;
  } dates[] = {{2023, 2, 29}, {1900, 2, 29}, {0, 1, 1}, {10000, 1, 1}, {2024, 13, 1}, {2024, 1, 0},
               {2024, 4, 31}};
  for (const Date& d : dates)
    EXPECT_EQ(ConvertMessage([&] { EncodeDate(d.y, d.m, d.d); }), "Invalid argument to date encode")
        << d.y << "-" << d.m << "-" << d.d;
  struct Time {
    uint16_t h, n, s, z;
  } times[] = {{24, 0, 0, 0}, {0, 60, 0, 0}, {0, 0, 60, 0}, {0, 0, 0, 1000}};
  for (const Time& t : times)
    EXPECT_EQ(ConvertMessage([&] { EncodeTime(t.h, t.n, t.s, t.z); }),
              "Invalid argument to time encode");

  EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
  EXPECT_EQ(EncodeDate(2000, 2, 29), 36585.0);
  EXPECT_EQ(EncodeTime(18, 0, 0, 0), 0.75);
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_FALSE(IsLeapYear(2100));
  EXPECT_EQ(DaysInAMonth(2024, 2), 29);
  EXPECT_EQ(DaysInAMonth(2023, 2), 28);
  EXPECT_EQ(DaysInAMonth(2024, 4), 30);
}

TEST_F(DateTime, ReadingErrorsNameTheText) {
  EXPECT_EQ(ConvertMessage([] { StrToDate("31/02/2024"); }), "'31/02/2024' is not a valid date");
  EXPECT_EQ(ConvertMessage([] { StrToTime("25:00"); }), "'25:00' is not a valid time");
  EXPECT_EQ(ConvertMessage([] { StrToDateTime("05/03/2024 x"); }),
            "'05/03/2024 x' is not a valid date and time");
}

TEST_F(DateTime, ReadingFollowsTheShortDateFormat) {
  TFormatSettings& fs = FormatSettings();
  fs.ShortDateFormat = "yyyy-mm-dd";
  fs.DateSeparator = '-';
  EXPECT_EQ(StrToDate("2024-03-05"), EncodeDate(2024, 3, 5));
  EXPECT_EQ(DateToStr(EncodeDate(2024, 3, 5)), "2024-03-05");
  EXPECT_THROW(StrToDate("05/03/2024"), EConvertError);

  fs.ShortDateFormat = "mm/dd/yyyy";
  fs.DateSeparator = '/';
  EXPECT_EQ(StrToDate("03/05/2024"), EncodeDate(2024, 3, 5));
  TDateTime v;
  ASSERT_TRUE(TryStrToDateTime("03/05/2024 18:00", v));
  EXPECT_EQ(v, EncodeDate(2024, 3, 5) + 0.75);

  // A separator other than the settings' is written but not read back.
  fs.ShortDateFormat = "dd-mm-yyyy";
  EXPECT_EQ(DateToStr(EncodeDate(2024, 3, 5)), "05-03-2024");
  EXPECT_FALSE(TryStrToDate("05-03-2024", v));
}

TEST_F(DateTime, BeforeTheEpochTheTimeCountsAway) {
  EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn", -1.25), "29/12/1899 06:00");
  TDateTime v;
  ASSERT_TRUE(TryStrToDateTime("29/12/1899 06:00", v));
  EXPECT_EQ(v, -1.25);
  EXPECT_EQ(IncMonth(-1.25, 1), 30.25);
}

TEST_F(DateTime, RoundingToMillisecondsCarriesIntoTheDay) {
  // The weekday follows the rounded date, as the date does.
  EXPECT_EQ(FormatDateTime("dddd dd/mm/yyyy hh:nn:ss.zzz", 0.99999999999),
            "domingo 31/12/1899 00:00:00.000");
  EXPECT_EQ(DayOfWeek(0.99999999999), 1);
}

TEST_F(DateTime, SpanishNamesByDefault) {
  const TDateTime d = EncodeDate(2024, 3, 6) + EncodeTime(15, 4, 0, 0);
  EXPECT_EQ(FormatDateTime("dddddd", d), "miércoles, 6 de marzo de 2024");
  EXPECT_EQ(FormatDateTime("ddd dd-mmm-yy h:nn ampm", d), "mié 06-mar-24 3:04 PM");
  EXPECT_EQ(DateTimeToStr(d), "06/03/2024 15:04:00");
  EXPECT_EQ(DateTimeToStr(EncodeDate(2024, 3, 6)), "06/03/2024");
}

TEST_F(DateTime, ClockIsLocalTime) {
  const TDateTime now = Now();
  EXPECT_NEAR(UnixToDateTime(std::time(nullptr)), now, 2.0 / SecsPerDay);
  EXPECT_EQ(Date(), std::trunc(Date()));
  EXPECT_NEAR(Date() + Time(), Now(), 2.0 / SecsPerDay);
  std::tm tm{};
  const time_t t = 0;
  localtime_r(&t, &tm);
  uint16_t h, n, s, z;
  DecodeTime(UnixToDateTime(0), h, n, s, z);
  EXPECT_EQ(h, tm.tm_hour);
  EXPECT_EQ(n, tm.tm_min);
}
