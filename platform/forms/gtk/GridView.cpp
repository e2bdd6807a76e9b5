// The data grid on screen: titles, the indicator column, the columns at
// their widths, the grid's row and focus colours. Rows are read from the
// dataset as they are drawn (only the rows in view, each through
// TDataSet::ShowRecord, without moving the cursor); the texts of the rows
// drawn are kept until the data changes, so scrolling back and forth and
// repainting cost no second reading. The current row follows the dataset,
// and a click or a cursor key moves the dataset.
#include <gdk/gdkkeysyms.h>

#include <cmath>
#include <map>

#include "platform/data/DataSet.h"
#include "platform/forms/DBGrids.h"
#include "platform/forms/Forms.h"
#include "platform/forms/gtk/GtkUI.h"
#include "platform/forms/gtk/Paint.h"
#include "platform/forms/gtk/ViewBase.h"

namespace forms::gtk {

namespace {

constexpr int kIndicatorWidth = 11;
constexpr int kBorder = 2;
// Thickness of both scroll bars; CellsRect, NeedsHBar and the bars' own placement must agree on
// it.
constexpr int kBarSize = 16;

// columns_, vbarShown_ and hbarShown_ are set only in Layout, and drawing, hit testing and sizes
// all read them from there. A change that alters columns, data or size therefore has to pass
// through Layout before the next paint or click. Rows count from 1, as the dataset's record
// numbers do, and left_ is in pixels.
class TGridView : public TView {
 public:
  // The control must be a TCustomDBGrid, as the cast does not check. The bars start with dummy
  // ranges, which Layout replaces.
  explicit TGridView(TControl* control)
      : TView(control),
        grid_(static_cast<TCustomDBGrid*>(control)),
        vbar_(Gtk::Adjustment::create(0, 0, 1, 1, 1, 1), Gtk::ORIENTATION_VERTICAL),
        hbar_(Gtk::Adjustment::create(0, 0, 1, 1, 1, 1), Gtk::ORIENTATION_HORIZONTAL) {
    // A drawing area takes neither focus nor these events unless asked, and the key handling
    // depends on both.
    cells_.set_can_focus(true);
    cells_.add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK |
                      Gdk::LEAVE_NOTIFY_MASK | Gdk::SCROLL_MASK | Gdk::SMOOTH_SCROLL_MASK | Gdk::KEY_PRESS_MASK);
    cells_.set_name(control->Name() + ".cells");
    vbar_.set_name(control->Name() + ".vbar");
    hbar_.set_name(control->Name() + ".hbar");
    cells_.signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) {
      DrawCells(cr);
      return true;
    });
    cells_.signal_button_press_event().connect(sigc::mem_fun(*this, &TGridView::Pressed));
    cells_.signal_button_release_event().connect([this](GdkEventButton*) {
      // Letting go of any mouse button ends a column drag.
      resizing_ = -1;
      return false;
    });
    cells_.signal_motion_notify_event().connect(sigc::mem_fun(*this, &TGridView::Moved));
    cells_.signal_leave_notify_event().connect([this](GdkEventCrossing*) {
      // During a drag the pointer may leave the cells; the resize cursor then stays until the drag
      // is over.
      if (resizing_ < 0) EdgeCursor(false);
      return false;
    });
    cells_.signal_scroll_event().connect(sigc::mem_fun(*this, &TGridView::Scrolled));
    cells_.signal_key_press_event().connect(sigc::mem_fun(*this, &TGridView::KeyPressed));
    cells_.signal_focus_in_event().connect([this](GdkEventFocus*) {
      // The dashed box around the selected cell is drawn only with focus, so gaining or losing
      // focus needs a repaint.
      cells_.queue_draw();
      return false;
    });
    cells_.signal_focus_out_event().connect([this](GdkEventFocus*) {
      cells_.queue_draw();
      return false;
    });
    TrackFocus(cells_);
    // Places are given as functions because CellsRect changes with the bars shown. The bars sit
    // against the right and lower edges of the cells, which gives up 16 pixels for each bar shown.
    inner_.Put(cells_, [this] { return CellsRect(); });
    inner_.Put(vbar_, [this] {
      const Gdk::Rectangle c = CellsRect();
      return Gdk::Rectangle(c.get_x() + c.get_width(), c.get_y(), kBarSize, c.get_height());
    });
    inner_.Put(hbar_, [this] {
      const Gdk::Rectangle c = CellsRect();
      return Gdk::Rectangle(c.get_x(), c.get_y() + c.get_height(), c.get_width(), kBarSize);
    });
    cells_.show();
    vbar_.get_style_context()->add_class("zen");
    hbar_.get_style_context()->add_class("zen");
    vbar_.get_adjustment()->signal_value_changed().connect([this] {
      // Layout and ScrollTo move the bars themselves; syncing_ tells those moves from a person's.
      if (syncing_) return;
      // The bar counts from 0 and top_ from 1: bar value 4 puts row 5 at the top.
      top_ = static_cast<int>(vbar_.get_value()) + 1;
      cells_.queue_draw();
    });
    hbar_.get_adjustment()->signal_value_changed().connect([this] {
      if (syncing_) return;
      left_ = static_cast<int>(hbar_.get_value());
      cells_.queue_draw();
    });
  }
  bool ClicksOnBox() const override { return false; }
  Gtk::Widget* FocusWidget() override { return &cells_; }

  // Layout comes after the base class's part and fits columns and bars to the grid's present
  // state.
  void Sync() override {
    TView::Sync();
    Layout();
  }
  void Changed(TChange what) override {
    // These changes can alter the columns, the number of rows or the room for them, so everything
    // is laid out anew; any other change goes to the base class.
    if (what == TChange::Data || what == TChange::Layout || what == TChange::Bounds) {
      Layout();
      return;
    }
    TView::Changed(what);
  }
  void Paint(const Cairo::RefPtr<Cairo::Context>& cr, int width, int height) override {
    // The sunken border of the grid, and the corner between the bars.
    SetSource(cr, clBtnFace);
    cr->rectangle(0, 0, width, height);
    cr->fill();
    double x = 0, y = 0, w = width, h = height;
    // Two frames of one pixel each fill the kBorder (2) pixels that CellsRect leaves free on every
    // side.
    Frame3D(cr, x, y, w, h, clBtnShadow, clBtnHighlight, 1);
    Frame3D(cr, x, y, w, h, cl3DDkShadow, cl3DLight, 1);
  }

 private:
  // Null also for a dataset that is set but not active, so callers test one pointer and treat both
  // cases as a grid without rows.
  data::TDataSet* Data() const {
    data::TDataSet* ds = grid_->DataSet();
    return ds && ds->Active() ? ds : nullptr;
  }
  // A font height may be negative, hence abs. A height of -11 gives 14 + 3 = 17 pixels, or 18 with
  // row lines. The result is never below 6, so VisibleRows and RowAt can divide by it.
  int RowHeight() const {
    const int text = std::abs(grid_->Font().Height()) + 3;
    return text + 3 + ((grid_->Options & dgRowLines) ? 1 : 0);
  }
  int TitleHeight() const {
    if (!(grid_->Options & dgTitles)) return 0;
    return std::abs(grid_->TitleFont().Height()) + 6 + ((grid_->Options & dgRowLines) ? 1 : 0);
  }
  // One pixel more than the cell drawn, which leaves a gap before the first column.
  int IndicatorWidth() const { return (grid_->Options & dgIndicator) ? kIndicatorWidth + 1 : 0; }
  int LineWidth() const { return (grid_->Options & dgColLines) ? 1 : 0; }
  // Counts whole rows only: 200 pixels with 18 for titles and 18 a row give 10. Never less than 1,
  // even in a grid too low for a row, so paging keeps moving.
  int VisibleRows() const {
    return std::max(1, (CellsRect().get_height() - TitleHeight()) / RowHeight());
  }
  int ColumnsWidth() const {
    int w = 0;
    for (const auto& c : columns_) w += c.Width + LineWidth();
    return w;
  }
  // Works from the grid's full height and not from CellsRect, which depends on the flags being
  // decided here.
  bool NeedsVBar() const {
    data::TDataSet* ds = Data();
    if (!ds) return false;
    const int room = grid_->Height() - 2 * kBorder - TitleHeight();
    return ds->RecordCount() * RowHeight() > room;
  }
  bool NeedsHBar() const {
    // The vertical bar takes width from the columns, so it is settled first. A grid 200 wide with
    // an indicator and that bar has 200 - 4 - 12 - 16 = 168 pixels for columns.
    const int room = grid_->Width() - 2 * kBorder - IndicatorWidth() - (NeedsVBar() ? kBarSize : 0);
    return ColumnsWidth() > room;
  }
  Gdk::Rectangle CellsRect() const {
    // Uses the flags of the last Layout and stays at least 1 by 1, so a tiny grid never yields a
    // negative size.
    const int w = grid_->Width() - 2 * kBorder - (vbarShown_ ? kBarSize : 0);
    const int h = grid_->Height() - 2 * kBorder - (hbarShown_ ? kBarSize : 0);
    return Gdk::Rectangle(kBorder, kBorder, std::max(1, w), std::max(1, h));
  }

  // Columns, bars and the first row in view, after any change.
  void Layout() {
    columns_ = grid_->DrawColumns();
    // Texts belong to one generation of the data; when the grid's number moves on, all of them are
    // dropped and read again as rows are drawn.
    if (grid_->DataGeneration() != generation_) {
      texts_.clear();
      generation_ = grid_->DataGeneration();
    }
    // Both flags must be set before VisibleRows and CellsRect are used below, since the room for
    // cells depends on them.
    vbarShown_ = NeedsVBar();
    hbarShown_ = NeedsHBar();
    vbar_.set_visible(vbarShown_);
    hbar_.set_visible(hbarShown_);
    data::TDataSet* ds = Data();
    const int count = ds ? ds->RecordCount() : 0;
    const int rows = VisibleRows();
    // The current row stays in view: the grid follows the dataset.
    const int current = ds ? ds->RecNo() : 0;
    // Moves the view no further than needed: with 10 rows in view from row 1, going to record 15
    // sets top_ to 6 and shows 6 to 15. Without a current record top_ is only clamped.
    if (current > 0) {
      if (current < top_) top_ = current;
      if (current >= top_ + rows) top_ = current - rows + 1;
    }
    // The last page stays full: 100 records and 10 rows allow top_ up to 91. With fewer records
    // than rows it is 1.
    top_ = std::max(1, std::min(top_, std::max(1, count - rows + 1)));
    // The column the keyboard is in comes into view when it changes (a
    // person scrolling sideways with the bar is not brought back).
    const int selected = grid_->SelectedIndex();
    if (selected != selected_ && selected >= 0 && selected < static_cast<int>(columns_.size())) {
      int x = 0;
      for (int c = 0; c < selected; ++c) x += columns_[static_cast<size_t>(c)].Width + LineWidth();
      const int w = columns_[static_cast<size_t>(selected)].Width + LineWidth();
      const int room = CellsRect().get_width() - IndicatorWidth();
      // A column off to the left is brought to the left edge, one off to the right to the right
      // edge. With 188 pixels of room, a column at 150 that is 81 wide sets left_ to 43.
      if (x < left_) left_ = x;
      else if (x + w > left_ + room) left_ = x + w - room;
    }
    selected_ = selected;
    // When columns get narrower or the grid wider, an old left_ could leave blank space at the
    // right; this pulls it back.
    const int maxLeft = std::max(0, ColumnsWidth() - (CellsRect().get_width() - IndicatorWidth()));
    left_ = std::max(0, std::min(left_, maxLeft));
    // configure can signal a new value; with syncing_ set, the handlers do not take it for a
    // person's scrolling.
    syncing_ = true;
    auto v = vbar_.get_adjustment();
    // An adjustment's highest value is its upper end less the page: 100 records and 10 rows stop
    // at 90, which is top_ 91, the same limit as above. The max with 1 keeps the range from being
    // empty when there are no records.
    v->configure(top_ - 1, 0, std::max(count, 1), 1, std::max(1, rows - 1), std::min(rows, std::max(count, 1)));
    auto h = hbar_.get_adjustment();
    const int page = std::max(1, CellsRect().get_width() - IndicatorWidth());
    // The upper end is at least one page, so a grid whose columns all fit has nowhere to scroll.
    h->configure(left_, 0, std::max(ColumnsWidth(), page), 16, page, page);
    syncing_ = false;
    inner_.queue_resize();
    cells_.queue_draw();
  }

  // The texts of row `recNo` as the columns show them, read once.
  const std::vector<std::string>& RowTexts(data::TDataSet& ds, int recNo) {
    // A row drawn before is answered from texts_ without touching the dataset.
    auto it = texts_.find(recNo);
    if (it != texts_.end()) return it->second;
    std::vector<std::string> row;
    try {
      ds.ShowRecord(recNo, [&] {
        for (const auto& c : columns_) row.push_back(c.Field ? c.Field->DisplayText() : std::string());
      });
    } catch (...) {
      // A row that cannot be read (a look-up that failed) is drawn empty:
      // painting must not raise, and it runs again at every frame.
    }
    // Gives every column an entry, since DrawCells indexes by column. After a failure the texts
    // already read stay and the rest are empty. Such a row is kept like any other, so it is not
    // tried again at each repaint.
    row.resize(columns_.size());
    // Only what is near the view is kept.
    if (texts_.size() > 512) texts_.clear();
    // The clearing above comes before the row is stored, so the reference returned is good until a
    // later call clears the map. DrawCells is done with one row before it asks for the next.
    return texts_[recNo] = std::move(row);
  }

  // Paints background, then rows with their indicator cells, then titles. The coordinates here
  // must match RowAt and EdgeAt, or clicks would land on other cells than those seen.
  void DrawCells(const Cairo::RefPtr<Cairo::Context>& cr) {
    const int width = cells_.get_width(), height = cells_.get_height();
    SetSource(cr, grid_->Color());
    cr->rectangle(0, 0, width, height);
    cr->fill();
    const int th = TitleHeight(), rh = RowHeight(), iw = IndicatorWidth(), lw = LineWidth();
    const bool rowLines = (grid_->Options & dgRowLines) != 0;
    data::TDataSet* ds = Data();
    const int count = ds ? ds->RecordCount() : 0;
    const int current = ds ? ds->RecNo() : 0;
    const bool focused = cells_.has_focus();
    const TColor lines = clBtnShadow;

    // Rows.
    for (int r = top_, y = th; ds && r <= count && y < height; ++r, y += rh) {
      // The loop goes on while a row starts above the lower edge, so a row that is only partly
      // visible is drawn too, though VisibleRows does not count it.
      const bool isCurrent = r == current;
      const TColor back = grid_->RowColor(r, isCurrent);
      // On a dark row the font's own colour could be unreadable, so the highlight text colour
      // takes its place.
      const TColor fore = IsDark(back) ? clHighlightText : grid_->Font().Color();
      const std::vector<std::string>& texts = RowTexts(*ds, r);
      int x = iw - left_;
      for (size_t c = 0; c < columns_.size(); ++c) {
        const int cw = columns_[c].Width;
        // Columns wholly out of view are not painted, but x still moves past them to place the
        // next ones.
        if (x + cw >= iw && x < width) {
          cr->save();
          // The clip starts after the indicator, so a column half scrolled away does not paint
          // over it.
          cr->rectangle(iw, y, width - iw, rh);
          cr->clip();
          SetSource(cr, back);
          // Leaves the lowest pixel free when row lines are on; the line is drawn there
          // afterwards.
          cr->rectangle(x, y, cw, rh - (rowLines ? 1 : 0));
          cr->fill();
          const TTextAlign align = columns_[c].Alignment == taRightJustify ? TTextAlign::Right
                                   : columns_[c].Alignment == taCenter   ? TTextAlign::Center
                                                                         : TTextAlign::Left;
          DrawText(cr, cells_, texts[c], grid_->Font(), fore, x + 2, y + 1, cw - 4, rh - 2, align,
                   true, false);
          if (isCurrent && focused && static_cast<int>(c) == grid_->SelectedIndex()) {
            SetSourceRgb(cr, 0x000000);
            std::vector<double> dash{1, 1};
            cr->set_dash(dash, 0);
            cr->set_line_width(1);
            // Cairo centres a stroke on its path, so the half pixel makes a line one pixel wide
            // fall on whole pixels and stay sharp.
            cr->rectangle(x + 0.5, y + 0.5, cw - 1, rh - 2);
            cr->stroke();
          }
          cr->restore();
        }
        x += cw;
        if (lw) {
          SetSource(cr, lines);
          cr->rectangle(x, y, 1, rh);
          cr->fill();
          x += lw;
        }
      }
      if (rowLines) {
        SetSource(cr, lines);
        // The line ends at the last column and not at the edge of the view; the max guards against
        // columns scrolled so far that the width would be negative.
        cr->rectangle(iw, y + rh - 1, std::max(0, x - iw), 1);
        cr->fill();
      }
      // The indicator: a triangle at the current row.
      if (iw) {
        // The column lines are drawn without a clip, so the indicator has to come after them.
        DrawFixed(cr, 0, y, iw - 1, rh);
        if (isCurrent) {
          SetSourceRgb(cr, 0x000000);
          const double cy = y + rh / 2.0;
          cr->move_to(3, cy - 4);
          cr->line_to(7, cy);
          cr->line_to(3, cy + 4);
          cr->close_path();
          cr->fill();
        }
      }
    }
    // Titles.
    if (th) {
      if (iw) DrawFixed(cr, 0, 0, iw - 1, th);
      int x = iw - left_;
      for (const auto& c : columns_) {
        if (x + c.Width >= iw && x < width) {
          cr->save();
          cr->rectangle(iw, 0, width - iw, th);
          cr->clip();
          // The title cell is wider by the column line, so titles stand edge to edge above the
          // lines.
          DrawFixed(cr, x, 0, c.Width + lw, th);
          DrawText(cr, cells_, c.Title, grid_->TitleFont(), grid_->TitleFont().Color(), x + 2, 0, c.Width - 4,
                   th, TTextAlign::Left, true, false);
          cr->restore();
        }
        x += c.Width + lw;
      }
    }
  }

  // A fixed cell: the grid's fixed colour with a raised edge.
  void DrawFixed(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w, double h) {
    SetSource(cr, grid_->FixedColor);
    cr->rectangle(x, y, w, h);
    cr->fill();
    Frame3D(cr, x, y, w, h, clBtnHighlight, clBtnShadow, 1);
  }

  // Returns 0 on the titles and may return a number past the last record; the caller checks. With
  // titles and rows of 18 pixels and top_ 6, y = 60 gives 6 + 2 = 8.
  int RowAt(double y) const {
    const int th = TitleHeight();
    if (y < th) return 0;
    return top_ + static_cast<int>((y - th) / RowHeight());
  }

  // The column whose title's right edge is at (x, y), when the grid lets a
  // person resize its columns; -1 elsewhere.
  int EdgeAt(double x, double y) const {
    // A grid without columns of its own offers no edges to drag, even with the option on.
    if (!(grid_->Options & dgColumnResize) || grid_->Columns().Count() == 0 || y < 0 || y >= TitleHeight())
      return -1;
    int edge = IndicatorWidth() - left_;
    for (size_t c = 0; c < columns_.size(); ++c) {
      edge += columns_[c].Width + LineWidth();
      // Three pixels either side count. With an indicator of 12 and a first column of 80 plus its
      // line, the edge is at 93 and x from 90 to 96 takes it. Where edges lie closer together, the
      // leftmost match wins.
      if (std::abs(x - edge) <= 3) return static_cast<int>(c);
    }
    return -1;
  }
  void EdgeCursor(bool on) {
    // Called at every pointer movement, so it acts only on a change. Before the widget has a
    // window nothing is recorded, and a later call can still set the cursor.
    if (on == edgeCursor_ || !cells_.get_window()) return;
    edgeCursor_ = on;
    cells_.get_window()->set_cursor(on ? Gdk::Cursor::create(cells_.get_display(), "col-resize")
                                       : Glib::RefPtr<Gdk::Cursor>());
  }
  bool Moved(GdkEventMotion* e) {
    if (resizing_ >= 0) {
      // Measured from where the drag began and not from the last event, so rounding does not add
      // up: a column of 80 taken at 93 and dragged to 113 becomes 100. The width never drops below
      // 1.
      const int width = std::max(1, dragWidth_ + static_cast<int>(std::lround(e->x - dragX_)));
      const int column = resizing_;
      Dispatch([this, column, width] { grid_->SetDrawColumnWidth(column, width); }, grid_);
      return true;
    }
    EdgeCursor(EdgeAt(e->x, e->y) >= 0);
    return false;
  }

  bool Pressed(GdkEventButton* e) {
    // GTK sends a double click as an extra event of another type; it is passed on here, as are the
    // other buttons.
    if (e->button != 1 || e->type != GDK_BUTTON_PRESS) return false;
    cells_.grab_focus();
    // On a title's right edge the person takes the column's width.
    if (const int edge = EdgeAt(e->x, e->y); edge >= 0) {
      // Returning at once keeps the start of a drag from also selecting a column.
      resizing_ = edge;
      dragX_ = e->x;
      dragWidth_ = columns_[static_cast<size_t>(edge)].Width;
      return true;
    }
    data::TDataSet* ds = Data();
    const int r = RowAt(e->y);
    // The column clicked becomes the selected one.
    int x = IndicatorWidth() - left_;
    for (size_t c = 0; c < columns_.size(); ++c) {
      if (e->x >= x && e->x < x + columns_[c].Width + LineWidth()) {
        grid_->SetSelectedIndex(static_cast<int>(c));
        break;
      }
      x += columns_[c].Width + LineWidth();
    }
    // Row 0 is the title line, and a click below the last record gives a number past the count;
    // neither moves the dataset. A click on the current row makes no move either.
    if (ds && r >= 1 && r <= ds->RecordCount() && r != ds->RecNo())
      Dispatch([ds, r] { ds->SetRecNo(r); }, grid_);
    return true;
  }

  bool Scrolled(GdkEventScroll* e) {
    double dy = 0;
    if (e->direction == GDK_SCROLL_UP) dy = -3;
    else if (e->direction == GDK_SCROLL_DOWN) dy = 3;
    else if (e->direction == GDK_SCROLL_SMOOTH) dy = e->delta_y * 3;
    // Sideways scrolling has no vertical part and is left to others.
    if (dy == 0) return false;
    ScrollTo(top_ + static_cast<int>(dy));
    return true;
  }

 public:
  /// Shows rows from `top` on (the view only; the dataset stays).
  void ScrollTo(int top) {
    // Keeps the same limits as Layout. The current row may go out of view here; the next Layout
    // brings it back.
    data::TDataSet* ds = Data();
    const int count = ds ? ds->RecordCount() : 0;
    top_ = std::max(1, std::min(top, std::max(1, count - VisibleRows() + 1)));
    syncing_ = true;
    vbar_.set_value(top_ - 1);
    syncing_ = false;
    cells_.queue_draw();
  }

 private:
  bool KeyPressed(GdkEventKey* e) {
    data::TDataSet* ds = Data();
    // Without an active dataset the key is not taken and goes on to other handlers.
    if (!ds) return false;
    int move = 0;
    switch (e->keyval) {
      case GDK_KEY_Up: move = -1; break;
      case GDK_KEY_Down: move = 1; break;
      case GDK_KEY_Page_Up: move = -VisibleRows(); break;
      case GDK_KEY_Page_Down: move = VisibleRows(); break;
      case GDK_KEY_Home:
        if (e->state & GDK_CONTROL_MASK) {
          Dispatch([ds] { ds->First(); }, grid_);
          return true;
        }
        grid_->SetSelectedIndex(0);
        return true;
      case GDK_KEY_End:
        if (e->state & GDK_CONTROL_MASK) {
          Dispatch([ds] { ds->Last(); }, grid_);
          return true;
        }
        grid_->SetSelectedIndex(static_cast<int>(columns_.size()) - 1);
        return true;
      case GDK_KEY_Left: grid_->SetSelectedIndex(grid_->SelectedIndex() - 1); return true;
      case GDK_KEY_Right: grid_->SetSelectedIndex(grid_->SelectedIndex() + 1); return true;
      default: return false;
    }
    // Only the four keys that move by rows get here; the others have returned. top_ is left alone,
    // since Layout brings the new current row into view.
    Dispatch([ds, move] { ds->MoveBy(move); }, grid_);
    return true;
  }

  TCustomDBGrid* grid_;
  Gtk::DrawingArea cells_;
  Gtk::Scrollbar vbar_, hbar_;
  std::vector<TCustomDBGrid::TDrawColumn> columns_;
  // Keyed by record number, one text per column.
  std::map<int, std::vector<std::string>> texts_;
  // Starts at the highest value, so that the first Layout sees a different generation.
  uint64_t generation_ = ~0ull;
  int top_ = 1;
  int left_ = 0;
  int selected_ = -1;  // the selected column when the view was last laid out
  int resizing_ = -1;  // the column whose width the person drags
  // Pointer position and column width when the drag began; they mean something only while
  // resizing_ is 0 or more.
  double dragX_ = 0;
  int dragWidth_ = 0;
  bool edgeCursor_ = false;
  bool vbarShown_ = false, hbarShown_ = false;
};

}  // namespace

// Pass only a TCustomDBGrid: the parameter's type allows any control, but the view casts it
// unchecked.
std::unique_ptr<TView> MakeGridView(TControl* grid) { return std::make_unique<TGridView>(grid); }

}  // namespace forms::gtk
