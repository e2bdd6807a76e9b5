/*
 * Packs the drawing items of prepared pages into byte strings and unpacks them again through an
 * iterator. An item is written as the difference from a running state that holds the last box,
 * colour, pen and text style, and the reader rebuilds that state as it goes, so a list can only be
 * read forwards from its start. Texts and pictures go into a store shared by the pages of a
 * report, and the bytes hold only their numbers. The lists point at the store without owning it,
 * so it has to outlive them. Encode and Decode must agree field by field.
 */
#include "platform/report/PreparedPages.h"

#include <cstring>
#include <string_view>
#include <unordered_map>

#include "platform/rtl/Exceptions.h"

namespace report {

// --- the report's texts and pictures ---------------------------------------------

// Each text once, in blocks that never move, found again through an open
// hash table of text numbers; each picture once, by the object it is.
class TfrxPageStore {
 public:
  // Probes linearly from the slot the hash picks until it meets the text or a free slot. A free
  // slot proves the text is new, since nothing is ever removed from the table. A number, once
  // given, stays with its text for the life of the store.
  uint32_t Intern(std::string_view text) {
    if (slots_.empty()) slots_.assign(1024, 0);
    const size_t hash = Hash(text), mask = slots_.size() - 1;
    const uint64_t tag = static_cast<uint64_t>(hash >> 32) << 32;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
      const uint64_t s = slots_[i];
      if (s == 0) break;
      // The tag spares reading a text that cannot be the one.
      if ((s & ~0xFFFFFFFFull) == tag && texts_[(s & 0xFFFFFFFFu) - 1] == text)
        return static_cast<uint32_t>((s & 0xFFFFFFFFu) - 1);
    }
    const uint32_t id = static_cast<uint32_t>(texts_.size());
    texts_.push_back(Keep(text));
    // Keeps at least half the slots free, so that the probing loop above always ends: with 1024
    // slots the 513th text doubles the table to 2048. The new text is already in texts_ by now, so
    // Rehash places it too, and placing it again would enter it twice.
    if (2 * texts_.size() > slots_.size()) Rehash(slots_.size() * 2);
    else Place(id, hash);
    return id;
  }
  std::string_view Text(uint32_t id) const { return texts_[id]; }

  // Keyed by the address of the object, so two objects with equal pixels get two numbers. The
  // shared pointer kept in pictures_ holds the object alive, which stops its address from being
  // reused by another picture.
  uint32_t Picture(const std::shared_ptr<const TfrxImage>& image) {
    auto [it, added] = pictureIds_.emplace(image.get(), static_cast<uint32_t>(pictures_.size()));
    if (added) pictures_.push_back(image);
    return it->second;
  }
  const std::shared_ptr<const TfrxImage>& Picture(uint32_t id) const { return pictures_[id]; }

 private:
  static uint64_t Hash(std::string_view s) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
    // Multiplication carries only upwards, so the low bits, which pick the slot, would miss what
    // the high bits gathered; the shift folds some of those back in.
    return h ^ (h >> 29);
  }
  // Copies the text, so the caller's string may go away. The vectors may grow and move their
  // pointers, but the characters stay put, which keeps every view in texts_ valid.
  std::string_view Keep(std::string_view text) {
    constexpr size_t kBlock = 64 * 1024;
    if (text.empty()) return {};
    // With the limit at 16384 bytes, starting a new shared block leaves less than that unused at
    // the end of the old one. A long text does not touch used_, and the current block goes on
    // filling.
    if (text.size() > kBlock / 4) {  // a long text has a block of its own
      big_.push_back(std::make_unique<char[]>(text.size()));
      std::memcpy(big_.back().get(), text.data(), text.size());
      return {big_.back().get(), text.size()};
    }
    if (blocks_.empty() || used_ + text.size() > kBlock) {
      blocks_.push_back(std::make_unique<char[]>(kBlock));
      used_ = 0;
    }
    char* at = blocks_.back().get() + used_;
    std::memcpy(at, text.data(), text.size());
    used_ += text.size();
    return {at, text.size()};
  }
  void Place(uint32_t id, uint64_t hash) {
    const size_t mask = slots_.size() - 1;
    size_t i = hash & mask;
    while (slots_[i] != 0) i = (i + 1) & mask;
    // The number is stored plus one so that text 0 does not look like a free slot.
    slots_[i] = (hash >> 32 << 32) | (id + 1);
  }
  void Rehash(size_t size) {
    slots_.assign(size, 0);
    for (uint32_t id = 0; id < texts_.size(); ++id) Place(id, Hash(texts_[id]));
  }

  std::vector<std::unique_ptr<char[]>> blocks_, big_;
  size_t used_ = 0;  // of the last block
  std::vector<std::string_view> texts_;
  std::vector<uint64_t> slots_;  // high half of the hash, text number + 1; 0 is free
  std::vector<std::shared_ptr<const TfrxImage>> pictures_;
  std::unordered_map<const TfrxImage*, uint32_t> pictureIds_;
};

// --- the packed items ----------------------------------------------------------------

namespace {

// The first byte of an item: its kind in the low three bits, then flags.
enum Kind : uint8_t { kFill, kLine, kShape, kText, kPicture };
// The flags of different kinds share bits, so a flag means something only once the kind is known.
// An edge number takes bits 5 to 7, which is why lines have no room for further flags.
constexpr uint8_t kSameBox = 1 << 3;     // fill, text, picture: the box of the item before
constexpr uint8_t kSameColor = 1 << 4;   // fill: the colour of the fill before
constexpr uint8_t kSamePen = 1 << 4;     // line: the width and colour of the line before
constexpr uint8_t kEdgeShift = 5;        // line: 0 given, 1..4 an edge of the box before
constexpr uint8_t kSameStyle = 1 << 4;   // text: gaps, spacing, font, alignment as before
constexpr uint8_t kWholeText = 1 << 5;   // text: all lines shown
constexpr uint8_t kCenter = 1 << 4, kStretched = 1 << 5, kKeepAspect = 1 << 6;  // picture

// Compares the bits, not the values: 0 and -0 differ, and a NaN equals itself. What is left out of
// the bytes therefore comes back exactly as it was given.
bool Same(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void PutFloat(std::vector<uint8_t>& o, float v) {
  uint8_t b[4];
  std::memcpy(b, &v, 4);
  o.insert(o.end(), b, b + 4);
}
void PutU32(std::vector<uint8_t>& o, uint32_t v) {
  for (int i = 0; i < 4; ++i) o.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// Seven bits to a byte, lowest first, the high bit saying that more follow: 300 becomes AC 02, and
// anything below 128 takes one byte.
void PutVar(std::vector<uint8_t>& o, uint64_t v) {
  while (v >= 0x80) {
    o.push_back(static_cast<uint8_t>(v | 0x80));
    v >>= 7;
  }
  o.push_back(static_cast<uint8_t>(v));
}
// Folds the sign into the lowest bit, so that small negative numbers stay short: 0, -1, 1, -2
// become 0, 1, 2, 3. Unfolded, -1 would take ten bytes.
void PutSigned(std::vector<uint8_t>& o, int64_t v) {
  PutVar(o, (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63));
}

float GetFloat(const uint8_t*& p) {
  float v;
  std::memcpy(&v, p, 4);
  p += 4;
  return v;
}
uint32_t GetU32(const uint8_t*& p) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(p[i]) << (8 * i);
  p += 4;
  return v;
}
uint64_t GetVar(const uint8_t*& p) {
  uint64_t v = 0;
  for (int shift = 0;; shift += 7) {
    uint8_t b = *p++;
    v |= static_cast<uint64_t>(b & 0x7F) << shift;
    if (!(b & 0x80)) return v;
  }
}
int64_t GetSigned(const uint8_t*& p) {
  uint64_t v = GetVar(p);
  return static_cast<int64_t>(v >> 1) ^ -static_cast<int64_t>(v & 1);
}

using State = TfrxDisplayList::State;

bool SameBox(const State& s, float x, float y, float w, float h) {
  return Same(s.box[0], x) && Same(s.box[1], y) && Same(s.box[2], w) && Same(s.box[3], h);
}
// Sets the flag in the caller's head byte or writes four floats and remembers them. It has to be
// the first field written after the head, because GetBox is the first thing Decode calls for the
// kinds that have a box.
void PutBox(std::vector<uint8_t>& o, State& s, uint8_t& head, float x, float y, float w, float h) {
  if (SameBox(s, x, y, w, h)) {
    head |= kSameBox;
    return;
  }
  for (float v : {x, y, w, h}) PutFloat(o, v);
  s.box[0] = x, s.box[1] = y, s.box[2] = w, s.box[3] = h;
}
void GetBox(const uint8_t*& p, State& s, uint8_t head, float& x, float& y, float& w, float& h) {
  if (!(head & kSameBox))
    for (float& v : s.box) v = GetFloat(p);
  x = s.box[0], y = s.box[1], w = s.box[2], h = s.box[3];
}

// The line along an edge of a box, as the engine draws a frame: 1 top,
// 2 bottom, 3 left, 4 right.
void Edge(int edge, const float* b, float& x1, float& y1, float& x2, float& y2) {
  // Writer and reader both come through here with the same box, so the sums come out the same on
  // both sides. A box at 10, 20 of size 100 by 30 has its bottom edge from 10, 50 to 110, 50.
  const float x = b[0], y = b[1], w = b[2], h = b[3];
  switch (edge) {
    case 1: x1 = x, y1 = y, x2 = x + w, y2 = y; break;
    case 2: x1 = x, y1 = y + h, x2 = x + w, y2 = y + h; break;
    case 3: x1 = x, y1 = y, x2 = x, y2 = y + h; break;
    default: x1 = x + w, y1 = y, x2 = x + w, y2 = y + h; break;
  }
}

uint8_t StyleBits(const TfrxTextItem& t) {
  // Horizontal alignment takes bits 0 and 1, vertical alignment bits 2 and 3, word wrap bit 4,
  // HTML bit 5. Both alignments must stay below 4, or they would spill into their neighbours.
  // Alignments 2 and 1 with word wrap give 2 + 4 + 16 = 22. Decode takes the byte apart with the
  // same shifts.
  return static_cast<uint8_t>(static_cast<unsigned>(t.HAlign) | static_cast<unsigned>(t.VAlign) << 2 |
                              static_cast<unsigned>(t.WordWrap) << 4 | static_cast<unsigned>(t.Html) << 5);
}

// Appends one item and moves the state on just as Decode will. A new field, or a changed order,
// has to be made in both functions alike, since the bytes carry no lengths by which a reader could
// find its place again.
void Encode(std::vector<uint8_t>& o, State& s, TfrxPageStore& store, const TfrxDisplayItem& item) {
  const size_t at = o.size();
  // Holds the place of the head byte, whose flags are known only after the fields are written. The
  // place is kept as an index because the vector may move while it grows.
  o.push_back(0);
  uint8_t head = 0;
  if (auto* f = std::get_if<TfrxFillItem>(&item)) {
    head = kFill;
    PutBox(o, s, head, f->X, f->Y, f->W, f->H);
    if (f->Color == s.fillColor) head |= kSameColor;
    else PutU32(o, s.fillColor = f->Color);
  } else if (auto* l = std::get_if<TfrxLineItem>(&item)) {
    head = kLine;
    int edge = 0;
    // A line leaves the box alone, so all four frame lines after a text can refer to that text's
    // box. Such a line with an unchanged pen is a single byte: the bottom edge is 1 + 16 + 64 =
    // 0x51. Where two edges coincide, the lower number wins, with the same coordinates.
    for (int e = 1; e <= 4 && !edge; ++e) {
      float x1, y1, x2, y2;
      Edge(e, s.box, x1, y1, x2, y2);
      if (Same(x1, l->X1) && Same(y1, l->Y1) && Same(x2, l->X2) && Same(y2, l->Y2)) edge = e;
    }
    head |= static_cast<uint8_t>(edge << kEdgeShift);
    if (!edge)
      for (float v : {l->X1, l->Y1, l->X2, l->Y2}) PutFloat(o, v);
    if (Same(l->Width, s.lineWidth) && l->Color == s.lineColor) {
      head |= kSamePen;
    } else {
      PutFloat(o, s.lineWidth = l->Width);
      PutU32(o, s.lineColor = l->Color);
    }
  } else if (auto* sh = std::get_if<TfrxShapeItem>(&item)) {
    head = kShape;
    PutBox(o, s, head, sh->X, sh->Y, sh->W, sh->H);
    o.push_back(static_cast<uint8_t>(sh->Shape));
    PutU32(o, sh->Fill);
    PutU32(o, sh->Stroke);
    PutFloat(o, sh->LineWidth);
  } else if (auto* t = std::get_if<TfrxTextItem>(&item)) {
    head = kText;
    PutBox(o, s, head, t->X, t->Y, t->W, t->H);
    const uint8_t style = StyleBits(*t);
    if (Same(t->GapX, s.gapX) && Same(t->GapY, s.gapY) && Same(t->LineSpacing, s.lineSpacing) && t->Font == s.font &&
        style == s.style) {
      head |= kSameStyle;
    } else {
      PutFloat(o, s.gapX = t->GapX);
      PutFloat(o, s.gapY = t->GapY);
      PutFloat(o, s.lineSpacing = t->LineSpacing);
      PutVar(o, s.font = t->Font);
      o.push_back(s.style = style);
    }
    if (t->FirstLine == 0 && t->LineCount == -1) {
      head |= kWholeText;
    } else {
      PutSigned(o, t->FirstLine);
      PutSigned(o, t->LineCount);
    }
    PutVar(o, store.Intern(t->Text));
  } else if (auto* p = std::get_if<TfrxPictureItem>(&item)) {
    head = kPicture;
    PutBox(o, s, head, p->X, p->Y, p->W, p->H);
    if (p->Center) head |= kCenter;
    if (p->Stretched) head |= kStretched;
    if (p->KeepAspectRatio) head |= kKeepAspect;
    // No picture is kept as a picture of its own.
    o.push_back(p->Image ? 1 : 0);
    if (p->Image) PutVar(o, store.Picture(p->Image));
  }
  o[at] = head;
}

// Reads one item and leaves p at the head of the next. The state must be what the items before
// left behind, so decoding cannot start in the middle of a list. There is no check against the end
// of the bytes; the caller must know that an item is there.
void Decode(const uint8_t*& p, State& s, const TfrxPageStore& store, TfrxDisplayItem& out, std::string& room) {
  const uint8_t head = *p++;
  // A text's string is kept aside while other kinds pass, so that reading
  // a page does not make and free a string for every text.
  if ((head & 7) != kText)
    if (auto* t = std::get_if<TfrxTextItem>(&out)) room = std::move(t->Text);
  switch (head & 7) {
    case kFill: {
      TfrxFillItem f;
      GetBox(p, s, head, f.X, f.Y, f.W, f.H);
      if (!(head & kSameColor)) s.fillColor = GetU32(p);
      f.Color = s.fillColor;
      out = f;
      break;
    }
    case kLine: {
      TfrxLineItem l;
      const int edge = head >> kEdgeShift;
      if (edge) {
        Edge(edge, s.box, l.X1, l.Y1, l.X2, l.Y2);
      } else {
        l.X1 = GetFloat(p), l.Y1 = GetFloat(p), l.X2 = GetFloat(p), l.Y2 = GetFloat(p);
      }
      if (!(head & kSamePen)) {
        s.lineWidth = GetFloat(p);
        s.lineColor = GetU32(p);
      }
      l.Width = s.lineWidth;
      l.Color = s.lineColor;
      out = l;
      break;
    }
    case kShape: {
      TfrxShapeItem sh;
      GetBox(p, s, head, sh.X, sh.Y, sh.W, sh.H);
      sh.Shape = static_cast<TfrxShapeKind>(*p++);
      sh.Fill = GetU32(p);
      sh.Stroke = GetU32(p);
      sh.LineWidth = GetFloat(p);
      out = sh;
      break;
    }
    case kText: {
      // Filled in place: the string keeps its room from one text to the next.
      if (!std::holds_alternative<TfrxTextItem>(out)) {
        out.emplace<TfrxTextItem>();
        std::get<TfrxTextItem>(out).Text = std::move(room);
      }
      TfrxTextItem& t = std::get<TfrxTextItem>(out);
      GetBox(p, s, head, t.X, t.Y, t.W, t.H);
      if (!(head & kSameStyle)) {
        s.gapX = GetFloat(p);
        s.gapY = GetFloat(p);
        s.lineSpacing = GetFloat(p);
        s.font = static_cast<uint16_t>(GetVar(p));
        s.style = *p++;
      }
      t.GapX = s.gapX, t.GapY = s.gapY, t.LineSpacing = s.lineSpacing, t.Font = s.font;
      t.HAlign = static_cast<TfrxHAlign>(s.style & 3);
      t.VAlign = static_cast<TfrxVAlign>((s.style >> 2) & 3);
      t.WordWrap = (s.style >> 4) & 1;
      t.Html = (s.style >> 5) & 1;
      if (head & kWholeText) {
        t.FirstLine = 0, t.LineCount = -1;
      } else {
        t.FirstLine = static_cast<int>(GetSigned(p));
        t.LineCount = static_cast<int>(GetSigned(p));
      }
      // Copies the characters out of the store into the item, reusing the string's capacity where
      // it suffices.
      t.Text.assign(store.Text(static_cast<uint32_t>(GetVar(p))));
      break;
    }
    default: {
      TfrxPictureItem pic;
      GetBox(p, s, head, pic.X, pic.Y, pic.W, pic.H);
      pic.Center = head & kCenter;
      pic.Stretched = head & kStretched;
      pic.KeepAspectRatio = head & kKeepAspect;
      if (*p++) pic.Image = store.Picture(static_cast<uint32_t>(GetVar(p)));
      out = std::move(pic);
      break;
    }
  }
}

}  // namespace

// These are defaulted here, where TfrxPageStore is a complete type, as the owning pointer needs in
// order to delete it.
TfrxDisplayList::TfrxDisplayList() = default;
TfrxDisplayList::~TfrxDisplayList() = default;
TfrxDisplayList::TfrxDisplayList(TfrxDisplayList&&) noexcept = default;
TfrxDisplayList& TfrxDisplayList::operator=(TfrxDisplayList&&) noexcept = default;

void TfrxDisplayList::push_back(const TfrxDisplayItem& item) {
  // A list made by AddPage already has the shared store. One standing alone makes its own with its
  // first item and so can be used without any prepared pages.
  if (!store_) {
    own_ = std::make_unique<TfrxPageStore>();
    store_ = own_.get();
  }
  Encode(bytes_, last_, *store_, item);
  ++count_;
}

TfrxDisplayList::const_iterator TfrxDisplayList::begin() const {
  // The iterator holds plain pointers into bytes_, so adding an item while iterating may leave it
  // pointing at freed memory.
  return const_iterator(store_, bytes_.data(), bytes_.data() + bytes_.size());
}

TfrxDisplayList::const_iterator TfrxDisplayList::end() const {
  const uint8_t* e = bytes_.data() + bytes_.size();
  return const_iterator(store_, e, e);
}

TfrxDisplayList::const_iterator::const_iterator(const TfrxPageStore* store, const uint8_t* p, const uint8_t* end)
    : store_(store), p_(p), next_(p), end_(end) {
  // Decodes the first item at once, so the iterator can be read without a step before. For an
  // empty list, and for end(), Next returns before it touches the store, which may still be null
  // there.
  Next();
}

void TfrxDisplayList::const_iterator::Next() {
  // p_ marks the item now decoded and next_ the one after it. After the last item both equal end_,
  // which is the position end() gives.
  p_ = next_;
  if (next_ == end_) return;
  const uint8_t* q = next_;
  Decode(q, st_, *store_, item_, text_);
  next_ = q;
}

// --- the pages ------------------------------------------------------------------------

TfrxPreparedPages::TfrxPreparedPages() : store_(std::make_unique<TfrxPageStore>()) {}
TfrxPreparedPages::~TfrxPreparedPages() = default;

const TfrxPreparedPage& TfrxPreparedPages::Page(int index) const {
  if (index < 0 || index >= Count())
    throw rtl::EListError("List index out of bounds (" + std::to_string(index) + ")");
  return pages_[static_cast<size_t>(index)];
}

TfrxPreparedPage& TfrxPreparedPages::AddPage(double width, double height) {
  // The page before is done: it keeps no room for more.
  if (!pages_.empty()) pages_.back().Items.ShrinkToFit();
  pages_.emplace_back();
  TfrxPreparedPage& p = pages_.back();
  p.Width = width;
  p.Height = height;
  // Has to be set before the first item is added, or push_back would give the page a store of its
  // own.
  p.Items.store_ = store_.get();
  return p;
}

void TfrxPreparedPages::Clear() {
  // The pages go first, as their lists point into the store that is replaced below. Font indices
  // given out earlier are void afterwards, since numbering starts again at 0.
  pages_.clear();
  pages_.shrink_to_fit();
  fonts_.clear();
  store_ = std::make_unique<TfrxPageStore>();
}

// Searches the fonts one by one, so equal fonts share an index and the style comparison in Encode
// can compare numbers alone. The limit allows indices 0 to 65534, which fit the 16 bits that
// Decode casts to.
uint16_t TfrxPreparedPages::FontIndex(const TfrxFont& font) {
  for (size_t i = 0; i < fonts_.size(); ++i)
    if (fonts_[i] == font) return static_cast<uint16_t>(i);
  if (fonts_.size() >= 0xFFFF) throw EReportError("too many fonts in one report");
  fonts_.push_back(font);
  return static_cast<uint16_t>(fonts_.size() - 1);
}

}  // namespace report
