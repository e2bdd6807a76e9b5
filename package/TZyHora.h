#pragma once
// TZyHora, the time picker of the maker's package: a glyph button that the suite's forms
// dress with their own glyph.
#include <string>

#include "platform/forms/Buttons.h"

namespace pkg {

class TZyHora : public forms::TSpeedButton {
 public:
  explicit TZyHora(rtl::TComponent* owner) : forms::TSpeedButton(owner) {}
  std::string ClassName() const override { return "TZyHora"; }
};

}  // namespace pkg
