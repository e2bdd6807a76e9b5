/*
 * Sets a grid's three row colours and its colouring switch, and from them picks the colour a row
 * is painted in.
 */
#include "package/TZenvarDBgrid.h"

namespace pkg {

void TZenvarDBgrid::EstablecerColores(bool desactivar, char tipo, const rtl::Variant& color) {
  if (tipo == 'G') {
    if (desactivar) {
      ColoresActivos = false;
    } else {
      ColorFilaA = DefaultColorFilaA;
      ColorFilaB = DefaultColorFilaB;
      ColorFoco = DefaultColorFoco;
      ColoresActivos = true;
    }
    Invalidate();
    return;
  }
  if (tipo != 'F' && tipo != 'A' && tipo != 'B') return;
  if (rtl::VarIsClear(color)) return;
  const forms::TColor c = color.AsInteger();
  if (tipo == 'F') ColorFoco = c;
  else if (tipo == 'A') ColorFilaA = c;
  else ColorFilaB = c;
  ColoresActivos = true;
  Invalidate();
}

forms::TColor TZenvarDBgrid::ColorDeFila(int row, bool focused) const {
  if (!ColoresActivos) return Color();
  if (focused) return ColorFoco;
  // Rows count from 1, so rows 1 and 3 take ColorFilaA and rows 2 and 4 ColorFilaB.
  return row % 2 == 1 ? ColorFilaA : ColorFilaB;
}

}  // namespace pkg
