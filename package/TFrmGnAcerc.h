#pragma once
// The suite's about box: the program's title and code, the session's start
// and host values, and the application server's date and version.
#include <string>

#include "platform/forms/Buttons.h"
#include "platform/forms/Forms.h"
#include "platform/forms/StdCtrls.h"

namespace pkg {

class TFrmGnAcerc : public forms::TForm {
 public:
  explicit TFrmGnAcerc(rtl::TComponent* owner);
  std::string ClassName() const override { return "TFrmGnAcerc"; }

  /// Fills the box: form title, program code, session start, host session,
  /// server date and server version.
  void PGn_Acercade(const std::string& titulo, const std::string& programa,
                    const std::string& fechaInicio, const std::string& sesionHost,
                    const std::string& fechaServidor, const std::string& versionServidor);

  forms::TLabel* LblTitulo;
  forms::TLabel* LblPrograma;
  forms::TLabel* LblFechaInicio;
  forms::TLabel* LblSesionHost;
  forms::TLabel* LblFechaServidor;
  forms::TLabel* LblVersionServidor;
  forms::TBitBtn* BtnAceptar;
};

/// The box while it is open; cleared when it is freed.
extern rtl::TComponentRef<TFrmGnAcerc> FrmGnAcerc;

}  // namespace pkg
