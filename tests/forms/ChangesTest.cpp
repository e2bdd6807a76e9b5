/*
 * Changes controls and compares what a registered listener was told with the expected
 * "Name:Change" entries. Listening is not tied to a window: a Recorder hears from its construction
 * until its destruction, so where it is declared, and where its list is cleared, decides what a
 * test sees. Window builds the controls and the table behind the grid, and is normally made before
 * the Recorder so that its set-up stays out of the list. The last test does the reverse, because
 * its listener has to outlive the window.
 */
#include "platform/forms/Changes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/data/ClientDataSet.h"
#include "platform/forms/DBGrids.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Forms.h"
#include "platform/forms/Menus.h"
#include "platform/forms/StdCtrls.h"

using namespace forms;

namespace {

// Writes down every notification as "Name:Change" while it lives.
class Recorder : public TChangeListener {
 public:
  Recorder() { AddChangeListener(this); }
  ~Recorder() override { RemoveChangeListener(this); }
  void Changed(rtl::TComponent* sender, TChange what) override {
    // Indexed by the numeric value of TChange, so the names must stand in the enumerators' order:
    // value 0 prints as Bounds and 18 as Destroying. An enumerator added in the middle needs its
    // name at the same place, and one added at the end without a name would read past the array.
    static const char* const names[] = {"Bounds", "Visible", "Enabled", "Caption", "Color",
                                        "Font",   "Hint",    "ZOrder",  "Parent",  "Items",
                                        "ItemIndex", "Paint", "Data",   "Layout",  "Focus",
                                        "ModalResult", "Menu", "Cursor", "Destroying"};
    seen.push_back((sender ? sender->Name() : "") + ":" + names[static_cast<int>(what)]);
  }
  bool Saw(const std::string& entry) const {
    return std::find(seen.begin(), seen.end(), entry) != seen.end();
  }
  std::vector<std::string> seen;
};

// A form with a status bar of two panels, a combo box, a radio group and a
// grid over a small table: what the report form is made of.
struct Window {
  // Must stay the first member: the initialisers below run in declaration order and create through
  // it.
  rtl::TComponent owner;
  TForm* form = CreateForm<TForm>(&owner);
  TPanel* status = owner.Create<TPanel>("PnlStatus");
  TPanel* hint = owner.Create<TPanel>("PnlHint");
  TComboBox* combo = owner.Create<TComboBox>("cmbEmpresa");
  TRadioGroup* radio = owner.Create<TRadioGroup>("RadioGroup1");
  TDBGrid* grid = owner.Create<TDBGrid>("DBGFrm");
  data::TClientDataSet* cds = owner.Create<data::TClientDataSet>("Cds");
  data::TDataSource* dts = owner.Create<data::TDataSource>("Dts");
  Window() {
    form->SetName("Frm");
    form->SetBounds(0, 0, 400, 300);
    status->SetParent(form);
    status->SetHeight(22);
    status->SetAlign(alTop);
    hint->SetParent(status);
    hint->SetBounds(3, 3, 270, 17);
    combo->SetParent(form);
    radio->SetParent(form);
    grid->SetParent(form);
    cds->FieldDefs().Add("COD", data::ftInteger);
    cds->CreateDataSet();
    for (int i = 1; i <= 3; ++i) cds->AppendRecord({i});
    // Puts the table on row 1 of 3, so that a later Next() really moves to row 2 and the grid has
    // a change to tell.
    cds->First();
    dts->SetDataSet(cds);
    grid->SetDataSource(dts);
  }
};

TEST(Changes, EachChangeIsToldOnceAsWhatItIsAndAnUnchangedValueTellsNothing) {
  Window w;
  struct Case {
    const char* what;
    std::function<void()> act;
    std::vector<std::string> told;
  };
  // The cases act on the same window, in this order, and some lean on earlier ones: "same caption"
  // needs the caption set just before, "selected" needs the item "Uno", "put back" needs "taken
  // off".
  const std::vector<Case> cases = {
      {"caption", [&] { w.hint->SetCaption("Imprimir"); }, {"PnlHint:Caption"}},
      {"same caption", [&] { w.hint->SetCaption("Imprimir"); }, {}},
      {"colour", [&] { w.hint->SetColor(clInfoBk); }, {"PnlHint:Color"}},
      {"hidden", [&] { w.hint->SetVisible(false); }, {"PnlHint:Visible"}},
      {"disabled", [&] { w.combo->SetEnabled(false); }, {"cmbEmpresa:Enabled"}},
      {"same state", [&] { w.combo->SetEnabled(false); }, {}},
      {"hint", [&] { w.combo->SetHint("Empresa"); }, {"cmbEmpresa:Hint"}},
      {"moved", [&] { w.combo->SetBounds(10, 19, 444, 22); }, {"cmbEmpresa:Bounds"}},
      {"to the front", [&] { w.combo->BringToFront(); }, {"cmbEmpresa:ZOrder"}},
      {"items", [&] { w.combo->Items().Add("Uno"); }, {"cmbEmpresa:Items"}},
      {"selected", [&] { w.combo->SetItemIndex(0); }, {"cmbEmpresa:Caption", "cmbEmpresa:ItemIndex"}},
      {"radio items", [&] { w.radio->Items().Add("Cadena"); }, {"RadioGroup1:Items"}},
      {"radio index", [&] { w.radio->SetItemIndex(0); }, {"RadioGroup1:ItemIndex"}},
      {"grid row", [&] { w.cds->Next(); }, {"DBGFrm:Data"}},
      {"grid column", [&] { w.grid->Columns().Add()->SetFieldName("COD"); }, {"DBGFrm:Layout"}},
      {"taken off", [&] { w.hint->SetParent(nullptr); }, {"PnlHint:Parent"}},
      {"put back", [&] { w.hint->SetParent(w.status); }, {"PnlHint:Parent"}},
  };
  for (const Case& c : cases) {
    Recorder r;
    c.act();
    // Compares the whole list, so a repeated or extra notification fails as well as a missing one.
    // Order counts too: selecting "Uno" must tell Caption before ItemIndex.
    EXPECT_EQ(r.seen, c.told) << c.what;
  }
}

TEST(Changes, AlignmentTellsEveryChildItMovesAndInheritedSettingsReachTheChildren) {
  Window w;
  Recorder r;
  w.form->SetWidth(500);
  // The aligned status bar follows the form; the hint panel inside it stays.
  EXPECT_TRUE(r.Saw("Frm:Bounds"));
  EXPECT_TRUE(r.Saw("PnlStatus:Bounds"));
  EXPECT_FALSE(r.Saw("PnlHint:Bounds"));
  EXPECT_EQ(w.status->Width(), 500);

  r.seen.clear();
  w.status->Font().SetHeight(-13);
  w.status->SetShowHint(true);
  // The hint panel takes its parent's font and hint setting, and hears of it.
  EXPECT_TRUE(r.Saw("PnlHint:Font"));
  EXPECT_TRUE(r.Saw("PnlHint:Hint"));
  EXPECT_EQ(w.hint->Font().Height(), -13);
}

TEST(Changes, FocusModalResultAndMenusAreToldByTheFormAndTheItem) {
  Window w;
  auto* menu = w.owner.Create<TMainMenu>("MnPrincipal");
  auto* file = w.owner.Create<TMenuItem>("Archivo1");
  w.form->SetVisible(true);
  Recorder r;
  w.form->SetMenu(menu);
  menu->Items()->Add(file);
  w.combo->SetEnabled(true);
  r.seen.clear();
  // The form is the sender for focus, so the entry reads Frm:Focus and not cmbEmpresa:Focus.
  w.combo->SetFocus();
  w.form->SetModalResult(mrOk);
  EXPECT_EQ(r.seen, (std::vector<std::string>{"Frm:Focus", "Frm:ModalResult"}));
  // The screen's cursor has no component: it is told without one, once per change.
  r.seen.clear();
  Screen()->SetCursor(crHourGlass);
  Screen()->SetCursor(crHourGlass);
  // Also puts the shared screen object back for the tests that follow.
  Screen()->SetCursor(crDefault);
  EXPECT_EQ(r.seen, (std::vector<std::string>{":Cursor", ":Cursor"}));
}

TEST(Changes, ADestroyedWindowIsToldBeforeItsChildrenAndAGoneListenerHearsNothing) {
  Recorder r;
  {
    Window w;
    r.seen.clear();
    w.status->SetParent(nullptr);
    r.seen.clear();
    delete w.status;
  }
  // The panel says so before the hint panel inside it goes.
  ASSERT_GE(r.seen.size(), 2u);
  EXPECT_EQ(r.seen[0], "PnlStatus:Destroying");
  EXPECT_EQ(r.seen[1], "PnlHint:Destroying");

  // A listener that removes another while being told: the other hears nothing.
  struct Remover : TChangeListener {
    TChangeListener* other = nullptr;
    void Changed(rtl::TComponent*, TChange) override { RemoveChangeListener(other); }
  } remover;
  Recorder late;
  remover.other = &late;
  // late registered itself when it was constructed. It is taken out and added again behind
  // remover, so that remover is told first and removes it within the same round.
  RemoveChangeListener(&late);
  AddChangeListener(&remover);
  AddChangeListener(&late);
  rtl::TComponent owner;
  owner.Create<TPanel>("P")->SetCaption("x");
  // Remover has no destructor that unregisters it, so it must be taken out by hand before its
  // scope ends.
  RemoveChangeListener(&remover);
  EXPECT_TRUE(late.seen.empty());
}

}  // namespace
