#pragma once
// The query picker: a glyph button that looks rows up through the suite's
// connection, for a program and a user.
#include <string>

#include "package/YDCOMConnection.h"
#include "platform/forms/Buttons.h"

namespace pkg {

class TZPQuery : public forms::TSpeedButton {
 public:
  explicit TZPQuery(rtl::TComponent* owner) : forms::TSpeedButton(owner) {}
  std::string ClassName() const override { return "TZPQuery"; }
  void SetServidor(YDCOMConnection* connection) { servidor_ = connection; }
  YDCOMConnection* Servidor() const { return servidor_.get(); }
  std::string CodPrograma;
  std::string CodUsuario;

 private:
  rtl::TComponentRef<YDCOMConnection> servidor_;
};

}  // namespace pkg
