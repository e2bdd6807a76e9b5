#include "platform/forms/Forms.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "platform/forms/Buttons.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Menus.h"
#include "platform/forms/StdCtrls.h"

using namespace forms;
using rtl::TComponent;

namespace {

// Puts the shared application object back as it was after each test.
class FormsTest : public ::testing::Test {
 protected:
  void TearDown() override {
    Application()->OnException = nullptr;
    Application()->OnHint = nullptr;
    Application()->OnModalBegin = nullptr;
    Application()->OnModalEnd = nullptr;
    Application()->Title.clear();
  }
  TScriptedDriver driver;
};

// A form whose description makes it visible, as the module's report form is.
struct VisibleForm : TForm {
  explicit VisibleForm(rtl::TComponent* owner, std::vector<std::string>* log) : TForm(owner) {
    Edit = Create<TEdit>("EdtTitulo");
    Edit->SetParent(this);
    OnCreate = [log](rtl::TObject*) { log->push_back("create"); };
    OnShow = [this, log](rtl::TObject*) {
      log->push_back(constructed ? "show" : "show before construction ended");
    };
    SetVisible(true);
    log->push_back("description");
  }
  void Finished() { constructed = true; }
  TEdit* Edit;
  bool constructed = false;
};

TEST_F(FormsTest, VisibleFormShowsItselfInsideItsCreationAndAtEveryShowing) {
  std::vector<std::string> log;
  TComponent owner;
  auto* form = CreateForm<VisibleForm>(&owner, &log);
  EXPECT_EQ(log, (std::vector<std::string>{"description", "create", "show before construction ended"}));
  form->Finished();
  form->Hide();
  form->Show();
  EXPECT_EQ(log.back(), "show");
  EXPECT_EQ(log.size(), 4u);
}

TEST_F(FormsTest, ErrorOfTheShowHandlerGoesToTheApplicationAndTheFormStays) {
  std::string seen;
  Application()->OnException = [&](rtl::TObject* sender, rtl::Exception* e) {
    seen = (e ? e->ClassName() + ":" + e->Message : "none") +
           (dynamic_cast<TForm*>(sender) ? " from the form" : "");
  };
  struct Failing : TForm {
    explicit Failing(rtl::TComponent* o) : TForm(o) {
      OnShow = [](rtl::TObject*) { throw rtl::EConvertError("'12D5' is not a valid integer value"); };
      SetVisible(true);
    }
  };
  TComponent owner;
  Failing* form = nullptr;
  ASSERT_NO_THROW(form = CreateForm<Failing>(&owner));
  EXPECT_TRUE(form->Visible());
  EXPECT_EQ(seen, "EConvertError:'12D5' is not a valid integer value from the form");
}

TEST_F(FormsTest, ExceptionHandlerGetsTheObjectOrNone) {
  std::vector<std::string> seen;
  Application()->OnException = [&](rtl::TObject*, rtl::Exception* e) {
    seen.push_back(e ? e->ClassName() : "none");
  };
  Application()->Dispatch([] { throw rtl::EOutOfResources("Out of system resources"); });
  Application()->Dispatch([] { throw 42; });
  Application()->Dispatch([] { throw rtl::EAbort("Operation aborted"); });  // silent, as always
  Application()->Dispatch([] { throw std::runtime_error("socket closed"); });
  Application()->HandleException(nullptr);  // outside any handler: nothing is being raised
  EXPECT_EQ(seen, (std::vector<std::string>{"EOutOfResources", "none", "Exception", "none"}));

  // An error of the handler itself goes on to whoever asked for the handling.
  Application()->OnException = [](rtl::TObject*, rtl::Exception*) {
    throw rtl::Exception("No se ha sido posible cargar la librería de Errores: ZOpError.dll.");
  };
  EXPECT_THROW(Application()->Dispatch([] { throw rtl::EDatabaseError("x"); }), rtl::Exception);
}

TEST_F(FormsTest, WithoutHandlerTheErrorIsShownInAMessageBox) {
  Application()->Title = "Reporte cadena de encargos";
  Application()->Dispatch([] { throw rtl::EConvertError("'x' is not a valid integer value"); });
  ASSERT_EQ(driver.History().size(), 1u);
  const auto& shown = driver.History()[0];
  EXPECT_EQ(shown.kind, "MessageBox");
  EXPECT_EQ(shown.lines, (std::vector<std::string>{"Reporte cadena de encargos", "(error)",
                                                   "'x' is not a valid integer value.", "[Aceptar]"}));
}

TEST_F(FormsTest, ModalBeginAndEndFireAroundEveryModalDialogOnce) {
  std::vector<std::string> log;
  TComponent owner;
  auto* events = owner.Create<TApplicationEvents>("ApplicationEvents");
  events->OnModalBegin = [&](rtl::TObject*) { log.push_back("begin"); };
  events->OnModalEnd = [&](rtl::TObject*) { log.push_back("end"); };

  struct Box : TForm {
    explicit Box(rtl::TComponent* o) : TForm(o) {
      auto* ok = Create<TBitBtn>("BtnOk");
      ok->SetParent(this);
      ok->SetKind(bkOK);
    }
  };
  auto* box = CreateForm<Box>(&owner);
  // Inside the box a message dialog opens: the nested dialog fires nothing more.
  driver.Then([&](TDialog& d) {
    log.push_back("shown " + d.Kind());
    MessageDlg("ZenvaR", mtError, Buttons({mbOK}));
    return d.AnswerDefault();
  });
  EXPECT_EQ(box->ShowModal(), mrOk);
  EXPECT_FALSE(box->Visible());
  MessageDlg("Desea Guardar", mtConfirmation, mbYesNo);
  Application()->MessageBox("ZenvaR", "t", MB_OK | MB_ICONSTOP);
  TColorDialog colors(&owner);
  colors.Execute();
  EXPECT_EQ(log, (std::vector<std::string>{"begin", "shown ModalForm", "end", "begin", "end", "begin",
                                           "end", "begin", "end"}));

  // A driver that fails still ends the modal state.
  driver.Then([](TDialog&) -> int { throw rtl::Exception("driver gone"); });
  EXPECT_THROW(ShowMessage("x"), rtl::Exception);
  EXPECT_EQ(Application()->ModalLevel(), 0);
  EXPECT_EQ(log.back(), "end");
}

TEST_F(FormsTest, ShowModalRefusesAVisibleFormAndCloseEndsTheLoop) {
  TComponent owner;
  auto* form = CreateForm<TForm>(&owner);
  form->Show();
  EXPECT_THROW(form->ShowModal(), rtl::EInvalidOperation);
  form->Hide();
  driver.Then([&](TDialog&) {
    form->Close();
    return mrNone;
  });
  EXPECT_EQ(form->ShowModal(), mrCancel);
  // Without a default button the default answer closes the form.
  EXPECT_EQ(form->ShowModal(), mrCancel);
}

TEST_F(FormsTest, CloseRunsTheCloseHandlerWithItsAction) {
  TComponent owner;
  auto* form = CreateForm<TForm>(&owner);
  form->Show();
  TCloseAction given = caNone;
  form->OnClose = [&](rtl::TObject*, TCloseAction& a) {
    given = a;
    a = caNone;
  };
  form->Close();
  EXPECT_EQ(given, caHide);
  EXPECT_TRUE(form->Visible());
  form->OnClose = [](rtl::TObject*, TCloseAction& a) { a = caFree; };
  rtl::TComponentRef<TForm> ref(form);
  form->Close();
  EXPECT_TRUE(ref);  // freed once the current handling is done
  Application()->ProcessMessages();
  EXPECT_FALSE(ref);
}

// Controls in two panels, as the base report form lays out its edit, grid and buttons.
struct TabForm : TForm {
  explicit TabForm(rtl::TComponent* o) : TForm(o) {
    auto* top = Create<TPanel>("PnlTop");
    top->SetParent(this);
    auto* bottom = Create<TPanel>("PnlBottom");
    bottom->SetParent(this);
    Combo = Create<TComboBox>("cmbEmpresa");
    Combo->SetParent(top);
    Edit = Create<TEdit>("EdtTitulo");
    Edit->SetParent(top);
    Hidden = Create<TEdit>("EdtOculto");
    Hidden->SetParent(top);
    Hidden->Hide();
    Ok = Create<TBitBtn>("BitBtnPrelimin");
    Ok->SetParent(bottom);
    NoStop = Create<TBitBtn>("BitBtnNoStop");
    NoStop->SetParent(bottom);
    NoStop->SetTabStop(false);
    Print = Create<TBitBtn>("BitBtnImprimir");
    Print->SetParent(bottom);
    Print->SetTabOrder(0);  // before BitBtnPrelimin
    KeyPreview = true;
    SetVisible(true);
  }
  TComboBox* Combo;
  TEdit *Edit, *Hidden;
  TBitBtn *Ok, *NoStop, *Print;
};

TEST_F(FormsTest, FindNextControlFollowsTabOrderAcrossParents) {
  TComponent owner;
  auto* f = CreateForm<TabForm>(&owner);
  struct Case {
    TWinControl* from;
    bool forward;
    bool checkParent;
    TWinControl* expected;
  } cases[] = {
      {f->Combo, true, false, f->Edit},    // hidden edit skipped on the way
      {f->Edit, true, false, f->Print},    // into the next panel, by its tab order
      {f->Print, true, false, f->Ok},
      {f->Ok, true, false, f->Combo},      // not a tab stop: skipped; then round to the start
      {f->Combo, false, false, f->Ok},     // backward from the first goes to the last
      {f->Print, false, false, f->Edit},
      {f->Edit, true, true, f->Combo},     // limited to the parent: stays in the top panel
  };
  for (const Case& c : cases)
    EXPECT_EQ(f->FindNextControl(c.from, c.forward, true, c.checkParent), c.expected)
        << c.from->Name() << (c.forward ? " forward" : " backward");
  f->Ok->SetEnabled(false);
  EXPECT_EQ(f->FindNextControl(f->Print, true, true, false), f->Combo);
}

TEST_F(FormsTest, TabAndShiftTabMoveTheFocusUnlessAHandlerSwallowsTheKey) {
  TComponent owner;
  auto* f = CreateForm<TabForm>(&owner);
  f->Edit->SetFocus();
  f->PressKey('\t');
  EXPECT_EQ(f->ActiveControl(), f->Print);
  f->PressKey('\t', ssShift);
  EXPECT_EQ(f->ActiveControl(), f->Edit);
  // With KeyPreview the form's handler sees the key first and may swallow it.
  std::string keys;
  f->OnKeyPress = [&](rtl::TObject*, char& k) {
    keys += k;
    if (k == '\t') k = 0;
  };
  f->Edit->OnKeyPress = [&](rtl::TObject*, char& k) { keys += static_cast<char>(k + 1); };
  f->PressKey('a');
  f->PressKey('\t');
  EXPECT_EQ(keys, "ab\t");
  EXPECT_EQ(f->ActiveControl(), f->Edit);
  EXPECT_THROW(f->Hidden->SetFocus(), rtl::EInvalidOperation);
}

// A form as a dialog has it: an edit, a control that takes Enter itself, a
// default button behind a hidden one, another button and a Cancel button.
struct DialogForm : TForm {
  struct TakesEnter : TEdit {
    using TEdit::TEdit;
    bool WantsKey(char key) const override { return key == '\r'; }
  };
  explicit DialogForm(rtl::TComponent* o) : TForm(o) {
    Edit = Create<TEdit>("EdtNombre");
    Edit->SetParent(this);
    Notes = Create<TakesEnter>("EdtNotas");
    Notes->SetParent(this);
    HiddenOk = Button("BtnOculto", mrOk);
    HiddenOk->Default = true;
    HiddenOk->Hide();
    Ok = Button("BtnAceptar", mrOk);
    Ok->Default = true;
    Other = Button("BtnOtro", mrNone);
    Cancel = Button("BtnCancelar", mrCancel);
    Cancel->Cancel = true;
    KeyPreview = true;
    OnKeyPress = [this](rtl::TObject*, char& k) { typed += k; };
    SetVisible(true);
  }
  TButton* Button(const char* name, TModalResult result) {
    auto* b = Create<TButton>(name);
    b->SetParent(this);
    b->ModalResult = result;
    b->OnClick = [this, b](rtl::TObject*) { pressed += b->Name() + " "; };
    return b;
  }
  TEdit *Edit, *Notes;
  TButton *HiddenOk, *Ok, *Other, *Cancel;
  std::string pressed, typed;
};

TEST_F(FormsTest, EnterPressesTheDefaultOrFocusedButtonAndEscapeTheCancelButton) {
  struct Case {
    const char* what;
    const char* focus;
    char key;
    TShiftState shift;
    const char* pressed;  // the button pressed, or "" when the key is typed instead
  } cases[] = {
      {"Enter in an edit", "EdtNombre", '\r', 0, "BtnAceptar "},
      {"Enter on another button", "BtnOtro", '\r', 0, "BtnOtro "},
      {"Enter in a control that takes it", "EdtNotas", '\r', 0, ""},
      {"Shift+Enter", "EdtNombre", '\r', ssShift, ""},
      {"Escape in an edit", "EdtNombre", 27, 0, "BtnCancelar "},
      {"Escape on another button", "BtnOtro", 27, 0, "BtnCancelar "},
      {"Ctrl+Escape", "EdtNombre", 27, ssCtrl, ""},
      {"a letter", "EdtNombre", 'a', 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TComponent owner;
    auto* f = CreateForm<DialogForm>(&owner);
    dynamic_cast<TWinControl*>(f->FindComponent(c.focus))->SetFocus();
    const char left = f->PressKey(c.key, c.shift);
    EXPECT_EQ(f->pressed, c.pressed);
    // A key a button took is not typed; one it did not take reaches the handlers.
    EXPECT_EQ(left, *c.pressed ? 0 : c.key);
    EXPECT_EQ(f->typed, *c.pressed ? "" : std::string(1, c.key));
  }

  // A default or Cancel button that cannot take the focus presses nothing.
  TComponent owner;
  auto* f = CreateForm<DialogForm>(&owner);
  f->Edit->SetFocus();
  f->Ok->SetEnabled(false);
  f->Cancel->Hide();
  EXPECT_EQ(f->DialogButton('\r'), nullptr);
  EXPECT_EQ(f->DialogButton(27), nullptr);
  EXPECT_EQ(f->PressKey('\r'), '\r');
  EXPECT_EQ(f->PressKey(27), 27);
  EXPECT_EQ(f->pressed, "");
}

// The row of buttons of a report form: two selection buttons in one place
// (the second in front), a hidden and a disabled button, and captions that
// mark no letter or a literal "&".
struct AcceleratorForm : TForm {
  explicit AcceleratorForm(rtl::TComponent* o) : TForm(o) {
    Row = Create<TPanel>("PnlBotones");
    Row->SetParent(this);
    Row->SetCaption("&Panel");
    Press<TBitBtn>("BitBtnPrelimin", "&Preliminar");
    Press<TBitBtn>("BitBtnImprimir", "&Imprimir")->SetEnabled(false);
    Press<TBitBtn>("BitBtnCancelar", "&Cancelar")->Hide();
    Press<TButton>("BtnMas", "&&Más");
    Press<TButton>("BtnAyuda", "Ay&uda");
    Qbe1 = Press<TSpeedButton>("DBQbe1", "&Selección");
    Qbe2 = Press<TSpeedButton>("DBQbe2", "&Selección");
    SetVisible(true);
  }
  template <class T>
  T* Press(const char* name, const char* caption) {
    auto* b = Create<T>(name);
    b->SetParent(Row);
    b->SetCaption(caption);
    b->OnClick = [this, b](rtl::TObject*) { pressed += b->Name() + " "; };
    return b;
  }
  TPanel* Row;
  TSpeedButton *Qbe1, *Qbe2;
  std::string pressed;
};

TEST_F(FormsTest, AltAndALetterPressesTheButtonInFrontWhoseCaptionMarksIt) {
  struct Case {
    char key;
    const char* pressed;  // "" when no button takes the key
  } cases[] = {
      {'p', "BitBtnPrelimin "}, {'P', "BitBtnPrelimin "}, {'u', "BtnAyuda "},
      {'s', "DBQbe2 "},  // the one in front of the two
      {'i', ""},         // disabled
      {'c', ""},         // hidden
      {'m', ""},         // "&&" marks no letter
      {'a', ""},         // the panel's caption is no button's
      {'x', ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.key));
    TComponent owner;
    auto* f = CreateForm<AcceleratorForm>(&owner);
    EXPECT_EQ(f->PressAccelerator(c.key), *c.pressed != 0);
    EXPECT_EQ(f->pressed, c.pressed);
  }

  TComponent owner;
  auto* f = CreateForm<AcceleratorForm>(&owner);
  // The other presentation brings the other button to the front.
  f->Qbe1->BringToFront();
  f->PressAccelerator('s');
  f->Qbe2->Hide();
  f->Qbe1->SendToBack();
  f->PressAccelerator('s');
  EXPECT_EQ(f->pressed, "DBQbe1 DBQbe1 ");
  // A form disabled under a modal window takes no accelerator.
  f->SetEnabled(false);
  EXPECT_FALSE(f->PressAccelerator('p'));
  EXPECT_EQ(f->pressed, "DBQbe1 DBQbe1 ");
}

TEST_F(FormsTest, TheButtonEnterPressesFollowsTheFocusAndIsDrawnAgain) {
  TComponent owner;
  auto* f = CreateForm<DialogForm>(&owner);
  // Nothing focused yet, or an edit: the default button.
  EXPECT_TRUE(f->Ok->Active());
  EXPECT_FALSE(f->Other->Active());
  f->Edit->SetFocus();
  EXPECT_TRUE(f->Ok->Active());
  // Another button focused takes Enter, and both are told to draw their frames again.
  const int ok = f->Ok->PaintRequests(), other = f->Other->PaintRequests(),
            cancel = f->Cancel->PaintRequests();
  f->Other->SetFocus();
  EXPECT_FALSE(f->Ok->Active());
  EXPECT_TRUE(f->Other->Active());
  EXPECT_GT(f->Ok->PaintRequests(), ok);
  EXPECT_GT(f->Other->PaintRequests(), other);
  EXPECT_EQ(f->Cancel->PaintRequests(), cancel) << "neither focused nor default: its frame stays";
  f->Edit->SetFocus();
  EXPECT_TRUE(f->Ok->Active());
  EXPECT_FALSE(f->Other->Active());
}

TEST_F(FormsTest, EnterAndEscapeEndAModalFormThroughItsButtons) {
  for (const auto& [key, result, pressed] :
       {std::tuple{'\r', mrOk, "BtnAceptar "}, std::tuple{char(27), mrCancel, "BtnCancelar "}}) {
    TComponent owner;
    auto* f = new DialogForm(&owner);
    f->Hide();
    // The person types the key in the modal form's edit.
    driver.Then([f, key = key](TDialog&) {
      f->Edit->SetFocus();
      f->PressKey(key);
      return mrNone;
    });
    EXPECT_EQ(f->ShowModal(), result);
    EXPECT_EQ(f->pressed, pressed);
  }
}

TEST_F(FormsTest, HintChangeFiresTheApplicationsHintHandler) {
  int calls = 0;
  Application()->OnHint = [&](rtl::TObject*) { ++calls; };
  Application()->SetHint("Selección y ordenamientos");
  Application()->SetHint("Selección y ordenamientos");
  Application()->SetHint("");
  EXPECT_EQ(calls, 2);
}

TEST_F(FormsTest, MenuItemsAppendedAtRunTimeAnswerTheirShortCuts) {
  TComponent owner;
  auto* form = CreateForm<TForm>(&owner);
  auto* menu = form->Create<TMainMenu>("MnPrincipal");
  form->SetMenu(menu);
  auto* archivo = form->Create<TMenuItem>("Exportar1");
  archivo->Caption = "E&xportar";
  menu->Items()->Add(archivo);
  std::string clicked;
  for (const char* caption : {"Administrador de Tareas", "QBE"}) {
    auto* item = new TMenuItem(form);
    item->Caption = caption;
    item->ShortCut = std::string(caption) == "QBE" ? ShortCut('Q', ssCtrl) : ShortCut('Q', ssAlt);
    item->OnClick = [&clicked, item](rtl::TObject*) { clicked = item->Caption; };
    archivo->Add(item);
  }
  EXPECT_EQ(archivo->Count(), 2);
  EXPECT_EQ(ShortCutToText(archivo->Items(1)->ShortCut), "Ctrl+Q");
  EXPECT_TRUE(form->IsShortCut(ShortCut('Q', ssAlt)));
  EXPECT_EQ(clicked, "Administrador de Tareas");
  EXPECT_TRUE(form->IsShortCut(ShortCut('Q', ssCtrl)));
  EXPECT_EQ(clicked, "QBE");
  EXPECT_FALSE(form->IsShortCut(ShortCut('W', ssCtrl)));
  delete archivo->Items(0);
  EXPECT_EQ(archivo->Count(), 1);
}

TEST_F(FormsTest, ScreenCursorsRegisteredAndRemoved) {
  Screen()->SetCursors(5, 0x1234);
  EXPECT_EQ(Screen()->Cursors(5), 0x1234u);
  Screen()->SetCursors(5, 0);  // an empty cursor removes the entry
  EXPECT_EQ(Screen()->Cursors(5), 0u);
  Screen()->SetCursor(crHourGlass);
  EXPECT_EQ(Screen()->Cursor(), crHourGlass);
  Screen()->SetCursor(crDefault);
}

}  // namespace

namespace {

TEST_F(FormsTest, HelpRequestsGoToTheDriverWithTheFileAndContext) {
  Application()->HelpFile = "nomina.hlp";
  EXPECT_TRUE(Application()->HelpContext(1200));
  driver.ThenResult(0);  // the help system could not show it
  EXPECT_FALSE(Application()->HelpCommand(HELP_CONTEXT, 7));
  ASSERT_EQ(driver.History().size(), 2u);
  EXPECT_EQ(driver.History()[0].kind, "Help");
  EXPECT_EQ(driver.History()[0].lines, (std::vector<std::string>{"Help", "nomina.hlp", "1 1200"}));
  Application()->HelpFile.clear();
}

}  // namespace
