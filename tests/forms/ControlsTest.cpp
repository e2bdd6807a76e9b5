/*
 * Builds small trees of controls in code, changes a property and reads the effect back, often on
 * other controls. Each test has its own local owner through which the controls are created, while
 * SetParent or SetCell decides where they lie, whose settings they inherit and what is destroyed
 * with them. Events are observed by small handlers that write to local variables.
 */
#include "platform/forms/Controls.h"

#include <gtest/gtest.h>

#include "platform/forms/Buttons.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Forms.h"
#include "platform/forms/StdCtrls.h"

using namespace forms;
using rtl::TComponent;

namespace {

TEST(Controls, AlignedChildrenShareTheClientAreaAndFollowItsSize) {
  TComponent owner;
  auto* form = CreateForm<TForm>(&owner);
  form->SetClientWidth(789);
  form->SetClientHeight(450);
  auto* grid = owner.Create<TGridPanel>("GridPanel1");
  grid->SetParent(form);
  grid->SetHeight(63);
  grid->SetAlign(alTop);
  grid->BevelOuter = bvNone;
  // The absolute column is taken off first and the percentage column gets what is left: 789 - 185
  // = 604 for column 0, with column 1 starting there. Once the client area shrinks to 690, column
  // 1 starts at 505.
  grid->ColumnCollection() = {{ssPercent, 100}, {ssAbsolute, 185}};
  grid->RowCollection() = {{ssPercent, 100}};
  auto* menu = owner.Create<TPanel>("PnlMenu");
  menu->SetAlign(alClient);
  grid->SetCell(menu, 0, 0);
  auto* logo = owner.Create<TPanel>("PnlZenvaR");
  logo->SetAlign(alClient);
  grid->SetCell(logo, 1, 0);
  auto* status = owner.Create<TPanel>("PnlStatus");
  status->SetParent(form);
  status->SetHeight(22);
  status->SetAlign(alBottom);
  auto* main = owner.Create<TPanel>("PnlFrmPrncpal");
  main->SetParent(form);
  // Gets what the top and bottom controls leave over: 450 - 63 - 22 = 365 pixels of height,
  // starting at 63.
  main->SetAlign(alClient);
  auto* button = owner.Create<TBitBtn>("BitBtnPrelimin");
  button->SetParent(form);
  button->SetBounds(600, 100, 89, 28);
  // Without akLeft the button moves instead of stretching. Its right edge is at 689, 100 short of
  // 789; a client width of 690 gives 690 - 100 - 89 = 501 as the new left.
  button->SetAnchors(akTop | akRight);

  auto bounds = [](TControl* c) {
    return std::vector<int>{c->Left(), c->Top(), c->Width(), c->Height()};
  };
  EXPECT_EQ(bounds(grid), (std::vector<int>{0, 0, 789, 63}));
  EXPECT_EQ(bounds(menu), (std::vector<int>{0, 0, 604, 63}));
  EXPECT_EQ(bounds(logo), (std::vector<int>{604, 0, 185, 63}));
  EXPECT_EQ(bounds(status), (std::vector<int>{0, 428, 789, 22}));
  EXPECT_EQ(bounds(main), (std::vector<int>{0, 63, 789, 365}));

  form->SetClientWidth(690);
  EXPECT_EQ(bounds(logo), (std::vector<int>{505, 0, 185, 63}));
  EXPECT_EQ(bounds(main), (std::vector<int>{0, 63, 690, 365}));
  EXPECT_EQ(button->Left(), 501);  // anchored right: keeps its distance to the right edge
}

TEST(Controls, ConstraintsLimitTheSizeAndZeroMeansNoLimit) {
  TComponent owner;
  auto* form = CreateForm<TForm>(&owner);
  form->SetBounds(0, 0, 800, 600);
  form->SetMaxHeight(582);
  form->SetMaxWidth(798);
  EXPECT_EQ(form->Height(), 582);
  EXPECT_EQ(form->Width(), 798);
  form->SetHeight(900);
  EXPECT_EQ(form->Height(), 582);
  form->SetMaxHeight(0);
  form->SetHeight(900);
  EXPECT_EQ(form->Height(), 900);
}

TEST(Controls, ParentFlagsFollowTheParentUntilTheControlSetsItsOwn) {
  TComponent owner;
  auto* form = CreateForm<TForm>(&owner);
  form->Font().SetName("Arial");
  form->Font().SetHeight(-11);
  auto* panel = owner.Create<TPanel>("Panel2");
  panel->SetParent(form);
  auto* label = owner.Create<TLabel>("Label1");
  label->SetParent(panel);
  auto* combo = owner.Create<TComboBox>("cmbEmpresa");
  combo->SetParent(panel);
  // Changing one attribute detaches the whole font, so the colour set on the form below reaches
  // the label, two levels down, but not the combo.
  combo->Font().SetStyle(fsBold);  // its own font from now on
  EXPECT_FALSE(combo->ParentFont());
  form->Font().SetColor(clBlack);
  EXPECT_EQ(label->Font().Name(), "Arial");
  EXPECT_EQ(label->Font().Color(), clBlack);
  EXPECT_TRUE(label->ParentFont());
  EXPECT_NE(combo->Font().Color(), clBlack);

  form->SetShowHint(true);
  EXPECT_TRUE(label->ShowHint());
  panel->SetColor(clInfoBk);
  EXPECT_EQ(label->Color(), clInfoBk);  // labels take their parent's colour
}

TEST(Controls, ZOrderHandlesAndDestruction) {
  TComponent owner;
  auto* form = CreateForm<TForm>(&owner);
  auto* a = owner.Create<TSpeedButton>("DBQbe1");
  auto* b = owner.Create<TSpeedButton>("DBQbe2");
  a->SetParent(form);
  b->SetParent(form);
  EXPECT_EQ(form->Controls(1), b);  // the later one lies over the first
  a->BringToFront();
  EXPECT_EQ(form->Controls(1), a);
  a->SendToBack();
  EXPECT_EQ(form->Controls(0), a);

  EXPECT_FALSE(form->HandleAllocated());
  // The first call makes the handle and the next returns the same value. It is kept in h because
  // the last check needs it after the form is deleted.
  const HWND h = form->Handle();
  EXPECT_NE(h, 0u);
  EXPECT_EQ(form->Handle(), h);
  EXPECT_EQ(FindControl(h), form);
  EXPECT_FALSE(ShowWindow(0, SW_RESTORE));  // an empty handle names nothing
  EXPECT_FALSE(SetFocus(0));

  // A panel takes its children with it, whoever owns them.
  auto* panel = owner.Create<TPanel>("PnlOkCancel");
  panel->SetParent(form);
  auto* edit = owner.Create<TEdit>("EdtTitulo");
  edit->SetParent(panel);
  form->Show();
  edit->SetFocus();
  // Deletes the edit while it has the focus: the owner must drop it from its list and the form
  // must clear ActiveControl, or both would keep a pointer to a dead control.
  delete panel;
  EXPECT_EQ(owner.FindComponent("EdtTitulo"), nullptr);
  EXPECT_EQ(form->ActiveControl(), nullptr);
  delete form;
  EXPECT_EQ(FindControl(h), nullptr);
}

TEST(Controls, SelectionChangesAndTheirEvents) {
  TComponent owner;
  auto* combo = owner.Create<TComboBox>("cmbEmpresa");
  int changes = 0;
  combo->OnChange = [&](rtl::TObject*) { ++changes; };
  combo->Items().SetCommaText("\"EMPRESA UNO\",\"EMPRESA DOS\"");
  combo->SetItemIndex(1);
  EXPECT_EQ(changes, 0);  // code selecting an item is not the user choosing one
  EXPECT_EQ(combo->Text(), "EMPRESA DOS");
  combo->Select(0);
  EXPECT_EQ(changes, 1);
  // There are two items, so 7 is out of range and clears the selection instead of throwing or
  // stopping at the last one.
  combo->SetItemIndex(7);
  EXPECT_EQ(combo->ItemIndex(), -1);

  auto* group = owner.Create<TRadioGroup>("RadioGroup1");
  std::vector<int> clicks;
  group->OnClick = [&](rtl::TObject*) { clicks.push_back(group->ItemIndex()); };
  group->Items().Add("Cadena");
  group->Items().Add("Empleado");
  // Unlike the combo box, a radio group fires OnClick when code changes its index, but only on a
  // real change: three calls give two clicks. The index is already the new one when the handler
  // reads it.
  group->SetItemIndex(0);
  group->SetItemIndex(0);
  group->SetItemIndex(1);
  EXPECT_EQ(clicks, (std::vector<int>{0, 1}));
}

TEST(Controls, ALetterTypedInAListPicksTheNextItemThatBeginsWithIt) {
  TComponent owner;
  auto* combo = owner.Create<TComboBox>("cmbEmpresa");
  combo->Style = csDropDownList;
  combo->Items().SetCommaText("\"ZENVAR S.A.\",\"INDUSTRIAS DEL NORTE\",\"Ingenio Sur\",\"1A\"");
  combo->SetItemIndex(0);
  std::string changes;
  combo->OnChange = [&](rtl::TObject*) { changes += std::to_string(combo->ItemIndex()); };
  struct Case {
    char key;
    int index;   // selected afterwards
    bool taken;  // the key goes no further
  } cases[] = {
      {'i', 1, true}, {'I', 2, true},  // each press the next one, whatever the case
      {'i', 1, true},                  // round to the first again
      {'1', 3, true}, {'z', 0, true},
      {'z', 0, true},   // the only one: taken, nothing changes
      {'q', 0, false},  // none begins with it
      {' ', 0, false}, {'\r', 0, false},
  };
  // The cases run on one combo, so each starts where the one before ended. The search begins after
  // the selected item and wraps: from 2, 'i' passes 3 and 0 and lands on 1.
  for (const Case& c : cases) {
    char key = c.key;
    combo->KeyPress(key);
    EXPECT_EQ(combo->ItemIndex(), c.index) << c.key;
    EXPECT_EQ(key == 0, c.taken) << c.key;
  }
  EXPECT_EQ(changes, "12130") << "OnChange once for each change";

  // An edit's combo takes the letter as text: it picks nothing.
  combo->Style = csDropDown;
  char key = 'i';
  combo->KeyPress(key);
  EXPECT_EQ(key, 'i');
  EXPECT_EQ(combo->ItemIndex(), 0);
}

TEST(Controls, ButtonsSetTheirFormsModalResultBeforeTheirClickHandler) {
  TComponent owner;
  auto* form = CreateForm<TForm>(&owner);
  auto* button = owner.Create<TBitBtn>("BitBtnImprimir");
  button->SetParent(form);
  button->ModalResult = mrOk;
  TModalResult seen = mrNone;
  // The handler reads the form and not the button, so it would see mrNone if the result were
  // stored after the click.
  button->OnClick = [&](rtl::TObject*) { seen = form->ModalResult(); };
  button->Click();
  EXPECT_EQ(seen, mrOk);

  auto* help = owner.Create<TBitBtn>("BitBtnAyuda");
  help->SetKind(bkHelp);
  help->SetCaption("Ay&uda");
  EXPECT_EQ(help->Caption(), "Ay&uda");
  auto* cancel = owner.Create<TBitBtn>("BitBtnCancelar");
  cancel->SetKind(bkCancel);
  EXPECT_EQ(cancel->ModalResult, mrCancel);
  EXPECT_TRUE(cancel->Cancel);
}

}  // namespace
