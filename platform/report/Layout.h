#pragma once
// The layout model: report pages, bands and the objects on them. Positions
// and sizes are in layout units, the screen pixel at 96 per inch; paper sizes
// and margins are in millimetres.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/report/Xml.h"

namespace report {

class TfrxReport;
class TfrxDataSet;

/// A colour as the form library stores it: 0x00BBGGRR, or clNone.
using TColor = uint32_t;
inline constexpr TColor clNone = 0x1FFFFFFF;
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;
/// Reads a colour as a layout writes it: a number, $BBGGRR, #RRGGBB or a name (clWhite).
TColor ColorFromText(const std::string& text);

inline constexpr double UnitsPerMM = 96.0 / 25.4;

enum class TfrxHAlign { haLeft, haRight, haCenter, haBlock };
enum class TfrxVAlign { vaTop, vaBottom, vaCenter };
enum class TfrxStretchMode { smDontStretch, smActualHeight, smMaxHeight };
enum class TfrxShiftMode { smDontShift, smAlways, smWhenOverlapped };
enum class TfrxFormatKind { fkText, fkNumeric, fkDateTime, fkBoolean };
enum class TfrxShapeKind { skRectangle, skRoundRectangle, skEllipse, skTriangle, skDiamond,
                           skDiagonal1, skDiagonal2 };
enum class TPrinterOrientation { poPortrait, poLandscape };

enum TfrxFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
enum TfrxFrameType : unsigned { ftLeft = 1, ftRight = 2, ftTop = 4, ftBottom = 8 };

struct TfrxFont {
  std::string Name = "Arial";
  /// Negative: the character height in layout units (-13 is 10 points).
  double Height = -13;
  unsigned Style = 0;
  TColor Color = clBlack;
  friend bool operator==(const TfrxFont&, const TfrxFont&) = default;
};

struct TfrxFrame {
  unsigned Typ = 0;  ///< TfrxFrameType bits
  double Width = 1;
  TColor Color = clBlack;
};

struct TfrxDisplayFormat {
  TfrxFormatKind Kind = TfrxFormatKind::fkText;
  std::string FormatStr;
};

struct TfrxHighlight {
  std::string Condition;  ///< empty: no highlight
  TColor Color = clNone;  ///< background on rows where the condition holds
  bool ApplyFont = false;
  TfrxFont Font;
};

// ---------------------------------------------------------------------------
class TfrxComponent {
 public:
  virtual ~TfrxComponent();
  virtual std::string ClassName() const { return "TfrxComponent"; }

  std::string Name;
  double Left = 0, Top = 0, Width = 0, Height = 0;
  bool Visible = true;
  /// Names of handlers bound on the report (TfrxReport::BindHandler).
  std::string OnBeforePrint;
  std::string OnAfterPrint;

  TfrxComponent* Parent() const { return parent_; }
  const std::vector<std::unique_ptr<TfrxComponent>>& Objects() const { return objects_; }
  /// Adds a child of class T; the child keeps the given name.
  template <class T>
  T* Add(const std::string& name) {
    auto c = std::make_unique<T>();
    c->Name = name;
    c->parent_ = this;
    T* raw = c.get();
    objects_.push_back(std::move(c));
    return raw;
  }
  /// Searches this component and everything under it (case-insensitive names).
  TfrxComponent* Find(const std::string& name);

 private:
  friend class TfrxReport;
  TfrxComponent* parent_ = nullptr;
  std::vector<std::unique_ptr<TfrxComponent>> objects_;
  bool storedVisible_ = true;
  std::string storedText_;
};

// --- objects -----------------------------------------------------------------
class TfrxView : public TfrxComponent {
 public:
  std::string ClassName() const override { return "TfrxView"; }
  TfrxFrame Frame;
  TColor Color = clNone;  ///< background
  TfrxStretchMode StretchMode = TfrxStretchMode::smDontStretch;
  TfrxShiftMode ShiftMode = TfrxShiftMode::smDontShift;
  std::string DataSetName;  ///< a picture's (or a memo's) dataset user name
  std::string DataField;
};

class TfrxMemoView : public TfrxView {
 public:
  std::string ClassName() const override { return "TfrxMemoView"; }
  std::string Text;
  TfrxFont Font;
  TfrxHAlign HAlign = TfrxHAlign::haLeft;
  TfrxVAlign VAlign = TfrxVAlign::vaTop;
  bool WordWrap = true;
  bool AllowExpressions = true;
  /// b, i and u tags in the text set bold, italic and underline.
  bool AllowHTML = false;
  TfrxDisplayFormat DisplayFormat;
  TfrxHighlight Highlight;
  double GapX = 2, GapY = 1;
  double LineSpacing = 2;
};

/// A memo for page numbers, the date and the time of the run.
class TfrxSysMemoView : public TfrxMemoView {
 public:
  std::string ClassName() const override { return "TfrxSysMemoView"; }
};

class TfrxPictureView : public TfrxView {
 public:
  std::string ClassName() const override { return "TfrxPictureView"; }
  bool Center = false;
  bool Stretched = true;
  bool KeepAspectRatio = true;
  bool Transparent = false;
  TColor TransparentColor = clWhite;
  bool HighQuality = false;
  /// An image stored with the layout (BMP, PNG or JPEG bytes); shown when no field is bound.
  std::string Picture;
};

/// A line from (Left, Top) to (Left + Width, Top + Height), drawn with the frame's width and colour.
class TfrxLineView : public TfrxView {
 public:
  std::string ClassName() const override { return "TfrxLineView"; }
};

class TfrxShapeView : public TfrxView {
 public:
  std::string ClassName() const override { return "TfrxShapeView"; }
  TfrxShapeKind Shape = TfrxShapeKind::skRectangle;
};

// --- bands -------------------------------------------------------------------
enum class TfrxBandKind { PageHeader, PageFooter, ReportSummary, GroupHeader, GroupFooter,
                          MasterData, DetailData };

class TfrxBand : public TfrxComponent {
 public:
  virtual TfrxBandKind Kind() const = 0;
  /// Grows with its objects (stretch and shift take effect).
  bool Stretched = false;
  /// May break across pages when taller than what is left of the page.
  bool AllowSplit = false;
  bool StartNewPage = false;
  bool PrintChildIfInvisible = false;
};

class TfrxPageHeader : public TfrxBand {
 public:
  std::string ClassName() const override { return "TfrxPageHeader"; }
  TfrxBandKind Kind() const override { return TfrxBandKind::PageHeader; }
};
class TfrxPageFooter : public TfrxBand {
 public:
  std::string ClassName() const override { return "TfrxPageFooter"; }
  TfrxBandKind Kind() const override { return TfrxBandKind::PageFooter; }
};
class TfrxReportSummary : public TfrxBand {
 public:
  std::string ClassName() const override { return "TfrxReportSummary"; }
  TfrxBandKind Kind() const override { return TfrxBandKind::ReportSummary; }
};
class TfrxGroupHeader : public TfrxBand {
 public:
  std::string ClassName() const override { return "TfrxGroupHeader"; }
  TfrxBandKind Kind() const override { return TfrxBandKind::GroupHeader; }
  /// A new group starts whenever the value of this expression changes.
  std::string Condition;
  /// Printed again under the page header when a group continues on a new page.
  bool ReprintOnNewPage = false;
};
class TfrxGroupFooter : public TfrxBand {
 public:
  std::string ClassName() const override { return "TfrxGroupFooter"; }
  TfrxBandKind Kind() const override { return TfrxBandKind::GroupFooter; }
};
class TfrxDataBand : public TfrxBand {
 public:
  /// The report dataset's user name; empty for a band printed RowCount times.
  std::string DataSetName;
  int RowCount = 0;
  /// Print the row even when every detail band under it has no rows.
  bool PrintIfDetailEmpty = false;
};
class TfrxMasterData : public TfrxDataBand {
 public:
  std::string ClassName() const override { return "TfrxMasterData"; }
  TfrxBandKind Kind() const override { return TfrxBandKind::MasterData; }
};
class TfrxDetailData : public TfrxDataBand {
 public:
  std::string ClassName() const override { return "TfrxDetailData"; }
  TfrxBandKind Kind() const override { return TfrxBandKind::DetailData; }
};

// --- pages -------------------------------------------------------------------
class TfrxPage : public TfrxComponent {};

class TfrxReportPage : public TfrxPage {
 public:
  std::string ClassName() const override { return "TfrxReportPage"; }
  int PaperSize = 9;  ///< the printer's paper number (9 A4, 1 letter, 5 legal)
  double PaperWidth = 210, PaperHeight = 297;  ///< millimetres, as printed (orientation applied)
  TPrinterOrientation Orientation = TPrinterOrientation::poPortrait;
  double LeftMargin = 10, RightMargin = 10, TopMargin = 10, BottomMargin = 10;
  std::vector<TfrxBand*> Bands() const;
};

/// The page that holds non-visual data components; nothing prints from it.
class TfrxDataPage : public TfrxPage {
 public:
  std::string ClassName() const override { return "TfrxDataPage"; }
};

}  // namespace report
