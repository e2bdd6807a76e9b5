// The network transport's messages: values, requests and packets keep
// their types; a frame takes room only as its bytes arrive; bytes that do
// not make a message, or make one with numbers out of range, are refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "suite/server/Wire.h"

namespace {

using rtl::Variant;

TEST(Wire, ValuesRequestsAndPacketsTravelWithTheirTypes) {
  Variant nested = Variant::ArrayOf({Variant(int16_t{7}), Variant::ArrayOf({Variant("á"), Variant::Null()}),
                                     Variant::FromDate(45000.5), Variant(true), Variant(int64_t{1} << 40),
                                     Variant(rtl::Currency{12345}), Variant::FromOleStr("w"),
                                     Variant::FromAnsiString(std::string("\0\xff", 2)), Variant(2.5), Variant()});
  suite::TWireWriter w;
  w.Var(nested);
  suite::TWireReader r(w.Bytes());
  Variant back = r.Var();
  r.End();
  ASSERT_EQ(back.ArrayHighBound(), nested.ArrayHighBound());
  for (int i = 0; i <= nested.ArrayHighBound(); ++i) EXPECT_EQ(back[i].VarType(), nested[i].VarType()) << i;
  EXPECT_EQ(back[1][0].AsString(), "á");
  EXPECT_EQ(back[7].AsString(), std::string("\0\xff", 2));
  EXPECT_EQ(back[5].AsCurrency(), (rtl::Currency{12345}));

  data::TDataPacket p;
  p.AddColumn("COD", data::ftSmallint, 0, true);
  p.AddColumn("NOM", data::ftFixedChar, 10);
  p.Rows.push_back({Variant(int16_t{1}), Variant("A")});
  p.Rows.push_back({Variant(int16_t{2}), Variant::Null()});
  suite::TWireWriter pw;
  pw.Packet(p);
  suite::TWireReader pr(pw.Bytes());
  data::TDataPacket q = pr.Packet();
  ASSERT_EQ(q.Columns.size(), 2u);
  EXPECT_EQ(q.Columns[1].Size, 10);
  EXPECT_TRUE(q.Columns[0].Required);
  ASSERT_EQ(q.Rows.size(), 2u);
  EXPECT_TRUE(q.Rows[1][1].IsNull());
}

TEST(Wire, MalformedBytesAreRefusedNotRead) {
  suite::TWireWriter w;
  w.Var(Variant::ArrayOf({Variant("abc"), Variant(1)}));
  const std::string good = w.Bytes();
  for (size_t cut = 0; cut < good.size(); ++cut) {
    suite::TWireReader r(std::string_view(good).substr(0, cut));
    EXPECT_THROW(r.Var(), suite::EWireError) << cut;
  }
  // An array that claims more elements than the message can hold.
  suite::TWireWriter lie;
  lie.U32(rtl::varArray | rtl::varVariant);
  lie.I64(0);
  lie.I64(1 << 30);
  suite::TWireReader lr(lie.Bytes());
  EXPECT_THROW(lr.Var(), suite::EWireError);
  // Arrays nested deeper than any call needs.
  Variant deep(1);
  for (int i = 0; i < 20; ++i) deep = Variant::ArrayOf({deep});
  suite::TWireWriter dw;
  dw.Var(deep);
  suite::TWireReader dr(dw.Bytes());
  EXPECT_THROW(dr.Var(), suite::EWireError);
  suite::TWireWriter unknown;
  unknown.U32(0x0FFF);
  suite::TWireReader ur(unknown.Bytes());
  EXPECT_THROW(ur.Var(), suite::EWireError);
}

// An array whose bounds would need more than 32 bits, or whose count
// overflows: each message carries two elements, so only the bounds are wrong.
TEST(Wire, ArrayBoundsOutside32BitsAreRefusedAndTheTopIndexTravels) {
  constexpr int64_t kTop64 = std::numeric_limits<int64_t>::max();
  constexpr int64_t kTop32 = std::numeric_limits<int32_t>::max();
  struct Case {
    const char* what;
    int64_t lo, hi;
  };
  const Case refused[] = {
      {"a count that overflows", 0, kTop64},
      {"bounds beyond 32 bits, which would read as 0..1", int64_t{1} << 40, (int64_t{1} << 40) + 1},
      {"a high bound one past 32 bits", kTop32, kTop32 + 1},
      {"both bounds at the top of 64 bits", kTop64 - 1, kTop64},
  };
  for (const Case& c : refused) {
    suite::TWireWriter w;
    w.U32(rtl::varArray | rtl::varVariant);
    w.I64(c.lo);
    w.I64(c.hi);
    w.Var(Variant(1));
    w.Var(Variant(2));
    suite::TWireReader r(w.Bytes());
    EXPECT_THROW(r.Var(), suite::EWireError) << c.what;
  }
  // The largest index of 32 bits, and an empty array, travel as they are.
  for (auto [lo, hi] : {std::pair{kTop32 - 1, kTop32}, std::pair{int64_t{5}, int64_t{4}}}) {
    Variant a = Variant::CreateArray(static_cast<int>(lo), static_cast<int>(hi));
    for (int64_t i = lo; i <= hi; ++i) a[static_cast<int>(i)] = Variant(static_cast<int32_t>(i - lo));
    suite::TWireWriter w;
    w.Var(a);
    suite::TWireReader r(w.Bytes());
    Variant back = r.Var();
    r.End();
    EXPECT_EQ(back.ArrayLowBound(), lo);
    EXPECT_EQ(back.ArrayHighBound(), hi);
    if (hi >= lo) {
      EXPECT_EQ(back[static_cast<int>(hi)].AsInteger(), hi - lo);
    }
  }
}

// A number is read in the type its tag names or not at all: a value that
// does not fit is a malformed message, never a silently different value.
TEST(Wire, NumbersOutsideTheirTypesRangeAreRefused) {
  struct Case {
    rtl::TVarType type;
    int64_t value;
    bool travels;
  };
  const Case cases[] = {
      {rtl::varSmallint, -32768, true},        {rtl::varSmallint, 70000, false},
      {rtl::varInteger, int64_t{1} << 31, false}, {rtl::varInteger, -(int64_t{1} << 31), true},
      {rtl::varShortInt, -129, false},         {rtl::varByte, 255, true},
      {rtl::varByte, 256, false},              {rtl::varWord, -1, false},
      {rtl::varLongWord, int64_t{1} << 32, false}, {rtl::varLongWord, (int64_t{1} << 32) - 1, true},
  };
  for (const Case& c : cases) {
    suite::TWireWriter w;
    w.U32(c.type);
    w.I64(c.value);
    suite::TWireReader r(w.Bytes());
    if (c.travels) {
      Variant v = r.Var();
      EXPECT_EQ(v.VarType(), c.type) << c.value;
      EXPECT_EQ(v.AsInt64(), c.value);
    } else {
      EXPECT_THROW(r.Var(), suite::EWireError) << rtl::VarTypeAsText(c.type) << " " << c.value;
    }
  }
  suite::TWireWriter single;
  single.U32(rtl::varSingle);
  single.F64(1e300);
  suite::TWireReader sr(single.Bytes());
  EXPECT_THROW(sr.Var(), suite::EWireError);
  // A column's size is a 32-bit number too.
  suite::TWireWriter packet;
  packet.U32(1);
  packet.Str("NOM");
  packet.U8(data::ftString);
  packet.I64(int64_t{1} << 32);
  packet.U8(0);
  packet.U32(0);
  packet.U32(0);
  suite::TWireReader pr(packet.Bytes());
  EXPECT_THROW(pr.Packet(), suite::EWireError);
}

// A stream handed out in pieces of at most `piece` bytes, which notes how
// much each read asked for against how much of the frame's body had come.
struct Stream {
  std::string bytes;
  size_t piece = 1000;
  size_t pos = 0;
  struct Ask {
    size_t bodySoFar, asked;
  };
  std::vector<Ask> asks;
  suite::TByteSource Source() {
    return [this](char* buf, size_t n) {
      asks.push_back({pos > 4 ? pos - 4 : 0, n});
      size_t k = std::min({n, piece, bytes.size() - pos});
      std::copy_n(bytes.data() + pos, k, buf);
      pos += k;
      return k;
    };
  }
};

TEST(Wire, AFrameTakesRoomOnlyAsItsBytesArrive) {
  // 200 MB announced, 300 KB sent, then the stream ends.
  Stream s;
  s.bytes = suite::FrameHead(200u * 1024 * 1024) + std::string(300 * 1024, 'x');
  EXPECT_THROW(suite::ReadFrame(s.Source(), suite::kMaxFrame), suite::EWireError);
  ASSERT_FALSE(s.asks.empty());
  for (const auto& a : s.asks)
    EXPECT_LE(a.asked, std::max<size_t>(64 * 1024, a.bodySoFar)) << "after " << a.bodySoFar << " bytes";

  // Beyond the limit nothing of the body is read.
  Stream over;
  over.bytes = suite::FrameHead(suite::kMaxRequestFrame + 1) + std::string(100, 'x');
  EXPECT_THROW(suite::ReadFrame(over.Source(), suite::kMaxRequestFrame), suite::EWireError);
  EXPECT_EQ(over.pos, 4u);

  struct Bad {
    const char* what;
    std::string bytes;
  };
  for (const Bad& b : {Bad{"an empty frame", suite::FrameHead(0) + "x"}, Bad{"the end inside the head", "\0\0"},
                       Bad{"the end inside the body", suite::FrameHead(10) + "12345"}, Bad{"no frame at all", ""}}) {
    Stream bad;
    bad.bytes = b.bytes;
    EXPECT_THROW(suite::ReadFrame(bad.Source(), suite::kMaxFrame), suite::EWireError) << b.what;
  }
}

TEST(Wire, FramesInAnyPiecesReadBackWholeIntoOneBuffer) {
  std::string big(200 * 1024, '\0'), small = "hola";
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  for (size_t piece : {size_t{1}, size_t{7}, size_t{65536}}) {
    Stream s;
    s.piece = piece;
    s.bytes = suite::FrameHead(big.size()) + big + suite::FrameHead(small.size()) + small;
    std::string body;
    suite::ReadFrame(s.Source(), suite::kMaxFrame, body);
    EXPECT_TRUE(body == big) << piece;
    suite::ReadFrame(s.Source(), suite::kMaxFrame, body);
    EXPECT_EQ(body, small) << "the second frame in the first one's room";
    EXPECT_EQ(s.pos, s.bytes.size());
  }
}

}  // namespace
