#pragma once
// Prepared pages: the device-independent display list that the engine writes
// and the renderers (PDF, PNG, text) paint. Coordinates are layout units from
// the paper's top left corner.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/report/Layout.h"

namespace report {

/// A decoded picture (cairo's ARGB32, premultiplied), with the original bytes
/// when they are JPEG so that PDF output can embed them as they are.
struct TfrxImage {
  int Width = 0, Height = 0;
  std::vector<uint32_t> Pixels;
  std::string Jpeg;
  uint64_t Hash = 0;  ///< of the source bytes; the same picture is stored once per file
};

/// Decodes BMP, PNG or JPEG bytes; raises EReportError for anything else.
std::shared_ptr<const TfrxImage> DecodeImage(const std::string& bytes);

struct TfrxFillItem {
  float X, Y, W, H;
  TColor Color;
};
struct TfrxLineItem {
  float X1, Y1, X2, Y2;
  float Width;
  TColor Color;
};
struct TfrxShapeItem {
  float X, Y, W, H;
  TfrxShapeKind Shape;
  TColor Fill;     ///< clNone: not filled
  TColor Stroke;   ///< clNone: no outline
  float LineWidth;
};
struct TfrxTextItem {
  float X, Y, W, H;     ///< the memo's box; text is clipped to it
  float GapX, GapY, LineSpacing;
  uint16_t Font;        ///< index into TfrxPreparedPages::Fonts()
  TfrxHAlign HAlign;
  TfrxVAlign VAlign;
  bool WordWrap;
  bool Html;            ///< Text holds b/i/u tags to render
  /// For a memo split across pages: the first line shown and how many (-1: all).
  int FirstLine = 0, LineCount = -1;
  std::string Text;
};
struct TfrxPictureItem {
  float X, Y, W, H;
  std::shared_ptr<const TfrxImage> Image;
  bool Center, Stretched, KeepAspectRatio;
};

using TfrxDisplayItem = std::variant<TfrxFillItem, TfrxLineItem, TfrxShapeItem, TfrxTextItem, TfrxPictureItem>;

/// The texts and pictures of one report, each kept once, that its pages'
/// display lists refer to.
class TfrxPageStore;

/// A page's display items in painting order. They are held packed: each item
/// keeps only what differs from the items before it (a frame line names the
/// edge of the box it frames), a text refers to the report's one copy of it,
/// a picture to the report's one reference to it. Reading gives every item
/// back exactly as it was added.
class TfrxDisplayList {
 public:
  class const_iterator;
  TfrxDisplayList();
  ~TfrxDisplayList();
  TfrxDisplayList(TfrxDisplayList&&) noexcept;
  TfrxDisplayList& operator=(TfrxDisplayList&&) noexcept;
  TfrxDisplayList(const TfrxDisplayList&) = delete;
  TfrxDisplayList& operator=(const TfrxDisplayList&) = delete;

  void push_back(const TfrxDisplayItem& item);
  template <class T>
  void emplace_back(T&& item) {
    push_back(TfrxDisplayItem(std::forward<T>(item)));
  }
  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  const_iterator begin() const;
  const_iterator end() const;
  /// Gives back the room kept for items still to come.
  void ShrinkToFit() { bytes_.shrink_to_fit(); }

  /// What the encoder and the decoder both keep: the box of the last item
  /// that has one, the pen of the last line, the style of the last text.
  struct State {
    float box[4] = {0, 0, 0, 0};
    float lineWidth = 1;
    TColor lineColor = 0, fillColor = 0;
    float gapX = 2, gapY = 1, lineSpacing = 2;
    uint16_t font = 0;
    uint8_t style = 0;  // alignments, wrap and markup
  };

 private:
  friend class TfrxPreparedPages;
  TfrxPageStore* store_ = nullptr;
  std::unique_ptr<TfrxPageStore> own_;  // for a list outside any report's pages
  std::vector<uint8_t> bytes_;
  uint32_t count_ = 0;
  State last_;
};

/// Reads the items back one at a time; the item it points at lives in the
/// iterator.
class TfrxDisplayList::const_iterator {
 public:
  using value_type = TfrxDisplayItem;
  using reference = const TfrxDisplayItem&;
  using pointer = const TfrxDisplayItem*;
  using difference_type = std::ptrdiff_t;
  using iterator_category = std::input_iterator_tag;

  const_iterator() = default;
  reference operator*() const { return item_; }
  pointer operator->() const { return &item_; }
  const_iterator& operator++() {
    Next();
    return *this;
  }
  bool operator==(const const_iterator& o) const { return p_ == o.p_; }
  bool operator!=(const const_iterator& o) const { return p_ != o.p_; }

 private:
  friend class TfrxDisplayList;
  const_iterator(const TfrxPageStore* store, const uint8_t* p, const uint8_t* end);
  void Next();
  const TfrxPageStore* store_ = nullptr;
  const uint8_t* p_ = nullptr;    // the item read into item_
  const uint8_t* next_ = nullptr; // the one after it
  const uint8_t* end_ = nullptr;
  State st_;
  TfrxDisplayItem item_;
  std::string text_;  // a text's room while the item is of another kind
};

struct TfrxPreparedPage {
  double Width = 0, Height = 0;  ///< layout units
  TfrxDisplayList Items;         ///< in painting order
};

class TfrxPreparedPages {
 public:
  TfrxPreparedPages();
  ~TfrxPreparedPages();
  TfrxPreparedPages(const TfrxPreparedPages&) = delete;
  TfrxPreparedPages& operator=(const TfrxPreparedPages&) = delete;

  int Count() const { return static_cast<int>(pages_.size()); }
  const TfrxPreparedPage& Page(int index) const;  ///< EListError outside 0..Count-1
  /// A new last page; the reference holds until the next page is added.
  TfrxPreparedPage& AddPage(double width, double height);
  TfrxPreparedPage& Last() { return pages_.back(); }
  void Clear();
  const std::vector<TfrxFont>& Fonts() const { return fonts_; }
  uint16_t FontIndex(const TfrxFont& font);

 private:
  std::vector<TfrxPreparedPage> pages_;
  std::vector<TfrxFont> fonts_;
  std::unique_ptr<TfrxPageStore> store_;
};

}  // namespace report
