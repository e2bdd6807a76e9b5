/*
 * Creates a row of twelve buttons once and lays them out again from the panel's current size. A
 * button finds its hint by asking its parent for the text at its own Index, so the creation order,
 * the hint order and the position on screen must agree.
 */
#include "package/TZNavegador.h"

namespace pkg {

const std::array<std::string, 12> BtnHintOpcion = {
    "Primer registro",       "Registro anterior",  "Registro siguiente",
    "Último registro",       "Insertar registro",  "Borrar registro",
    "Editar registro",       "Grabar registro",    "Cancelar edición",
    "Refrescar datos",       "Aplicar cambios",    "Cancelar cambios"};

TZNavegador::TZNavegador(rtl::TComponent* owner) : forms::TCustomPanel(owner) {
  BevelOuter = forms::bvNone;
  ShowCaption = false;
  for (int i = 0; i < 12; ++i) {
    auto* b = new TNavButton(this);
    b->Index = i;
    b->SetParent(this);
    buttons_[static_cast<size_t>(i)] = b;
  }
  SetBounds(0, 0, 240, 25);
  Realign();
}

std::string TNavButton::Hint() const {
  if (auto* nav = dynamic_cast<const TZNavegador*>(Parent()))
    if (std::string h = nav->ButtonHint(Index); !h.empty()) return h;
  return forms::TSpeedButton::Hint();
}

std::string TZNavegador::ButtonHint(int index) const {
  // An index past the filled lines gives an empty string, which makes TNavButton::Hint fall back
  // to the button's own hint.
  return index >= 0 && index < hints_.Count() ? hints_.Get(index) : std::string();
}

void TZNavegador::AlignControls() {
  // The buttons share the width evenly and take the whole height.
  const int w = Width() / 12;
  // The array starts out null, so the test covers a layout that runs before the constructor has
  // filled it.
  for (int i = 0; i < 12; ++i)
    if (TNavButton* b = buttons_[static_cast<size_t>(i)]) b->SetBounds(i * w, 0, w, Height());
}

}  // namespace pkg
