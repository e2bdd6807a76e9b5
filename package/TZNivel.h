#pragma once
// TZNivel, the organisation-level picker of the maker's package: a glyph button that the suite's forms
// dress with their own glyph.
#include <string>

#include "platform/forms/Buttons.h"

namespace pkg {

class TZNivel : public forms::TSpeedButton {
 public:
  explicit TZNivel(rtl::TComponent* owner) : forms::TSpeedButton(owner) {}
  std::string ClassName() const override { return "TZNivel"; }
};

}  // namespace pkg
