/*
 * Lays out a fixed-size dialog in code, six labels stacked above one button, and writes the label
 * texts in a separate step. The constructor sets no label caption, so PGn_Acercade has to run
 * before the box is shown for the values to appear.
 */
#include "package/TFrmGnAcerc.h"

namespace pkg {

rtl::TComponentRef<TFrmGnAcerc> FrmGnAcerc;

TFrmGnAcerc::TFrmGnAcerc(rtl::TComponent* owner) : forms::TForm(owner) {
  SetCaption("Acerca de ZenvaR");
  BorderStyle = forms::bsDialog;
  BorderIcons = forms::biSystemMenu;
  SetClientWidth(360);
  SetClientHeight(200);
  int top = 12;
  // Captures top by reference, so the order of the calls is the order on screen: the tops run 12,
  // 36, 60, 84, 108 and 132, and the last label ends at 149, above the button at 164.
  auto label = [&](const char* name) {
    auto* l = Create<forms::TLabel>(name);
    l->SetParent(this);
    l->SetBounds(16, top, 328, 17);
    top += 24;
    return l;
  };
  LblTitulo = label("LblTitulo");
  LblTitulo->Font().SetStyle(forms::fsBold);
  LblPrograma = label("LblPrograma");
  LblFechaInicio = label("LblFechaInicio");
  LblSesionHost = label("LblSesionHost");
  LblFechaServidor = label("LblFechaServidor");
  LblVersionServidor = label("LblVersionServidor");
  BtnAceptar = Create<forms::TBitBtn>("BtnAceptar");
  BtnAceptar->SetParent(this);
  BtnAceptar->SetKind(forms::bkOK);
  BtnAceptar->SetCaption("&Aceptar");
  BtnAceptar->SetBounds(142, 164, 75, 25);
}

void TFrmGnAcerc::PGn_Acercade(const std::string& titulo, const std::string& programa,
                               const std::string& fechaInicio, const std::string& sesionHost,
                               const std::string& fechaServidor,
                               const std::string& versionServidor) {
  LblTitulo->SetCaption(titulo);
  LblPrograma->SetCaption("Programa: " + programa);
  LblFechaInicio->SetCaption("Inicio de sesión: " + fechaInicio);
  LblSesionHost->SetCaption("Sesión: " + sesionHost);
  LblFechaServidor->SetCaption("Fecha del servidor: " + fechaServidor);
  LblVersionServidor->SetCaption("Versión del servidor: " + versionServidor);
}

}  // namespace pkg
