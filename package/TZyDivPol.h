#pragma once
// TZyDivPol, the political-division picker of the maker's package: a glyph button that the suite's forms
// dress with their own glyph.
#include <string>

#include "platform/forms/Buttons.h"

namespace pkg {

class TZyDivPol : public forms::TSpeedButton {
 public:
  explicit TZyDivPol(rtl::TComponent* owner) : forms::TSpeedButton(owner) {}
  std::string ClassName() const override { return "TZyDivPol"; }
};

}  // namespace pkg
