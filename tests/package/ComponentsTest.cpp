/*
 * Exercises the package's visual components without a user: row colours of a grid, a combo box
 * with codes, a navigator's hints, notes kept on a server, a remote call helper and an about box.
 * The fixture registers an in-process server under a test identifier, so a connection with that
 * ServerGUID reaches lambdas working on the fixture's own map. Dialogs are answered by a scripted
 * driver: an answer is queued before the click that opens the dialog, and the history is read
 * afterwards.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "package/TFrmCliAncestro.h"
#include "package/TFrmGnAcerc.h"
#include "package/TZNavegador.h"
#include "package/TZNotas.h"
#include "package/TZenvarDBgrid.h"
#include "package/TZyCmbCodigo.h"
#include "package/YDCOMConnection.h"
#include "platform/forms/Dialogs.h"

using namespace pkg;
using rtl::Variant;

namespace {

TEST(TZenvarDBgrid, ColourKindsSetOneColourOrAllAtOnce) {
  rtl::TComponent owner;
  auto* grid = owner.Create<TZenvarDBgrid>("DBGFrm");
  grid->SetColor(forms::clInfoBk);
  struct Case {
    bool off;
    char kind;
    Variant colour;
    forms::TColor a, b, foco;
    bool active;
  } cases[] = {
      {false, 'F', Variant(int32_t(forms::clRed)), forms::clWhite, forms::clInfoBk, forms::clRed, true},
      {false, 'A', Variant(int32_t(forms::clYellow)), forms::clYellow, forms::clInfoBk, forms::clRed, true},
      {false, 'B', Variant(int32_t(forms::clSilver)), forms::clYellow, forms::clSilver, forms::clRed, true},
      {false, 'A', Variant::Null(), forms::clYellow, forms::clSilver, forms::clRed, true},  // no colour
      {false, 'X', Variant(int32_t(forms::clBlue)), forms::clYellow, forms::clSilver, forms::clRed, true},
      {true, 'G', Variant::Null(), forms::clYellow, forms::clSilver, forms::clRed, false},
      {false, 'G', Variant::Null(), TZenvarDBgrid::DefaultColorFilaA, TZenvarDBgrid::DefaultColorFilaB,
       TZenvarDBgrid::DefaultColorFoco, true},
  };
  // The cases run in order on one grid, so each expects what the earlier ones left. After 'F' red
  // and 'A' yellow, 'B' silver changes ColorFilaB alone. A null colour or the unknown kind 'X'
  // changes nothing. 'G' with off set switches the colours off but keeps the three values, and 'G'
  // without it restores the defaults and switches them on.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.kind) + (c.off ? " off" : ""));
    grid->EstablecerColores(c.off, c.kind, c.colour);
    EXPECT_EQ(grid->ColorFilaA, c.a);
    EXPECT_EQ(grid->ColorFilaB, c.b);
    EXPECT_EQ(grid->ColorFoco, c.foco);
    EXPECT_EQ(grid->ColoresActivos, c.active);
    if (c.active) {
      // Row 1 takes colour A and row 2 colour B; focus on row 2 overrides B.
      EXPECT_EQ(grid->ColorDeFila(1, false), c.a);
      EXPECT_EQ(grid->ColorDeFila(2, false), c.b);
      EXPECT_EQ(grid->ColorDeFila(2, true), c.foco);
    } else {
      EXPECT_EQ(grid->ColorDeFila(1, true), forms::clInfoBk);  // the grid's own colour
    }
  }
  // Is a data grid for the form's tests by class, but not a TDBGrid.
  rtl::TComponent* asComponent = grid;
  EXPECT_NE(dynamic_cast<forms::TCustomDBGrid*>(asComponent), nullptr);
  EXPECT_EQ(dynamic_cast<forms::TDBGrid*>(asComponent), nullptr);
}

TEST(TZyCmbCodigo, CodeFollowsTheSelectedItem) {
  rtl::TComponent owner;
  auto* cmb = owner.Create<TZyCmbCodigo>("cmbEmpresa");
  // Items and Codigos are parallel lists joined by index, so each item needs its code added at the
  // same position: index 1 is "Empresa dos" with code "2".
  cmb->Items().Add("Empresa uno");
  cmb->Codigos().Add("1");
  cmb->Items().Add("Empresa dos");
  cmb->Codigos().Add("2");
  EXPECT_THROW(cmb->CodigoActual(), rtl::EListError);  // nothing selected
  cmb->SetItemIndex(1);
  EXPECT_EQ(cmb->CodigoActual(), "2");
}

TEST(TZNavegador, TwelveButtonsTakeTheirHintsFromTheNavigator) {
  rtl::TComponent owner;
  auto* nav = owner.Create<TZNavegador>("ZNav");
  ASSERT_EQ(nav->ControlCount(), 12);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(nav->Controls(i)->ClassName(), "TNavButton");
  EXPECT_EQ(nav->Button(3)->Hint(), "");
  // The buttons already exist when the hints arrive, and must pick them up with no further call.
  for (const std::string& h : BtnHintOpcion) nav->Hints().Add(h);
  EXPECT_EQ(nav->Button(0)->Hint(), "Primer registro");
  EXPECT_EQ(nav->Button(11)->Hint(), BtnHintOpcion[11]);
  // A width of 240 over 12 buttons gives 20 each, so button 11 starts at 11 * 20 = 220.
  nav->SetBounds(0, 0, 240, 28);
  EXPECT_EQ(nav->Button(11)->Left(), 220);
  EXPECT_EQ(nav->Button(11)->Height(), 28);
}

// A server that keeps notes per form and user, and one remote function.
struct ServerFixture : ::testing::Test {
  std::shared_ptr<data::TInProcessServer> server = std::make_shared<data::TInProcessServer>();
  std::map<std::string, std::string> notes;
  rtl::TComponent owner;
  // Must stay below owner: members are initialised in the order they are declared, and this one
  // calls owner.Create.
  YDCOMConnection* con = owner.Create<YDCOMConnection>("DCOMCnction");
  forms::TScriptedDriver driver;

  ServerFixture() {
    // Arguments come as pointers, so a method answers by writing through them: form and user go
    // in, the text comes out in the third. A pair without notes reads as empty text.
    server->AddMethod("LeerNotas", [this](std::span<Variant* const> a) {
      *a[2] = Variant::FromOleStr(notes[rtl::VarToStr(*a[0]) + "/" + rtl::VarToStr(*a[1])]);
      return Variant();
    });
    server->AddMethod("GrabarNotas", [this](std::span<Variant* const> a) {
      notes[rtl::VarToStr(*a[0]) + "/" + rtl::VarToStr(*a[1])] = rtl::VarToStr(*a[2]);
      return Variant();
    });
    // Follows the convention ExecRemoteFunction expects: the result is the status, the second
    // argument the data and the third the error text. 21 gives status 0 and 42; -1 gives status 1
    // and "negativo".
    server->AddMethod("Duplicar", [](std::span<Variant* const> a) {
      if (a[0]->AsInteger() < 0) {
        *a[2] = Variant::FromOleStr("negativo");
        return Variant(1);
      }
      *a[1] = Variant(a[0]->AsInteger() * 2);
      return Variant(0);
    });
    // The factory holds its own shared pointer to the server, so it does not depend on the
    // fixture's member.
    data::RegisterLocalServer("{TEST-PKG}", "Test.Pkg", [s = server](const data::TServerAddress&) { return s; });
    con->ServerGUID = "{TEST-PKG}";
  }
  // The notes methods hold a pointer to this fixture, so the registration has to go before the
  // fixture does.
  ~ServerFixture() override { data::UnregisterLocalServer("{TEST-PKG}"); }
};

TEST_F(ServerFixture, NotesAreKeptPerFormAndUserAndEditedThroughTheDialog) {
  auto* notas = owner.Create<TZNotas>("NotasZenvar");
  EXPECT_THROW(notas->ExistenNotas(), rtl::EInvalidOperation);  // no server yet
  notas->SetServidor(con);
  notas->Forma = "FrmNmTobrel";
  notas->CodUsuario = "ADMIN";
  notas->TituloForma = "Reporte cadena de encargos";
  EXPECT_FALSE(notas->ExistenNotas());

  // The form's handler runs after the notes are stored and sees them.
  bool seenInHandler = false;
  notas->OnClick = [&](rtl::TObject*) { seenInHandler = notas->ExistenNotas(); };
  driver.Then([](forms::TDialog& d) { return d.Enter("revisar encargos") ? forms::mrOk : forms::mrCancel; });
  notas->Click();
  EXPECT_TRUE(seenInHandler);
  // Cleared so that the later click does not run the handler again.
  notas->OnClick = nullptr;
  EXPECT_TRUE(notas->ExistenNotas());
  EXPECT_EQ(notes["FrmNmTobrel/ADMIN"], "revisar encargos");
  notas->CodUsuario = "OTRO";
  EXPECT_FALSE(notas->ExistenNotas());

  notas->CodUsuario = "ADMIN";
  driver.Then([](forms::TDialog& d) {
    // The text is changed before cancelling, so the unchanged note below shows that Cancel
    // discards an edit, not merely that nothing was typed.
    dynamic_cast<TNotasDialog&>(d).Texto = "se pierde";
    return forms::mrCancel;
  });
  notas->Click();
  EXPECT_EQ(notes["FrmNmTobrel/ADMIN"], "revisar encargos");
  EXPECT_NE(driver.History().back().lines.at(0).find("Reporte cadena de encargos"), std::string::npos);
}

TEST_F(ServerFixture, RemoteFunctionReturnsStatusDataAndErrorText) {
  auto* frm = new TFrmCliAncestro(&owner);
  rtl::OleVariant out;
  std::string error;
  EXPECT_EQ(frm->ExecRemoteFunction(con, "Duplicar", Variant(21), out, error), 0);
  EXPECT_EQ(out.AsInteger(), 42);
  // A non-zero status is an ordinary return value with its text in error. Exceptions are kept for
  // calls that cannot be made: an unknown function or no connection.
  EXPECT_EQ(frm->ExecRemoteFunction(con, "Duplicar", Variant(-1), out, error), 1);
  EXPECT_EQ(error, "negativo");
  EXPECT_THROW(frm->ExecRemoteFunction(con, "NoExiste", Variant(1), out, error), rtl::Exception);
  EXPECT_THROW(frm->ExecRemoteFunction(nullptr, "Duplicar", Variant(1), out, error), rtl::EInvalidOperation);
}

TEST(TFrmGnAcerc, AboutBoxShowsTheSixValuesModallyAndTheUnitVariableFollowsIt) {
  forms::TScriptedDriver driver;
  int begins = 0, ends = 0;
  rtl::TComponent owner;
  auto* events = owner.Create<forms::TApplicationEvents>("ApplicationEvents");
  events->OnModalBegin = [&](rtl::TObject*) { ++begins; };
  events->OnModalEnd = [&](rtl::TObject*) { ++ends; };
  FrmGnAcerc = new TFrmGnAcerc(&owner);
  FrmGnAcerc->PGn_Acercade("Reporte cadena de encargos", "ZNmTobrel", "01/01/2027", "77", "31/12/2026",
                           "2.4.1");
  FrmGnAcerc->ShowModal();
  ASSERT_EQ(driver.History().size(), 1u);
  const std::string shown = driver.Transcript();
  for (const char* v : {"Reporte cadena de encargos", "ZNmTobrel", "01/01/2027", "77", "31/12/2026", "2.4.1"})
    EXPECT_NE(shown.find(v), std::string::npos) << v;
  EXPECT_EQ(begins, 1);
  EXPECT_EQ(ends, 1);
  // Destroying the form must also clear the unit variable, so that later users find null and not a
  // dangling pointer.
  delete FrmGnAcerc.get();
  EXPECT_EQ(FrmGnAcerc.get(), nullptr);
}

}  // namespace
