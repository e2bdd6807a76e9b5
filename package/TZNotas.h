#pragma once
// The notes button: notes that a user keeps on a form, stored by the
// application server per form and user. A click shows them (through the UI
// driver) and stores what the user changed.
//
// The server keeps them through two methods, every argument by reference:
//   LeerNotas(form, user, var text)      the form's notes of the user ("" for none)
//   GrabarNotas(form, user, text)        replaces them ("" removes them)
#include <string>

#include "package/YDCOMConnection.h"
#include "platform/forms/Buttons.h"
#include "platform/forms/UIDriver.h"

namespace pkg {

/// The notes window as the UI driver sees it: the user edits Texto.
class TNotasDialog : public forms::TDialog {
 public:
  std::string Kind() const override { return "Notas"; }
  std::vector<std::string> Describe() const override;
  /// Closes the window without changes.
  int AnswerDefault() override { return forms::mrCancel; }
  /// Replaces the notes with the line typed ("" removes them once confirmed).
  bool Enter(const std::string& line) override {
    Texto = line;
    return true;
  }

  std::string Caption;
  std::string Texto;
};

class TZNotas : public forms::TSpeedButton {
 public:
  explicit TZNotas(rtl::TComponent* owner) : forms::TSpeedButton(owner) {}
  std::string ClassName() const override { return "TZNotas"; }

  std::string TituloForma;
  /// The form the notes belong to (its component name).
  std::string Forma;
  std::string CodUsuario;

  void SetServidor(YDCOMConnection* connection) { servidor_ = connection; }
  YDCOMConnection* Servidor() const { return servidor_.get(); }

  /// Whether the user has notes on the form. Raises EInvalidOperation without
  /// a server, and the server's error when the call fails.
  bool ExistenNotas();
  /// The notes as the server keeps them.
  std::string LeerNotas();
  void GrabarNotas(const std::string& texto);

  /// The notes window, confirmed changes stored, then OnClick.
  void Click() override;

 private:
  data::TAppServer Server();
  rtl::TComponentRef<YDCOMConnection> servidor_;
};

}  // namespace pkg
