#pragma once
// The field picker: a glyph button that looks values up through an
// application server connection.
#include <string>

#include "platform/data/AppServer.h"
#include "platform/forms/Buttons.h"

namespace pkg {

class TZPField : public forms::TSpeedButton {
 public:
  explicit TZPField(rtl::TComponent* owner) : forms::TSpeedButton(owner) {}
  std::string ClassName() const override { return "TZPField"; }
  void SetServidor(data::TCustomRemoteServer* server) { servidor_ = server; }
  data::TCustomRemoteServer* Servidor() const { return servidor_.get(); }

 private:
  rtl::TComponentRef<data::TCustomRemoteServer> servidor_;
};

}  // namespace pkg
