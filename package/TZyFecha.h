#pragma once
// TZyFecha, the date picker of the maker's package: a glyph button that the suite's forms
// dress with their own glyph.
#include <string>

#include "platform/forms/Buttons.h"

namespace pkg {

class TZyFecha : public forms::TSpeedButton {
 public:
  explicit TZyFecha(rtl::TComponent* owner) : forms::TSpeedButton(owner) {}
  std::string ClassName() const override { return "TZyFecha"; }
};

}  // namespace pkg
