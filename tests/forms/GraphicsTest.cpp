/*
 * Checks colour names against colour values, bitmaps saved to bytes and loaded back, and bitmaps
 * kept as named resources of a module. The resource test registers a bitmap under its own module,
 * looks it up in several ways and removes it again at the end.
 */
#include "platform/forms/Graphics.h"

#include <gtest/gtest.h>

#include "platform/forms/Resources.h"

using namespace forms;

namespace {

int anchorOfThisProgram;

TEST(Graphics, ColoursWriteTheirConstantNameOrHex) {
  struct Case {
    TColor color;
    const char* text;
  } cases[] = {{clWhite, "clWhite"}, {clInfoBk, "clInfoBk"}, {clHighlight, "clHighlight"},
               {clBlue, "clBlue"},   {0x06FFFF, "$0006FFFF"}, {0x123456, "$00123456"}};
  for (const Case& c : cases) {
    EXPECT_EQ(ColorToString(c.color), c.text);
    EXPECT_EQ(StringToColor(c.text), c.color);
  }
  EXPECT_EQ(StringToColor("CLSILVER"), clSilver);
  // Decimal 255 is 0x0000FF, so red sits in the lowest byte of a TColor.
  EXPECT_EQ(StringToColor("255"), clRed);
  EXPECT_THROW(StringToColor("clNothing"), rtl::EConvertError);
}

TEST(Graphics, BitmapsRoundTripThroughTheBmpFormat) {
  TBitmap b(50, 25);
  b.SetPixel(0, 0, 0xFF102030);
  // (49, 24) is the last pixel of a 50 by 25 image; together with (0, 0) it would show rows or
  // columns read back in the wrong order.
  b.SetPixel(49, 24, 0xFFABCDEF);
  TBitmap c;
  c.LoadFromBytes(b.SaveToBytes());
  EXPECT_EQ(c.Width(), 50);
  EXPECT_EQ(c.Height(), 25);
  EXPECT_EQ(c.Pixel(0, 0), 0xFF102030u);
  EXPECT_EQ(c.Pixel(49, 24), 0xFFABCDEFu);
  EXPECT_THROW(c.LoadFromBytes({'B', 'M', 0}), EInvalidGraphic);

  TPicture p;
  p.LoadFromBytes(b.SaveToBytes());
  EXPECT_EQ(p.Format(), "bmp");
  EXPECT_EQ(p.Width(), 50);
}

TEST(Graphics, ResourcesAreFoundByNameWithoutCaseAndAMissingOneRaises) {
  // An address in the library's code and one in this program's data. Both fall in the same module
  // when the library is linked in statically, so the check across modules below runs only if they
  // differ.
  const HINST self = ModuleOf(reinterpret_cast<const void*>(&ModuleOf));
  const HINST me = ModuleOf(&anchorOfThisProgram);
  EXPECT_NE(me, 0u);
  RegisterResource(me, TResourceType::Bitmap, "FECHA", TBitmap(50, 25).SaveToBytes());
  TBitmap glyph;
  glyph.LoadFromResourceName(me, "Fecha");
  EXPECT_EQ(glyph.Width(), 50);
  try {
    glyph.LoadFromResourceName(me, "ZPFIELD");
    FAIL() << "no error";
  } catch (const rtl::EResNotFound& e) {
    EXPECT_EQ(e.Message, "Resource ZPFIELD not found");
  }
  // Another module's resources are not this one's.
  if (self != me) {
    EXPECT_THROW(glyph.LoadFromResourceName(self, "FECHA"), rtl::EResNotFound);
  }
  EXPECT_EQ(LoadCursor(me, "AYUDA"), 0u);  // the system's loaders answer none, no error
  EXPECT_EQ(LoadBitmap(me, "fecha").Width(), 50);
  EXPECT_TRUE(LoadBitmap(me, "NOTASB").Empty());
  // Registered as "FECHA" and removed as "Fecha": removal has to ignore case as well.
  UnregisterResource(me, TResourceType::Bitmap, "Fecha");
  EXPECT_EQ(FindResource(me, TResourceType::Bitmap, "FECHA"), nullptr);
}

}  // namespace
