/*
 * Turns each kind of dialog into a GTK window, waits for the person and gives back a modal result.
 * ShowBuiltInDialog picks the view; message boxes, help and the generic dialog share DialogWindow,
 * while the colour, save and form views make their own windows. All of them wait in
 * RunModalWindow, which runs until a condition on the view's own state holds or the window is
 * closed. What the person chose is written into the dialog object before the result is returned,
 * so the caller reads it there.
 */
#include "platform/forms/gtk/DialogViews.h"

#include <filesystem>

#include "platform/forms/Dialogs.h"
#include "platform/forms/Forms.h"
#include "platform/forms/gtk/GtkUI.h"
#include "platform/forms/gtk/Views.h"
#include "platform/rtl/Paths.h"

namespace forms::gtk {

// Without a parent the window is not tied to any other. Run later passes the same transient parent
// on to RunModalWindow.
DialogWindow::DialogWindow(const std::string& caption, Gtk::Window* parent, int border, int spacing) {
  window.set_title(caption);
  window.set_resizable(false);
  window.set_position(Gtk::WIN_POS_CENTER_ON_PARENT);
  window.get_style_context()->add_class("zen-dialog");
  if (parent) window.set_transient_for(*parent);
  window.get_content_area()->set_border_width(border);
  window.get_content_area()->set_spacing(spacing);
}

// The click handler keeps `this`, so a DialogWindow has to stay where it was built while its
// buttons can be pressed. The button belongs to the action area through Gtk::manage; the pointer
// returned is for setting focus or default only and must not be deleted.
Gtk::Button* DialogWindow::AddButton(const std::string& caption, int answer) {
  auto* b = Gtk::manage(new Gtk::Button(Mnemonic(caption), true));
  b->set_name(caption);
  b->signal_clicked().connect([this, answer] {
    result = answer;
    answered = true;
  });
  window.get_action_area()->pack_start(*b, Gtk::PACK_SHRINK);
  return b;
}

// Every part has to be added before this call, because show_all shows what is there at that
// moment. After a close `result` still holds mrNone, so callers must look at the return value
// before they use it.
bool DialogWindow::Run() {
  window.show_all();
  bool closed = false;
  RunModalWindow(window, window.get_transient_for(), [this] { return answered; }, &closed);
  return !closed;
}

namespace {

// Splits at CR, LF or the pair CR LF, which counts as one break. "a\r\nb\n" gives "a", "b" and an
// empty last line; an empty text gives one empty line, so the result is never an empty list.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out(1);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out.emplace_back();
    } else {
      out.back() += text[i];
    }
  }
  return out;
}

// Together with Lines this brings every kind of line break down to the single "\n" put into a
// label.
std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) out += (i ? "\n" : "") + lines[i];
  return out;
}

// Returns null for any other name, and ShowMessage then leaves the picture out.
const char* IconName(const std::string& icon) {
  if (icon == "error") return "dialog-error";
  if (icon == "warning") return "dialog-warning";
  if (icon == "information") return "dialog-information";
  if (icon == "question") return "dialog-question";
  return nullptr;
}

// The answer is the result of the button pressed. The text wraps at about 70 characters, so a long
// message grows downwards and not across the screen.
int ShowMessage(TMessageDialog& dialog, Gtk::Window* parent) {
  DialogWindow d(dialog.Caption(), parent);
  auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
  if (const char* icon = IconName(dialog.Icon())) {
    auto* image = Gtk::manage(new Gtk::Image());
    image->set_from_icon_name(icon, Gtk::ICON_SIZE_DIALOG);
    image->set_valign(Gtk::ALIGN_START);
    row->pack_start(*image, Gtk::PACK_SHRINK);
  }
  auto* text = Gtk::manage(new Gtk::Label(Joined(Lines(dialog.Text()))));
  text->set_xalign(0);
  text->set_line_wrap(true);
  text->set_max_width_chars(70);
  text->set_selectable(false);
  row->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
  d.window.get_content_area()->pack_start(*row, Gtk::PACK_EXPAND_WIDGET);
  Gtk::Button* byDefault = nullptr;
  const auto& buttons = dialog.Buttons();
  for (size_t i = 0; i < buttons.size(); ++i) {
    Gtk::Button* b = d.AddButton(buttons[i].caption, buttons[i].result);
    // A DefaultButton outside the list matches no index; the box then opens with no default button
    // set here.
    if (static_cast<int>(i) == dialog.DefaultButton()) byDefault = b;
  }
  if (byDefault) {
    // GTK accepts a widget as the window's default only once it can be one, so set_can_default has
    // to come before grab_default. Focus goes to the same button, so that both Enter and the space
    // bar press it.
    byDefault->set_can_default(true);
    byDefault->grab_default();
    d.window.set_focus(*byDefault);
  }
  if (d.Run()) return d.result;
  // Closing the window answers as its Cancel button, or as the last one
  // (No of a Yes/No question), as the system's boxes do.
  for (const TDialogButton& b : buttons)
    if (b.result == mrCancel || b.result == IDCANCEL) return b.result;
  // A box with Yes and No answers mrNo when closed; one with no buttons at all answers mrCancel.
  return buttons.empty() ? mrCancel : buttons.back().result;
}

// Swaps the red and blue bytes of the form library's order: $00112233 (blue 11, green 22, red 33)
// becomes 0x332211. ColorToRGB comes first so that the bytes swapped are those of a real colour.
uint32_t ToRgb(TColor c) {
  const uint32_t bgr = ColorToRGB(c);
  return ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF);
}

// The dialog's Color is both the starting colour and the place of the answer; it changes only when
// the person presses OK.
int ShowColor(TColorDialog& dialog, Gtk::Window* parent) {
  Gtk::ColorChooserDialog chooser("Color");
  if (parent) chooser.set_transient_for(*parent);
  const uint32_t rgb = ToRgb(dialog.Color);
  Gdk::RGBA start;
  // GDK takes 16 bits a channel. Multiplying by 257 spreads a byte over the full range: 0 stays 0,
  // 0x80 becomes 0x8080 and 0xFF becomes 0xFFFF.
  start.set_rgba_u(static_cast<gushort>(((rgb >> 16) & 0xFF) * 257),
                   static_cast<gushort>(((rgb >> 8) & 0xFF) * 257),
                   static_cast<gushort>((rgb & 0xFF) * 257));
  chooser.set_use_alpha(false);
  chooser.set_rgba(start);
  // RESPONSE_NONE stands for "not answered yet" and keeps the modal loop going. The handler writes
  // to this local by reference, so the chooser must not outlive the function.
  int response = Gtk::RESPONSE_NONE;
  chooser.signal_response().connect([&](int r) { response = r; });
  chooser.show_all();
  RunModalWindow(chooser, parent, [&] { return response != Gtk::RESPONSE_NONE; });
  if (response != Gtk::RESPONSE_OK) return mrCancel;
  const Gdk::RGBA chosen = chooser.get_rgba();
  // Rounds a channel from 0..1 to the nearest byte: 1.0 gives 255, and 0.5 gives 128. Without the
  // added half, a byte that went in could come back one lower.
  const auto byte = [](double v) { return static_cast<uint32_t>(v * 255.0 + 0.5) & 0xFF; };
  // Back into the form library's $00BBGGRR.
  dialog.Color = static_cast<TColor>(byte(chosen.get_red()) | (byte(chosen.get_green()) << 8) |
                                     (byte(chosen.get_blue()) << 16));
  return mrOk;
}

// FileName is both the suggestion and the answer. It is left as it was unless the person accepts a
// file.
int ShowSave(TSaveDialog& dialog, Gtk::Window* parent) {
  Gtk::FileChooserDialog chooser(dialog.Title.empty() ? "Guardar como" : dialog.Title,
                                 Gtk::FILE_CHOOSER_ACTION_SAVE);
  if (parent) chooser.set_transient_for(*parent);
  chooser.add_button("_Cancelar", Gtk::RESPONSE_CANCEL);
  chooser.add_button("_Guardar", Gtk::RESPONSE_ACCEPT)->set_can_default(true);
  chooser.set_default_response(Gtk::RESPONSE_ACCEPT);
  const auto entries = dialog.FilterEntries();
  for (size_t i = 0; i < entries.size(); ++i) {
    auto filter = Gtk::FileFilter::create();
    filter->set_name(entries[i].first + " (" + entries[i].second + ")");
    std::string pattern;
    // The added ";" ends the last pattern, so the loop needs no extra step after it: "*.txt;*.csv"
    // adds "*.txt" and then "*.csv". Empty pieces, as from ";;", are skipped.
    for (char c : entries[i].second + ";") {
      if (c == ';') {
        if (!pattern.empty()) filter->add_pattern(pattern);
        pattern.clear();
      } else {
        pattern += c;
      }
    }
    chooser.add_filter(filter);
    // FilterIndex counts from 1, the entries from 0. An index that matches no entry leaves the
    // choice of filter to the chooser.
    if (static_cast<int>(i) + 1 == dialog.FilterIndex) chooser.set_filter(filter);
  }
  namespace fs = std::filesystem;
  const std::string given = dialog.FileName.empty() ? std::string() : rtl::MapPath(dialog.FileName);
  std::string folder = dialog.InitialDir.empty() ? std::string() : rtl::MapPath(dialog.InitialDir);
  // A folder within the given file name wins over InitialDir.
  if (!given.empty() && fs::path(given).has_parent_path()) folder = fs::path(given).parent_path();
  // A folder that does not exist is passed over, and the chooser opens where it would by itself.
  if (!folder.empty() && fs::is_directory(folder)) chooser.set_current_folder(folder);
  if (!given.empty()) chooser.set_current_name(fs::path(given).filename().string());
  int response = Gtk::RESPONSE_NONE;
  chooser.signal_response().connect([&](int r) { response = r; });
  chooser.show_all();
  RunModalWindow(chooser, parent, [&] { return response != Gtk::RESPONSE_NONE; });
  if (response != Gtk::RESPONSE_ACCEPT) return mrCancel;
  const std::string chosen = chooser.get_filename();
  // The chooser gives an empty name when the selection has no local path; that counts as a cancel,
  // so FileName is never emptied here.
  if (chosen.empty()) return mrCancel;
  dialog.FileName = chosen;
  return mrOk;
}

int ShowHelp(TDialog& dialog, Gtk::Window* parent) {
  // The help system's window: which file and topic were asked for.
  const std::vector<std::string> lines = dialog.Describe();
  DialogWindow d("Ayuda", parent);
  std::string text = lines.size() > 1 && !lines[1].empty() ? "Archivo de ayuda: " + lines[1]
                                                           : "No hay archivo de ayuda";
  if (lines.size() > 2) text += "\nTema: " + lines[2];
  auto* label = Gtk::manage(new Gtk::Label(text));
  label->set_xalign(0);
  d.window.get_content_area()->pack_start(*label);
  d.AddButton("&Aceptar", mrOk)->grab_focus();
  // The outcome is not looked at: closing the window and pressing the button both end in the
  // dialog's default answer.
  d.Run();
  return dialog.AnswerDefault();
}

// Borrows the form's existing view for the length of the call and puts it in a window of its own.
// A form that has no widget falls back to the generic dialog.
int ShowModalForm(TModalFormDialog& dialog, Gtk::Window* parent) {
  TCustomForm& form = dialog.Form();
  Gtk::Widget* view = WidgetOf(&form);
  if (!view) return ShowGenericDialog(dialog, parent);
  Gtk::Window window;
  window.set_title(form.Caption());
  window.set_resizable(form.BorderStyle == bsSizeable || form.BorderStyle == bsSizeToolWin);
  window.set_type_hint(Gdk::WINDOW_TYPE_HINT_DIALOG);
  // Over the middle of the window it belongs to, as the other dialogs open.
  if (parent) window.set_transient_for(*parent);
  window.set_position(Gtk::WIN_POS_CENTER_ON_PARENT);
  // A GTK widget can have only one parent, so the view must leave its present container before it
  // is added to this window.
  if (view->get_parent()) view->get_parent()->remove(*view);
  window.add(*view);
  // Not show_all: the view shows what the form shows, and no more.
  window.show();
  bool closed = false;
  // The form ends the dialog itself, by setting a modal result other than mrNone.
  RunModalWindow(window, parent, [&form] { return form.ModalResult() != mrNone; }, &closed);
  // Takes the view out before the local window is destroyed, so that it can be shown again.
  window.remove();
  // Closing the window cancels, as the form's close box does.
  return closed ? mrCancel : form.ModalResult();
}

}  // namespace

// The first line of the description becomes the title, or the dialog's kind when there are no
// lines; the rest is the body.
int ShowGenericDialog(TDialog& dialog, Gtk::Window* parent) {
  std::vector<std::string> lines = dialog.Describe();
  DialogWindow d(lines.empty() ? dialog.Kind() : lines.front(), parent);
  d.window.set_resizable(true);
  // The description as its lines lay it out (a page of a report lines its
  // columns up with blanks): in a fixed-width face, scrolled when long.
  auto* body = Gtk::manage(new Gtk::Label());
  body->set_xalign(0);
  body->set_yalign(0);
  body->set_selectable(true);
  Pango::AttrList attrs;
  auto mono = Pango::Attribute::create_attr_family("Liberation Mono");
  attrs.insert(mono);
  body->set_attributes(attrs);
  auto* scrolled = Gtk::manage(new Gtk::ScrolledWindow());
  scrolled->set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
  // The window takes the size of its text up to 900 by 480 pixels, and only beyond that do the
  // bars appear.
  scrolled->set_propagate_natural_width(true);
  scrolled->set_propagate_natural_height(true);
  scrolled->set_max_content_width(900);
  scrolled->set_max_content_height(480);
  scrolled->add(*body);
  // Describes the dialog afresh at each call, because a line typed in may change what it says. The
  // first line is skipped, being the title already; with one line or none the body is empty.
  auto describe = [&] {
    const std::vector<std::string> now = dialog.Describe();
    body->set_text(Joined(std::vector<std::string>(now.size() > 1 ? now.begin() + 1 : now.end(), now.end())));
  };
  describe();
  d.window.get_content_area()->pack_start(*scrolled, Gtk::PACK_EXPAND_WIDGET);
  auto* typed = Gtk::manage(new Gtk::Entry());
  typed->set_name("typed");
  typed->set_placeholder_text("Escriba una línea y pulse Intro");
  auto* said = Gtk::manage(new Gtk::Label());
  said->set_xalign(0);
  typed->signal_activate().connect([&] {
    const std::string line = typed->get_text();
    bool taken = false;
    // Enter runs inside Dispatch, and `taken` starts as false, so a line counts as refused unless
    // Enter says otherwise.
    Dispatch([&] { taken = dialog.Enter(line); });
    said->set_text(taken ? "" : "El diálogo no acepta: " + line);
    // A refused line stays in the entry, so the person can correct it.
    if (taken) typed->set_text("");
    describe();
  });
  d.window.get_content_area()->pack_start(*typed, Gtk::PACK_SHRINK);
  d.window.get_content_area()->pack_start(*said, Gtk::PACK_SHRINK);
  d.AddButton("&Aceptar", mrOk);
  d.AddButton("&Cancelar", mrCancel);
  typed->grab_focus();
  // Cancelling skips AnswerDefault, but lines that Enter has already taken are not undone here.
  if (!d.Run() || d.result == mrCancel) return mrCancel;
  return dialog.AnswerDefault();
}

// The order matters: the typed views come first, then help, known only by its kind, and the
// generic dialog takes whatever is left.
int ShowBuiltInDialog(TDialog& dialog, Gtk::Window* parent) {
  if (auto* m = dynamic_cast<TMessageDialog*>(&dialog)) return ShowMessage(*m, parent);
  if (auto* c = dynamic_cast<TColorDialog*>(&dialog)) return ShowColor(*c, parent);
  if (auto* s = dynamic_cast<TSaveDialog*>(&dialog)) return ShowSave(*s, parent);
  if (auto* f = dynamic_cast<TModalFormDialog*>(&dialog)) return ShowModalForm(*f, parent);
  if (dialog.Kind() == "Help") return ShowHelp(dialog, parent);
  return ShowGenericDialog(dialog, parent);
}

}  // namespace forms::gtk
