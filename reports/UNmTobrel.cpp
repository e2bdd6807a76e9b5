/*
 * Builds the chain report form on top of the base report form and runs its two presentations, by
 * chain and by employee. The constructor lays out the controls and replaces several base handlers;
 * showing the form binds the chain query before the base start-up and the employee query after it.
 * Both queries live in the data module reached through Datos(), so the handlers need that module
 * to exist. The radio group decides which grid and selection button lie in front and which report
 * a run produces. A run extends the chain query's command text and puts it back whether it
 * succeeds or fails.
 */
#include "reports/UNmTobrel.h"

#include "platform/forms/DBGrids.h"
#include "platform/rtl/Exceptions.h"
#include "reports/DNmTobrel.h"

TFrmNmTobrel* FrmNmTobrel = nullptr;

using namespace forms;

namespace {

// The handlers fetch the module through here, so a missing one raises an error the application can
// show. The constructor tests the pointer itself, because the form can be built without the
// module.
TDtmNmTobrel& Datos() {
  if (!DtmNmTobrel) throw rtl::EInvalidOperation("El módulo de datos DtmNmTobrel no existe");
  return *DtmNmTobrel;
}

// The first list keeps the width the grid gives a column, the second gets 64. Columns follow the
// order of the lists: the chain grid shows SEC_CADE, then fourteen columns of 64.
void Columnas(pkg::TZenvarDBgrid* grid, std::initializer_list<const char*> anchoPropio,
              std::initializer_list<const char*> ancho64) {
  for (const char* campo : anchoPropio) grid->Columns().Add()->SetFieldName(campo);
  for (const char* campo : ancho64) {
    TColumn* c = grid->Columns().Add();
    c->SetFieldName(campo);
    c->SetWidth(64);
  }
}

}  // namespace

TFrmNmTobrel::TFrmNmTobrel(rtl::TComponent* owner) : TfrmFormaReporte(owner) {
  // The base constructor has already run its own description, so the inherited controls exist and
  // are only adjusted here.
  ConstruirDescripcion();
}

TFrmNmTobrel::~TFrmNmTobrel() {
  // Only the registered form clears the global; destroying another instance leaves the registered
  // one reachable.
  if (FrmNmTobrel == this) FrmNmTobrel = nullptr;
}

void TFrmNmTobrel::ConstruirDescripcion() {
  SetName("FrmNmTobrel");
  SetCaption("GESTIÓN ADMÓN. REC. HUMANOS - Nómina - Reporte Cadena de Encargos");
  SetClientWidth(690);
  SetLeft(199);
  SetTop(178);
  PnlFrmPrncpal->SetWidth(690);
  Panel2->SetWidth(688);
  ScBFrm->SetWidth(676);
  PnlStatus->SetWidth(676);
  GridPanel1->SetWidth(690);
  PnlMenu->SetWidth(503);
  PnlZenvaR->SetLeft(504);

  Label1->SetVisible(false);
  EdtTitulo->SetBounds(75, 107, 523, EdtTitulo->Height());
  EdtTitulo->SetVisible(false);
  PnlOkCancel->SetBounds(88, 296, 305, 45);
  DBQbe1->SetLeft(199);
  BitBtnPrelimin->SetLeft(23);
  BitBtnImprimir->SetLeft(118);
  BitBtnCancelar->SetBounds(515, 26, BitBtnCancelar->Width(), BitBtnCancelar->Height());
  BitBtnAyuda->SetBounds(515, -1, BitBtnAyuda->Width(), BitBtnAyuda->Height());

  DBGFrm->SetBounds(20, 70, 653, 220);
  DBGFrm->SetAnchors(akLeft | akTop | akRight);
  DBGFrm->SetColor(clInfoBk);
  DBGFrm->ReadOnly = true;
  DBGFrm->ColorFilaA = clInfoBk;
  DBGFrm->ColorFoco = clSilver;
  Columnas(DBGFrm, {"SEC_CADE"},
           {"COD_EMPL", "DtfApeEmpleado", "DtfNmbEmpleado", "NRO_CONT", "COD_EMRE", "NRO_CONR",
            "RMT_PLAR", "SUE_BASR", "COD_CARR", "IND_ACTI", "COD_EMOC", "NRO_CTOC",
            "DtfNmbEmplOrig", "DtfApeEmplOrig"});

  NotasZenvar->TituloForma = "Reporte cadena de encargos";
  NotasZenvar->Forma = "FrmNmTobrel";
  // The start-up overwrites both identities from the session state before it opens the connection.
  DCOMCnction->ServerGUID = "{162EF74F-2683-446A-8C3E-713D2A26A6AB}";
  DCOMCnction->ServerName = "ZNmTobrel.ZNmTobrelDmr";

  RadioGroup1 = Create<TRadioGroup>("RadioGroup1");
  RadioGroup1->SetParent(ScBFrm);
  RadioGroup1->SetBounds(16, 3, 653, 48);
  RadioGroup1->SetAnchors(akLeft | akTop | akRight);
  RadioGroup1->Items().Add("Cadena");
  RadioGroup1->Items().Add("Empleado");
  // Index 0 is the chain presentation. The click handler is bound further down, so this selection
  // does not run it.
  RadioGroup1->SetItemIndex(0);
  RadioGroup1->SetTabStop(true);
  RadioGroup1->SetTabOrder(3);

  LblNroRegistros = Create<TLabel>("LblNroRegistros");
  LblNroRegistros->SetParent(ScBFrm);
  LblNroRegistros->SetBounds(16, 53, 81, 14);
  LblNroRegistros->SetCaption("Nro. Registros: 0");

  DtsFrm2 = Create<data::TDataSource>("DtsFrm2");

  DBGFrm2 = Create<pkg::TZenvarDBgrid>("DBGFrm2");
  DBGFrm2->SetParent(ScBFrm);
  // Same bounds as DBGFrm, so that switching presentations swaps the grids in place.
  DBGFrm2->SetBounds(20, 70, 653, 220);
  DBGFrm2->SetAnchors(akLeft | akTop | akRight);
  DBGFrm2->SetDataSource(DtsFrm2);
  DBGFrm2->DefaultDrawing = false;
  DBGFrm2->Options = DBGFrm->Options;
  DBGFrm2->TitleFont().SetName("Arial");
  DBGFrm2->TitleFont().SetHeight(-11);
  DBGFrm2->TitleFont().SetColor(clBlack);
  DBGFrm2->ColorFilaA = clWhite;
  DBGFrm2->ColorFilaB = clInfoBk;
  DBGFrm2->ColorFoco = clHighlight;
  DBGFrm2->SetTabStop(true);
  DBGFrm2->SetTabOrder(4);
  Columnas(DBGFrm2, {"TIP_ENCA", "POR_ENCA"},
           {"NRO_CONT", "COD_EMPL", "NOM_EMPL", "APE_EMPL", "COD_CARG", "NOM_CARG", "SUE_BASI"});
  // The chain grid lies over the employee grid.
  DBGFrm->BringToFront();

  DBQbe2 = Create<pkg::TZYDBQbe>("DBQbe2");
  DBQbe2->Tag = 1;
  DBQbe2->SetParent(PnlOkCancel);
  DBQbe2->SetBounds(199, 9, 86, 28);
  DBQbe2->SetHint("Selección y ordenamientos");
  DBQbe2->SetCaption("&Selección");
  DBQbe2->Flat = true;
  DBQbe2->Glyph() = DBQbe1->Glyph();
  DBQbe2->NumGlyphs = 2;
  DBQbe2->PermiteFiltro = false;
  DBQbe2->ExcluirCampos().Add("COD_EMPR");
  DBQbe2->OnClick = [this](rtl::TObject* s) { DBQbe2Click(s); };
  DBQbe2->OnMouseEnter = [this](rtl::TObject* s) { ObjectMouseEnter(s); };
  DBQbe2->OnMouseLeave = [this](rtl::TObject* s) { ObjectMouseLeave(s); };
  DBQbe2->OnSetupParametros = [this] { DBQbe2SetupParametros(); };
  DBQbe1->BringToFront();

  auto* permiso = Create<pkg::YClientDataSet>("QryPermiso");
  permiso->ProviderName = "DtsPPermiso";
  permiso->SetRemoteServer(DCOMCnction);
  permiso->Company = 0;
  permiso->YAuditFields = false;

  // Without the module the form is still built, with unbound grids. FormCreate binds them again
  // and raises if the module is still missing.
  if (DtmNmTobrel) {
    DtsFrm->SetDataSet(DtmNmTobrel->QryNmCenca);
    DtsFrm2->SetDataSet(DtmNmTobrel->QryNmEncar2);
  }

  // This form's handlers take the place of the base form's.
  OnShow = [this](rtl::TObject* s) { FormCreate(s); };
  // Assigning an event drops the base handler. Base work goes on only where the new handler calls
  // it, as cmbEmpresaChange and FormCreate do.
  cmbEmpresa->OnChange = [this](rtl::TObject* s) { cmbEmpresaChange(s); };
  RadioGroup1->OnClick = [this](rtl::TObject* s) { RadioGroup1Click(s); };
  BitBtnPrelimin->OnClick = [this](rtl::TObject* s) { BtnReporteClick(s); };
  BitBtnImprimir->OnClick = [this](rtl::TObject* s) { BtnReporteClick(s); };
  Imprimir1->OnClick = [this](rtl::TObject* s) { BtnReporteClick(s); };
}

void TFrmNmTobrel::FormCreate(rtl::TObject* Sender) {
  // Set before the base start-up, which sends this code at login and shows it in the status bar.
  gStCodPrograma = "ZNmTobrel";
  // The start-up initialises the first selection button, fires the company
  // change and opens the grid's dataset: they must know the chain query.
  DBQbe1->SetDataset(Datos().QryNmCenca);
  DtsFrm->SetDataSet(Datos().QryNmCenca);
  TfrmFormaReporte::FormCreate(Sender);
  // The start-up initialises and opens the first button's query only. These lines also run when it
  // returns early, but not when it raises.
  DBQbe2->SetDataset(Datos().QryNmEncar2);
  DtsFrm2->SetDataSet(Datos().QryNmEncar2);
  // The start-up gave the second button the module's glyph and a square size.
  DBQbe2->SetWidth(86);
  DBQbe2->Flat = true;
  DBQbe2->SetParentFont(true);
  DBQbe2->SetParentShowHint(true);
  DBQbe2->ParentBiDiMode = true;
  DBQbe2->ParentCustomHint = true;
  DBQbe2->Transparent = true;
}

void TFrmNmTobrel::cmbEmpresaChange(rtl::TObject* Sender) {
  // The base handler runs first: it puts the chosen company's code in Application()->Tag, which
  // the parameter below reads.
  TfrmFormaReporte::cmbEmpresaChange(Sender);
  pkg::YClientDataSet* empresa = Datos().QryGnEmpre;
  empresa->Close();
  empresa->Params()
      .ParamByName("PSM_COD_EMPR")
      .SetAsSmallInt(static_cast<int16_t>(Application()->Tag));
  empresa->Open();
}

// Closes the query of the presentation being left. The one coming to the front is not opened here.
void TFrmNmTobrel::RadioGroup1Click(rtl::TObject* /*Sender*/) {
  if (RadioGroup1->ItemIndex() == 0) {
    DBQbe1->BringToFront();
    DBQbe2->SendToBack();
    Datos().QryNmEncar2->Close();
    DBGFrm->Show();
    DBGFrm2->Hide();
  }
  if (RadioGroup1->ItemIndex() == 1) {
    DBQbe2->BringToFront();
    DBQbe1->SendToBack();
    Datos().QryNmCenca->Close();
    DBGFrm2->Show();
    DBGFrm->Hide();
  }
}

void TFrmNmTobrel::BtnReporteClick(rtl::TObject* Sender) {
  TDtmNmTobrel& datos = Datos();
  pkg::YClientDataSet* q = datos.QryNmCenca;
  const std::string texto = q->CommandText();
  // The run only reads: the look-ups that every row repeats (a chain's head,
  // the organisation levels) travel once each.
  data::TReadOnlyRun lectura(q->RemoteServer());
  try {
    q->DisableControls();
    try {
      q->Close();
      // The rows come grouped by chain, the highest SUE_BASI first within each. The stored text
      // must not end in an ordering clause of its own.
      q->SetCommandText(q->CommandText() + " order by SEC_CADE asc, SUE_BASI desc ");
      q->Open();
      q->First();
    } catch (...) {
      // Balances DisableControls before the error goes on; otherwise the bound controls would stay
      // frozen.
      q->EnableControls();
      throw;
    }
    q->EnableControls();
    if (RadioGroup1->ItemIndex() == 0 &&
        (Sender == BitBtnPrelimin || Sender == BitBtnImprimir || Sender == Imprimir1 ||
         Sender == PresentacinPreliminar1))
      // Printing is done from the preview, whichever command asked.
      datos.frxRNmTobrel->ShowReport(true);
    if (RadioGroup1->ItemIndex() == 1) datos.GenerarReporte();
  } catch (...) {
    // Closed before the text goes back, so that the query is never left open on the ordered text.
    q->Close();
    q->SetCommandText(texto);
    throw;
  }
  q->Close();
  q->SetCommandText(texto);
}

void TFrmNmTobrel::DBQbe2Click(rtl::TObject* /*Sender*/) {}

void TFrmNmTobrel::DBQbe2SetupParametros() {
  // Application()->Tag holds the company last chosen in the combo, so the selection follows the
  // current company.
  Datos()
      .QryNmEncar2->Params()
      .ParamByName("P_COD_EMPR")
      .SetAsSmallInt(static_cast<int16_t>(Application()->Tag));
}

std::string TFrmNmTobrel::CodiUsua() const { return gStCodUsuario; }

// Zero until the start-up has stored the number the login returned.
int32_t TFrmNmTobrel::getSessionID() const { return gInSesion; }
