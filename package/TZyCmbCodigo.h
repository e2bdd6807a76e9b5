#pragma once
// The code combo box: its items are names, and beside them it keeps a list of
// codes in the same order; the selected item's code is the one that counts.
#include <string>

#include "platform/forms/StdCtrls.h"
#include "platform/rtl/Classes.h"

namespace pkg {

class TZyCmbCodigo : public forms::TCustomComboBox {
 public:
  explicit TZyCmbCodigo(rtl::TComponent* owner);
  std::string ClassName() const override { return "TZyCmbCodigo"; }

  /// The codes, parallel to Items.
  rtl::TStringList& Codigos() { return codigos_; }
  const rtl::TStringList& Codigos() const { return codigos_; }
  /// The code of the selected item. With no item selected, or no code at its
  /// index, the code list raises its index error.
  std::string CodigoActual() const { return codigos_.Get(ItemIndex()); }

 private:
  rtl::TStringList codigos_;
};

}  // namespace pkg
