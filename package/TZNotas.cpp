#include "package/TZNotas.h"

namespace pkg {

std::vector<std::string> TNotasDialog::Describe() const {
  return {Caption, Texto, "[Aceptar] [Cerrar]"};
}

data::TAppServer TZNotas::Server() {
  YDCOMConnection* c = Servidor();
  if (!c) throw rtl::EInvalidOperation("El botón de notas no tiene servidor");
  return c->AppServer();
}

std::string TZNotas::LeerNotas() {
  rtl::Variant forma(Forma), usuario(CodUsuario), texto = rtl::Variant::FromOleStr("");
  Server().Call("LeerNotas", forma, usuario, texto);
  return rtl::VarToStr(texto);
}

bool TZNotas::ExistenNotas() { return !LeerNotas().empty(); }

void TZNotas::GrabarNotas(const std::string& texto) {
  rtl::Variant forma(Forma), usuario(CodUsuario), valor(texto);
  Server().Call("GrabarNotas", forma, usuario, valor);
}

void TZNotas::Click() {
  TNotasDialog dialog;
  dialog.Caption = "Notas - " + TituloForma;
  dialog.Texto = LeerNotas();
  const std::string before = dialog.Texto;
  if (forms::RunModal(dialog) == forms::mrOk && dialog.Texto != before) GrabarNotas(dialog.Texto);
  // The form's handler comes last, so that what it reads (whether notes
  // exist, to choose the glyph) already includes this click's changes.
  forms::TSpeedButton::Click();
}

}  // namespace pkg
