/*
 * Gives report forms their common frame: the controls, the session start-up, the company choice,
 * error display, grid colours and export. The constructor builds the components and binds the
 * events; showing the form runs FormCreate, which logs in to the server, checks access, fills the
 * company list and opens the main grid. The load arguments arrive through global variables that
 * must be set before the form is shown and that later handlers go on reading. The chosen company
 * travels as Application()->Tag and gStCodEmpresa. A derived form replaces handlers and supplies
 * the program code and the main query.
 */
#include "shell/UPARAREP.h"

#include <exception>
#include <vector>

#include "package/TFrmGnAcerc.h"
#include "package/TZNavegador.h"
#include "package/TZNivel.h"
#include "package/TZPField.h"
#include "package/TZPQuery.h"
#include "package/TZyDivPol.h"
#include "package/TZyFecha.h"
#include "package/TZyHora.h"
#include "platform/forms/DBGrids.h"
#include "platform/forms/Resources.h"
#include "platform/os/DynLib.h"
#include "platform/os/Registry.h"
#include "platform/os/System.h"
#include "platform/report/Preview.h"
#include "platform/report/Report.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/OleStr.h"
#include "platform/rtl/Paths.h"
#include "platform/rtl/SysUtils.h"

// The load call fills this group before the form exists. The start-up later replaces
// gStTipoUsuario with the server's answer and rewrites gStFechaInicio in the session's date
// format.
std::string gStProtocolo;
std::string gStParamLogin0;
std::string gStServidorApp;
std::string gStParamUsuario;
std::string gStParamLogin2;
std::string gStTipoUsuario;
std::string gStFiltro;
// Null until a load brings a filter that is not blank; then it holds the tokens left over from
// that filter.
std::unique_ptr<rtl::TStringList> gSlTokensFiltro;
std::string gStSesionHost;
std::string gStFechaInicio;
std::string gStServerGuid;
std::string gStServerName;
std::string gStServerGuidNet;
std::string gStServerNameNet;
std::string gStServerPublicT;

// Comes from the derived form, not from the load call, and must be set before the start-up sends
// it at login.
std::string gStCodPrograma;
std::string gStDireccionIP;
std::string gStNomUsuarioWin;
std::string gStCodUsuario;
std::string gStDatoLogin2;
std::string gStCodEmpresa;
// The company the session was handed over with. It stays fixed while gStCodEmpresa follows the
// combo, and the status panels change colour when the two differ.
std::string gStEmpresaInicial;
std::string gStLetraTipo;
// 1-based position of the type letter inside gStTipoUsuario; ValidarPermisos counts from it.
int16_t gSmPosTipo = 0;
// True only for user type A. It adds the audit columns to the grid and to the exports.
bool gBoAuditoria = false;
std::string gStMotor;
std::string gStBaseDatos;
std::string gStServidorBD;
int32_t gInSesion = 0;
// Set by the colour commands; FormClose asks about saving only when it is true.
bool gBoColoresCambiados = false;
uintptr_t gHwAdmonTareas = 0;

using rtl::Variant;
using namespace forms;

// The address of a static variable of this module identifies the module that contains it. Pictures
// are registered and looked up under the same handle, whatever program hosts the module.
forms::HINST HInstance() {
  static const char anchor = 0;
  return ModuleOf(&anchor);
}

namespace {

// --- the module's pictures ----------------------------------------------------
// Glyph bitmaps hold two 25 x 25 images side by side: normal, then disabled.

std::vector<uint8_t> Glifo(uint32_t color, int images) {
  // Draws a 17 x 17 square, pixels 4 to 20, in each 25 x 25 cell. With two images the bitmap is 50
  // wide: the square at x 4 to 20 has the given colour, the one at x 29 to 45 is grey.
  TBitmap b(25 * images, 25);
  for (int i = 0; i < images; ++i) {
    const uint32_t c = i == 0 ? color : 0xFFA0A0A0u;
    for (int y = 4; y < 21; ++y)
      for (int x = 4; x < 21; ++x) b.SetPixel(i * 25 + x, y, c);
  }
  return b.SaveToBytes();
}

std::vector<uint8_t> Imagen(int width, int height, uint32_t color) {
  // Paints diagonal bands four pixels wide: on the first row x 0 to 3 take the colour, x 4 to 7
  // are white, and so on.
  TBitmap b(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) b.SetPixel(x, y, (x + y) % 8 < 4 ? color : 0xFFFFFFFFu);
  return b.SaveToBytes();
}

struct RecursosModulo {
  RecursosModulo() {
    const HINST h = HInstance();
    const std::pair<const char*, uint32_t> glifos[] = {
        {"ZPFIELD", 0xFF2060C0u},  {"FECHA", 0xFF20A040u},  {"ZPQUERY", 0xFF4080E0u},
        {"ZyDivPol", 0xFFC08020u}, {"ZyHora", 0xFF8040C0u}, {"QBE", 0xFF2090A0u},
        {"ZNivel", 0xFFA03030u}};
    for (const auto& [name, color] : glifos)
      RegisterResource(h, TResourceType::Bitmap, name, Glifo(color, 2));
    RegisterResource(h, TResourceType::Bitmap, "NOTAS", Glifo(0xFFE0E060u, 1));
    RegisterResource(h, TResourceType::Bitmap, "NOTASB", Glifo(0xFFE06020u, 1));
  }
};
// Built during the module's static initialisation, so the pictures are registered before the load
// call can create a form that asks for them.
const RecursosModulo recursos;

// The error library's entry: window, title, kind, an unused pointer and the
// exception object (null when what was raised is not one).
using TPGnMostrarError = void (*)(uintptr_t hwnd, const rtl::WideChar* titulo,
                                  const rtl::WideChar* tipo, void* reservado, rtl::Exception* e);
// The parameter library: the menu's hand-off token, read and replaced.
using TGetParams = rtl::BSTR (*)();
using TSetParams = void (*)(rtl::BSTR valor);

// The character at a 1-based position, or empty outside the text.
std::string Caracter(const std::string& s, int pos) {
  // Outside the text the answer is empty, so a caller comparing it with a letter simply gets no
  // match. For "12C", position 3 gives "C" and position 8 gives an empty text.
  if (pos < 1 || pos > static_cast<int>(s.size())) return {};
  return std::string(1, s[static_cast<size_t>(pos - 1)]);
}

void CursorPorDefecto() { Screen()->SetCursor(crDefault); }

// Places a control of the description on its parent.
TControl* Colocar(TControl* c, TWinControl* parent, int left, int top, int width, int height) {
  c->SetParent(parent);
  c->SetBounds(left, top, width, height);
  return c;
}

// Colocar returns the pointer it was given, so the cast back to T is exact. It lets a member be
// created, placed and assigned in one statement without losing its class.
template <class T>
T* Colocado(T* p, TWinControl* parent, int left, int top, int width, int height) {
  return static_cast<T*>(Colocar(p, parent, left, top, width, height));
}

void PanelEstado(TPanel* p) {
  p->BevelInner = bvLowered;
  p->BevelOuter = bvSpace;
}

// The owner decides the item's lifetime, the parent its place in the menu; items appear in the
// order of the calls.
TMenuItem* Item(rtl::TComponent* owner, const std::string& name, const std::string& caption,
                TMenuItem* parent) {
  auto* m = owner->Create<TMenuItem>(name);
  m->Caption = caption;
  parent->Add(m);
  return m;
}

// The result holds two images, so the button that takes it needs NumGlyphs set to 2.
TBitmap GlifoDoble(uint32_t color) {
  TBitmap b;
  b.LoadFromBytes(Glifo(color, 2));
  return b;
}

}  // namespace

// --- the form's description ----------------------------------------------------

TfrmFormaReporte::TfrmFormaReporte(rtl::TComponent* owner) : pkg::TFrmCliAncestro(owner) {
  // Inside this constructor the base version runs even when a derived class has a description of
  // its own; the derived constructor runs that one afterwards.
  ConstruirDescripcion();
}

TfrmFormaReporte::~TfrmFormaReporte() {
  // The application object outlives the form: its events must not reach it.
  if (eventosPropios_) {
    // Reached only when AsignarEventosAplicacion has saved the earlier handlers. Without that
    // condition a form that was never started would replace the application's handlers with empty
    // ones.
    Application()->OnHint = hintAnterior_;
    Application()->OnException = excepcionAnterior_;
  }
  // ObtenerNombreMaquina normally leaves this null, and deleting null does nothing.
  delete[] gStMachine;
}

// Parents are created before the controls placed on them, and DCOMCnction before the datasets that
// take it as their server. Keep that order when adding components.
void TfrmFormaReporte::ConstruirDescripcion() {
  SetName("frmFormaReporte");
  SetCaption("GESTION FINANCIERA - Modulo - programa");
  SetAlign(alClient);
  BorderStyle = bsNone;
  BorderIcons = biSystemMenu | biMinimize;
  SetClientWidth(789);
  SetClientHeight(450);
  SetColor(clBtnFace);
  Font().SetName("Arial");
  Font().SetHeight(-11);
  Font().SetColor(clBlack);
  Icon.LoadFromBytes(Imagen(48, 48, 0xFF1F4E9Cu));
  // Lets the form see a key before the focused control does, which FormKeyPress needs to take over
  // Tab.
  KeyPreview = true;

  GridPanel1 = Create<TGridPanel>("GridPanel1");
  GridPanel1->SetParent(this);
  GridPanel1->SetHeight(63);
  GridPanel1->SetAlign(alTop);
  GridPanel1->ShowCaption = false;
  // The second column keeps 185 for the picture and the first takes the rest, about 604 at the
  // initial width of 789.
  GridPanel1->ColumnCollection() = {{ssPercent, 100}, {ssAbsolute, 185}};
  GridPanel1->RowCollection() = {{ssPercent, 100}};

  PnlMenu = Create<TPanel>("PnlMenu");
  GridPanel1->SetCell(PnlMenu, 0, 0);
  PnlMenu->SetAlign(alClient);

  cmbEmpresa = Colocado(Create<pkg::TZyCmbCodigo>("cmbEmpresa"), PnlMenu, 10, 19, 444, 22);
  cmbEmpresa->Style = csDropDownList;
  cmbEmpresa->SetColor(clInfoBk);
  cmbEmpresa->Font().SetName("Arial");
  cmbEmpresa->Font().SetHeight(-11);
  cmbEmpresa->Font().SetColor(clBlack);
  cmbEmpresa->Font().SetStyle(fsBold);
  cmbEmpresa->SetTabStop(true);
  cmbEmpresa->SetTabOrder(0);
  cmbEmpresa->OnChange = [this](rtl::TObject* s) { cmbEmpresaChange(s); };

  NotasZenvar = Colocado(Create<pkg::TZNotas>("NotasZenvar"), PnlMenu, 456, 16, 28, 28);
  NotasZenvar->Flat = true;
  NotasZenvar->SetHint("Notas Zenvar");
  NotasZenvar->SetShowHint(true);
  NotasZenvar->OnClick = [this](rtl::TObject* s) { NotasZenvarClick(s); };
  EngancharHover(NotasZenvar);

  PnlZenvaR = Create<TPanel>("PnlZenvaR");
  GridPanel1->SetCell(PnlZenvaR, 1, 0);
  PnlZenvaR->SetAlign(alClient);
  PnlZenvaR->BevelInner = bvLowered;
  PnlZenvaR->BevelOuter = bvSpace;

  ImgZenvar = Create<TImage>("ImgZenvar");
  ImgZenvar->SetParent(PnlZenvaR);
  ImgZenvar->SetAlign(alClient);
  ImgZenvar->Picture().LoadFromBytes(Imagen(183, 60, 0xFF1F4E9Cu));
  ImgZenvar->Stretch = true;
  ImgZenvar->SetHint("Acerca de ZenvaR");
  ImgZenvar->SetShowHint(true);
  ImgZenvar->OnClick = [this](rtl::TObject* s) { ImgZenvaRClick(s); };
  EngancharHover(ImgZenvar);

  PnlFrmPrncpal = Create<TPanel>("PnlFrmPrncpal");
  PnlFrmPrncpal->SetParent(this);
  PnlFrmPrncpal->SetAlign(alClient);

  Panel2 = Create<TPanel>("Panel2");
  Panel2->SetParent(PnlFrmPrncpal);
  Panel2->SetAlign(alClient);
  Panel2->BevelInner = bvLowered;
  Panel2->BorderWidth = 4;

  ScBFrm = Create<TScrollBox>("ScBFrm");
  ScBFrm->SetParent(Panel2);
  ScBFrm->SetHeight(351);
  ScBFrm->SetAlign(alTop);
  ScBFrm->BorderStyle = bsNone;
  ScBFrm->AutoScroll = false;
  ScBFrm->VertScrollBar.Visible = false;
  ScBFrm->HorzScrollBar.Margin = 6;
  ScBFrm->VertScrollBar.Margin = 6;

  Label1 = Create<TLabel>("Label1");
  Label1->SetParent(ScBFrm);
  Label1->SetLeft(26);
  Label1->SetTop(10);
  Label1->SetCaption("Subtítulo Reporte");

  EdtTitulo = Colocado(Create<TEdit>("EdtTitulo"), ScBFrm, 26, 25, 617, 22);
  EdtTitulo->SetTabStop(true);
  EdtTitulo->SetTabOrder(1);

  // Has no dataset yet. A derived form attaches its main query before the start-up, and
  // AbrirGrilla opens whatever is attached.
  DtsFrm = Create<data::TDataSource>("DtsFrm");

  DBGFrm = Colocado(Create<pkg::TZenvarDBgrid>("DBGFrm"), ScBFrm, 26, 64, 617, 217);
  DBGFrm->SetDataSource(DtsFrm);
  DBGFrm->DefaultDrawing = false;
  DBGFrm->Options = dgEditing | dgAlwaysShowEditor | dgTitles | dgIndicator | dgColumnResize |
                    dgColLines | dgRowLines | dgTabs | dgConfirmDelete | dgCancelOnExit |
                    dgTitleClick | dgTitleHotTrack;
  DBGFrm->TitleFont().SetName("Arial");
  DBGFrm->TitleFont().SetHeight(-11);
  DBGFrm->TitleFont().SetColor(clBlack);
  DBGFrm->ColorFilaA = clWhite;
  DBGFrm->ColorFilaB = clWhite;
  DBGFrm->ColorFoco = clBlue;
  DBGFrm->SetTabStop(true);

  PnlOkCancel = Colocado(Create<TPanel>("PnlOkCancel"), ScBFrm, 170, 294, 327, 43);
  PnlOkCancel->BevelInner = bvLowered;

  BitBtnPrelimin = Colocado(Create<TBitBtn>("BitBtnPrelimin"), PnlOkCancel, 25, 9, 89, 28);
  BitBtnPrelimin->SetCaption("&Preliminar");
  BitBtnPrelimin->SetHint("Presentación Preliminar");
  BitBtnPrelimin->Default = true;
  BitBtnPrelimin->Glyph() = GlifoDoble(0xFF3070B0u);
  BitBtnPrelimin->NumGlyphs = 2;
  BitBtnPrelimin->SetTabStop(true);
  BitBtnPrelimin->SetTabOrder(0);
  EngancharHover(BitBtnPrelimin);

  BitBtnImprimir = Colocado(Create<TBitBtn>("BitBtnImprimir"), PnlOkCancel, 126, 9, 75, 28);
  BitBtnImprimir->SetCaption("&Imprimir");
  BitBtnImprimir->SetHint("Imprimir");
  BitBtnImprimir->ModalResult = mrOk;
  BitBtnImprimir->Glyph() = GlifoDoble(0xFF505050u);
  BitBtnImprimir->NumGlyphs = 2;
  BitBtnImprimir->SetTabStop(true);
  BitBtnImprimir->SetTabOrder(1);
  EngancharHover(BitBtnImprimir);

  DBQbe1 = Colocado(Create<pkg::TZYDBQbe>("DBQbe1"), PnlOkCancel, 215, 9, 86, 28);
  DBQbe1->SetCaption("&Selección");
  DBQbe1->SetHint("Selección y ordenamientos");
  DBQbe1->Flat = true;
  DBQbe1->Glyph() = GlifoDoble(0xFF2090A0u);
  DBQbe1->NumGlyphs = 2;
  DBQbe1->PermiteFiltro = false;
  EngancharHover(DBQbe1);

  BitBtnAyuda = Colocado(Create<TBitBtn>("BitBtnAyuda"), PnlOkCancel, 318, 9, 75, 25);
  BitBtnAyuda->SetKind(bkHelp);
  // The caption follows SetKind, so this text is the one that stays.
  BitBtnAyuda->SetCaption("Ay&uda");
  BitBtnAyuda->SetHint("Ayuda");
  BitBtnAyuda->SetVisible(false);
  BitBtnAyuda->SetTabStop(true);
  BitBtnAyuda->SetTabOrder(2);
  BitBtnAyuda->OnClick = [this](rtl::TObject* s) { BitBtnAyudaClick(s); };

  BitBtnCancelar = Colocado(Create<TBitBtn>("BitBtnCancelar"), PnlOkCancel, 325, 9, 78, 26);
  BitBtnCancelar->SetKind(bkCancel);
  BitBtnCancelar->SetCaption("&Cancelar");
  BitBtnCancelar->SetHint("Cancelar Proceso");
  BitBtnCancelar->SetShowHint(true);
  BitBtnCancelar->SetVisible(false);
  BitBtnCancelar->SetTabStop(true);
  BitBtnCancelar->SetTabOrder(3);
  BitBtnCancelar->OnClick = [this](rtl::TObject* s) { BitBtnCancelarClick(s); };

  PnlStatus = Create<TPanel>("PnlStatus");
  PnlStatus->SetParent(Panel2);
  // Stored below the scroll box: of the two aligned to the top, it comes second.
  PnlStatus->SetBounds(5, 356, 779, 22);
  PnlStatus->SetAlign(alTop);

  PnlHint = Colocado(Create<TPanel>("PnlHint"), PnlStatus, 3, 3, 270, 17);
  // The idle text, which RestaurarHint puts back when the mouse leaves a control.
  PnlHint->SetCaption(kTextoReposo);
  PnlHint->Font().SetName("Arial");
  PnlHint->Font().SetHeight(-11);
  PnlHint->Font().SetColor(clBlack);
  PnlHint->Font().SetStyle(fsItalic);
  PanelEstado(PnlHint);

  pnlEmpresa = Colocado(Create<TPanel>("pnlEmpresa"), PnlStatus, 273, 3, 97, 17);
  PanelEstado(pnlEmpresa);

  DtsGnEmpre = Create<data::TDataSource>("DtsGnEmpre");
  dbtEmpresa = Colocado(Create<TDBText>("dbtEmpresa"), pnlEmpresa, 3, 2, 90, 13);
  dbtEmpresa->Alignment = taCenter;
  dbtEmpresa->SetDataSource(DtsGnEmpre);
  dbtEmpresa->SetDataField("INI_EMPR");

  pnlUsuario = Colocado(Create<TPanel>("pnlUsuario"), PnlStatus, 370, 3, 212, 17);
  PanelEstado(pnlUsuario);
  pnlPrograma = Colocado(Create<TPanel>("pnlPrograma"), PnlStatus, 582, 3, 73, 17);
  PanelEstado(pnlPrograma);
  pnlMotor = Colocado(Create<TPanel>("pnlMotor"), PnlStatus, 655, 3, 10, 17);
  PanelEstado(pnlMotor);
  // The panel paints its own background, so that the colour MostrarInfoBde gives it for the
  // database engine can show.
  pnlMotor->ParentBackground = false;

  // Main menu.
  MnPrincipal = Create<TMainMenu>("MnPrincipal");
  Archivo1 = Item(this, "Archivo1", "&Archivo", MnPrincipal->Items());
  PresentacinPreliminar1 =
      Item(this, "PresentacinPreliminar1", "Presentación Preliminar", Archivo1);
  PrepararPgina1 = Item(this, "PrepararPgina1", "Preparar Página ...", Archivo1);
  Imprimir1 = Item(this, "Imprimir1", "Imprimir ...", Archivo1);
  for (TMenuItem* m : {PresentacinPreliminar1, PrepararPgina1, Imprimir1})
    m->Bitmap().LoadFromBytes(Imagen(16, 16, 0xFF3070B0u));
  Exportar1 = Item(this, "Exportar1", "E&xportar", Archivo1);
  Texto1 = Item(this, "Texto1", "Texto", Exportar1);
  Dbase1 = Item(this, "Dbase1", "Dbase", Exportar1);
  Paradox1 = Item(this, "Paradox1", "Paradox", Exportar1);
  // An item of 64 blanks that keeps InfoBde apart from the file menu. MostrarInfoBde fills the
  // caption of InfoBde once the login has answered.
  Vacio01 = Item(this, "Vacio01", std::string(64, ' '), MnPrincipal->Items());
  InfoBde = Item(this, "InfoBde", "", MnPrincipal->Items());
  SetMenu(MnPrincipal);

  ColorGrilla = Create<TColorDialog>("ColorGrilla");

  PpMGrilla = Create<TPopupMenu>("PpMGrilla");
  ColorFoco1 = Item(this, "ColorFoco1", "Color Foco", PpMGrilla->Items());
  DesactivarColores1 = Item(this, "DesactivarColores1", "Desactivar Colores", PpMGrilla->Items());
  ColoresDefault1 = Item(this, "ColoresDefault1", "Colores Default", PpMGrilla->Items());
  ColorFilaA1 = Item(this, "ColorFilaA1", "Color Fila A", PpMGrilla->Items());
  ColorFilaB1 = Item(this, "ColorFilaB1", "Color Fila B", PpMGrilla->Items());

  Exportar = Create<TSaveDialog>("Exportar");
  Exportar->DefaultExt = "txt";
  Exportar->Filter = "Todos los Archivos|*.*|Texto|*.txt|DBase|*.dbf";
  Exportar->Title = "ZenvaR - Exportar ";

  DCOMCnction = Create<pkg::YDCOMConnection>("DCOMCnction");

  QryGnUempr = Create<pkg::YClientDataSet>("QryGnUempr");
  QryGnUempr->ProviderName = "DtsPGnUempr";
  QryGnUempr->SetRemoteServer(DCOMCnction);
  QryGnUempr->Params().CreateParam(data::ftString, "P_COD_USUA", data::ptInput);
  QryGnUempr->Company = 0;
  QryGnUempr->YAuditFields = false;

  // Modal windows pass through these two events, which disable the form and its grids and enable
  // them again.
  ApplicationEvents = Create<TApplicationEvents>("ApplicationEvents");
  ApplicationEvents->OnModalBegin = [this](rtl::TObject* s) { ApplicationEventsModalBegin(s); };
  ApplicationEvents->OnModalEnd = [this](rtl::TObject* s) { ApplicationEventsModalEnd(s); };

  CdsGnEmpre = Create<data::TClientDataSet>("CdsGnEmpre");
  CdsGnEmpre->ProviderName = "DtsGnEmpre";
  CdsGnEmpre->SetRemoteServer(DCOMCnction);
  // cmbEmpresaChange looks this parameter up by name before opening the dataset, so it has to
  // exist from the start.
  CdsGnEmpre->Params().CreateParam(data::ftSmallint, "PSM_COD_EMPR", data::ptInput);
  {
    // These fields fix the columns before the dataset is ever opened. Each is a component named by
    // dataset and column, such as CdsGnEmpreNOM_EMPR.
    auto* f =
        data::NewField<data::TSmallintField>(this, "CdsGnEmpreCOD_EMPR", CdsGnEmpre, "COD_EMPR");
    f->Required = true;
    auto* ini =
        data::NewField<data::TStringField>(this, "CdsGnEmpreINI_EMPR", CdsGnEmpre, "INI_EMPR", 10);
    ini->SetFixedChar(true);
    ini->Required = true;
    auto* nom =
        data::NewField<data::TStringField>(this, "CdsGnEmpreNOM_EMPR", CdsGnEmpre, "NOM_EMPR", 80);
    nom->SetFixedChar(true);
    nom->Required = true;
    data::NewField<data::TBlobField>(this, "CdsGnEmpreBMP_REPO", CdsGnEmpre, "BMP_REPO");
    data::NewField<data::TFloatField>(this, "CdsGnEmpreNIT_EMPR", CdsGnEmpre, "NIT_EMPR")
        ->Required = true;
    data::NewField<data::TSmallintField>(this, "CdsGnEmprePAI_EMPR", CdsGnEmpre, "PAI_EMPR");
  }
  DtsGnEmpre->SetDataSet(CdsGnEmpre);

  // The start-up hangs on the showing, not on the construction, so a derived constructor can still
  // replace this handler and adjust the controls first.
  OnShow = [this](rtl::TObject* s) { FormCreate(s); };
  OnClose = [this](rtl::TObject* s, TCloseAction& a) { FormClose(s, a); };
  OnKeyPress = [this](rtl::TObject* s, char& k) { FormKeyPress(s, k); };
  // Comes last, when the components and events that the start-up relies on are in place.
  SetVisible(true);
}

// Accepts any object and ignores what is not a control, so callers need not test first. It
// replaces mouse handlers the control already had.
void TfrmFormaReporte::EngancharHover(rtl::TObject* component) {
  auto* c = dynamic_cast<TControl*>(component);
  if (!c) return;
  c->OnMouseEnter = [this](rtl::TObject* s) { ObjectMouseEnter(s); };
  c->OnMouseLeave = [this](rtl::TObject* s) { ObjectMouseLeave(s); };
}

// --- the session start-up ---------------------------------------------------------

void TfrmFormaReporte::FormCreate(rtl::TObject* /*Sender*/) {
  // The order of the steps matters: the session parameters configure the connection before it
  // opens, the login result feeds the access checks, and the grid opens only once a company is
  // chosen. An early return leaves the later steps undone, so menus, formats and company may be
  // unset.
  TApplication* app = Application();
  app->Title = NotasZenvar->TituloForma;
  {
    // ObtenerDireccionesIP hands over ownership of the list; the block frees it once the first
    // address is taken.
    std::unique_ptr<rtl::TStringList> direcciones(ObtenerDireccionesIP());
    gStDireccionIP = direcciones->Get(0);
  }
  DBQbe1->Flat = false;
  PrepararComponentes();
  CargarParametrosSesion();
  // Bound before the connection opens, so that errors in connecting and logging in already reach
  // AppException.
  AsignarEventosAplicacion();

  DCOMCnction->Open();
  // With another protocol the connection leads to the bridge, which has to learn the protocol and
  // the application server's name before the login goes through it.
  if (gStProtocolo != "DCOM") {
    Variant protocolo(gStProtocolo), servidor(gStServidorApp);
    DCOMCnction->AppServer().Call("Set_Appserver", protocolo, servidor);
  }

  // Bounds are inclusive, so this makes eight elements. The server reads them by position: a new
  // value must not shift the others.
  Variant parametros = rtl::VarArrayCreate(0, 7);
  parametros[0] = gStParamLogin0;
  parametros[1] = gStCodUsuario;
  parametros[2] = gStDatoLogin2;
  parametros[3] = gStLetraTipo;
  // A company code that is not a number raises here, before the login call is made.
  parametros[4] = rtl::StrToInt(gStCodEmpresa);
  parametros[5] = gStCodPrograma;
  parametros[6] = gStDireccionIP;
  parametros[7] = gStProtocolo;
  // Starts as an empty array. The call fills it, and the code below reads the session data from it
  // by position.
  Variant resultado = rtl::VarArrayCreate(0, -1);
  Variant mensaje = std::string();
  const int32_t estado =
      DCOMCnction->AppServer().Call("ProgramLogin", parametros, resultado, mensaje).AsInteger();
  // State 1 is a refused login and carries the server's text. State 2 is judged further down,
  // together with the tokens.
  if (estado == 1) throw rtl::Exception("Error al iniciar sesión: " + rtl::VarToStr(mensaje));

  ObtenerNombreMaquina();

  // The menu leaves its token in one of two places; both are consumed
  // whatever the login said, so that a token never outlives one start-up.
  std::string tokenA;
  if (os::HMODULE params = os::LoadLibrary("ZOpParams.dll")) {
    auto getParams = reinterpret_cast<TGetParams>(os::GetProcAddress(params, "GetParams"));
    auto setParams = reinterpret_cast<TSetParams>(os::GetProcAddress(params, "SetParams"));
    // The token is read only when it can also be replaced, since both functions are needed to
    // consume it.
    if (getParams && setParams) {
      rtl::BSTR valor = getParams();
      tokenA = rtl::BstrToUtf8(valor);
      // The text that GetParams returned belongs to this code once received, and is freed after it
      // has been copied into tokenA.
      rtl::SysFreeString(valor);
      rtl::BSTR vacio = rtl::SysAllocStringUtf8("");
      setParams(vacio);
      rtl::SysFreeString(vacio);
    }
  }
  std::string tokenB;
  {
    os::TRegistry registro(0xF013F);
    registro.RootKey = os::HKEY_CURRENT_USER;
    // Closes the key however the block is left. It is declared after the registry object, so it is
    // destroyed first, while that object still exists.
    struct Cierre {
      os::TRegistry& r;
      ~Cierre() { r.CloseKey(); }
    } cierre{registro};
    // The false argument keeps OpenKey from creating the key, so a machine without it stays
    // unchanged.
    if (registro.KeyExists("DeZuzUvavIvi") && registro.OpenKey("DeZuzUvavIvi", false)) {
      tokenB = registro.ReadString("CusVerZ");
      registro.WriteString("CusVerZ", "");
    }
  }
  // In state 2 a token from either place is enough to go on.
  if (tokenA.empty() && tokenB.empty() && estado == 2) {
    // A start-up that the menu did not hand over keeps no session: the
    // login's goes with the connection, so that whatever the form is asked
    // to do later finds the server without one and is refused.
    DCOMCnction->Close();
    throw rtl::Exception(
        "No ha ejecutado el programa a través del Menú ZENVAR QHS o el tiempo de sesión ha sido "
        "superado.");
  }

  const std::string mensajeBloqueo = rtl::AnsiRoundTrip(rtl::VarToStr(resultado[3]));
  const bool bloqueado = resultado[4].AsBoolean();
  (void)resultado[5].AsBoolean();
  // Terminate only asks the application to end, so the return is needed to stop the start-up here.
  // ValidarAcceso has already told the user why.
  if (!ValidarAcceso(mensajeBloqueo, bloqueado)) {
    app->Terminate();
    return;
  }

  app->Title = NotasZenvar->TituloForma;
  gStMotor = rtl::VarToStr(resultado[0]);
  // Replaces the load argument with the server's text. gSmPosTipo was computed on the argument, so
  // the type letter must stand at the same position in both.
  gStTipoUsuario = rtl::VarToStr(resultado[11]);
  ValidarPermisos();
  CargarServidorComponentes();

  // Without a company the start-up ends here: the form is open, but the company list, the grid and
  // the extra menu items are not set up.
  if (!resultado[6].AsBoolean()) {
    app->MessageBox(
        "El Usuario \"" + gStCodUsuario + "\" no tiene permisos para la(s) empresa(s) del sistema.",
        app->Title, MB_ICONSTOP | MB_OK);
    return;
  }
  rtl::TStringList codigos, nombres;
  // Codes and names are parallel lists: the code at an index belongs to the name at the same
  // index.
  codigos.SetCommaText(rtl::AnsiRoundTrip(rtl::VarToStr(resultado[7])));
  nombres.SetCommaText(rtl::AnsiRoundTrip(rtl::VarToStr(resultado[8])));
  LlenarEmpresas(codigos, nombres);
  // The company and the date format come before InicializarQBE, which fires the company change and
  // opens the grid with both.
  SeleccionarEmpresa();
  AsignarFormatoFecha(rtl::AnsiRoundTrip(rtl::VarToStr(resultado[13])));
  InicializarQBE();
  ConfigurarMenus();
  ActualizarIconoNotas();
  gStSvrVersion = rtl::VarToStr(resultado[9]);
  gStSvrDate = rtl::VarToStr(resultado[10]);
  gInSesion = resultado[12].AsInteger();
  // Elements 14 and 15 are optional. An array ending at 13 skips both; one ending at 14 gives the
  // thread count but not the trace flag.
  const int alto = resultado.ArrayHighBound();
  if (alto >= 14) gSmCantHilos = resultado[14].AsSmallInt();
  // Zero is replaced by one, whether the element was absent or the server sent zero.
  if (gSmCantHilos == 0) gSmCantHilos = 1;
  if (alto >= 15) gBoTraza = resultado[15].AsBoolean();
  // Runs after gBoTraza is read, because the trace setting overrides the colour of the engine
  // panel.
  MostrarInfoBde(rtl::VarToStr(resultado[0]), rtl::VarToStr(resultado[1]),
                 rtl::VarToStr(resultado[2]));
}

void TfrmFormaReporte::CargarParametrosSesion() {
  std::string usuario = os::UserName();
  if (usuario.size() > 255) usuario.resize(255);
  gStNomUsuarioWin = usuario;

  // Emptied first, so that a missing argument does not leave a value from an earlier session in
  // place.
  gStCodUsuario.clear();
  gStDatoLogin2.clear();
  gStCodEmpresa.clear();
  if (!gStParamUsuario.empty()) {
    gStCodUsuario = gStParamUsuario;
    pnlUsuario->SetCaption(gStNomUsuarioWin + ":" + gStCodUsuario);
    NotasZenvar->CodUsuario = gStCodUsuario;
  }
  if (!gStParamLogin2.empty()) gStDatoLogin2 = gStParamLogin2;

  if (!gStTipoUsuario.empty()) {
    // A "C" anywhere wins over a "D" or an "A" before it.
    size_t k = gStTipoUsuario.find('C');
    if (k == std::string::npos) k = gStTipoUsuario.find('D');
    if (k == std::string::npos) k = gStTipoUsuario.find('A');
    // Raised before the connection opens, so a type text without any of the three letters never
    // gets as far as the login.
    if (k == std::string::npos) throw rtl::Exception("Tipo de Usuario Invalido");
    // For "12C0000S", k is 2: the company is "12", the letter "C" and its 1-based position 3.
    gStCodEmpresa = gStTipoUsuario.substr(0, k);
    gStEmpresaInicial = gStCodEmpresa;
    gStLetraTipo = gStTipoUsuario.substr(k, 1);
    gSmPosTipo = static_cast<int16_t>(k + 1);
  }

  DCOMCnction->ComputerName = gStServidorApp;
  DCOMCnction->ServerGUID = gStServerGuid;
  DCOMCnction->ServerName = gStServerName;
  DCOMCnction->ServerGuidNet.clear();
  DCOMCnction->ServerNameNet.clear();
  DCOMCnction->ServerPublicT.clear();
  // The direct server's identities were set above. For another protocol the bridge's take their
  // place and the computer name is cleared; the real server's name follows later through
  // Set_Appserver.
  if (gStProtocolo != "DCOM") {
    DCOMCnction->ComputerName.clear();
    DCOMCnction->ServerGUID = gStServerGuidNet;
    DCOMCnction->ServerGuidNet = gStServerGuidNet;
    DCOMCnction->ServerName = gStServerNameNet;
    DCOMCnction->ServerNameNet = gStServerNameNet;
    DCOMCnction->ServerPublicT = gStServerPublicT;
  }
}

void TfrmFormaReporte::AsignarEventosAplicacion() {
  TApplication* app = Application();
  // The earlier handlers are saved only once. If the form were shown again, a second save would
  // store its own handlers, and the destructor would then leave the application calling a freed
  // form.
  if (!eventosPropios_) {
    hintAnterior_ = app->OnHint;
    excepcionAnterior_ = app->OnException;
    eventosPropios_ = true;
  }
  app->OnHint = [this](rtl::TObject* s) { MostrarAyuda(s); };
  app->OnException = [this](rtl::TObject* s, rtl::Exception* e) { AppException(s, e); };
}

// The caller owns the returned list. It is released from the smart pointer only when complete, so
// a failure while filling it frees it.
rtl::TStringList* TfrmFormaReporte::ObtenerDireccionesIP() {
  auto lista = std::make_unique<rtl::TStringList>();
  std::string nombre = os::HostName();
  if (nombre.size() > 63) nombre.resize(63);  // the name's buffer holds 64 bytes
  for (const std::string& ip : os::HostAddresses(nombre)) lista->Add(ip);
  return lista.release();
}

void TfrmFormaReporte::ObtenerNombreMaquina() {
  gWrTamano = 50;
  delete[] gStMachine;
  gStMachine = new char16_t[gWrTamano]();
  // Holds a reference to the global pointer, so it both frees the buffer and sets the pointer to
  // null. The destructor can then delete it again without harm.
  struct Liberar {
    char16_t*& p;
    ~Liberar() {
      delete[] p;
      p = nullptr;
    }
  } liberar{gStMachine};
  const std::u16string nombre = rtl::Utf8ToUtf16(os::ComputerName());
  // One of the 50 places is kept for the terminator: a name of 60 units is cut to 49, and the zero
  // goes to index 49.
  const size_t n = std::min<size_t>(nombre.size(), gWrTamano - 1);
  std::copy_n(nombre.begin(), n, gStMachine);
  gStMachine[n] = 0;
  gStMaquina = rtl::Utf16ToUtf8(std::u16string_view(gStMachine));
}

// A missing user is refused before the block flag is looked at. False means that the reason has
// been shown and the caller must stop.
bool TfrmFormaReporte::ValidarAcceso(const std::string& pStMensaje, bool pBoBloqueado) {
  if (gStCodUsuario.empty()) {
    MessageDlg("ZenvaR\rNo Existe Usuario de Conexión a ZenvaR!!", mtError, Buttons({mbOK}), 0);
    return false;
  }
  if (!pBoBloqueado) return true;
  TApplication* app = Application();
  // If the server's message cannot be shown, a fixed text takes its place. Access is refused
  // either way.
  try {
    app->MessageBox("ZenvaR\r" + pStMensaje, NotasZenvar->TituloForma, MB_ICONSTOP | MB_OK);
  } catch (const rtl::Exception&) {
    app->MessageBox("ZenvaR\rVerifique Permisos de Usuarios y Empresas. Bloqueado Acceso!",
                    NotasZenvar->TituloForma, MB_ICONSTOP | MB_OK);
  }
  return false;
}

// --- permissions, companies, date format, status bar ---------------------------

void TfrmFormaReporte::ValidarPermisos() {
  gBoAuditoria = false;
  const std::string letra = Caracter(gStTipoUsuario, gSmPosTipo);
  // Type C also needs an "S" five places after its letter: with the letter at 3, character 8, as
  // in "12C0000S". A shorter text gives an empty character and is refused.
  const std::string permiso = Caracter(gStTipoUsuario, gSmPosTipo + 5);
  bool permitido = false;
  // Without a user code nothing is permitted, whatever the type letter says.
  if (!gStCodUsuario.empty()) {
    if (letra == "A") {
      permitido = true;
      gBoAuditoria = true;
    } else if (letra == "D") {
      permitido = true;
    } else if (letra == "C" && permiso == "S") {
      permitido = true;
    }
  }
  if (!permitido) {
    ShowMessage("El usuario No Tiene Permisos Para Acceder Al programa");
    Application()->Terminate();
  }
}

// The loop counts the codes, so the list of names must be at least as long. Both combo lists are
// emptied first, which keeps a second filling from adding duplicates.
void TfrmFormaReporte::LlenarEmpresas(const rtl::TStrings& pSlCodigos,
                                      const rtl::TStrings& pSlNombres) {
  cmbEmpresa->Codigos().Clear();
  cmbEmpresa->Items().Clear();
  for (int i = 0; i < pSlCodigos.Count(); ++i) {
    cmbEmpresa->Codigos().Add(pSlCodigos.Get(i));
    cmbEmpresa->Items().Add(pSlNombres.Get(i));
  }
}

void TfrmFormaReporte::SeleccionarEmpresa() {
  int indice = cmbEmpresa->Codigos().IndexOf(gStCodEmpresa);
  // A handed-over company that is not in the list falls back to the first one, so the list must
  // hold at least one code.
  if (indice < 0) indice = 0;
  cmbEmpresa->SetItemIndex(indice);
  // The numeric code is kept on the application object, where the query parameters of this form
  // and of derived ones read it.
  Application()->Tag = rtl::StrToInt(cmbEmpresa->Codigos().Get(cmbEmpresa->ItemIndex()));
}

void TfrmFormaReporte::AsignarFormatoFecha(const std::string& pStFormato) {
  rtl::TDateTime inicio = 0;
  // The start date is parsed before the format changes, because it was written in the old one; it
  // is then rewritten in the new one. A text that does not parse stays as it is.
  if (!rtl::TryStrToDateTime(gStFechaInicio, inicio)) inicio = 0;
  rtl::FormatSettings().ShortDateFormat = pStFormato;
  // Stops the library from reloading the system's formats, which would undo the one the server
  // prescribed.
  Application()->UpdateFormatSettings = false;
  DBQbe1->FormatoFecha = pStFormato;
  if (inicio != 0) gStFechaInicio = rtl::DateTimeToStr(inicio);

  // Every module that shares the application object reads dates the same way.
  for (rtl::TComponent* c : Application()->ComponentList()) {
    if (auto* qbe = dynamic_cast<pkg::TZYDBQbe*>(c)) qbe->FormatoFecha = pStFormato;
    // The second level reaches the selection buttons that belong to the application's forms and
    // not to the application itself.
    for (rtl::TComponent* d : c->ComponentList())
      if (auto* qbe = dynamic_cast<pkg::TZYDBQbe*>(d)) qbe->FormatoFecha = pStFormato;
  }
}

void TfrmFormaReporte::MostrarInfoBde(const std::string& pStMotor, const std::string& pStBase,
                                      const std::string& pStServidor) {
  std::string texto = "    Motor :" + pStMotor;
  // For this engine the base name is printed as the server and the base is left blank; pStServidor
  // does not appear in the text, though it is still stored below.
  if (pStMotor == "ORA")
    texto += "  Base : " + std::string("  Servidor : ") + pStBase;
  else
    texto += "  Base : " + pStBase + "  Servidor : " + pStServidor;
  texto += "     Protocolo: " + gStProtocolo;

  gStServidorBD = pStServidor;
  gStBaseDatos = pStBase;

  if (pStMotor == "ORA")
    pnlMotor->SetColor(0x0000FF);
  else if (pStMotor == "MSSQL")
    pnlMotor->SetColor(0xFF0000);
  else if (pStMotor == "PG")
    pnlMotor->SetColor(0x008000);
  // Tested after the engine, so tracing wins over its colour. An engine not listed above leaves
  // the panel's colour unchanged.
  if (gBoTraza) pnlMotor->SetColor(0x06FFFF);

  InfoBde->Caption = texto;
}

// --- set-up of the components ---------------------------------------------------

void TfrmFormaReporte::PrepararComponentes() {
  TBitmap glifo;
  auto aplicar = [&](rtl::TComponent* c, const char* recurso, bool hover) {
    // A component that is not a speed button is passed over, so the loop below can offer whatever
    // matches by class.
    auto* boton = dynamic_cast<TSpeedButton*>(c);
    if (!boton) return;
    glifo.LoadFromResourceName(HInstance(), recurso);
    boton->NumGlyphs = 2;
    boton->Glyph() = glifo;
    boton->SetHeight(28);
    boton->SetWidth(28);
    if (hover) EngancharHover(c);
  };
  // Walks the form's components, so a button created later than this call gets neither picture nor
  // hover handlers.
  for (int i = 0; i < ComponentCount(); ++i) {
    rtl::TComponent* c = Components(i);
    if (c->Is<pkg::TZPField>()) aplicar(c, "ZPFIELD", true);
    if (c->Is<pkg::TZNotas>() && c->Name() == "NotasZenvar") aplicar(c, "NOTAS", true);
    if (c->Is<pkg::TZyFecha>()) aplicar(c, "Fecha", false);
    if (c->Is<pkg::TZPQuery>()) aplicar(c, "ZPQUERY", true);
    if (c->Is<pkg::TZyDivPol>()) aplicar(c, "ZyDivPol", false);
    if (c->Is<pkg::TZyHora>()) aplicar(c, "ZyHora", false);
    // DBQbe1 is left out and keeps the picture, caption and size from the description; other
    // selection buttons become 28 x 28 squares.
    if (c->Is<pkg::TZYDBQbe>() && c != DBQbe1) aplicar(c, "QBE", true);
    if (c->Is<pkg::TZNivel>()) aplicar(c, "ZNivel", false);
    if (auto* nav = dynamic_cast<pkg::TZNavegador*>(c)) {
      nav->SetHeight(28);
      // Standard hints are added only when the navigator has none, so texts given in the
      // description survive.
      if (nav->Hints().Count() == 0)
        for (const std::string& h : pkg::BtnHintOpcion) nav->Hints().Add(h);
      // The navigator's buttons are its child controls, not components of the form, so the outer
      // loop does not meet them.
      for (int j = 0; j < nav->ControlCount(); ++j)
        if (nav->Controls(j)->ClassName() == "TNavButton") EngancharHover(nav->Controls(j));
    }
  }
}

// Runs after the login, when gStCodUsuario and the connection are ready, and hands both to the
// components that query the server themselves.
void TfrmFormaReporte::CargarServidorComponentes() {
  for (int i = 0; i < ComponentCount(); ++i) {
    rtl::TComponent* c = Components(i);
    if (auto* campo = dynamic_cast<pkg::TZPField*>(c)) campo->SetServidor(DCOMCnction);
    if (auto* query = dynamic_cast<pkg::TZPQuery*>(c)) {
      query->SetServidor(DCOMCnction);
      query->CodPrograma = gStCodPrograma;
      query->CodUsuario = gStCodUsuario;
    }
    if (auto* notas = dynamic_cast<pkg::TZNotas*>(c)) {
      notas->SetServidor(DCOMCnction);
      notas->CodUsuario = gStCodUsuario;
      notas->Forma = Name();
      // Built from the application's title, so FormCreate must have set that title before this
      // runs.
      notas->SetHint("Notas " + Application()->Title);
      notas->SetShowHint(true);
    }
  }
}

void TfrmFormaReporte::ConfigurarMenus() {
  Screen()->SetCursors(5, LoadCursor(HInstance(), "AYUDA"));
  CursorPorDefecto();
  pnlPrograma->SetCaption(gStCodPrograma);

  // Both items are made here and not in the description. The form owns them, so they are freed
  // with it; their shortcuts share the letter Q and differ only in Alt or Ctrl.
  auto* admon = new TMenuItem(this);
  admon->Caption = "Administrador de Tareas";
  admon->ShortCut = ShortCut('Q', ssAlt);
  admon->OnClick = [this](rtl::TObject* s) { MostrarAdmonTareas(s); };
  Exportar1->Add(admon);

  auto* qbe = new TMenuItem(this);
  qbe->Caption = "QBE";
  qbe->ShortCut = ShortCut('Q', ssCtrl);
  qbe->OnClick = [this](rtl::TObject* s) { ActivarQBE(s); };
  Exportar1->Add(qbe);
}

void TfrmFormaReporte::ActualizarIconoNotas() {
  // Asked afresh on each call, at start-up and after a click on the button, so the picture follows
  // what the component reports at that moment.
  const bool hayNotas = NotasZenvar->ExistenNotas();
  // The system's loader: a missing picture leaves the button bare.
  NotasZenvar->Glyph() = LoadBitmap(HInstance(), hayNotas ? "NOTASB" : "NOTAS");
  NotasZenvar->Repaint();
}

void TfrmFormaReporte::InicializarQBE() {
  // Comes before the company change, whose handler already runs a query through this button.
  DBQbe1->Inicializar(gBoAuditoria);
  // Called through the event and not directly, so that a derived form's replacement handler runs
  // too.
  if (cmbEmpresa->OnChange) cmbEmpresa->OnChange(cmbEmpresa);
  AbrirGrilla();
}

void TfrmFormaReporte::AbrirGrilla() {
  if (data::TDataSet* ds = DBGFrm->DataSet()) {
    // The company change may already have opened the query through the selection button; then it
    // is not opened again.
    if (!ds->Active()) ds->Open();
    // A report's main query need not carry the audit columns (the chain
    // query does not): the audit user then sees those it has, instead of a
    // start-up cut short by a missing field.
    if (gBoAuditoria)
      for (const char* nombre : {"act_usua", "act_hora", "act_esta"})
        if (data::TField* campo = ds->FindField(nombre)) DBGFrm->Columns().Add()->SetField(campo);
  }
  CursorPorDefecto();
}

void TfrmFormaReporte::ActivarQBE(rtl::TObject* /*Sender*/) { DBQbe1->Click(); }

void TfrmFormaReporte::QBE1Click(rtl::TObject* /*Sender*/) { DBQbe1->Click(); }

void TfrmFormaReporte::NotasZenvarClick(rtl::TObject* /*Sender*/) { ActualizarIconoNotas(); }

// --- company change and form events ---------------------------------------------

void TfrmFormaReporte::cmbEmpresaChange(rtl::TObject* /*Sender*/) {
  gStCodEmpresa = cmbEmpresa->Codigos().Get(cmbEmpresa->ItemIndex());
  Application()->Tag = rtl::StrToInt(gStCodEmpresa);
  Variant empresa = rtl::VarArrayOf({Variant(static_cast<int32_t>(Application()->Tag))});
  // The server learns the new company before the queries below are sent over the same connection.
  DCOMCnction->AppServer().Call("AsignaEmpresa", empresa);
  DBQbe1->CodEmpresa = cmbEmpresa->Codigos().Get(cmbEmpresa->ItemIndex());
  // The condition is never true, so after a company change the main query brings no rows until the
  // user makes a selection.
  DBQbe1->Zquery(" AND 1=0 ");
  // Closed and reopened so that the record is fetched again with the new parameter.
  CdsGnEmpre->Close();
  CdsGnEmpre->Params()
      .ParamByName("PSM_COD_EMPR")
      .SetAsSmallInt(static_cast<int16_t>(Application()->Tag));
  CdsGnEmpre->Open();
  // The codes are compared as text. Another colour in the status bar shows that the user has left
  // the company the session started with.
  ColorearPaneles(gStEmpresaInicial == gStCodEmpresa ? clBtnFace : clInfoBk);
}

void TfrmFormaReporte::ColorearPaneles(TColor color) {
  for (TPanel* p : {PnlHint, pnlUsuario, pnlPrograma, pnlEmpresa}) p->SetColor(color);
}

void TfrmFormaReporte::FormClose(rtl::TObject* /*Sender*/, TCloseAction& /*Action*/) {
  // The question appears only after a colour command has been used; otherwise the dialog is never
  // reached.
  if (gBoColoresCambiados &&
      MessageDlg("Desea Guardar La Nueva Configuración de Colores de La Grilla", mtConfirmation,
                 mbYesNo, 0) == mrYes)
    GuardarColoresGrilla();
  try {
    // Tells the server that the program is being left, after the colour question, so the user has
    // answered before the call is made.
    Variant programa(gStCodPrograma);
    DCOMCnction->AppServer().Call("ActualizarSalidas", programa);
  } catch (...) {
    // Leaving never fails because the server is gone.
  }
}

void TfrmFormaReporte::HabilitarGrillas(bool enabled) {
  SetEnabled(enabled);
  for (int i = 0; i < ComponentCount(); ++i) {
    rtl::TComponent* c = Components(i);
    // Two separate tests, as the suite's grids are not form-library grids.
    if (c->Is<TDBGrid>()) static_cast<TControl*>(dynamic_cast<TDBGrid*>(c))->SetEnabled(enabled);
    if (auto* g = dynamic_cast<pkg::TZenvarDBgrid*>(c)) g->SetEnabled(enabled);
  }
  // Handles the pending messages now, so the change is visible at once. Other handlers may run
  // inside this call.
  Application()->ProcessMessages();
}

void TfrmFormaReporte::ApplicationEventsModalBegin(rtl::TObject* /*Sender*/) {
  HabilitarGrillas(false);
}

void TfrmFormaReporte::ApplicationEventsModalEnd(rtl::TObject* /*Sender*/) {
  HabilitarGrillas(true);
}

void TfrmFormaReporte::FormKeyPress(rtl::TObject* /*Sender*/, char& Key) {
  TWinControl* activo = ActiveControl();
  if (activo && activo->Is<TCustomDBGrid>()) return;  // the grid handles its own keys
  if (Key != '\t') return;
  // Tab moves forward and Shift+Tab backward.
  const bool adelante = (KeyboardShiftState() & ssShift) == 0;
  if (TWinControl* siguiente = FindNextControl(activo, adelante, true, false))
    siguiente->SetFocus();
  // Clearing the key ends its handling here, even when no next control was found.
  Key = 0;
}

void TfrmFormaReporte::MostrarAyuda(rtl::TObject* /*Sender*/) {
  PnlHint->SetCaption(Application()->Hint());
}

void TfrmFormaReporte::ObjectMouseEnter(rtl::TObject* Sender) {
  if (auto* c = dynamic_cast<TControl*>(Sender)) MostrarHintControl(c);
}

void TfrmFormaReporte::MostrarHintControl(TControl* control) {
  const std::string hint = control->Hint();
  // A control without a hint leaves the current text in the panel.
  if (!hint.empty()) PnlHint->SetCaption(hint);
}

void TfrmFormaReporte::ObjectMouseLeave(rtl::TObject* /*Sender*/) { RestaurarHint(); }

void TfrmFormaReporte::RestaurarHint() { PnlHint->SetCaption(kTextoReposo); }

void TfrmFormaReporte::CambiarAltura(int32_t Alto) { SetMaxHeight(Alto - 18); }

void TfrmFormaReporte::CambiarTamano(int32_t Alto, int32_t Ancho) {
  // Only the upper limits change. A frame of 600 by 800 allows a form 582 high and 798 wide.
  SetMaxHeight(Alto - 18);
  SetMaxWidth(Ancho - 2);
}

void TfrmFormaReporte::MostrarAdmonTareas(rtl::TObject* /*Sender*/) {
  // Restored before it gets the focus, since the window may be minimised.
  ShowWindow(gHwAdmonTareas, SW_RESTORE);
  forms::SetFocus(gHwAdmonTareas);
}

void TfrmFormaReporte::BitBtnCancelarClick(rtl::TObject* /*Sender*/) { Close(); }

// --- errors, about box, help ------------------------------------------------------

void TfrmFormaReporte::AppException(rtl::TObject* /*Sender*/, rtl::Exception* E) {
  // Resets the cursor however the method is left, so an error raised during a long operation does
  // not leave the hourglass showing.
  struct Restaurar {
    ~Restaurar() { CursorPorDefecto(); }
  } restaurar;
  // Loaded at the first error and kept in gHZOpError, so later errors reuse it.
  if (!gHZOpError) gHZOpError = os::LoadLibrary("ZOpError.dll");
  if (!gHZOpError) {
    // The person learns what went wrong all the same, in a plain message;
    // then the library's own error goes on to whoever asked for the handling.
    if (!dynamic_cast<rtl::EOutOfMemory*>(E) || dynamic_cast<rtl::EOutOfResources*>(E))
      Application()->ShowException(E);
    throw rtl::Exception("No se ha sido posible cargar la librería de Errores: ZOpError.dll.");
  }
  auto mostrar =
      reinterpret_cast<TPGnMostrarError>(os::GetProcAddress(gHZOpError, "PGnMostrarError"));
  if (!mostrar) return;

  // "G" goes out when there is no exception object; the tests below choose a letter by the
  // exception's class.
  const char* tipo = "G";
  if (E) {
    // Tested before EOutOfMemory, from which it derives; in the other order the "R" case would
    // never be reached.
    if (dynamic_cast<rtl::EOutOfResources*>(E))
      tipo = "R";
    else if (dynamic_cast<rtl::EOutOfMemory*>(E))
      throw rtl::EOutOfMemory("Out of memory");
    else if (dynamic_cast<rtl::EDatabaseError*>(E))
      tipo = "D";
    else if (dynamic_cast<rtl::EConvertError*>(E))
      tipo = "C";
    else
      tipo = "X";
  }
  rtl::BSTR titulo = rtl::SysAllocStringUtf8(NotasZenvar->TituloForma);
  rtl::BSTR clase = rtl::SysAllocStringUtf8(tipo);
  // Frees both texts once the library call returns, and also if it raises.
  struct Liberar {
    rtl::BSTR a, b;
    ~Liberar() {
      rtl::SysFreeString(a);
      rtl::SysFreeString(b);
    }
  } liberar{titulo, clase};
  mostrar(Handle(), titulo, clase, nullptr, E);
}

void TfrmFormaReporte::ImgZenvaRClick(rtl::TObject* /*Sender*/) {
  struct Restaurar {
    ~Restaurar() { CursorPorDefecto(); }
  } restaurar;
  // The box takes its version and date from the login answer, so they are blank when the start-up
  // stopped before storing them. It is destroyed before the cursor is reset.
  std::unique_ptr<pkg::TFrmGnAcerc> caja(new pkg::TFrmGnAcerc(this));
  pkg::FrmGnAcerc = caja.get();
  caja->PGn_Acercade(NotasZenvar->TituloForma, gStCodPrograma, gStFechaInicio, gStSesionHost,
                     gStSvrDate, gStSvrVersion);
  caja->ShowModal();
}

void TfrmFormaReporte::BitBtnAyudaClick(rtl::TObject* /*Sender*/) {
  // Takes the second and third characters of the program code as the key: "ZNmTobrel" gives "Nm",
  // looked up as "NM".
  const std::string clave = rtl::UpperCase(rtl::Copy(gStCodPrograma, 2, 2));
  if (!rtl::FileExists(kArchivoAyudas)) {
    MessageDlg("Archivo c:\\Zenvar\\Version\\help.ini\rNo Existe en el Disco Duro!!", mtInformation,
               Buttons({mbOK}), 0);
    CursorPorDefecto();
    return;
  }
  rtl::TIniFile ayudas(kArchivoAyudas);
  const std::string archivo = ayudas.ReadString("AYUDAS", clave, "");
  // A missing key and a blank value both read as empty and are reported alike.
  if (archivo.empty()) {
    MessageDlg("No Existe Seccion en Archivo c:\\Zenvar\\Version\\help.ini\rPara Modulo " + clave,
               mtInformation, Buttons({mbOK}), 0);
    CursorPorDefecto();
    return;
  }
  TApplication* app = Application();
  app->HelpFile = archivo;
  // Without a main form the help opens with context 0.
  app->HelpCommand(HELP_CONTEXT, app->MainForm() ? app->MainForm()->HelpContext : 0);
}

// --- grid colours, export, remote functions, previews -----------------------------

void TfrmFormaReporte::CustomColor(rtl::TObject* Sender) {
  // A cancelled dialog changes nothing and does not raise the question about saving.
  if (!ColorGrilla->Execute()) return;
  const Variant color(static_cast<int32_t>(ColorGrilla->Color));
  if (Sender == ColorFoco1) DBGFrm->EstablecerColores(false, 'F', color);
  if (Sender == ColorFilaA1) DBGFrm->EstablecerColores(false, 'A', color);
  if (Sender == ColorFilaB1) DBGFrm->EstablecerColores(false, 'B', color);
  gBoColoresCambiados = true;
}

void TfrmFormaReporte::ColorFoco1Click(rtl::TObject* Sender) { CustomColor(Sender); }
void TfrmFormaReporte::ColorFilaA1Click(rtl::TObject* Sender) { CustomColor(Sender); }
void TfrmFormaReporte::ColorFilaB1Click(rtl::TObject* Sender) { CustomColor(Sender); }

// 'G' with a null colour stands for the whole grid. The first argument tells this command from
// DesactivarColores1Click, which passes true.
void TfrmFormaReporte::ColoresDefault1Click(rtl::TObject* /*Sender*/) {
  DBGFrm->EstablecerColores(false, 'G', Variant::Null());
  gBoColoresCambiados = true;
}

void TfrmFormaReporte::DesactivarColores1Click(rtl::TObject* /*Sender*/) {
  DBGFrm->EstablecerColores(true, 'G', Variant::Null());
  gBoColoresCambiados = true;
}

// Called from FormClose when the user agrees. The colours are stored as text through
// ColorToString.
void TfrmFormaReporte::GuardarColoresGrilla() {
  rtl::TIniFile textos(kArchivoTextos);
  textos.WriteString("GRILLA", "ColorFilaA", ColorToString(DBGFrm->ColorFilaA));
  textos.WriteString("GRILLA", "ColorFilaB", ColorToString(DBGFrm->ColorFilaB));
  textos.WriteString("GRILLA", "ColorFoco", ColorToString(DBGFrm->ColorFoco));
}

void TfrmFormaReporte::Texto1Click(rtl::TObject* /*Sender*/) {
  Exportar->DefaultExt = "txt";
  Exportar->Filter = "Texto|*.txt";
  if (Exportar->Execute()) ExportarDatos(1, Exportar->FileName);
}

// Calculated and lookup fields are left out for everybody. The audit user keeps the audit columns;
// for others they are excluded by exact name, "ACT_USUA" or "act_usua" depending on
// CamposEnMayusculas.
bool TfrmFormaReporte::IncluirCampo(const data::TField* campo) const {
  if (campo->Calculated() || campo->Lookup()) return false;
  if (gBoAuditoria) return true;
  const bool mayusculas = DBQbe1->CamposEnMayusculas;
  for (const char* nombre : {"act_usua", "act_hora", "act_esta"})
    if (campo->FieldName == (mayusculas ? rtl::UpperCase(nombre) : std::string(nombre)))
      return false;
  return true;
}

// Type 1 writes one tab-separated line per row, without a line of column names; type 2 saves the
// dataset as XML. Other values do nothing.
void TfrmFormaReporte::ExportarDatos(int16_t tipo, const std::string& archivo) {
  data::TDataSet* ds = DtsFrm->DataSet();
  if (tipo == 1) {
    if (!ds) throw rtl::EDatabaseError("Cannot perform this operation on a closed dataset");
    rtl::TStringList lineas;
    Screen()->SetCursor(crHourGlass);
    // Keeps the first failure while the remaining steps still run; later failures do not replace
    // it.
    std::exception_ptr fallo;
    data::TBookmark marca;
    // EnableControls runs only if DisableControls succeeded, so the two calls stay balanced.
    bool deshabilitado = false;
    try {
      ds->DisableControls();
      deshabilitado = true;
      marca = ds->GetBookmark();
      ds->First();
      while (!ds->Eof()) {
        std::string linea;
        // A flag, not a test for an empty line: an empty first field followed by "x" must still
        // give a tab and then "x", or the columns would shift.
        bool primero = true;
        for (data::TField* f : ds->Fields()) {
          if (!IncluirCampo(f)) continue;
          if (!primero) linea += '\t';
          linea += f->AsString();
          primero = false;
        }
        lineas.Add(linea);
        ds->Next();
      }
    } catch (...) {
      fallo = std::current_exception();
    }
    // Whatever happened, the lines gathered so far reach the file and the
    // grid gets its row and its updates back; the first failure is raised.
    try {
      lineas.SaveToFile(archivo);
    } catch (...) {
      if (!fallo) fallo = std::current_exception();
    }
    try {
      if (marca && ds->BookmarkValid(marca)) ds->GotoBookmark(marca);
    } catch (...) {
      if (!fallo) fallo = std::current_exception();
    }
    ds->FreeBookmark(marca);
    if (deshabilitado) ds->EnableControls();
    CursorPorDefecto();
    if (fallo) std::rethrow_exception(fallo);
  } else if (tipo == 2) {
    struct Restaurar {
      ~Restaurar() { CursorPorDefecto(); }
    } restaurar;
    Screen()->SetCursor(crHourGlass);
    // Only client datasets can be saved this way. A null dataset fails the cast too and raises the
    // same error.
    auto* cds = dynamic_cast<data::TCustomClientDataSet*>(ds);
    if (!cds) throw rtl::EInvalidCast("Invalid class typecast");
    cds->SaveToFile(archivo, data::dfXML);
  }
}

int32_t TfrmFormaReporte::ExecRemoteFunction(const std::string& FunctionName,
                                             const rtl::OleVariant& pDataIn,
                                             rtl::OleVariant& pDataOut, std::string& pStError) {
  // Both results are cleared first, so a failed call does not leave the caller with values from an
  // earlier one.
  pDataOut = Variant();
  pStError.clear();
  return pkg::TFrmCliAncestro::ExecRemoteFunction(DCOMCnction, FunctionName, pDataIn, pDataOut,
                                                  pStError);
}

void TfrmFormaReporte::HbAsignarRptPreview(std::span<rtl::TComponent* const> pArComponentes) {
  // Looks only at the components directly owned by each entry, which must not be null. The handler
  // captures this form, so the form has to outlive the previews.
  for (rtl::TComponent* componente : pArComponentes)
    for (rtl::TComponent* c : componente->ComponentList())
      if (auto* reporte = dynamic_cast<report::TfrxReport*>(c))
        reporte->OnPreview = [this](rtl::TObject* s) { HbRptPreview(s); };
}

void TfrmFormaReporte::HbRptPreview(rtl::TObject* Sender) {
  auto* reporte = dynamic_cast<report::TfrxReport*>(Sender);
  // Without a preview window there is nothing to adjust, so the event is ignored.
  if (!reporte || !reporte->PreviewForm()) return;
  reporte->PreviewForm()->BorderIcons = report::biSystemMenu;
  reporte->PreviewForm()->Caption = Application()->Title;
}
