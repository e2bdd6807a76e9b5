/*
 * Shows the package's selection dialog and notes window as modal GTK windows. RegisterViews ties
 * each dialog kind to the function that shows it, which takes the dialog object and returns its
 * modal result. The selection window keeps no copy of the conditions and orderings: its handlers
 * change the dialog's own lists and Refresh then redraws both list boxes from them. Aceptar first
 * goes through Valid, which calls the dialog's Comprobar, and gives mrOk only if that raises
 * nothing. The notes window writes its text back only on mrOk.
 */
#include "package/gtk/PackageViews.h"

#include <functional>
#include <memory>

#include "platform/forms/gtk/DialogViews.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/gtk/GtkUI.h"
#include "platform/rtl/Exceptions.h"

namespace pkg::gtk {

namespace {

using forms::gtk::Mnemonic;

// A modal window of the package: a body and a row of answering buttons,
// set closer together than the suite's own dialogs.
struct Window : forms::gtk::DialogWindow {
  Window(const std::string& caption, Gtk::Window* parent) : DialogWindow(caption, parent, 10, 6) {}
  // The answer given; closing the window is Cancelar.
  int Result() { return Run() ? result : forms::mrCancel; }
};

Gtk::Button* Button(const std::string& caption, const std::string& name) {
  auto* b = Gtk::manage(new Gtk::Button(Mnemonic(caption), true));
  b->set_name(name);
  return b;
}

Gtk::Label* Heading(const std::string& text) {
  auto* l = Gtk::manage(new Gtk::Label());
  // set_markup parses its text, so a heading holding & or < must be escaped to show as written.
  l->set_markup("<b>" + Glib::Markup::escape_text(text) + "</b>");
  l->set_xalign(0);
  return l;
}

// The operator combo is filled from this array and its row number indexes it again, so both keep
// one order: row 4, for example, is Mayor.
const TQbeOperador kOperadores[] = {TQbeOperador::Igual,     TQbeOperador::Distinto, TQbeOperador::Menor,
                                    TQbeOperador::MenorIgual, TQbeOperador::Mayor,   TQbeOperador::MayorIgual,
                                    TQbeOperador::Como,      TQbeOperador::EsNulo,   TQbeOperador::NoEsNulo};

// The null tests take no value: for them the value entry is disabled, the stored value is empty
// and the list row shows none.
bool SinValor(TQbeOperador op) { return op == TQbeOperador::EsNulo || op == TQbeOperador::NoEsNulo; }

// The selection dialog's window and what it keeps in step.
class Selection {
 public:
  // The dialog is held by reference and must outlive this object. Its lists change as the user
  // works, even if the answer is then Cancelar, so a caller has to go by the result before using
  // them.
  Selection(TQbeDialog& dialog, Gtk::Window* parent) : d_(dialog), w_(dialog.Caption, parent) {
    w_.window.set_resizable(true);
    w_.window.set_default_size(640, 420);
    auto* columns = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
    w_.window.get_content_area()->pack_start(*columns, Gtk::PACK_EXPAND_WIDGET);

    // The fields offered: a click picks the field of both rows below.
    auto* left = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
    left->pack_start(*Heading("Campos"), Gtk::PACK_SHRINK);
    fields_.set_name("Campos");
    for (const TQbeCampo& c : d_.Campos) fields_.append(*Row(Label(c)));
    fields_.signal_row_selected().connect([this](Gtk::ListBoxRow* row) {
      // The signal also comes with a null row, when the selection is cleared.
      if (!row) return;
      // Rows were appended in the order of Campos, so a row's index is also the field's index.
      const std::string& name = d_.Campos[static_cast<size_t>(row->get_index())].Nombre;
      condField_.set_active_id(name);
      orderField_.set_active_id(name);
      // After the list has taken the focus for the click: the value comes next.
      Glib::signal_idle().connect_once(sigc::track_obj([this] { value_.grab_focus(); }, value_));
    });
    left->pack_start(*Scrolled(fields_), Gtk::PACK_EXPAND_WIDGET);
    columns->pack_start(*left, Gtk::PACK_EXPAND_WIDGET);

    auto* right = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
    columns->pack_start(*right, Gtk::PACK_EXPAND_WIDGET);

    right->pack_start(*Heading("Condiciones"), Gtk::PACK_SHRINK);
    auto* cond = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4));
    condField_.set_name("CondCampo");
    operator_.set_name("CondOperador");
    value_.set_name("CondValor");
    value_.set_placeholder_text("Valor");
    for (const TQbeCampo& c : d_.Campos) {
      condField_.append(c.Nombre, Label(c));
      orderField_.append(c.Nombre, Label(c));
    }
    // With no fields offered both combos have no active entry, and their empty id makes
    // AddCondition and AddOrder do nothing.
    if (!d_.Campos.empty()) {
      condField_.set_active(0);
      orderField_.set_active(0);
    }
    for (TQbeOperador op : kOperadores) operator_.append(OperadorSQL(op));
    operator_.set_active(0);
    // Connected after the first operator is set, which needs no call: Igual takes a value and the
    // entry starts enabled.
    operator_.signal_changed().connect([this] { value_.set_sensitive(!SinValor(Operator())); });
    auto* addCond = Button("A&gregar", "AgregarCondicion");
    addCond->signal_clicked().connect([this] { AddCondition(); });
    // Enter in the value entry adds the condition, just as the button does, and does not press the
    // default button, Aceptar.
    value_.signal_activate().connect([this] { AddCondition(); });
    cond->pack_start(condField_, Gtk::PACK_EXPAND_WIDGET);
    cond->pack_start(operator_, Gtk::PACK_SHRINK);
    cond->pack_start(value_, Gtk::PACK_EXPAND_WIDGET);
    cond->pack_start(*addCond, Gtk::PACK_SHRINK);
    right->pack_start(*cond, Gtk::PACK_SHRINK);
    conditions_.set_name("Condiciones");
    right->pack_start(*Scrolled(conditions_), Gtk::PACK_EXPAND_WIDGET);
    auto* removeCond = Button("&Quitar condición", "QuitarCondicion");
    removeCond->signal_clicked().connect([this] { Remove(conditions_, d_.Condiciones); });
    right->pack_start(*removeCond, Gtk::PACK_SHRINK);

    right->pack_start(*Heading("Ordenamientos"), Gtk::PACK_SHRINK);
    auto* order = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4));
    orderField_.set_name("OrdenCampo");
    descending_.set_label("Descendente");
    descending_.set_name("OrdenDescendente");
    auto* addOrder = Button("Agregar &orden", "AgregarOrden");
    addOrder->signal_clicked().connect([this] { AddOrder(); });
    order->pack_start(orderField_, Gtk::PACK_EXPAND_WIDGET);
    order->pack_start(descending_, Gtk::PACK_SHRINK);
    order->pack_start(*addOrder, Gtk::PACK_SHRINK);
    right->pack_start(*order, Gtk::PACK_SHRINK);
    orders_.set_name("Ordenes");
    right->pack_start(*Scrolled(orders_), Gtk::PACK_EXPAND_WIDGET);
    auto* removeOrder = Button("Quitar o&rden", "QuitarOrden");
    removeOrder->signal_clicked().connect([this] { Remove(orders_, d_.Ordenes); });
    right->pack_start(*removeOrder, Gtk::PACK_SHRINK);

    auto* clear = Button("&Limpiar", "Limpiar");
    clear->signal_clicked().connect([this] {
      d_.Condiciones.clear();
      d_.Ordenes.clear();
      Refresh();
    });
    w_.window.get_action_area()->pack_start(*clear, Gtk::PACK_SHRINK);
    // Accepting checks the values first: one that is not of its field's type
    // is said over this window, which stays with what the person typed.
    Gtk::Button* ok = Button("&Aceptar", "&Aceptar");
    // Connected by hand and not made with AddButton, because this button may refuse: when Valid
    // returns false, neither the result nor the answered flag is set.
    ok->signal_clicked().connect([this] {
      if (!Valid()) return;
      w_.result = forms::mrOk;
      w_.answered = true;
    });
    w_.window.get_action_area()->pack_start(*ok, Gtk::PACK_SHRINK);
    w_.AddButton("&Cancelar", forms::mrCancel);
    ok->set_can_default(true);
    ok->grab_default();
    // Shows the conditions and orderings the dialog came with, before the user changes anything.
    Refresh();
  }

  int Run() {
    value_.grab_focus();
    return w_.Result();
  }

 private:
  // A title is followed by the field's name in brackets: title Ciudad and name CIU give "Ciudad
  // (CIU)". An empty title, or one equal to the name, gives the name alone.
  std::string Label(const TQbeCampo& c) const {
    return c.Titulo.empty() || c.Titulo == c.Nombre ? c.Nombre : c.Titulo + " (" + c.Nombre + ")";
  }
  // A name that is not among the fields offered is shown as it stands, so each condition or
  // ordering in the dialog's lists still gets a readable row.
  std::string Title(const std::string& name) const {
    for (const TQbeCampo& c : d_.Campos)
      if (c.Nombre == name) return Label(c);
    return name;
  }
  static Gtk::ListBoxRow* Row(const std::string& text) {
    auto* row = Gtk::manage(new Gtk::ListBoxRow());
    auto* label = Gtk::manage(new Gtk::Label(text));
    label->set_xalign(0);
    label->set_margin_start(4);
    row->add(*label);
    row->show_all();
    return row;
  }
  static Gtk::ScrolledWindow* Scrolled(Gtk::Widget& inside) {
    auto* s = Gtk::manage(new Gtk::ScrolledWindow());
    // The list never scrolls sideways, so it asks for the width of its longest row; only its
    // height scrolls.
    s->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    s->set_shadow_type(Gtk::SHADOW_IN);
    s->set_min_content_height(80);
    s->add(inside);
    return s;
  }
  // Without a Comprobar every selection passes. The message is copied out of the handler, so the
  // error box runs after the exception has been dealt with; only rtl::Exception is caught here.
  bool Valid() {
    if (!d_.Comprobar) return true;
    std::string error;
    try {
      d_.Comprobar();
    } catch (const rtl::Exception& e) {
      error = e.Message;
    }
    if (error.empty()) return true;
    forms::gtk::Dispatch([&] { forms::MessageDlg(error, forms::mtError, forms::Buttons({forms::mbOK})); });
    value_.grab_focus();
    return false;
  }
  TQbeOperador Operator() const {
    const int i = operator_.get_active_row_number();
    // The combo gives -1 when no row is active, which must not reach the array.
    return i >= 0 ? kOperadores[i] : TQbeOperador::Igual;
  }
  // Field and operator keep their setting afterwards and only the value is emptied, ready for
  // another condition on the same field. Repeated conditions are not filtered out.
  void AddCondition() {
    const std::string field = condField_.get_active_id();
    if (field.empty()) return;
    const TQbeOperador op = Operator();
    // The value is taken as typed: the button checks it against the field's
    // type when the dialog is confirmed.
    d_.Condiciones.push_back({field, op, SinValor(op) ? std::string() : std::string(value_.get_text())});
    value_.set_text("");
    Refresh();
  }
  void AddOrder() {
    const std::string field = orderField_.get_active_id();
    if (field.empty()) return;
    // The box says descending and the field Ascendente, hence the negation: a ticked box stores
    // false.
    d_.Ordenes.push_back({field, !descending_.get_active()});
    Refresh();
  }
  // Removes the item at the selected row's index. This works only while the list box shows exactly
  // these items in this order, so each call must pair a list box with the vector that Refresh
  // fills it from.
  template <class T>
  void Remove(Gtk::ListBox& list, std::vector<T>& items) {
    Gtk::ListBoxRow* row = list.get_selected_row();
    if (!row) return;
    const size_t i = static_cast<size_t>(row->get_index());
    if (i < items.size()) items.erase(items.begin() + static_cast<long>(i));
    Refresh();
  }
  // Rebuilds both list boxes from the dialog's lists. Every change to those lists must be followed
  // by this call, or Remove would take row numbers that no longer match. The selected row is lost
  // in the rebuild. get_children returns a separate vector, so rows can be removed while looping
  // over it.
  void Refresh() {
    for (Gtk::Widget* w : conditions_.get_children()) conditions_.remove(*w);
    for (Gtk::Widget* w : orders_.get_children()) orders_.remove(*w);
    for (const TQbeCondicion& c : d_.Condiciones)
      conditions_.append(*Row(Title(c.Campo) + " " + OperadorSQL(c.Operador) +
                              (SinValor(c.Operador) ? "" : " " + c.Valor)));
    for (const TQbeOrden& o : d_.Ordenes)
      orders_.append(*Row(Title(o.Campo) + (o.Ascendente ? " ascendente" : " descendente")));
  }

  TQbeDialog& d_;
  Window w_;
  // These widgets are members because the handlers read them later. They are declared after w_, so
  // they are destroyed before the window that holds them.
  Gtk::ListBox fields_, conditions_, orders_;
  Gtk::ComboBoxText condField_, operator_, orderField_;
  Gtk::Entry value_;
  Gtk::CheckButton descending_;
};

}  // namespace

// The temporary Selection, and its window with it, lives until Run has returned the answer.
int ShowSelection(TQbeDialog& dialog, Gtk::Window* parent) { return Selection(dialog, parent).Run(); }

int ShowNotes(TNotasDialog& dialog, Gtk::Window* parent) {
  Window w(dialog.Caption, parent);
  w.window.set_resizable(true);
  w.window.set_default_size(420, 260);
  auto* scrolled = Gtk::manage(new Gtk::ScrolledWindow());
  scrolled->set_shadow_type(Gtk::SHADOW_IN);
  auto* text = Gtk::manage(new Gtk::TextView());
  text->set_name("Texto");
  text->set_wrap_mode(Gtk::WRAP_WORD);
  text->get_buffer()->set_text(dialog.Texto);
  scrolled->add(*text);
  w.window.get_content_area()->pack_start(*scrolled, Gtk::PACK_EXPAND_WIDGET);
  w.AddButton("&Aceptar", forms::mrOk);
  w.AddButton("C&errar", forms::mrCancel);
  text->grab_focus();
  const int result = w.Result();
  // The text view belongs to the window, so its text has to be read while w is still in scope.
  if (result == forms::mrOk) dialog.Texto = text->get_buffer()->get_text();
  return result;
}

void RegisterViews() {
  forms::gtk::RegisterDialogView("QbeSelection", [](forms::TDialog& d, Gtk::Window* parent) {
    auto* selection = dynamic_cast<TQbeDialog*>(&d);
    // The kind is only a string, so the object's class is checked too: another class under the
    // same kind gets the generic window.
    return selection ? ShowSelection(*selection, parent) : forms::gtk::ShowGenericDialog(d, parent);
  });
  forms::gtk::RegisterDialogView("Notas", [](forms::TDialog& d, Gtk::Window* parent) {
    auto* notes = dynamic_cast<TNotasDialog*>(&d);
    return notes ? ShowNotes(*notes, parent) : forms::gtk::ShowGenericDialog(d, parent);
  });
}

}  // namespace pkg::gtk
