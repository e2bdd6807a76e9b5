// Reads layouts in the engine's XML format. The reader is strict: an unknown
// element or attribute, a bad number or a missing name is refused with the
// line and the name of what is wrong, so a typing error in a layout shows at
// load time and not as a silently empty report.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <strings.h>

#include "platform/report/Report.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/SysUtils.h"

namespace report {

// Walks the parsed tree once and writes straight into the report it was given. The first fault
// throws and leaves that report partly filled, so the caller has to clear it. Use a new reader for
// each load, because the set of used names only grows.
class TfrxLayoutReader {
 public:
  explicit TfrxLayoutReader(TfrxReport& r) : r_(r) {}

  void Read(const XmlNode& root) {
    if (!Is(root, "report")) Fail(root, "the root element must be <report>, not <" + root.Name + ">");
    Attrs a(*this, root);
    r_.Version = a.Str("version");
    r_.ReportOptions.Name = a.Str("name");
    r_.ReportOptions.Author = a.Str("author");
    r_.ReportOptions.Description = a.Str("description");
    // An absent script attribute keeps the report's own language, whereas the Str() calls around
    // it overwrite their fields with an empty text.
    if (auto* s = a.Get("script")) r_.ScriptLanguage = *s;
    r_.IniFile = a.Str("inifile");
    r_.DotMatrixReport = a.Bool("dotmatrix", false);
    r_.OnStartReport = a.Str("onstart");
    // The pattern throughout: read every attribute through one Attrs object, then call Done(),
    // which refuses whatever was not asked for.
    a.Done();
    for (auto& c : root.Children) {
      const XmlNode& n = *c;
      if (Is(n, "print")) ReadPrint(n);
      else if (Is(n, "preview")) ReadPreview(n);
      else if (Is(n, "variables")) ReadVariables(n);
      else if (Is(n, "datasets")) ReadDataSets(n);
      else if (Is(n, "datapage")) ReadDataPage(n);
      else if (Is(n, "page")) ReadPage(n);
      else Fail(n, "unknown element <" + n.Name + "> in <report>");
    }
    CheckText(root, "report");
  }

  // Filled in document order while reading; LoadFromText copies it into the report once Read() has
  // succeeded.
  std::vector<std::string> DataSetNames;

 private:
  // Marked noreturn, which lets value-returning functions end in a call to it. It is static so
  // that the nested Attrs class can call it without a reader.
  [[noreturn]] static void Fail(const XmlNode& n, const std::string& what) {
    throw ELayoutError("line " + std::to_string(n.Line) + ": " + what);
  }
  static bool Is(const XmlNode& n, const char* name) { return strcasecmp(n.Name.c_str(), name) == 0; }
  static void CheckText(const XmlNode& n, const std::string& where) {
    if (!rtl::Trim(n.Text).empty())
      Fail(n, "text '" + rtl::Trim(n.Text).substr(0, 30) + "' is not allowed in <" + where + ">");
  }

  // Bound on the absolute value of every number read by Num(). It also keeps the cast to int in
  // Int() within range.
  static constexpr double kLargestNumber = 100000;

  // Attribute access that remembers what was read, so leftovers can be refused.
  class Attrs {
   public:
    // scale is the number of layout units in one unit of the page, and only Len() applies it: on a
    // page in mm a left of 10 becomes about 37.8. Len() divides its default by scale first, so
    // defaults are given in layout units. The node is held by reference and must outlive this
    // object.
    Attrs(TfrxLayoutReader&, const XmlNode& n, double scale = 1) : n_(n), scale_(scale) {}
    // The key is recorded even when the attribute is absent. The result is null in that case,
    // otherwise it points into the node.
    const std::string* Get(const char* key) {
      used_.insert(key);
      return n_.Attr(key);
    }
    std::string Str(const char* key, const std::string& def = {}) {
      auto* v = Get(key);
      return v ? *v : def;
    }
    std::string Required(const char* key) {
      auto* v = Get(key);
      // An empty value counts as missing, so callers may look at the first character of the
      // result.
      if (!v || v->empty()) Fail(n_, "<" + n_.Name + "> needs the attribute '" + key + "'");
      return *v;
    }
    double Num(const char* key, double def) {
      auto* v = Get(key);
      if (!v) return def;
      char* end = nullptr;
      std::string t = rtl::Trim(*v);
      double d = std::strtod(t.c_str(), &end);
      // strtod must consume the whole trimmed text, so 12px is refused. The empty text needs its
      // own test, because there the end pointer also rests on the terminator and the value would
      // pass as 0.
      if (t.empty() || *end != '\0')
        Fail(n_, "attribute '" + std::string(key) + "' of " + What() + ": '" + *v + "' is not a number");
      // Far beyond any paper, and within what the engine measures and draws in.
      if (!std::isfinite(d) || std::fabs(d) > kLargestNumber)
        Fail(n_, "attribute '" + std::string(key) + "' of " + What() + ": '" + *v + "' is out of range");
      return d;
    }
    // A position or size, converted from the page's unit.
    double Len(const char* key, double def) { return Num(key, def / scale_) * scale_; }
    int Int(const char* key, int def) {
      double d = Num(key, def);
      // Goes through Num(), so 2.0 is accepted as 2 and 2.5 is refused.
      if (d != static_cast<int>(d))
        Fail(n_, "attribute '" + std::string(key) + "' of " + What() + " must be a whole number");
      return static_cast<int>(d);
    }
    bool Bool(const char* key, bool def) {
      auto* v = Get(key);
      if (!v) return def;
      const char* t = v->c_str();
      if (!strcasecmp(t, "true") || !strcasecmp(t, "yes") || !strcmp(t, "1")) return true;
      if (!strcasecmp(t, "false") || !strcasecmp(t, "no") || !strcmp(t, "0")) return false;
      Fail(n_, "attribute '" + std::string(key) + "' of " + What() + ": '" + *v + "' is not true or false");
    }
    TColor Color(const char* key, TColor def) {
      auto* v = Get(key);
      if (!v) return def;
      // ColorFromText knows neither line nor attribute, so its error is caught and raised again
      // with both.
      try {
        return ColorFromText(*v);
      } catch (const ELayoutError& e) {
        Fail(n_, "attribute '" + std::string(key) + "' of " + What() + ": " + e.Message);
      }
    }
    // One of the words of `options` (index), or `def` when absent.
    int Choice(const char* key, std::initializer_list<const char*> options, int def) {
      auto* v = Get(key);
      if (!v) return def;
      int i = 0;
      std::string all;
      for (const char* o : options) {
        // The index is cast straight to an enum by many callers, so their word lists must keep the
        // order of the enum's members. Changing one means changing the other.
        if (!strcasecmp(v->c_str(), o)) return i;
        all += (i ? ", " : "") + std::string(o);
        ++i;
      }
      Fail(n_, "attribute '" + std::string(key) + "' of " + What() + ": '" + *v + "' is not one of " + all);
    }
    // A set of words separated by blanks or commas, as bits of `options`.
    unsigned Flags(const char* key, std::initializer_list<std::pair<const char*, unsigned>> options,
                   unsigned def) {
      auto* v = Get(key);
      if (!v) return def;
      unsigned out = 0;
      std::string word;
      // The added blank closes the last word, which would otherwise never be looked up. For the
      // frame attribute, "left,top" gives 1 | 4 = 5. An attribute that is present but empty gives
      // 0, not def.
      std::string s = *v + " ";
      for (char c : s) {
        if (c == ' ' || c == ',') {
          if (word.empty()) continue;
          bool found = false;
          for (auto& [name, bit] : options)
            if (!strcasecmp(word.c_str(), name)) { out |= bit; found = true; }
          if (!found)
            Fail(n_, "attribute '" + std::string(key) + "' of " + What() + ": unknown word '" + word + "'");
          word.clear();
        } else {
          word += c;
        }
      }
      return out;
    }
    const XmlNode* Node() const { return &n_; }
    std::string What() const {
      auto* name = n_.Attr("name");
      return "<" + n_.Name + (name ? " name=\"" + *name + "\"" : "") + ">";
    }
    // Call this after the last read: an attribute asked for later would be reported as unknown.
    // Names are compared without case.
    void Done() {
      for (auto& [k, v] : n_.Attributes) {
        bool known = false;
        for (auto& u : used_)
          if (!strcasecmp(u.c_str(), k.c_str())) known = true;
        if (!known) Fail(n_, "unknown attribute '" + k + "' in " + What());
      }
    }

   private:
    const XmlNode& n_;
    double scale_;
    std::set<std::string> used_;
  };

  void ReadPrint(const XmlNode& n) {
    Attrs a(*this, n);
    // Assigned only when present, so the report's existing printer choice survives a layout that
    // names none.
    if (auto* p = a.Get("printer")) r_.PrintOptions.Printer = *p;
    r_.PrintOptions.PrintOnSheet = a.Int("sheet", 0);
    r_.PrintOptions.Copies = a.Int("copies", 1);
    a.Done();
  }

  void ReadPreview(const XmlNode& n) {
    Attrs a(*this, n);
    // The current button set is passed as the default, so it is kept when the attribute is absent.
    // When present, the listed words replace the whole set.
    r_.PreviewOptions.Buttons = a.Flags(
        "buttons",
        {{"print", pbPrint}, {"load", pbLoad}, {"save", pbSave}, {"export", pbExport}, {"zoom", pbZoom},
         {"find", pbFind}, {"outline", pbOutline}, {"pagesetup", pbPageSetup}, {"tools", pbTools},
         {"edit", pbEdit}, {"navigator", pbNavigator}, {"quickexport", pbExportQuick},
         {"noclose", pbNoClose}},
        r_.PreviewOptions.Buttons);
    r_.PreviewOptions.Zoom = a.Num("zoom", 1.0);
    r_.PreviewOptions.Modal = a.Bool("modal", true);
    r_.PreviewOptions.AllowEdit = a.Bool("allowedit", true);
    a.Done();
  }

  void ReadVariables(const XmlNode& n) {
    // A temporary that has read nothing makes Done() refuse every attribute on this element.
    Attrs(*this, n).Done();
    CheckText(n, "variables");
    for (auto& c : n.Children) {
      if (Is(*c, "category")) {
        Attrs a(*this, *c);
        std::string name = a.Required("name");
        a.Done();
        r_.Variables.AddCategory(name);
        // ReadVariable accepts nothing but variables, so a category inside a category is refused.
        for (auto& v : c->Children) ReadVariable(*v);
      } else {
        ReadVariable(*c);
      }
    }
  }
  void ReadVariable(const XmlNode& n) {
    if (!Is(n, "variable")) Fail(n, "unknown element <" + n.Name + "> in <variables>");
    Attrs a(*this, n);
    std::string name = a.Required("name");
    std::string value = a.Str("value");
    a.Done();
    // Indexing is valid because Required() has already refused an empty name.
    if (name[0] == ' ') Fail(n, "variable '" + name + "': a name beginning with a blank is a category");
    if (r_.Variables.IndexOf(name) >= 0) Fail(n, "variable '" + name + "' is declared twice");
    // The value is stored as text just as written; nothing is parsed or evaluated here.
    r_.Variables.Add(name, rtl::Variant(value));
  }

  void ReadDataSets(const XmlNode& n) {
    Attrs(*this, n).Done();
    for (auto& c : n.Children) {
      if (!Is(*c, "dataset")) Fail(*c, "unknown element <" + c->Name + "> in <datasets>");
      Attrs a(*this, *c);
      // Only the name is noted. No dataset is looked up at this point, so loading does not depend
      // on one being registered.
      DataSetNames.push_back(a.Required("name"));
      a.Done();
    }
  }

  void ReadDataPage(const XmlNode& n) {
    Attrs a(*this, n);
    auto* p = r_.AddDataPage(a.Required("name"));
    p->Width = a.Num("width", 1000);
    p->Height = a.Num("height", 1000);
    a.Done();
    CheckText(n, "datapage");
  }

  // Paper, margins and unit must be settled before the bands are read, because ReadBand derives
  // the band width from the first two and passes the unit's scale on to the objects.
  void ReadPage(const XmlNode& n) {
    Attrs a(*this, n);
    std::string name = a.Required("name");
    CheckName(n, name);
    auto* p = r_.AddPage(name);
    p->PaperSize = a.Int("paper", 9);
    p->PaperWidth = a.Num("width", 210);
    p->PaperHeight = a.Num("height", 297);
    // With the default 210 by 297, landscape ends up as 297 by 210 through the swap below.
    // Portrait paper given as 297 by 210 is turned the other way, and square paper is left alone.
    p->Orientation = a.Choice("orientation", {"portrait", "landscape"}, 0) == 1
                         ? TPrinterOrientation::poLandscape
                         : TPrinterOrientation::poPortrait;
    // The paper is given as printed; a landscape page is the wider way round.
    if ((p->Orientation == TPrinterOrientation::poLandscape) != (p->PaperWidth > p->PaperHeight) &&
        p->PaperWidth != p->PaperHeight)
      std::swap(p->PaperWidth, p->PaperHeight);
    // The common value serves as default for each side: margins of 15 with a left of 20 gives 20
    // on the left and 15 elsewhere.
    double m = a.Num("margins", 10);
    p->LeftMargin = a.Num("left", m);
    p->RightMargin = a.Num("right", m);
    p->TopMargin = a.Num("top", m);
    p->BottomMargin = a.Num("bottom", m);
    // The unit applies to heights, positions and sizes of bands and objects. Paper and margins are
    // in millimetres whatever it says.
    double scale = a.Choice("units", {"px", "mm"}, 0) == 1 ? UnitsPerMM : 1.0;
    a.Done();
    // Guarantees a positive width for the bands computed from this page.
    if (p->PaperWidth <= p->LeftMargin + p->RightMargin || p->PaperHeight <= p->TopMargin + p->BottomMargin)
      Fail(n, "page '" + name + "': the margins leave no room on the paper");
    CheckText(n, "page");
    int headers = 0, footers = 0, summaries = 0;
    for (auto& c : n.Children) {
      TfrxBand* b = ReadBand(*p, *c, scale);
      // The counter moves only when the kind matches, since && stops early. The surplus band is
      // already on the page by then, which does no harm as the failed load is cleared.
      if (b->Kind() == TfrxBandKind::PageHeader && ++headers > 1) Fail(*c, "a page has one page header");
      if (b->Kind() == TfrxBandKind::PageFooter && ++footers > 1) Fail(*c, "a page has one page footer");
      if (b->Kind() == TfrxBandKind::ReportSummary && ++summaries > 1) Fail(*c, "a page has one report summary");
    }
  }

  // Pages, bands and objects share one set of names. The key is in upper case because Find()
  // ignores case, so Memo1 and MEMO1 clash even on different pages.
  void CheckName(const XmlNode& n, const std::string& name) {
    for (char c : name)
      if (!(isalnum(static_cast<unsigned char>(c)) || c == '_'))
        Fail(n, "'" + name + "' is not a valid name");
    std::string key = rtl::UpperCase(name);
    if (!names_.insert(key).second) Fail(n, "the name '" + name + "' is used twice");
  }

  // Bands pass positioned as false. Their left, top and width then stay unread, and Done() refuses
  // them if a layout gives them.
  void ReadCommon(Attrs& a, TfrxComponent& c, bool positioned) {
    if (positioned) {
      c.Left = a.Len("left", 0);
      c.Top = a.Len("top", 0);
      c.Width = a.Len("width", 0);
    }
    c.Height = a.Len("height", 0);
    // This covers lines too: their width and height are the offset to the end point, so a line
    // cannot run to the left or upwards.
    if (c.Width < 0 || c.Height < 0) Fail(*a.Node(), a.What() + " has a negative size");
    c.Visible = a.Bool("visible", true);
    c.OnBeforePrint = a.Str("onbeforeprint");
    c.OnAfterPrint = a.Str("onafterprint");
  }

  // The element's name selects the class to create. The page owns the new band and the returned
  // pointer is only borrowed.
  TfrxBand* ReadBand(TfrxReportPage& page, const XmlNode& n, double scale) {
    Attrs a(*this, n, scale);
    std::string name = a.Required("name");
    CheckName(n, name);
    TfrxBand* b;
    if (Is(n, "pageheader")) b = page.Add<TfrxPageHeader>(name);
    else if (Is(n, "pagefooter")) b = page.Add<TfrxPageFooter>(name);
    else if (Is(n, "summary")) b = page.Add<TfrxReportSummary>(name);
    else if (Is(n, "groupheader")) {
      auto* g = page.Add<TfrxGroupHeader>(name);
      g->Condition = a.Required("condition");
      g->ReprintOnNewPage = a.Bool("reprint", false);
      b = g;
    } else if (Is(n, "groupfooter")) b = page.Add<TfrxGroupFooter>(name);
    else if (Is(n, "masterdata") || Is(n, "detaildata")) {
      // The cast gives both arms of the conditional a common type; pointers to the two sibling
      // classes do not convert to each other.
      TfrxDataBand* d = Is(n, "masterdata") ? static_cast<TfrxDataBand*>(page.Add<TfrxMasterData>(name))
                                            : page.Add<TfrxDetailData>(name);
      d->DataSetName = a.Str("dataset");
      d->RowCount = a.Int("rowcount", 0);
      d->PrintIfDetailEmpty = a.Bool("printifdetailempty", false);
      if (d->DataSetName.empty() && d->RowCount <= 0)
        Fail(n, "data band '" + name + "' needs a dataset or a row count");
      b = d;
    } else {
      // Fail() does not return, so b is set whenever the code below is reached.
      Fail(n, "unknown band <" + n.Name + "> in page '" + page.Name + "'");
    }
    ReadCommon(a, *b, false);
    // A band spans the paper between the margins, in layout units: 210 mm less two margins of 10
    // is 190 mm, about 718 units.
    b->Width = page.PaperWidth * UnitsPerMM - (page.LeftMargin + page.RightMargin) * UnitsPerMM;
    b->Stretched = a.Bool("stretched", false);
    b->AllowSplit = a.Bool("allowsplit", false);
    b->StartNewPage = a.Bool("startnewpage", false);
    b->PrintChildIfInvisible = a.Bool("printchildifinvisible", false);
    a.Done();
    CheckText(n, n.Name);
    for (auto& c : n.Children) ReadObject(*b, *c, scale);
    return b;
  }

  void ReadFont(Attrs& a, TfrxFont& f) {
    if (auto* v = a.Get("font")) f.Name = *v;
    if (a.Get("fontheight")) f.Height = a.Num("fontheight", -13);
    // Read after fontheight, so the size in points wins when both are given. The minus sign marks
    // a character height: 10 points becomes about -13.33.
    if (a.Get("fontsize")) f.Height = -a.Num("fontsize", 10) * 96.0 / 72.0;
    if (f.Height == 0) Fail(*a.Node(), a.What() + " has a font height of 0");
    f.Style = a.Flags("fontstyle", {{"bold", fsBold}, {"italic", fsItalic}, {"underline", fsUnderline},
                                    {"strikeout", fsStrikeOut}}, 0);
    f.Color = a.Color("fontcolor", clBlack);
  }

  // Has to run before a branch reads attributes that fall back on the frame, as lines and shapes
  // do for colour and width.
  void ReadView(Attrs& a, TfrxView& v) {
    ReadCommon(a, v, true);
    v.Frame.Typ = a.Flags("frame", {{"left", ftLeft}, {"right", ftRight}, {"top", ftTop},
                                    {"bottom", ftBottom}, {"all", ftLeft | ftRight | ftTop | ftBottom}}, 0);
    // Read with Num(), so the frame width stays in layout units even on a page measured in mm.
    v.Frame.Width = a.Num("framewidth", 1);
    v.Frame.Color = a.Color("framecolor", clBlack);
    v.Color = a.Color("fill", clNone);
    v.StretchMode = static_cast<TfrxStretchMode>(a.Choice("stretch", {"none", "actualheight", "maxheight"}, 0));
    v.ShiftMode = static_cast<TfrxShiftMode>(a.Choice("shift", {"none", "always", "whenoverlapped"}, 0));
    v.DataSetName = a.Str("dataset");
    v.DataField = a.Str("field");
  }

  // Each kind of object reads its own attributes, closes them with Done(), checks its content and
  // returns. Only an unknown element falls through to the Fail() at the end.
  void ReadObject(TfrxBand& band, const XmlNode& n, double scale) {
    Attrs a(*this, n, scale);
    std::string name = a.Required("name");
    CheckName(n, name);
    if (Is(n, "memo") || Is(n, "sysmemo")) {
      TfrxMemoView* m = Is(n, "memo") ? band.Add<TfrxMemoView>(name) : band.Add<TfrxSysMemoView>(name);
      ReadView(a, *m);
      ReadFont(a, m->Font);
      m->HAlign = static_cast<TfrxHAlign>(a.Choice("halign", {"left", "right", "center", "justify"}, 0));
      m->VAlign = static_cast<TfrxVAlign>(a.Choice("valign", {"top", "bottom", "center"}, 0));
      m->WordWrap = a.Bool("wordwrap", true);
      m->AllowExpressions = a.Bool("expressions", true);
      m->AllowHTML = a.Bool("html", false);
      m->DisplayFormat.FormatStr = a.Str("format");
      // FormatStr must be read first because it decides the default: a format without a formatkind
      // is taken as numeric (index 1), and without either the kind is text.
      m->DisplayFormat.Kind = static_cast<TfrxFormatKind>(
          a.Choice("formatkind", {"text", "numeric", "datetime", "boolean"},
                   m->DisplayFormat.FormatStr.empty() ? 0 : 1));
      // Gaps and line spacing are plain layout units too; the page's unit does not scale them.
      m->GapX = a.Num("gapx", 2);
      m->GapY = a.Num("gapy", 1);
      m->LineSpacing = a.Num("linespacing", 2);
      // Kept apart from the value, since an empty text attribute and an absent one both give an
      // empty string.
      bool hasTextAttr = a.Get("text") != nullptr;
      m->Text = a.Str("text");
      a.Done();
      for (auto& c : n.Children) {
        if (!Is(*c, "highlight")) Fail(*c, "unknown element <" + c->Name + "> in memo '" + name + "'");
        Attrs h(*this, *c);
        m->Highlight.Condition = h.Required("condition");
        m->Highlight.Color = h.Color("fill", clNone);
        // Starts from the memo's font and changes only style and colour, so with a fontcolor alone
        // the memo's name, height and style carry over. ReadFont must therefore have run already.
        if (h.Get("fontstyle") || h.Get("fontcolor")) {
          m->Highlight.ApplyFont = true;
          m->Highlight.Font = m->Font;
          m->Highlight.Font.Style = h.Flags("fontstyle", {{"bold", fsBold}, {"italic", fsItalic},
                                                          {"underline", fsUnderline}, {"strikeout", fsStrikeOut}},
                                            m->Font.Style);
          m->Highlight.Font.Color = h.Color("fontcolor", m->Font.Color);
        }
        h.Done();
        CheckText(*c, "highlight");
      }
      if (!n.Text.empty()) {
        if (hasTextAttr && !rtl::Trim(n.Text).empty())
          Fail(n, "memo '" + name + "' has both a text attribute and text inside");
        // Blanks around a highlight element are let through and dropped, so the memo keeps the
        // text of its attribute. Any other text beside the element is refused.
        if (!n.Children.empty() && !rtl::Trim(n.Text).empty())
          Fail(n, "memo '" + name + "': with a <highlight> the text goes in the text attribute");
        if (n.Children.empty()) m->Text = n.Text;
      }
      return;
    }
    if (Is(n, "picture")) {
      auto* p = band.Add<TfrxPictureView>(name);
      ReadView(a, *p);
      p->Center = a.Bool("center", false);
      p->Stretched = a.Bool("stretched", true);
      p->KeepAspectRatio = a.Bool("keepaspect", true);
      p->Transparent = a.Bool("transparent", false);
      p->TransparentColor = a.Color("transparentcolor", clWhite);
      p->HighQuality = a.Bool("highquality", false);
      std::string img = a.Str("image");
      a.Done();
      if (!img.empty()) {
        std::string bytes;
        // Only the base64 form is tested here. Bytes that are no picture are not noticed during
        // loading.
        if (!rtl::Base64Decode(img, bytes)) Fail(n, "the picture's image is not base64 text");
        p->Picture = std::move(bytes);
      }
      if (!n.Children.empty()) Fail(n, "picture '" + name + "' cannot hold elements");
      CheckText(n, "picture");
      return;
    }
    if (Is(n, "line")) {
      auto* l = band.Add<TfrxLineView>(name);
      ReadView(a, *l);
      // The defaults are the values ReadView has just stored, so color and linewidth override
      // framecolor and framewidth when both are given.
      l->Frame.Color = a.Color("color", l->Frame.Color);
      l->Frame.Width = a.Num("linewidth", l->Frame.Width);
      a.Done();
      CheckText(n, "line");
      return;
    }
    if (Is(n, "shape")) {
      auto* s = band.Add<TfrxShapeView>(name);
      ReadView(a, *s);
      // The order of these words must match TfrxShapeKind.
      s->Shape = static_cast<TfrxShapeKind>(a.Choice(
          "kind", {"rectangle", "roundrectangle", "ellipse", "triangle", "diamond", "diagonal1", "diagonal2"}, 0));
      s->Frame.Color = a.Color("color", s->Frame.Color);
      s->Frame.Width = a.Num("linewidth", s->Frame.Width);
      a.Done();
      CheckText(n, "shape");
      return;
    }
    Fail(n, "unknown object <" + n.Name + "> in band '" + band.Name + "'");
  }

  TfrxReport& r_;
  // Upper-case names taken so far in the whole layout; CheckName is the only place that adds to
  // it.
  std::set<std::string> names_;
};

// Replaces the current layout. The report is cleared before parsing, so malformed XML leaves it
// empty and not with its former content. If reading fails halfway it is cleared again, and the
// caller never sees a partly loaded layout.
void TfrxReport::LoadFromText(std::string_view xml) {
  Clear();
  auto root = ParseXml(xml);
  TfrxLayoutReader reader(*this);
  try {
    reader.Read(*root);
  } catch (...) {
    Clear();
    throw;
  }
  // Reached only after a complete read, so names from a failed layout are not declared.
  for (auto& name : reader.DataSetNames) declaredDataSets_.push_back(name);
  // Handler and visibility state as loaded; each preparation starts from it.
  EachComponent([](TfrxComponent& c) {
    // Private members of the component, open to this lambda because TfrxComponent names TfrxReport
    // as a friend. Components that are not memos store an empty text.
    c.storedVisible_ = c.Visible;
    auto* m = dynamic_cast<TfrxMemoView*>(&c);
    c.storedText_ = m ? m->Text : std::string();
  });
}

void TfrxReport::LoadFromFile(const std::string& fileName) {
  // Binary mode hands the bytes to the parser unchanged.
  std::ifstream in(fileName, std::ios::binary);
  if (!in) throw ELayoutError("cannot open the layout file '" + fileName + "'");
  std::stringstream ss;
  ss << in.rdbuf();
  try {
    LoadFromText(ss.str());
  } catch (const ELayoutError& e) {
    // Puts the file name in front of the message, which for faults found by the reader already
    // carries the line. Exceptions of other types pass through as they are.
    throw ELayoutError(fileName + ": " + e.Message);
  }
}

}  // namespace report
