// The prepared pages keep their items packed; every item must come back
// exactly as it was added, whatever came before it on the page.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/report/PreparedPages.h"

using namespace report;

namespace {

bool Same(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Field by field, floats to the bit.
::testing::AssertionResult Equal(const TfrxDisplayItem& a, const TfrxDisplayItem& b) {
  if (a.index() != b.index()) return ::testing::AssertionFailure() << "kind " << b.index() << ", not " << a.index();
  bool same = false;
  if (auto* x = std::get_if<TfrxFillItem>(&a)) {
    auto& y = std::get<TfrxFillItem>(b);
    same = Same(x->X, y.X) && Same(x->Y, y.Y) && Same(x->W, y.W) && Same(x->H, y.H) && x->Color == y.Color;
  } else if (auto* x = std::get_if<TfrxLineItem>(&a)) {
    auto& y = std::get<TfrxLineItem>(b);
    same = Same(x->X1, y.X1) && Same(x->Y1, y.Y1) && Same(x->X2, y.X2) && Same(x->Y2, y.Y2) &&
           Same(x->Width, y.Width) && x->Color == y.Color;
  } else if (auto* x = std::get_if<TfrxShapeItem>(&a)) {
    auto& y = std::get<TfrxShapeItem>(b);
    same = Same(x->X, y.X) && Same(x->Y, y.Y) && Same(x->W, y.W) && Same(x->H, y.H) && x->Shape == y.Shape &&
           x->Fill == y.Fill && x->Stroke == y.Stroke && Same(x->LineWidth, y.LineWidth);
  } else if (auto* x = std::get_if<TfrxTextItem>(&a)) {
    auto& y = std::get<TfrxTextItem>(b);
    same = Same(x->X, y.X) && Same(x->Y, y.Y) && Same(x->W, y.W) && Same(x->H, y.H) && Same(x->GapX, y.GapX) &&
           Same(x->GapY, y.GapY) && Same(x->LineSpacing, y.LineSpacing) && x->Font == y.Font &&
           x->HAlign == y.HAlign && x->VAlign == y.VAlign && x->WordWrap == y.WordWrap && x->Html == y.Html &&
           x->FirstLine == y.FirstLine && x->LineCount == y.LineCount && x->Text == y.Text;
  } else if (auto* x = std::get_if<TfrxPictureItem>(&a)) {
    auto& y = std::get<TfrxPictureItem>(b);
    same = Same(x->X, y.X) && Same(x->Y, y.Y) && Same(x->W, y.W) && Same(x->H, y.H) && x->Image == y.Image &&
           x->Center == y.Center && x->Stretched == y.Stretched && x->KeepAspectRatio == y.KeepAspectRatio;
  }
  return same ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "a value differs";
}

TfrxTextItem Text(float x, float y, float w, float h, std::string text) {
  return TfrxTextItem{x, y, w, h, 2, 1, 2, 0, TfrxHAlign::haLeft, TfrxVAlign::vaTop, true, false, 0, -1,
                      std::move(text)};
}

}  // namespace

TEST(PreparedPages, EveryItemComesBackAsItWasAdded) {
  auto logo = std::make_shared<TfrxImage>();
  logo->Width = 3;
  const float x = 37.795277f, y = 113.4f, w = 0.1f, h = 12.7f;  // sums that round in float
  TfrxTextItem split = Text(x, y, w, h, "texto partido");
  split.FirstLine = 3;
  split.LineCount = 0;
  TfrxTextItem styled = Text(x, y, w, h, "");
  styled.GapX = 0;
  styled.GapY = -1.5f;
  styled.LineSpacing = 7;
  styled.Font = 300;
  styled.HAlign = TfrxHAlign::haBlock;
  styled.VAlign = TfrxVAlign::vaBottom;
  styled.WordWrap = false;
  styled.Html = true;
  const std::vector<TfrxDisplayItem> page = {
      // A memo: its fill, its text in the same box, its frame on every edge.
      TfrxFillItem{x, y, w, h, 0xE9E9E9}, Text(x, y, w, h, "Núñez Peña, José"),
      TfrxLineItem{x, y, x + w, y, 1, 0}, TfrxLineItem{x, y + h, x + w, y + h, 1, 0},
      TfrxLineItem{x, y, x, y + h, 1, 0}, TfrxLineItem{x + w, y, x + w, y + h, 1, 0},
      // Lines near an edge but not on it, reversed, of another pen; -0 and NaN.
      TfrxLineItem{x, y, x + w, y + 0.001f, 1, 0}, TfrxLineItem{x + w, y, x, y, 2.5f, 0x0000FF},
      TfrxLineItem{-0.0f, 0, 0, 0, 2.5f, 0x0000FF},
      TfrxLineItem{std::numeric_limits<float>::quiet_NaN(), 1, 2, 3, 0, clNone},
      // Texts: split across pages, with a style of their own, empty, repeated.
      split, styled, Text(x, y, w, h, "Núñez Peña, José"), Text(0, 0, 0, 0, ""),
      TfrxShapeItem{x, y, w, h, TfrxShapeKind::skDiagonal2, clNone, 0x00FF00, 0.5f},
      TfrxShapeItem{x, y, w, h, TfrxShapeKind::skEllipse, 0xFF0000, clNone, 0},
      // Pictures: the same one twice, and none.
      TfrxPictureItem{x, y, w, h, logo, true, false, true}, TfrxPictureItem{0, 0, 5, 5, logo, false, true, false},
      TfrxPictureItem{0, 0, 5, 5, nullptr, false, false, false},
      // A fill of the colour before, in a new box; a text far longer than a block.
      TfrxFillItem{1, 2, 3, 4, 0xE9E9E9}, Text(1, 2, 3, 4, std::string(100000, 'x') + "fin"),
  };
  TfrxPreparedPages pages;
  for (int p = 0; p < 3; ++p) {
    TfrxPreparedPage& pg = pages.AddPage(100 + p, 200);
    for (const auto& item : page) pg.Items.push_back(item);
    // Many texts that each appear once, so the report's table of texts grows.
    for (int i = 0; i < 3000; ++i) pg.Items.push_back(Text(0, i, 10, 10, std::to_string(p * 3000 + i)));
  }
  ASSERT_EQ(pages.Count(), 3);
  for (int p = 0; p < 3; ++p) {
    SCOPED_TRACE("page " + std::to_string(p + 1));
    const TfrxPreparedPage& pg = pages.Page(p);
    EXPECT_EQ(pg.Width, 100 + p);
    ASSERT_EQ(pg.Items.size(), page.size() + 3000);
    size_t i = 0;
    for (const TfrxDisplayItem& item : pg.Items) {
      if (i < page.size()) EXPECT_TRUE(Equal(page[i], item)) << "item " << i;
      else EXPECT_TRUE(Equal(Text(0, i - page.size(), 10, 10, std::to_string(p * 3000 + i - page.size())), item));
      ++i;
    }
    EXPECT_EQ(i, pg.Items.size());
  }
  // A page outside any report's pages keeps its own texts.
  TfrxPreparedPage alone;
  alone.Items.push_back(Text(1, 1, 1, 1, "solo"));
  EXPECT_EQ(std::get<TfrxTextItem>(*alone.Items.begin()).Text, "solo");
  pages.Clear();
  EXPECT_EQ(pages.Count(), 0);
  pages.AddPage(1, 1).Items.push_back(Text(1, 1, 1, 1, "de nuevo"));
  EXPECT_EQ(std::get<TfrxTextItem>(*pages.Page(0).Items.begin()).Text, "de nuevo");
}
