/*
 * Turns an error and its one-letter kind into a message dialog with one Aceptar button and runs it
 * modally, so the exported call returns only once the dialog has been answered.
 */
#include "suite/errorlib/ZOpError.h"

#include "platform/forms/UIDriver.h"

std::string DescribeErrorKind(const std::string& kind) {
  if (kind == "R") return "Recursos del sistema insuficientes";
  if (kind == "D") return "Error de base de datos";
  if (kind == "C") return "Error de conversión de datos";
  if (kind == "X") return "Error de la aplicación";
  if (kind == "G") return "Error general";
  return "Error";
}

TZOpErrorDialog::TZOpErrorDialog(std::string title, const std::string& kind,
                                 const rtl::Exception* error) {
  caption_ = std::move(title);
  icon_ = kind == "R" ? "warning" : "error";
  text_ = DescribeErrorKind(kind) + " (" + kind + ")";
  // Kind "G" comes without an exception, and the text then ends after its first line; "D" gives
  // "Error de base de datos (D)" there.
  if (error) {
    text_ += "\r" + error->Message;
    text_ += "\rClase: " + error->ClassName();
  }
  buttons_ = {{"Aceptar", forms::mrOk}};
  default_ = 0;
}

extern "C" void PGnMostrarError(uintptr_t /*owner*/, const rtl::WideChar* title,
                                const rtl::WideChar* kind, void* /*reserved*/,
                                rtl::Exception* error) {
  TZOpErrorDialog dialog(rtl::PWideToUtf8(title), rtl::PWideToUtf8(kind), error);
  forms::RunModal(dialog);
}
