/*
 * Makes the combo a pick-only list as it is constructed.
 */
#include "package/TZyCmbCodigo.h"

namespace pkg {

TZyCmbCodigo::TZyCmbCodigo(rtl::TComponent* owner) : forms::TCustomComboBox(owner) {
  Style = forms::csDropDownList;
}

}  // namespace pkg
