#pragma once
// The report preview on screen: a modal window over the prepared pages, one
// page in view at a time, drawn as vectors by the renderers' own routine at
// the zoom chosen; paging, zoom, print through the system's print dialog,
// export through the engine's filters, close.
#include <gtkmm.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/forms/UIDriver.h"
#include "platform/report/Preview.h"

namespace forms::gtk {

class TPreviewWindow : public Gtk::Dialog {
 public:
  TPreviewWindow(report::TfrxPreviewForm& form, Gtk::Window* parent);
  ~TPreviewWindow() override;

  enum class TZoomMode { zmWholePage, zmPageWidth, zmFactor };

  report::TfrxPreviewForm& Form() const { return form_; }
  int PageIndex() const { return page_; }
  int PageCount() const;
  /// Shows page `index` (kept within the report's pages) from its top.
  void GoTo(int index);
  void First() { GoTo(0); }
  void Prior() { GoTo(page_ - 1); }
  void Next() { GoTo(page_ + 1); }
  void Last() { GoTo(PageCount() - 1); }

  TZoomMode ZoomMode() const { return zoomMode_; }
  /// Device pixels per layout unit as drawn now (1 is 100 %).
  double Scale() const;
  void SetZoom(double factor);
  void ZoomIn();
  void ZoomOut();
  void WholePage();
  void PageWidth();

  /// Where the page is drawn in the canvas, in its pixels.
  Gdk::Rectangle PageRect() const;
  Gtk::DrawingArea& Canvas() { return canvas_; }
  Gtk::ScrolledWindow& Scroller() { return scroller_; }
  /// The toolbar's button whose tooltip is `name` ("Next page"); null when absent.
  Gtk::Widget* Button(const std::string& name) const;
  /// The line under the toolbar: "Page N of M".
  std::string StatusText() const;

  /// The window's commands. Print opens the system's print dialog (or tells
  /// the user why there is no printer); Export goes through the form's export
  /// (save dialog, replace confirmation, progress window).
  void Print();
  void Export(report::TfrxCustomExportFilter* filter);

  /// Told after every drawing of the page: its index and how long the
  /// drawing took, in seconds.
  std::function<void(int page, double seconds)> OnPageDrawn;

 private:
  bool OnDraw(const Cairo::RefPtr<Cairo::Context>& cr);
  bool OnKey(GdkEventKey* event);
  bool OnScroll(GdkEventScroll* event);
  void OnResize(Gtk::Allocation& allocation);
  void Relayout();
  void Refresh();
  Gtk::Button* AddButton(const std::string& icon, const std::string& tooltip, std::function<void()> action,
                         const std::string& label = "");
  void BuildExportMenu();
  double PageWidthUnits() const;
  double PageHeightUnits() const;

  report::TfrxPreviewForm& form_;
  int page_ = 0;
  TZoomMode zoomMode_ = TZoomMode::zmFactor;
  double factor_ = 1;
  bool busy_ = false;  // a print or an export is running

  Gtk::Box toolbar_{Gtk::ORIENTATION_HORIZONTAL, 2};
  Gtk::Entry pageEntry_;
  Gtk::Label pageOf_;
  Gtk::Label zoomLabel_;
  Gtk::MenuButton exportButton_;
  Gtk::Menu exportMenu_;
  Gtk::ScrolledWindow scroller_;
  Gtk::DrawingArea canvas_;
  Gtk::Label status_;
  std::vector<std::unique_ptr<Gtk::Widget>> owned_;
};

/// Shows `dialog`, a report preview, as the on-screen window above `parent`
/// until the user closes it; returns the modal result. The toolkit's driver
/// shows every dialog of kind "ReportPreview" through it.
int ShowPreview(forms::TDialog& dialog, Gtk::Window* parent);

}  // namespace forms::gtk
