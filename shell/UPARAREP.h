#pragma once
// The suite's base report form and the session state of its unit.
//
// The session state is the set of values of the one session a loaded module
// serves. Every value starts empty, zero or false when the library is loaded
// and lives until it is unloaded.
//
// TfrmFormaReporte is the window the host embeds: company selector, notes
// button and logo on top; title, grid and buttons in the middle; five status
// panels below. Showing it runs the session start-up (FormCreate): connection
// to the application server, login, the menu's hand-off token, access and
// company rights, the company list, the date format and the components'
// set-up. A report form derives from it and takes over the bindings it needs.
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "package/TFrmCliAncestro.h"
#include "package/TZNotas.h"
#include "package/TZYDBQbe.h"
#include "package/TZenvarDBgrid.h"
#include "package/TZyCmbCodigo.h"
#include "package/YClientDataSet.h"
#include "package/YDCOMConnection.h"
#include "platform/data/ClientDataSet.h"
#include "platform/forms/Buttons.h"
#include "platform/forms/DBCtrls.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Forms.h"
#include "platform/forms/Menus.h"
#include "platform/forms/StdCtrls.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Variant.h"

// Stored by the load call.
extern std::string gStProtocolo;
extern std::string gStParamLogin0;
extern std::string gStServidorApp;
extern std::string gStParamUsuario;
extern std::string gStParamLogin2;
extern std::string gStTipoUsuario;
extern std::string gStFiltro;
/// The filter's other tokens; made by the filter reduction, null until then.
extern std::unique_ptr<rtl::TStringList> gSlTokensFiltro;
extern std::string gStSesionHost;
extern std::string gStFechaInicio;
extern std::string gStServerGuid;
extern std::string gStServerName;
extern std::string gStServerGuidNet;
extern std::string gStServerNameNet;
extern std::string gStServerPublicT;

// Set before or during the start-up.
extern std::string gStCodPrograma;
extern std::string gStDireccionIP;
extern std::string gStNomUsuarioWin;
extern std::string gStCodUsuario;
extern std::string gStDatoLogin2;
extern std::string gStCodEmpresa;
extern std::string gStEmpresaInicial;
extern std::string gStLetraTipo;
extern int16_t gSmPosTipo;
extern bool gBoAuditoria;
extern std::string gStMotor;
extern std::string gStBaseDatos;
extern std::string gStServidorBD;
extern int32_t gInSesion;
extern bool gBoColoresCambiados;
extern uintptr_t gHwAdmonTareas;

/// The instance of this module: where its bitmaps and cursors are found.
forms::HINST HInstance();

/// Settings files of the suite's installation.
inline constexpr const char* kArchivoTextos = "c:\\Zenvar\\Version\\textos.ini";
inline constexpr const char* kArchivoAyudas = "c:\\Zenvar\\Version\\help.ini";

class TfrmFormaReporte : public pkg::TFrmCliAncestro {
 public:
  /// Builds the form from its description; CreateForm then shows it.
  explicit TfrmFormaReporte(rtl::TComponent* owner);
  ~TfrmFormaReporte() override;
  std::string ClassName() const override { return "TfrmFormaReporte"; }

  // --- components, parents first ------------------------------------------
  forms::TGridPanel* GridPanel1;
  forms::TPanel* PnlMenu;
  pkg::TZyCmbCodigo* cmbEmpresa;
  pkg::TZNotas* NotasZenvar;
  forms::TPanel* PnlZenvaR;
  forms::TImage* ImgZenvar;
  forms::TPanel* PnlFrmPrncpal;
  forms::TPanel* Panel2;
  forms::TScrollBox* ScBFrm;
  forms::TLabel* Label1;
  forms::TEdit* EdtTitulo;
  pkg::TZenvarDBgrid* DBGFrm;
  forms::TPanel* PnlOkCancel;
  forms::TBitBtn* BitBtnPrelimin;
  forms::TBitBtn* BitBtnImprimir;
  pkg::TZYDBQbe* DBQbe1;
  forms::TBitBtn* BitBtnAyuda;
  forms::TBitBtn* BitBtnCancelar;
  forms::TPanel* PnlStatus;
  forms::TPanel* PnlHint;
  forms::TPanel* pnlEmpresa;
  forms::TDBText* dbtEmpresa;
  forms::TPanel* pnlUsuario;
  forms::TPanel* pnlPrograma;
  forms::TPanel* pnlMotor;

  data::TDataSource* DtsFrm;
  forms::TMainMenu* MnPrincipal;
  forms::TMenuItem* Archivo1;
  forms::TMenuItem* PresentacinPreliminar1;
  forms::TMenuItem* PrepararPgina1;
  forms::TMenuItem* Imprimir1;
  forms::TMenuItem* Exportar1;
  forms::TMenuItem* Texto1;
  forms::TMenuItem* Dbase1;
  forms::TMenuItem* Paradox1;
  forms::TMenuItem* Vacio01;
  forms::TMenuItem* InfoBde;
  forms::TColorDialog* ColorGrilla;
  forms::TPopupMenu* PpMGrilla;
  forms::TMenuItem* ColorFoco1;
  forms::TMenuItem* DesactivarColores1;
  forms::TMenuItem* ColoresDefault1;
  forms::TMenuItem* ColorFilaA1;
  forms::TMenuItem* ColorFilaB1;
  forms::TSaveDialog* Exportar;
  pkg::YClientDataSet* QryGnUempr;
  pkg::YDCOMConnection* DCOMCnction;
  forms::TApplicationEvents* ApplicationEvents;
  data::TDataSource* DtsGnEmpre;
  data::TClientDataSet* CdsGnEmpre;

  /// The status panel's text at rest, stored with the form.
  static constexpr const char* kTextoReposo = "ZenvaR - Sistemas de Gestión";

  // --- handlers bound by the description or by the start-up -----------------
  /// The session start-up: OnShow of the form, at every showing.
  void FormCreate(rtl::TObject* Sender);
  void FormClose(rtl::TObject* Sender, forms::TCloseAction& Action);
  void FormKeyPress(rtl::TObject* Sender, char& Key);
  void cmbEmpresaChange(rtl::TObject* Sender);
  void ObjectMouseEnter(rtl::TObject* Sender);
  void ObjectMouseLeave(rtl::TObject* Sender);
  void ApplicationEventsModalBegin(rtl::TObject* Sender);
  void ApplicationEventsModalEnd(rtl::TObject* Sender);
  void BitBtnCancelarClick(rtl::TObject* Sender);
  void BitBtnAyudaClick(rtl::TObject* Sender);
  void ImgZenvaRClick(rtl::TObject* Sender);
  void NotasZenvarClick(rtl::TObject* Sender);
  void MostrarAyuda(rtl::TObject* Sender);
  void AppException(rtl::TObject* Sender, rtl::Exception* E);
  void ActivarQBE(rtl::TObject* Sender);
  void QBE1Click(rtl::TObject* Sender);
  void MostrarAdmonTareas(rtl::TObject* Sender);
  void ColorFoco1Click(rtl::TObject* Sender);
  void ColoresDefault1Click(rtl::TObject* Sender);
  void DesactivarColores1Click(rtl::TObject* Sender);
  void ColorFilaA1Click(rtl::TObject* Sender);
  void ColorFilaB1Click(rtl::TObject* Sender);
  void CustomColor(rtl::TObject* Sender);
  void Texto1Click(rtl::TObject* Sender);
  /// A report's preview notification (see HbAsignarRptPreview).
  void HbRptPreview(rtl::TObject* Sender);

  // --- steps of the start-up ------------------------------------------------
  void CargarParametrosSesion();
  void AsignarEventosAplicacion();
  /// The computer's IPv4 addresses in dotted form; the caller owns the list.
  rtl::TStringList* ObtenerDireccionesIP();
  void ObtenerNombreMaquina();
  bool ValidarAcceso(const std::string& pStMensaje, bool pBoBloqueado);
  void ValidarPermisos();
  void LlenarEmpresas(const rtl::TStrings& pSlCodigos, const rtl::TStrings& pSlNombres);
  void SeleccionarEmpresa();
  void AsignarFormatoFecha(const std::string& pStFormato);
  void MostrarInfoBde(const std::string& pStMotor, const std::string& pStBase,
                      const std::string& pStServidor);
  void PrepararComponentes();
  void CargarServidorComponentes();
  void ConfigurarMenus();
  void ActualizarIconoNotas();
  void InicializarQBE();
  void AbrirGrilla();

  // --- while the user works -------------------------------------------------
  void ColorearPaneles(forms::TColor color);
  void MostrarHintControl(forms::TControl* control);
  void RestaurarHint();
  void CambiarAltura(int32_t Alto);
  void CambiarTamano(int32_t Alto, int32_t Ancho);
  void GuardarColoresGrilla();
  /// Kind 1: the rows of DtsFrm's dataset as tab-separated text; kind 2: as
  /// an XML data packet (the dataset must be a client dataset).
  void ExportarDatos(int16_t tipo, const std::string& archivo);
  bool IncluirCampo(const data::TField* campo) const;
  int32_t ExecRemoteFunction(const std::string& FunctionName, const rtl::OleVariant& pDataIn,
                             rtl::OleVariant& pDataOut, std::string& pStError);
  /// Points the preview notification of every report owned by the given
  /// components at HbRptPreview.
  void HbAsignarRptPreview(std::span<rtl::TComponent* const> pArComponentes);

  bool TrazaActiva() const { return gBoTraza; }

  // --- fields ---------------------------------------------------------------
  uint32_t gWrTamano = 0;
  char16_t* gStMachine = nullptr;
  std::string gStMaquina;
  int16_t gSmCantHilos = 0;

 private:
  void ConstruirDescripcion();
  void EngancharHover(rtl::TObject* component);
  void HabilitarGrillas(bool enabled);

  bool gBoTraza = false;
  std::string gStSvrVersion;
  std::string gStSvrDate;
  void* gHZOpGnFunci = nullptr;
  void* gHZOpError = nullptr;

  // The application's handlers before the start-up bound its own; the form
  // puts them back when it goes.
  bool eventosPropios_ = false;
  forms::TNotifyEvent hintAnterior_;
  forms::TExceptionEvent excepcionAnterior_;
};
