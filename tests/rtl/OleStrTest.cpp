/*
 * Checks COM strings and reference-counted wide strings from their creation out of UTF-8 to their
 * release.
 */
#include "platform/rtl/OleStr.h"

#include <gtest/gtest.h>

using namespace rtl;

TEST(OleStr, ComStringsCarryTheirLengthAndAccents) {
  BSTR s = SysAllocStringUtf8("Año niño");
  // Counts UTF-16 units: the text has ten bytes in UTF-8 but eight units here.
  EXPECT_EQ(SysStringLen(s), 8u);
  EXPECT_EQ(s[8], 0);
  EXPECT_EQ(BstrToUtf8(s), "Año niño");
  SysFreeString(s);
  // A null string reads as empty text.
  EXPECT_EQ(BstrToUtf8(nullptr), "");
  SysFreeString(nullptr);
}

TEST(OleStr, CountedStringsAreFreedWithTheLastReference) {
  PWideChar s = UStrNewUtf8("600");
  EXPECT_EQ(UStrLength(s), 3u);
  UStrAddRef(s);
  EXPECT_EQ(UStrRefCount(s), 2);
  UStrRelease(s);
  EXPECT_EQ(UStrRefCount(s), 1);
  EXPECT_EQ(UStrToUtf8(s), "600");
  UStrRelease(s);  // the sanitizer build catches a leak or a double free here
}
