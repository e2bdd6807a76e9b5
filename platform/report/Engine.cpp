/*
 * Turns a report's layout and datasets into prepared pages. Run resolves names and compiles
 * expressions, opens the datasets, then has each report page build a tree of its data bands and
 * walk it row by row. Each band is measured into a working copy, then placed at curY_, with a new
 * page when it does not fit. Expressions call back into GetIdent and GetField, which read the
 * current node and the datasets' current rows, so a band must be measured before its dataset moves
 * on. pageHasContent_ keeps page breaks from leaving empty pages.
 */
#include "platform/report/Engine.h"

#include <algorithm>
#include <cmath>
#include <strings.h>

#include "platform/report/TextEngine.h"
#include "platform/rtl/SysUtils.h"

namespace report {

using rtl::Variant;

// One data band in the walk, with the groups around it and, for a master, its details. A null ds
// means the band repeats RowCount times. The pointers in details belong to nodes_ and last until
// the next BuildTree.
struct TfrxEngine::DataNode {
  TfrxDataBand* band = nullptr;
  TfrxDataSet* ds = nullptr;
  std::vector<TfrxGroupHeader*> groups;   // outer to inner
  std::vector<TfrxGroupFooter*> footers;  // footers[k] closes groups[k]; may be null
  std::vector<DataNode*> details;
  int line = 0;
};

// A view as it will be drawn. Stretching, shifting and splitting change this copy, so the layout's
// own view keeps its place for the next row. y counts from the band's top; lineBottoms count from
// the top of the whole text, even in a part that starts at firstLine; a lineCount of -1 means all
// the lines.
struct TfrxEngine::MObj {
  TfrxView* view = nullptr;
  double x = 0, y = 0, w = 0, h = 0;
  std::string text;
  uint16_t font = 0;
  TColor fill = clNone;
  bool html = false;
  bool measured = false;
  double textHeight = 0;
  std::vector<double> lineBottoms;
  int firstLine = 0, lineCount = -1;
  std::shared_ptr<const TfrxImage> image;
};

struct TfrxEngine::MBand {
  TfrxBand* band = nullptr;
  double height = 0;
  std::vector<MObj> objs;
};

struct TfrxEngine::MemoCode {
  std::string text;  // the text compiled below; recompiled when a handler changes it
  std::unique_ptr<TfrxTemplate> tpl;
  std::unique_ptr<TfrxExpression> highlight;
  int font = -1, highlightFont = -1;
};

TfrxEngine::TfrxEngine(TfrxReport& report) : r_(report), pages_(report.prepared_) {}
TfrxEngine::~TfrxEngine() = default;

// Datasets already in use are searched first, without regard to case; the report is asked only
// when none of them matches.
TfrxDataSet* TfrxEngine::FindDataSet(const std::string& userName) const {
  for (TfrxDataSet* d : used_)
    if (strcasecmp(d->UserName.c_str(), userName.c_str()) == 0) return d;
  return r_.GetDataSet(userName);
}

TfrxEngine::MemoCode& TfrxEngine::Code(TfrxMemoView* memo) {
  auto& slot = code_[memo];
  if (!slot) slot = std::make_unique<MemoCode>();
  MemoCode& c = *slot;
  // A handler may change the text between rows, so the compiled form is compared with the present
  // text at each use; an unchanged text is not compiled again.
  if (!c.tpl || c.text != memo->Text) {
    c.text = memo->Text;
    try {
      // With expressions off an empty template is compiled, and Measure takes the memo's text as
      // it stands.
      c.tpl = std::make_unique<TfrxTemplate>(memo->AllowExpressions ? std::string_view(memo->Text)
                                                                   : std::string_view());
    } catch (const EReportError& e) {
      throw EReportError(memo->Name + ": " + e.Message);
    }
  }
  return c;
}

// Checks names, compiles texts and conditions, finds the datasets, so that a
// layout fault shows before any page is written.
void TfrxEngine::Resolve() {
  // Each dataset is listed once, in the order first met, so that it is opened and finalized once
  // however many bands name it.
  auto addUsed = [&](TfrxDataSet* d) {
    if (d && std::find(used_.begin(), used_.end(), d) == used_.end()) used_.push_back(d);
  };
  auto needDataSet = [&](const std::string& who, const std::string& name) {
    TfrxDataSet* d = r_.GetDataSet(name);
    if (!d) throw EReportError(who + ": the report has no dataset named '" + name + "'");
    addUsed(d);
    return d;
  };
  auto needHandler = [&](const std::string& who, const std::string& name) {
    if (!name.empty() && !r_.handlers_.count(name))
      throw EReportError(who + ": the handler '" + name + "' is not bound");
  };
  needHandler("the report", r_.OnStartReport);
  for (auto& page : r_.pages_) {
    auto* rp = dynamic_cast<TfrxReportPage*>(page.get());
    if (!rp) continue;
    for (TfrxBand* b : rp->Bands()) {
      needHandler(b->Name, b->OnBeforePrint);
      needHandler(b->Name, b->OnAfterPrint);
      if (auto* d = dynamic_cast<TfrxDataBand*>(b))
        if (!d->DataSetName.empty()) needDataSet(b->Name, d->DataSetName);
      if (auto* g = dynamic_cast<TfrxGroupHeader*>(b)) {
        try {
          // Compiled once here; RunData evaluates it for every row.
          conditions_[g] = std::make_unique<TfrxExpression>(g->Condition);
        } catch (const EReportError& e) {
          throw EReportError(g->Name + ": " + e.Message);
        }
      }
      for (auto& o : b->Objects()) {
        needHandler(o->Name, o->OnBeforePrint);
        needHandler(o->Name, o->OnAfterPrint);
        auto* v = dynamic_cast<TfrxView*>(o.get());
        if (v && !v->DataSetName.empty()) needDataSet(o->Name, v->DataSetName);
        auto* m = dynamic_cast<TfrxMemoView*>(o.get());
        if (!m) continue;
        MemoCode& c = Code(m);
        if (!m->Highlight.Condition.empty()) {
          try {
            c.highlight = std::make_unique<TfrxExpression>(m->Highlight.Condition);
          } catch (const EReportError& e) {
            throw EReportError(m->Name + " highlight: " + e.Message);
          }
        }
        for (auto& part : c.tpl->Parts()) {
          if (!part.Expr) continue;
          for (TfrxAggregate* a : part.Expr->Aggregates()) {
            auto* target = dynamic_cast<TfrxDataBand*>(r_.FindObject(a->BandName));
            if (!target)
              throw EReportError(m->Name + ": " + a->Function + " names '" + a->BandName +
                                 "', which is not a data band");
            a->Band = target;
            a->Count = 0;
            // An aggregate is listed twice: under the band whose printing raises its Count, and
            // under the band that holds the memo, whose printing sets it back. PrintBand uses both
            // lists.
            aggByTarget_[target].push_back(a);
            aggByContainer_[b].push_back(a);
          }
        }
      }
    }
  }
  // Datasets the layout lists are opened with the others even when no band walks them.
  for (auto& name : r_.declaredDataSets_) addUsed(r_.GetDataSet(name));
}

void TfrxEngine::RunHandler(const std::string& name, TfrxComponent* sender) {
  if (name.empty()) return;
  auto it = r_.handlers_.find(name);
  if (it == r_.handlers_.end()) throw EReportError("the handler '" + name + "' is not bound");
  if (it->second) it->second(sender);
}

void TfrxEngine::Run() {
  // Must come first: the walk relies on the compiled conditions, the aggregate lists and used_.
  Resolve();
  // Taken once, so that DATE and TIME read the same on every page, however long the run lasts.
  date_ = rtl::Date();
  time_ = rtl::Time();
  // Numbering goes on from the pages already prepared: with 3 there, the next page is 4.
  pageNo_ = pages_.Count();
  // Runs before the datasets are initialized, so what the handler sets on them is in place when
  // they open.
  RunHandler(r_.OnStartReport, nullptr);
  for (TfrxDataSet* d : used_) d->Initialize();
  try {
    for (auto& page : r_.pages_)
      if (auto* rp = dynamic_cast<TfrxReportPage*>(page.get())) RunPage(*rp);
  } catch (...) {
    for (TfrxDataSet* d : used_) {
      // An error raised while closing is dropped, so that the remaining datasets are still
      // finalized and the caller gets the error that stopped the report.
      try { d->Finalize(); } catch (...) {}
    }
    throw;
  }
  for (TfrxDataSet* d : used_) d->Finalize();
}

void TfrxEngine::BuildTree(TfrxReportPage& page) {
  nodes_.clear();
  masters_.clear();
  header_ = nullptr;
  footer_ = nullptr;
  summary_ = nullptr;
  // Group headers wait here until the data band under them takes them all, outermost first.
  std::vector<TfrxGroupHeader*> pending;
  DataNode* lastMaster = nullptr;
  DataNode* lastData = nullptr;
  for (TfrxBand* b : page.Bands()) {
    switch (b->Kind()) {
      case TfrxBandKind::PageHeader: header_ = static_cast<TfrxPageHeader*>(b); break;
      case TfrxBandKind::PageFooter: footer_ = static_cast<TfrxPageFooter*>(b); break;
      case TfrxBandKind::ReportSummary: summary_ = static_cast<TfrxReportSummary*>(b); break;
      case TfrxBandKind::GroupHeader: pending.push_back(static_cast<TfrxGroupHeader*>(b)); break;
      case TfrxBandKind::MasterData:
      case TfrxBandKind::DetailData: {
        auto node = std::make_unique<DataNode>();
        node->band = static_cast<TfrxDataBand*>(b);
        node->ds = node->band->DataSetName.empty() ? nullptr : FindDataSet(node->band->DataSetName);
        node->groups = std::move(pending);
        // A vector that was moved from has no promised content, so it is emptied before the next
        // headers are collected.
        pending.clear();
        node->footers.assign(node->groups.size(), nullptr);
        if (b->Kind() == TfrxBandKind::MasterData) {
          masters_.push_back(node.get());
          lastMaster = node.get();
        } else {
          if (!lastMaster) throw EReportError(b->Name + ": a detail band needs a master band above it");
          lastMaster->details.push_back(node.get());
        }
        lastData = node.get();
        nodes_.push_back(std::move(node));
        break;
      }
      case TfrxBandKind::GroupFooter: {
        bool placed = false;
        // A footer closes the innermost group still without one, first at the last data band, then
        // at its master. With headers A and B above one band, the first footer closes B and the
        // second A. A footer below a detail without groups thus reaches the master's group.
        for (DataNode* n : {lastData, lastMaster}) {
          if (!n || placed) continue;
          for (size_t k = n->groups.size(); k-- > 0;)
            if (!n->footers[k]) {
              n->footers[k] = static_cast<TfrxGroupFooter*>(b);
              placed = true;
              break;
            }
        }
        if (!placed) throw EReportError(b->Name + ": a group footer needs a group header above it");
        break;
      }
    }
  }
  if (!pending.empty())
    throw EReportError(pending.front()->Name + ": a group header needs a data band under it");
}

void TfrxEngine::RunPage(TfrxReportPage& page) {
  BuildTree(page);
  pageW_ = page.PaperWidth * UnitsPerMM;
  pageH_ = page.PaperHeight * UnitsPerMM;
  x0_ = page.LeftMargin * UnitsPerMM;
  y0_ = page.TopMargin * UnitsPerMM;
  // The page footer's height is taken off here, so that no content band is placed over it.
  contentBottom_ = pageH_ - page.BottomMargin * UnitsPerMM - (footer_ ? footer_->Height : 0);
  openGroups_.clear();
  StartPage();
  for (DataNode* m : masters_) RunData(*m);
  if (summary_) PrintBand(summary_);
  EndPage();
}

void TfrxEngine::StartPage() {
  pages_.AddPage(pageW_, pageH_);
  ++pageNo_;
  pageOpen_ = true;
  curY_ = y0_;
  pageHasContent_ = false;
  // Passing false keeps this band from asking for a new page, which would lead back here, and from
  // counting as content. The same holds for the group headers printed again below.
  if (header_) PrintBand(header_, false);
  for (TfrxGroupHeader* g : openGroups_)
    if (g->ReprintOnNewPage) PrintBand(g, false);
}

void TfrxEngine::EndPage() {
  if (!pageOpen_) return;
  if (footer_) {
    // The footer sits at the foot of the page, however far the content came.
    curY_ = contentBottom_;
    PrintBand(footer_, false);
  }
  pageOpen_ = false;
}

void TfrxEngine::NewPage() {
  EndPage();
  StartPage();
}

void TfrxEngine::OpenGroup(DataNode& node, size_t k) {
  TfrxGroupHeader* g = node.groups[k];
  // On a page with no content yet the break is left out, as it would leave an empty page behind.
  if (g->StartNewPage && pageHasContent_) NewPage();
  PrintBand(g);
  // Listed only after it is printed: if the header itself moves to a new page, StartPage must not
  // print it there a second time.
  openGroups_.push_back(g);
}

void TfrxEngine::CloseGroup(DataNode& node, size_t k) {
  auto it = std::find(openGroups_.begin(), openGroups_.end(), node.groups[k]);
  // Taken off the list before the footer prints, so that a footer that falls on a new page does
  // not bring the closed group's header with it.
  if (it != openGroups_.end()) openGroups_.erase(it);
  if (node.footers[k]) PrintBand(node.footers[k]);
}

void TfrxEngine::RunData(DataNode& node) {
  // Details call this method again, so the outer node is kept and put back at the end; LINE then
  // counts the master's rows again.
  DataNode* outer = current_;
  current_ = &node;
  TfrxDataSet* ds = node.ds;
  // A detail starts again from its first row for each master row.
  if (ds) ds->First();
  node.line = 0;
  size_t ng = node.groups.size();
  std::vector<std::string> prev(ng), vals(ng);
  bool started = false;
  for (int i = 0; ds ? !ds->Eof() : i < node.band->RowCount; ++i) {
    ++node.line;
    current_ = &node;
    if (ng) {
      for (size_t k = 0; k < ng; ++k) {
        try {
          vals[k] = rtl::VarToStr(conditions_[node.groups[k]]->Evaluate(*this));
        } catch (const rtl::Exception& e) {
          throw EReportError(node.groups[k]->Name + ": " + e.Message);
        }
      }
      // The index of the outermost group whose value changed; the groups inside it close and open
      // with it, even when their own values are the same. With groups country and city, going from
      // IT, Rome to FR, Rome gives 0: city closes, then country, and both open again. ng means no
      // change.
      size_t changed = ng;
      // The first row opens every group and has none to close.
      if (!started) changed = 0;
      else
        for (size_t k = 0; k < ng; ++k)
          if (vals[k] != prev[k]) { changed = k; break; }
      if (changed < ng) {
        if (started)
          for (size_t k = ng; k-- > changed;) CloseGroup(node, k);
        for (size_t k = changed; k < ng; ++k) OpenGroup(node, k);
        started = true;
        prev = vals;
      }
    }
    bool skip = false;
    if (!node.band->PrintIfDetailEmpty && !node.details.empty()) {
      // The row is left out only when each detail has a dataset and that dataset is empty; one
      // detail without a dataset is enough to print it. The row still counts in node.line.
      skip = true;
      for (DataNode* d : node.details)
        if (!d->ds || !d->ds->IsEmpty()) skip = false;
    }
    if (!skip) {
      // The band's first row stays where it is; the break comes before each later one.
      if (node.band->StartNewPage && pageHasContent_ && node.line > 1) NewPage();
      PrintBand(node.band);
      for (DataNode* d : node.details) RunData(*d);
      current_ = &node;
    }
    // Moves on only after the details have run, as they and their texts need the master's present
    // row.
    if (ds) ds->Next();
  }
  // Without rows no group was opened, so no footer prints either.
  if (started)
    for (size_t k = ng; k-- > 0;) CloseGroup(node, k);
  current_ = outer;
}

bool TfrxEngine::PrintBand(TfrxBand* band, bool content) {
  // The handler runs before Visible is read, so it can hide the band for this one printing.
  RunHandler(band->OnBeforePrint, band);
  if (!band->Visible) {
    auto it = aggByTarget_.find(band);
    // A hidden band is counted only by the aggregates whose Flags have bit 1 set.
    if (it != aggByTarget_.end())
      for (TfrxAggregate* a : it->second)
        if (a->Flags & 1) ++a->Count;
    return false;
  }
  // Data bands and group headers are left out because RunData and OpenGroup have already dealt
  // with their StartNewPage.
  if (content && band->StartNewPage && pageHasContent_ && band->Kind() != TfrxBandKind::MasterData &&
      band->Kind() != TfrxBandKind::DetailData && band->Kind() != TfrxBandKind::GroupHeader)
    NewPage();
  // The objects' handlers run in this first measuring only; the one after a page break passes
  // false, so that they run once for each printing.
  MBand mb = Measure(band, true);
  // The small margin keeps rounding in the sums from pushing a band that just fits onto a new
  // page.
  if (content && mb.height > Avail() + 1e-6) {
    if (pageHasContent_) {
      NewPage();
      // Texts such as the page number belong to the page the band lands on.
      mb = Measure(band, false);
    }
    if (mb.height > Avail() + 1e-6) {
      // Taller than a whole page: split it, or cut it at the page footer.
      PlaceSplit(std::move(mb));
      pageHasContent_ = true;
      goto counted;
    }
  }
  Place(mb, curY_);
  curY_ += mb.height;
  if (content) pageHasContent_ = true;
counted:
  // Counting comes after placing, and the reset below after that. With three rows and then a group
  // footer holding the aggregate, Count is 3 while the footer is measured and 0 when the next
  // group starts. Bit 2 in Flags leaves out the reset, for a running count.
  if (auto it = aggByTarget_.find(band); it != aggByTarget_.end())
    for (TfrxAggregate* a : it->second) ++a->Count;
  if (auto it = aggByContainer_.find(band); it != aggByContainer_.end())
    for (TfrxAggregate* a : it->second)
      if (!(a->Flags & 2)) a->Count = 0;
  RunHandler(band->OnAfterPrint, band);
  return true;
}

// --- measure -------------------------------------------------------------------
TfrxEngine::MBand TfrxEngine::Measure(TfrxBand* band, bool runHandlers) {
  MBand mb;
  mb.band = band;
  bool grow = band->Stretched || band->AllowSplit;
  TfrxTextEngine& te = TfrxTextEngine::Instance();
  for (auto& child : band->Objects()) {
    auto* v = dynamic_cast<TfrxView*>(child.get());
    if (!v) continue;
    // Runs before anything is copied from the view, so that its changes to place, size, colour or
    // text show in this printing.
    if (runHandlers) RunHandler(v->OnBeforePrint, v);
    if (!v->Visible) continue;
    MObj o;
    o.view = v;
    o.x = v->Left;
    o.y = v->Top;
    o.w = v->Width;
    o.h = v->Height;
    o.fill = v->Color;
    if (auto* m = dynamic_cast<TfrxMemoView*>(v)) {
      MemoCode& c = Code(m);
      try {
        o.text = c.tpl->HasExpressions()
                     ? c.tpl->Expand(*this, [&](const Variant& val) { return FormatValue(*m, val); })
                     : (m->AllowExpressions ? c.tpl->Text() : m->Text);
      } catch (const rtl::Exception& e) {
        throw EReportError(m->Name + ": " + e.Message);
      }
      const TfrxFont* font = &m->Font;
      if (c.highlight) {
        bool on;
        try {
          on = VariantIsTrue(c.highlight->Evaluate(*this));
        } catch (const rtl::Exception& e) {
          throw EReportError(m->Name + " highlight: " + e.Message);
        }
        if (on) {
          if (m->Highlight.Color != clNone) o.fill = m->Highlight.Color;
          if (m->Highlight.ApplyFont) font = &m->Highlight.Font;
        }
      }
      o.font = pages_.FontIndex(*font);
      o.html = m->AllowHTML;
      // Line positions are needed only where the band may grow or be split; elsewhere the layout's
      // height stands and the text is not measured.
      if (grow && (m->StretchMode != TfrxStretchMode::smDontStretch || band->AllowSplit)) {
        TfrxTextMetrics tm = te.Measure(o.text, *font, o.w, m->GapX, m->WordWrap, o.html, m->HAlign,
                                        m->LineSpacing);
        o.measured = true;
        o.textHeight = tm.Height;
        o.lineBottoms = std::move(tm.LineBottoms);
        // A memo only grows: with a text height of 40 and a GapY of 1, a memo 20 high becomes 42,
        // while one 60 high stays at 60.
        if (m->StretchMode != TfrxStretchMode::smDontStretch) o.h = std::max(o.h, tm.Height + 2 * m->GapY);
      }
    } else if (auto* p = dynamic_cast<TfrxPictureView*>(v)) {
      o.image = Picture(p);
    }
    mb.objs.push_back(std::move(o));
  }
  mb.height = band->Height;
  if (!band->Stretched) return mb;

  // Shift: an object moves down with the objects above it that grew.
  std::vector<size_t> order(mb.objs.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Going from top to bottom means that the objects above have their final place and height before
  // anything below is shifted by them, so a shift carries on down the band.
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return mb.objs[a].view->Top < mb.objs[b].view->Top; });
  for (size_t oi = 0; oi < order.size(); ++oi) {
    MObj& o = mb.objs[order[oi]];
    if (o.view->ShiftMode == TfrxShiftMode::smDontShift) continue;
    double shift = 0;
    for (size_t ai = 0; ai < oi; ++ai) {
      const MObj& a = mb.objs[order[ai]];
      if (a.view->Top >= o.view->Top) continue;
      bool overlapX = a.x < o.x + o.w && o.x < a.x + a.w;
      if (!overlapX) continue;
      // Say an object from 0 to 20 grew to 35 and this one starts at 25. With smAlways it moves by
      // the growth, 15, to 40 and keeps the gap; otherwise it moves by the overlap, 10, to 35.
      double newBottom = a.y + a.h;
      if (o.view->ShiftMode == TfrxShiftMode::smAlways)
        shift = std::max(shift, newBottom - (a.view->Top + a.view->Height));
      else if (newBottom > o.view->Top)
        shift = std::max(shift, newBottom - o.view->Top);
    }
    o.y = o.view->Top + shift;
  }
  // The band never gets lower than its layout height. smMaxHeight objects are stretched only after
  // this loop, because they need the final height.
  for (const MObj& o : mb.objs) mb.height = std::max(mb.height, o.y + o.h);
  // Stretch to the tallest: reach the band's bottom.
  for (MObj& o : mb.objs)
    if (o.view->StretchMode == TfrxStretchMode::smMaxHeight) o.h = mb.height - o.y;
  return mb;
}

std::shared_ptr<const TfrxImage> TfrxEngine::Picture(TfrxPictureView* p) {
  std::string bytes;
  if (!p->DataSetName.empty() && !p->DataField.empty()) {
    TfrxDataSet* ds = FindDataSet(p->DataSetName);
    std::string field = ds ? ds->ResolveField(p->DataField) : std::string();
    if (field.empty())
      throw EReportError(p->Name + ": dataset '" + p->DataSetName + "' has no field '" + p->DataField + "'");
    bytes = ds->BlobValue(field);
  } else {
    bytes = p->Picture;
  }
  // An empty picture is no error: Emit then draws only the fill and the frame.
  if (bytes.empty()) return nullptr;
  size_t key = std::hash<std::string>()(bytes);
  auto it = images_.find(key);
  if (it != images_.end()) return it->second;
  try {
    auto img = DecodeImage(bytes);
    images_.emplace(key, img);
    return img;
  } catch (const EReportError& e) {
    throw EReportError(p->Name + ": " + e.Message);
  }
}

// --- place ---------------------------------------------------------------------
void TfrxEngine::Emit(const MObj& o, double y) {
  TfrxPreparedPage& page = pages_.Last();
  float X = static_cast<float>(x0_ + o.x), Y = static_cast<float>(y + o.y);
  float W = static_cast<float>(o.w), H = static_cast<float>(o.h);
  TfrxView* v = o.view;
  if (auto* l = dynamic_cast<TfrxLineView*>(v)) {
    // For a line the width and height are the distances to its other end, so a width of 0 draws it
    // upright.
    page.Items.emplace_back(TfrxLineItem{X, Y, X + W, Y + H, static_cast<float>(l->Frame.Width), l->Frame.Color});
    return;
  }
  if (auto* s = dynamic_cast<TfrxShapeView*>(v)) {
    page.Items.emplace_back(TfrxShapeItem{X, Y, W, H, s->Shape, s->Color, s->Frame.Color,
                                          static_cast<float>(s->Frame.Width)});
    return;
  }
  // Items are added from back to front: fill, then text or picture, then the frame's sides.
  if (o.fill != clNone) page.Items.emplace_back(TfrxFillItem{X, Y, W, H, o.fill});
  if (auto* m = dynamic_cast<TfrxMemoView*>(v)) {
    if (!o.text.empty()) {
      // A split memo carries its whole text in each part; firstLine and lineCount say which lines
      // belong to this one.
      TfrxTextItem t{X, Y, W, H,
                     static_cast<float>(m->GapX), static_cast<float>(m->GapY), static_cast<float>(m->LineSpacing),
                     o.font, m->HAlign, m->VAlign, m->WordWrap, o.html, o.firstLine, o.lineCount, o.text};
      page.Items.emplace_back(std::move(t));
    }
  } else if (auto* p = dynamic_cast<TfrxPictureView*>(v)) {
    if (o.image) page.Items.emplace_back(TfrxPictureItem{X, Y, W, H, o.image, p->Center, p->Stretched, p->KeepAspectRatio});
  }
  unsigned f = v->Frame.Typ;
  if (f) {
    float fw = static_cast<float>(v->Frame.Width);
    TColor fc = v->Frame.Color;
    if (f & ftTop) page.Items.emplace_back(TfrxLineItem{X, Y, X + W, Y, fw, fc});
    if (f & ftBottom) page.Items.emplace_back(TfrxLineItem{X, Y + H, X + W, Y + H, fw, fc});
    if (f & ftLeft) page.Items.emplace_back(TfrxLineItem{X, Y, X, Y + H, fw, fc});
    if (f & ftRight) page.Items.emplace_back(TfrxLineItem{X + W, Y, X + W, Y + H, fw, fc});
  }
}

void TfrxEngine::Place(const MBand& mb, double y) {
  for (const MObj& o : mb.objs) Emit(o, y);
}

// A band taller than the room on a page. With AllowSplit its texts break
// between lines and the rest goes on the next pages; otherwise it is cut at
// the page footer, which it must never cover.
void TfrxEngine::PlaceSplit(MBand mb) {
  // Each turn fills the room left on one page and gathers in rest what goes on the next; the limit
  // ends a split that never finishes.
  for (int guard = 0; guard < 10000; ++guard) {
    double avail = Avail();
    MBand rest;
    rest.band = mb.band;
    bool progress = false;
    for (MObj& o : mb.objs) {
      if (o.y + o.h <= avail + 1e-6) {
        Emit(o, curY_);
        progress = true;
        continue;
      }
      if (o.y >= avail) {
        MObj r = o;
        // An object wholly below the cut keeps its distance from it: at 120 with room for 100, it
        // lands at 20 on the next page.
        r.y -= avail;
        rest.objs.push_back(std::move(r));
        continue;
      }
      // The object crosses the bottom of the room.
      auto* m = dynamic_cast<TfrxMemoView*>(o.view);
      if (!mb.band->AllowSplit || !m || !o.measured || o.lineBottoms.empty()) {
        // With nothing else on the page, moving the object on would gain it no room, so it is cut
        // at the bottom.
        if (!mb.band->AllowSplit || pageHasContent_ == false) {
          MObj cut = o;
          cut.h = avail - o.y;
          if (cut.h > 0) Emit(cut, curY_);
          progress = true;
        } else {
          MObj r = o;
          r.y = 0;
          rest.objs.push_back(std::move(r));
        }
        continue;
      }
      int first = o.firstLine;
      int total = static_cast<int>(o.lineBottoms.size());
      int last = o.lineCount < 0 ? total : std::min(total, first + o.lineCount);
      // lineBottoms count from the start of the text, so the height already printed on earlier
      // pages is taken off. With bottoms 10 to 50 in steps of 10, no gap and room for 35, three
      // lines fit; the rest starts at line index 3, has 2 lines and is 50 - 30 = 20 high.
      double top = first > 0 ? o.lineBottoms[first - 1] : 0;
      int fit = 0;
      for (int i = first; i < last; ++i)
        if (o.y + m->GapY + (o.lineBottoms[i] - top) <= avail + 1e-6) fit = i - first + 1;
      if (fit == 0 && !pageHasContent_) fit = 1;  // a line taller than a page still advances
      if (fit > 0) {
        MObj part = o;
        part.lineCount = fit;
        // The part reaches down to the cut, so its fill and frame do too.
        part.h = avail - o.y;
        Emit(part, curY_);
        progress = true;
      }
      if (first + fit < last) {
        MObj r = o;
        r.firstLine = first + fit;
        r.lineCount = last - r.firstLine;
        double used = first + fit > 0 ? o.lineBottoms[first + fit - 1] : 0;
        r.y = 0;
        r.h = (o.lineBottoms[last - 1] - used) + 2 * m->GapY;
        rest.objs.push_back(std::move(r));
      }
    }
    pageHasContent_ = true;
    if (!mb.band->AllowSplit || rest.objs.empty()) {
      // No room is left on purpose: the next content band with any height starts a new page.
      curY_ = contentBottom_;
      return;
    }
    rest.height = 0;
    // The rest is as high as its lowest object's bottom, so the next band follows right under it.
    for (const MObj& o : rest.objs) rest.height = std::max(rest.height, o.y + o.h);
    NewPage();
    if (rest.height <= Avail() + 1e-6) {
      Place(rest, curY_);
      curY_ += rest.height;
      pageHasContent_ = true;
      return;
    }
    if (!progress && rest.objs.size() == mb.objs.size()) pageHasContent_ = false;
    mb = std::move(rest);
  }
  throw EReportError(mb.band->Name + ": the band cannot be split across pages");
}

// --- values ----------------------------------------------------------------------
namespace {

std::string DefaultText(const Variant& v) {
  switch (v.VarType()) {
    case rtl::varEmpty:
    case rtl::varNull:
      return {};
    case rtl::varDate: {
      double d = v.AsDateTime();
      double day = std::trunc(d);
      // The whole part is the day and the fraction the time: 0.25 prints as a time, 45000 as a
      // date and 45000.25 as both. Zero prints as a date.
      if (day == 0 && d != 0) return rtl::TimeToStr(d);
      if (d == day) return rtl::DateToStr(d);
      return rtl::DateTimeToStr(d);
    }
    case rtl::varSingle:
    case rtl::varDouble:
    case rtl::varCurrency:
      return rtl::FloatToStr(static_cast<long double>(v.AsDouble()));
    default:
      return rtl::VarToStr(v);
  }
}

}  // namespace

std::string TfrxEngine::FormatValue(const TfrxMemoView& memo, const Variant& v) {
  if (v.IsNull() || v.IsEmpty()) return {};
  const TfrxDisplayFormat& f = memo.DisplayFormat;
  switch (f.Kind) {
    case TfrxFormatKind::fkNumeric: {
      long double d;
      // Text that reads as a number is formatted like one; other text falls back to its default
      // form instead of raising.
      bool num = v.IsNumeric() || v.VarType() == rtl::varDate;
      if (num) d = v.AsDouble();
      else if (v.IsStr() && rtl::TryStrToFloat(rtl::Trim(v.AsString()), d)) num = true;
      if (!num) return DefaultText(v);
      return rtl::FormatFloat(f.FormatStr, d);
    }
    case TfrxFormatKind::fkDateTime:
      if (v.VarType() == rtl::varDate || v.IsNumeric()) return rtl::FormatDateTime(f.FormatStr, v.AsDouble());
      return DefaultText(v);
    case TfrxFormatKind::fkBoolean: {
      // The text for false stands before the comma: with "No,Yes" a true value prints "Yes".
      size_t comma = f.FormatStr.find(',');
      if (comma == std::string::npos) return DefaultText(v);
      return VariantIsTrue(v) ? f.FormatStr.substr(comma + 1) : f.FormatStr.substr(0, comma);
    }
    default:
      return DefaultText(v);
  }
}

Variant TfrxEngine::GetIdent(const std::string& name) {
  // The built-in names come first, so a report variable of the same name is never reached.
  if (strcasecmp(name.c_str(), "PAGE#") == 0 || strcasecmp(name.c_str(), "PAGE") == 0)
    return Variant(static_cast<int32_t>(pageNo_));
  if (strcasecmp(name.c_str(), "DATE") == 0) return Variant::FromDate(date_);
  if (strcasecmp(name.c_str(), "TIME") == 0) return Variant::FromDate(time_);
  if (strcasecmp(name.c_str(), "LINE") == 0 || strcasecmp(name.c_str(), "LINE#") == 0)
    return Variant(static_cast<int32_t>(current_ ? current_->line : 0));
  int idx = -1;
  const auto& items = r_.Variables.Items();
  for (size_t i = 0; i < items.size(); ++i)
    if (!items[i].IsCategory() && strcasecmp(items[i].Name.c_str(), name.c_str()) == 0) {
      idx = static_cast<int>(i);
      break;
    }
  Variant value = idx >= 0 ? items[static_cast<size_t>(idx)].Value : Variant();
  // The handler is called for listed variables too and may replace their value. A name is unknown
  // only when it is not listed and the handler left the value empty; a listed variable may well be
  // empty.
  if (r_.OnGetValue) r_.OnGetValue(name, value);
  if (idx < 0 && value.IsEmpty()) throw EReportError("unknown variable '" + name + "'");
  return value;
}

Variant TfrxEngine::GetField(const std::string& dataSet, const std::string& field) {
  TfrxDataSet* ds = FindDataSet(dataSet);
  if (!ds) throw EReportError("the report has no dataset named '" + dataSet + "'");
  std::string real = ds->ResolveField(field);
  if (real.empty()) throw EReportError("dataset '" + dataSet + "' has no field '" + field + "'");
  // Reads the row the dataset stands on now, which the walk in RunData decides.
  return ds->Value(real);
}

Variant TfrxEngine::Calc(const std::string& expression) {
  // Compiled afresh at each call; unlike memo texts and group conditions, nothing is kept.
  return TfrxExpression(expression).Evaluate(*this);
}

}  // namespace report
