#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/data/ClientDataSet.h"
#include "platform/forms/DBCtrls.h"
#include "platform/forms/DBGrids.h"
#include "platform/forms/Forms.h"

using namespace forms;
using rtl::Variant;

namespace {

// A company table in memory behind a data source, as the status bar and the
// grids of the report form read theirs.
struct Companies {
  rtl::TComponent owner;
  data::TClientDataSet* cds = owner.Create<data::TClientDataSet>("CdsGnEmpre");
  data::TDataSource* dts = owner.Create<data::TDataSource>("DtsGnEmpre");
  Companies() {
    cds->FieldDefs().Add("COD_EMPR", data::ftSmallint, 0, true);
    cds->FieldDefs().Add("INI_EMPR", data::ftString, 10);
    cds->FieldDefs().Add("act_usua", data::ftString, 8);
    cds->CreateDataSet();
    cds->AppendRecord({1, "ZEN", "ana"});
    cds->AppendRecord({2, "SUR", "luis"});
    cds->First();
    cds->FieldByName("INI_EMPR")->DisplayLabel = "Iniciales";
    dts->SetDataSet(cds);
  }
};

TEST(DBGrid, ColumnsAppendedAtRunTimeBindToFieldsFoundByName) {
  Companies c;
  auto* grid = c.owner.Create<TDBGrid>("DBGFrm");
  grid->SetDataSource(c.dts);
  // Without stored columns the grid shows every visible field.
  EXPECT_EQ(grid->ColumnTitles(), (std::vector<std::string>{"COD_EMPR", "Iniciales", "act_usua"}));

  TColumn* stored = grid->Columns().Add();
  stored->SetFieldName("INI_EMPR");
  stored->SetWidth(90);
  grid->Columns().Add()->SetField(c.cds->FieldByName("act_usua"));
  TColumn* titled = grid->Columns().Add();
  titled->SetFieldName("COD_EMPR");
  titled->SetTitleCaption("Código");
  EXPECT_EQ(grid->ColumnTitles(), (std::vector<std::string>{"Iniciales", "act_usua", "Código"}));
  EXPECT_EQ(grid->Columns()[1]->FieldName(), "act_usua");
  EXPECT_EQ(grid->Columns()[1]->Width(), TColumn::DefaultWidth);
  EXPECT_EQ(grid->Columns()[0]->Width(), 90);
  EXPECT_EQ(grid->Columns()[2]->Field(), c.cds->FieldByName("COD_EMPR"));
  EXPECT_THROW(grid->Columns()[3], rtl::EListError);

  // A column bound to a field that is gone falls back to its name.
  auto* other = c.owner.Create<TDBGrid>("DBGFrm2");
  TColumn* missing = other->Columns().Add();
  missing->SetFieldName("NO_SUCH");
  EXPECT_EQ(missing->Field(), nullptr);
  EXPECT_EQ(missing->TitleCaption(), "NO_SUCH");
}

TEST(DBGrid, ADraggedColumnWidthGoesToTheStoredColumnWhenTheGridAllowsIt) {
  Companies c;
  auto* grid = c.owner.Create<TDBGrid>("DBGFrm");
  grid->SetDataSource(c.dts);
  grid->Options |= dgColumnResize;
  // Columns that follow the fields have no width of their own to keep.
  EXPECT_FALSE(grid->SetDrawColumnWidth(0, 90));
  for (const char* name : {"COD_EMPR", "INI_EMPR", "act_usua"}) grid->Columns().Add()->SetFieldName(name);
  grid->Columns()[1]->Visible = false;
  // Drawn column 1 is the stored third one: the hidden one is not drawn.
  EXPECT_TRUE(grid->SetDrawColumnWidth(1, 90));
  EXPECT_EQ(grid->Columns()[2]->Width(), 90);
  EXPECT_EQ(grid->Columns()[1]->Width(), TColumn::DefaultWidth);
  EXPECT_TRUE(grid->SetDrawColumnWidth(0, -5));
  EXPECT_EQ(grid->DrawColumns()[0].Width, 1) << "never narrower than a pixel";
  EXPECT_FALSE(grid->SetDrawColumnWidth(2, 90));
  EXPECT_FALSE(grid->SetDrawColumnWidth(-1, 90));
  grid->Options &= ~dgColumnResize;
  EXPECT_FALSE(grid->SetDrawColumnWidth(0, 50));
  EXPECT_EQ(grid->DrawColumns()[0].Width, 1);
}

TEST(DBGrid, TabMovesBetweenColumnsWithItsOptionAndTheDataSourceMayGo) {
  Companies c;
  auto* grid = c.owner.Create<TDBGrid>("DBGFrm");
  grid->SetDataSource(c.dts);
  char key = '\t';
  grid->KeyPress(key);
  EXPECT_EQ(key, 0);
  EXPECT_EQ(grid->SelectedField(), c.cds->FieldByName("INI_EMPR"));
  for (int i = 0; i < 3; ++i) {
    key = '\t';
    grid->KeyPress(key);
  }
  EXPECT_EQ(grid->SelectedIndex(), 2);  // stays at the last column

  grid->Options &= ~dgTabs;
  EXPECT_FALSE(grid->WantsKey('\t'));
  key = '\t';
  grid->KeyPress(key);
  EXPECT_EQ(key, '\t');  // left to the form

  delete c.dts;
  EXPECT_EQ(grid->DataSource(), nullptr);
  EXPECT_EQ(grid->DataSet(), nullptr);
}

TEST(DBText, ShowsTheFieldOfTheCurrentRowAndFollowsTheDataset) {
  Companies c;
  auto* dbt = c.owner.Create<TDBText>("dbtEmpresa");
  dbt->SetDataSource(c.dts);
  EXPECT_EQ(dbt->Caption(), "");  // no field yet
  dbt->SetDataField("INI_EMPR");
  EXPECT_EQ(dbt->Caption(), "ZEN");
  c.cds->Next();
  EXPECT_EQ(dbt->Caption(), "SUR");
  c.cds->Edit();
  c.cds->FieldByName("INI_EMPR")->SetAsString("NOR");
  c.cds->Post();
  EXPECT_EQ(dbt->Caption(), "NOR");
  const std::string packet = c.cds->XMLData();
  c.cds->Close();
  EXPECT_EQ(dbt->Caption(), "");
  c.cds->SetXMLData(packet);
  EXPECT_EQ(dbt->Caption(), "ZEN");
  delete c.dts;
  EXPECT_EQ(dbt->DataSource(), nullptr);
}

}  // namespace
