/*
 * Builds a sample form from many kinds of control, puts its widget in a GTK window and checks that
 * the screen follows the controls: places, colours, captions, hints, stacking order, keyboard and
 * cursor. Tests change a control through the form library, run the GTK loop with Pump so the
 * widgets catch up, then measure widgets or read drawn pixels. The fixture's driver must exist
 * before a Sample is built, because the sample asks it for widgets. Settings and the screen's
 * cursor are shared by the whole process, so a test that changes them puts them back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/data/ClientDataSet.h"
#include "platform/forms/Buttons.h"
#include "platform/forms/DBGrids.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Forms.h"
#include "platform/forms/Menus.h"
#include "platform/forms/StdCtrls.h"
#include "platform/forms/gtk/GtkUI.h"
#include "platform/forms/gtk/Views.h"
#include "tests/forms/gtk/Xvfb.h"

using namespace forms;

namespace {

// A small form made of every control class the report form uses, in a
// window of its own.
struct Sample {
  // Declared first because the initialisers below create their components through it. Members are
  // destroyed in reverse order, so the window goes before the owner and the controls.
  rtl::TComponent owner;
  TForm* form = CreateForm<TForm>(&owner);
  TPanel* top = owner.Create<TPanel>("PnlMenu");
  TComboBox* combo = owner.Create<TComboBox>("cmbEmpresa");
  TSpeedButton* notes = owner.Create<TSpeedButton>("NotasZenvar");
  TPanel* status = owner.Create<TPanel>("PnlStatus");
  TPanel* hint = owner.Create<TPanel>("PnlHint");
  TPanel* lamp = owner.Create<TPanel>("pnlMotor");
  TLabel* label = owner.Create<TLabel>("LblNroRegistros");
  TEdit* edit = owner.Create<TEdit>("EdtTitulo");
  TRadioGroup* radio = owner.Create<TRadioGroup>("RadioGroup1");
  TDBGrid* grid = owner.Create<TDBGrid>("DBGFrm");
  TBitBtn* button = owner.Create<TBitBtn>("BitBtnPrelimin");
  TMainMenu* menu = owner.Create<TMainMenu>("MnPrincipal");
  data::TClientDataSet* cds = owner.Create<data::TClientDataSet>("Cds");
  data::TDataSource* dts = owner.Create<data::TDataSource>("Dts");
  Gtk::Window window;

  Sample(int rows = 5) {
    // OnScreen finds the client area by this name, as "FrmMuestra.client"; the two must change
    // together.
    form->SetName("FrmMuestra");
    form->Font().SetName("Arial");
    form->Font().SetHeight(-11);
    form->Font().SetColor(clBlack);
    form->SetBounds(0, 0, 500, 330);
    top->SetParent(form);
    top->SetHeight(40);
    // An alTop panel keeps its own height and takes its width from the form, so only the height is
    // set beforehand.
    top->SetAlign(alTop);
    combo->SetParent(top);
    combo->SetBounds(10, 9, 300, 22);
    combo->Style = csDropDownList;
    combo->SetColor(clInfoBk);
    combo->Font().SetStyle(fsBold);
    combo->Items().Add("EMPRESA UNO");
    combo->Items().Add("EMPRESA DOS");
    combo->SetItemIndex(0);
    notes->SetParent(top);
    notes->SetBounds(320, 6, 28, 28);
    notes->Flat = true;
    // With NumGlyphs at 2, the 50 by 25 bitmap holds two images of 25 by 25 side by side. The
    // loops fill x and y from 4 to 20, a square of 17 pixels within the first image; the second
    // stays unpainted.
    TBitmap glyph(50, 25);
    for (int y = 4; y < 21; ++y)
      for (int x = 4; x < 21; ++x) glyph.SetPixel(x, y, 0xFFE0A020u);
    notes->Glyph() = glyph;
    notes->NumGlyphs = 2;
    status->SetParent(form);
    status->SetHeight(22);
    status->SetAlign(alBottom);
    hint->SetParent(status);
    hint->SetBounds(3, 3, 270, 17);
    hint->BevelInner = bvLowered;
    hint->BevelOuter = bvSpace;
    hint->SetCaption("ZenvaR - Sistemas de Gestión");
    hint->Font().SetStyle(fsItalic);
    lamp->SetParent(status);
    lamp->SetBounds(273, 3, 10, 17);
    lamp->BevelInner = bvLowered;
    lamp->BevelOuter = bvSpace;
    lamp->SetColor(0x008000);
    label->SetParent(form);
    label->SetBounds(16, 46, 120, 14);
    label->SetCaption("Nro. Registros: 0");
    edit->SetParent(form);
    edit->SetBounds(16, 62, 200, 22);
    radio->SetParent(form);
    radio->SetBounds(230, 44, 250, 48);
    radio->Items().Add("Cadena");
    radio->Items().Add("Empleado");
    radio->SetItemIndex(0);
    grid->SetParent(form);
    grid->SetBounds(16, 96, 468, 150);
    grid->Options |= dgRowLines | dgColLines;
    button->SetParent(form);
    button->SetBounds(16, 260, 89, 28);
    button->SetCaption("&Preliminar");
    button->Glyph() = glyph;
    button->NumGlyphs = 2;
    auto* file = owner.Create<TMenuItem>("Archivo1");
    file->Caption = "&Archivo";
    menu->Items()->Add(file);
    auto* print = owner.Create<TMenuItem>("Imprimir1");
    print->Caption = "Imprimir ...";
    print->ShortCut = ShortCut('P', ssCtrl);
    file->Add(print);
    form->SetMenu(menu);

    cds->FieldDefs().Add("COD_EMPL", data::ftInteger);
    cds->FieldDefs().Add("NOM_EMPL", data::ftString, 30);
    // The field definitions must be there before the dataset is created, and the dataset before
    // records are appended. Each record lists its values in the order of the definitions: number,
    // then name.
    cds->CreateDataSet();
    for (int i = 1; i <= rows; ++i) cds->AppendRecord({i, "Empleado " + std::to_string(i)});
    // Appending leaves the last record current, so the grid would otherwise start there.
    cds->First();
    dts->SetDataSet(cds);
    grid->SetDataSource(dts);
    grid->Columns().Add()->SetFieldName("COD_EMPL");
    TColumn* name = grid->Columns().Add();
    name->SetFieldName("NOM_EMPL");
    name->SetWidth(150);

    form->SetVisible(true);
    window.set_title("Muestra");
    // The form's widget is placed in a plain window instead of being opened as a window of its
    // own, which lets the tests present, focus and measure that window directly.
    window.add(*gtk::WidgetOf(form));
    window.show();
    // Widgets get their size only when the GTK loop runs; without this the first measurements
    // would be of widgets not yet laid out.
    zentest::Pump();
  }
  // The control must already have a widget, since the result is dereferenced here.
  Gtk::Widget& W(TControl* c) { return *gtk::WidgetOf(c); }
};

class Views : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(zentest::StartWindows()); }
  gtk::TGtkDriver driver;
};

// The place of `c`'s widget relative to the form's client area.
std::vector<int> OnScreen(Sample& s, TControl* c) {
  Gtk::Widget& w = s.W(c);
  Gtk::Widget& client = *zentest::FindWidget(s.W(s.form), "FrmMuestra.client");
  int x = 0, y = 0;
  // Maps the widget's own corner (0, 0) into the client area, through however many parents lie
  // between.
  w.translate_coordinates(client, 0, 0, x, y);
  return {x, y, w.get_allocated_width(), w.get_allocated_height()};
}

std::vector<int> Stored(TControl* c) {
  // Stored places are within the parent; the table compares within the form.
  int x = c->Left(), y = c->Top();
  // Adds up the offsets of the parents and stops at the form, whose own place on the screen does
  // not count. The hint at (3, 3) lies in the status panel at (0, 308), which is 330 - 22, so its
  // result is {3, 311, 270, 17}.
  for (TControl* p = c->Parent(); p && !dynamic_cast<TCustomForm*>(p); p = p->Parent()) {
    x += p->Left();
    y += p->Top();
  }
  return {x, y, c->Width(), c->Height()};
}

TEST_F(Views, EveryControlIsDrawnAtItsStoredBoundsAndFollowsThem) {
  Sample s;
  zentest::SaveScreenshot(s.W(s.form), "views-sample");
  for (TControl* c : std::vector<TControl*>{s.top, s.combo, s.notes, s.status, s.hint, s.lamp, s.label,
                                            s.edit, s.radio, s.grid, s.button})
    EXPECT_EQ(OnScreen(s, c), Stored(c)) << c->Name();

  // The form library realigns; the widgets follow its bounds.
  s.form->SetBounds(0, 0, 600, 360);
  zentest::Pump();
  // The bottom panel keeps its height of 22, so its top is 360 - 22 = 338, and it takes the form's
  // new width of 600.
  EXPECT_EQ(OnScreen(s, s.status), (std::vector<int>{0, 338, 600, 22}));
  EXPECT_EQ(OnScreen(s, s.top), (std::vector<int>{0, 0, 600, 40}));
  s.hint->SetBounds(5, 2, 200, 18);
  zentest::Pump();
  EXPECT_EQ(OnScreen(s, s.hint), Stored(s.hint));
}

TEST_F(Views, ColoursAndCaptionsReachTheScreenWhenTheControlsChange) {
  Sample s;
  // The lamp's colour, read back from what the window draws.
  EXPECT_EQ(zentest::PixelAt(s.W(s.lamp), 5, 8), 0x008000u);
  // The same info colour goes to both panels, so that a panel with a caption and one without are
  // checked alike.
  s.lamp->SetColor(clInfoBk);
  s.hint->SetColor(clInfoBk);
  zentest::Pump();
  EXPECT_EQ(zentest::PixelAt(s.W(s.lamp), 5, 8), 0xFFFFE1u);
  EXPECT_EQ(zentest::PixelAt(s.W(s.hint), 250, 8), 0xFFFFE1u);
  // A lowered bevel: dark on the top edge, light on the bottom one.
  EXPECT_EQ(zentest::PixelAt(s.W(s.hint), 100, 0), 0xFFFFE1u);  // the outer space bevel
  EXPECT_EQ(zentest::PixelAt(s.W(s.hint), 100, 1), 0xA0A0A0u);
  // The hint is 17 pixels high, rows 0 to 16. Rows 0 and 16 belong to the outer bevel, which
  // leaves rows 1 and 15 for the lowered inner one.
  EXPECT_EQ(zentest::PixelAt(s.W(s.hint), 100, 15), 0xFFFFFFu);

  // Hidden controls leave the screen; a caption change shows at once.
  s.notes->SetVisible(false);
  zentest::Pump();
  EXPECT_FALSE(s.W(s.notes).get_visible());
  const uint32_t before = zentest::PixelAt(s.W(s.hint), 40, 9);
  s.hint->SetCaption("");
  zentest::Pump();
  // Drawn once and then read many times, so that all the pixels come from the same picture.
  auto empty = zentest::Draw(s.W(s.hint));
  // Row 9 runs through the middle of the panel, where the caption's letters were. Starting at 3
  // and ending before 260 leaves out the bevels at both sides; the first pixel of another colour
  // stops the test and names its x.
  for (int x = 3; x < 260; ++x) ASSERT_EQ(zentest::PixelAt(empty, x, 9), 0xFFFFE1u) << x;
  (void)before;
}

}  // namespace

#include <fontconfig/fontconfig.h>

namespace {

// The family fontconfig gives for a face the forms name.
std::string FamilyFor(const char* face) {
  FcPattern* p = FcNameParse(reinterpret_cast<const FcChar8*>(face));
  // Fontconfig expects both substitutions before a match: first the configured rules, where an
  // alias such as Arial to another family takes effect, then the defaults for whatever the pattern
  // leaves open. The null configuration means the current one.
  FcConfigSubstitute(nullptr, p, FcMatchPattern);
  FcDefaultSubstitute(p);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, p, &result);
  FcChar8* family = nullptr;
  std::string out;
  // The family string belongs to match, so it is copied into out before match is destroyed. With
  // no match, or no family in it, the result stays empty and the comparison with the expected name
  // fails.
  if (match && FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch)
    out = reinterpret_cast<const char*>(family);
  if (match) FcPatternDestroy(match);
  FcPatternDestroy(p);
  return out;
}

TEST_F(Views, TheFormsFacesAreTheSuitesFontsAndTheScreensResolutionChangesNothing) {
  for (const char* face : {"Arial", "Tahoma", "MS Sans Serif"})
    EXPECT_EQ(FamilyFor(face), "Liberation Sans") << face;

  Sample s;
  auto same = [](const Cairo::RefPtr<Cairo::ImageSurface>& a, const Cairo::RefPtr<Cairo::ImageSurface>& b) {
    // Sizes are compared first: images of different size already differ, and the loops below would
    // read outside the smaller one.
    if (a->get_width() != b->get_width() || a->get_height() != b->get_height()) return false;
    for (int y = 0; y < a->get_height(); ++y)
      for (int x = 0; x < a->get_width(); ++x)
        if (zentest::PixelAt(a, x, y) != zentest::PixelAt(b, x, y)) return false;
    return true;
  };
  // Pictures and label width are taken before the resolution changes, to compare with afterwards.
  const auto button = zentest::Draw(s.W(s.button)), hint = zentest::Draw(s.W(s.hint)),
             combo = zentest::Draw(s.W(s.combo));
  const int label = s.label->Width();
  // A screen of 144 dots per inch: the same pixels, the same sizes.
  GtkSettings* settings = gtk_settings_get_default();
  int dpi = 0;
  g_object_get(settings, "gtk-xft-dpi", &dpi, nullptr);
  // GTK keeps this setting in 1024ths of a dot per inch, hence the factor.
  g_object_set(settings, "gtk-xft-dpi", 144 * 1024, nullptr);
  zentest::Pump();
  // The caption goes to another text and back, so that the width compared below comes from the new
  // resolution but belongs to the same text as the one stored before.
  s.label->SetCaption("Nro. Registros: 10");
  s.label->SetCaption("Nro. Registros: 0");
  EXPECT_TRUE(same(button, zentest::Draw(s.W(s.button))));
  EXPECT_TRUE(same(hint, zentest::Draw(s.W(s.hint))));
  EXPECT_TRUE(same(combo, zentest::Draw(s.W(s.combo))));
  EXPECT_EQ(s.label->Width(), label);
  // The settings object is shared by the whole process; later tests would otherwise run at 144
  // dots per inch.
  g_object_set(settings, "gtk-xft-dpi", dpi, nullptr);
}

TEST_F(Views, HintsEnabledStateAndTheLabelsWidthFollowTheControls) {
  Sample s;
  s.button->SetHint("Presentación Preliminar");
  zentest::Pump();
  EXPECT_FALSE(s.W(s.button).get_has_tooltip()) << "without ShowHint no tooltip";
  s.button->SetShowHint(true);
  zentest::Pump();
  EXPECT_EQ(s.W(s.button).get_tooltip_text(), "Presentación Preliminar");
  // The pointer resting on it shows the hint, black on the info colour.
  s.window.present();
  zentest::FocusWindow(s.window);
  zentest::MoveTo(s.W(s.button), 5, 5);
  Gtk::Window* tip = nullptr;
  // The tooltip opens only after a delay, so the loop has to keep running until it is mapped. Its
  // class is private to GTK, which is why it is recognised by its type name among all top-level
  // windows.
  zentest::PumpUntil([&] {
    for (Gtk::Window* w : Gtk::Window::list_toplevels())
      if (w->get_mapped() && std::string(G_OBJECT_TYPE_NAME(w->gobj())) == "GtkTooltipWindow") tip = w;
    return tip != nullptr;
  });
  ASSERT_NE(tip, nullptr) << "no hint shown";
  zentest::Pump();
  const auto image = zentest::Draw(*tip);
  // Row 1 at half the width lies above the text, so it shows the plain background.
  EXPECT_EQ(zentest::PixelAt(image, image->get_width() / 2, 1), 0xFFFFE1u);
  int black = 0;
  // Each comparison adds 0 or 1, which counts the pure black pixels along the middle row, where
  // the letters are.
  for (int x = 0; x < image->get_width(); ++x) black += zentest::PixelAt(image, x, image->get_height() / 2) == 0;
  EXPECT_GT(black, 0) << "the hint's text";
  zentest::SaveScreenshot(*tip, "views-hint");
  // Takes the pointer off the button into the far corner of the window, so the hint is out of the
  // way of the clicks that follow.
  zentest::MoveTo(s.window, s.window.get_allocated_width() - 2, s.window.get_allocated_height() - 2);
  zentest::Pump();

  // A disabled button does not click: the person's click does nothing.
  int clicks = 0;
  s.button->OnClick = [&](rtl::TObject*) { ++clicks; };
  s.window.present();
  zentest::FocusWindow(s.window);
  zentest::Click(s.W(s.button));
  // The first click proves that the handler is reached; only then does an unchanged count of 1
  // after disabling mean anything.
  EXPECT_EQ(clicks, 1);
  s.button->SetEnabled(false);
  zentest::Pump();
  zentest::Click(s.W(s.button));
  EXPECT_EQ(clicks, 1);

  // A label sized to its caption keeps its left edge and grows with it.
  const int before = s.label->Width();
  s.label->SetCaption("Nro. Registros: 10000");
  // Four more digits must make the label wider, while Left stays at the 16 it was given.
  EXPECT_GT(s.label->Width(), before);
  EXPECT_EQ(s.label->Left(), 16);
  zentest::Pump();
  EXPECT_EQ(s.W(s.label).get_allocated_width(), s.label->Width());
}

}  // namespace

namespace {

TEST_F(Views, OfTwoControlsInOnePlaceTheOneInFrontTakesTheClick) {
  Sample s;
  auto* under = s.owner.Create<TButton>("BtnDebajo");
  auto* over = s.owner.Create<TButton>("BtnEncima");
  std::string clicked;
  for (TButton* b : {under, over}) {
    b->SetParent(s.form);
    b->SetBounds(300, 260, 80, 28);
    b->SetCaption(b->Name());
    // The button pointer is captured by value because it changes with each round of the loop; a
    // reference would outlive it.
    b->OnClick = [&clicked, b](rtl::TObject*) { clicked = b->Name(); };
  }
  zentest::Pump();
  zentest::FocusWindow(s.window);
  auto click = [&] {
    // Cleared first, so a click that reaches neither button gives an empty name and not the answer
    // of the click before.
    clicked.clear();
    // The centre of both buttons: 300 + 80 / 2 = 340 and 260 + 28 / 2 = 274. The click is aimed at
    // the form's client area and not at a widget, so the stacking order alone decides who gets it.
    zentest::ClickAt(*gtk::ClientOf(s.form), 340, 274);
    return clicked;
  };
  // Both buttons share one parent, and the one given its parent last lies in front.
  EXPECT_EQ(click(), "BtnEncima");
  under->BringToFront();
  zentest::Pump();
  EXPECT_EQ(click(), "BtnDebajo");
  // Hidden and shown again, a control keeps its place in the order.
  over->SetVisible(false);
  zentest::Pump();
  EXPECT_EQ(click(), "BtnDebajo");
  over->SetVisible(true);
  zentest::Pump();
  // The other button is visible again but still behind, since showing it must not raise it.
  EXPECT_EQ(click(), "BtnDebajo");
  over->BringToFront();
  zentest::Pump();
  EXPECT_EQ(click(), "BtnEncima");
}

}  // namespace

namespace {

// A form shown modally, as the about box is: an edit, OK and Cancel.
struct Question : TForm {
  explicit Question(rtl::TComponent* o) : TForm(o) {
    // The modal tests wait for a window with this title.
    SetCaption("Pregunta");
    BorderStyle = bsDialog;
    SetBounds(0, 0, 240, 90);
    Font().SetName("Arial");
    Font().SetHeight(-11);
    Edit = Create<TEdit>("EdtRespuesta");
    Edit->SetParent(this);
    Edit->SetBounds(10, 10, 220, 22);
    Ok = Create<TBitBtn>("BtnAceptar");
    Ok->SetParent(this);
    // The kind supplies the behaviour: no OnClick is set here, yet OK ends the modal form with
    // mrOk and the bkCancel button with mrCancel.
    Ok->SetKind(bkOK);
    Ok->SetBounds(40, 50, 75, 25);
    No = Create<TBitBtn>("BtnCancelar");
    No->SetParent(this);
    No->SetKind(bkCancel);
    No->SetBounds(125, 50, 75, 25);
    Hidden = Create<TButton>("BtnOculto");
    Hidden->SetParent(this);
    Hidden->SetBounds(10, 50, 20, 25);
    // Hidden before the form is first shown; showing the form must not bring it up with the other
    // controls.
    Hidden->Hide();
  }
  TEdit* Edit;
  TBitBtn *Ok, *No;
  TButton* Hidden;
};

TEST_F(Views, EnterPressesTheButtonWhoseHeavyFrameShowsItAndEscapeCancelsAModalForm) {
  Sample s;
  auto* other = s.owner.Create<TButton>("BtnOtro");
  other->SetParent(s.form);
  other->SetBounds(120, 260, 80, 28);
  other->SetCaption("Otro");
  std::string pressed;
  s.button->Default = true;
  s.button->OnClick = [&](rtl::TObject*) { pressed += "Preliminar "; };
  other->OnClick = [&](rtl::TObject*) { pressed += "Otro "; };
  zentest::FocusWindow(s.window);
  // An edit does not use Enter itself, so the key goes to the button marked Default.
  s.edit->SetFocus();
  zentest::Pump();
  // The frame's left edge, half-way down: black on the button Enter presses.
  auto frame = [&](TControl* c) { return zentest::PixelAt(s.W(c), 0, c->Height() / 2); };
  EXPECT_EQ(frame(s.button), 0x000000u);
  EXPECT_NE(frame(other), 0x000000u);
  zentest::SaveScreenshot(s.W(s.form), "views-default-button");
  zentest::Key("Return");
  EXPECT_EQ(pressed, "Preliminar ");
  // Focused, another button takes Enter, and the heavy frame with it.
  s.button->SetFocus();
  zentest::Pump();
  // Tab goes from the first button to the one added to the form after it. The focus is asserted
  // next, because the frame and key checks below mean nothing if it landed elsewhere.
  zentest::Key("Tab");
  ASSERT_EQ(s.form->ActiveControl(), other);
  EXPECT_NE(frame(s.button), 0x000000u);
  EXPECT_EQ(frame(other), 0x000000u);
  // Emptied so that the second Return is judged alone: it must press Otro without also pressing
  // the default button.
  pressed.clear();
  zentest::Key("Return");
  EXPECT_EQ(pressed, "Otro ");

  // In a modal form Return presses OK and Escape Cancel, whatever has the focus.
  for (const auto& [key, result] : {std::pair{"Return", mrOk}, std::pair{"Escape", mrCancel}}) {
    auto* q = new Question(&s.owner);
    // A structured binding cannot be captured directly by a lambda in C++17, so key = key makes a
    // copy. The reaction is set up before ShowModal, which does not return until the form closes.
    zentest::WhenWindow("Pregunta", [q, key = key](Gtk::Window& w) {
      zentest::FocusWindow(w);
      q->Edit->SetFocus();
      zentest::Pump();
      zentest::SaveScreenshot(w, "views-modal-question");
      EXPECT_FALSE(gtk::WidgetOf(q->Hidden)->is_visible()) << "a hidden control stays hidden";
      zentest::Key(key);
    });
    EXPECT_EQ(q->ShowModal(), result) << key;
    // The next round opens another form with the same title, so this one is gone before WhenWindow
    // looks again.
    delete q;
  }
}

TEST_F(Views, TheScreensCursorIsOnTheDisplayBeforeTheWorkGoesOn) {
  Sample s;
  zentest::FocusWindow(s.window);
  // Over the edit the pointer is its I-beam.
  zentest::MoveTo(s.W(s.edit), 20, 10);
  EXPECT_TRUE(zentest::ShowsCursor("text"));
  // Set from code that holds the loop: the display shows it at once, over
  // the parts with a cursor of their own too.
  struct Case {
    TCursor cursor;
    const char* shown;
  };
  for (const Case& c : {Case{crHourGlass, "wait"}, Case{crHelp, "help"}, Case{crDefault, "text"}}) {
    // No Pump between setting and checking: SetCursor itself has to bring the change to the
    // display. The pointer still rests on the edit, so crDefault gives the I-beam back, not an
    // arrow.
    Screen()->SetCursor(c.cursor);
    EXPECT_TRUE(zentest::ShowsCursor(c.shown)) << c.shown;
  }
  // The work of a click: busy while it runs, wherever the pointer goes.
  bool busy = false, busyOverThePanel = false;
  s.button->OnClick = [&](rtl::TObject*) {
    Screen()->SetCursor(crHourGlass);
    // Read while the handler is still running, since the cursor is set back before it returns. The
    // results are kept in variables and checked after the click.
    busy = zentest::ShowsCursor("wait");
    zentest::MoveTo(s.W(s.hint), 100, 8);
    busyOverThePanel = zentest::ShowsCursor("wait");
    Screen()->SetCursor(crDefault);
  };
  zentest::Click(s.W(s.button));
  EXPECT_TRUE(busy);
  EXPECT_TRUE(busyOverThePanel);
  // The pointer was left over the hint panel, so the default cursor there must no longer be the
  // busy one.
  EXPECT_FALSE(zentest::ShowsCursor("wait"));
  zentest::MoveTo(s.W(s.edit), 20, 10);
  EXPECT_TRUE(zentest::ShowsCursor("text"));

  // A window that opens while the application is busy is busy too.
  Screen()->SetCursor(crHourGlass);
  auto* q = new Question(&s.owner);
  bool over = false;
  zentest::WhenWindow("Pregunta", [&](Gtk::Window& w) {
    // A point left of the OK button, which starts at x = 40, and where only the hidden button
    // lies, so no visible control is under the pointer.
    zentest::MoveTo(w, 20, 60);
    // Has to be read before Escape closes the window.
    over = zentest::ShowsCursor("wait");
    zentest::FocusWindow(w);
    zentest::Key("Escape");
  });
  q->ShowModal();
  delete q;
  // The cursor belongs to the screen and not to the form, so it would stay busy after the form is
  // deleted.
  Screen()->SetCursor(crDefault);
  EXPECT_TRUE(over);
}

}  // namespace
