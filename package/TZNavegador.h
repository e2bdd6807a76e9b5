#pragma once
// The data navigator: a row of twelve buttons (first, prior, next, last,
// insert, delete, edit, post, cancel, refresh, apply and cancel updates) with
// a hint each.
#include <array>
#include <string>

#include "platform/forms/Buttons.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/rtl/Classes.h"

namespace pkg {

/// The hints the suite gives a navigator's buttons, in button order.
extern const std::array<std::string, 12> BtnHintOpcion;

/// One button of a navigator.
class TNavButton : public forms::TSpeedButton {
 public:
  explicit TNavButton(rtl::TComponent* owner) : forms::TSpeedButton(owner) {}
  std::string ClassName() const override { return "TNavButton"; }
  /// The navigator's hint for this button, else the button's own.
  std::string Hint() const override;
  /// Its place in the row, 0 to 11.
  int Index = 0;
};

class TZNavegador : public forms::TCustomPanel {
 public:
  /// Builds the twelve buttons as its own children.
  explicit TZNavegador(rtl::TComponent* owner);
  std::string ClassName() const override { return "TZNavegador"; }

  /// The buttons' hints, in button order; empty until someone fills them.
  rtl::TStringList& Hints() { return hints_; }
  /// The hint of button `index`: its line of Hints, or empty.
  std::string ButtonHint(int index) const;
  TNavButton* Button(int index) const { return buttons_.at(static_cast<size_t>(index)); }

 protected:
  void AlignControls() override;

 private:
  rtl::TStringList hints_;
  std::array<TNavButton*, 12> buttons_{};
};

}  // namespace pkg
