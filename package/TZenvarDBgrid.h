#pragma once
// The suite's coloured grid: rows alternate between two colours, the focused
// row has a third, and the user may change them or switch colouring off.
#include <string>

#include "platform/forms/DBGrids.h"
#include "platform/rtl/Variant.h"

namespace pkg {

class TZenvarDBgrid : public forms::TCustomDBGrid {
 public:
  explicit TZenvarDBgrid(rtl::TComponent* owner) : forms::TCustomDBGrid(owner) {}
  std::string ClassName() const override { return "TZenvarDBgrid"; }

  // The colours the grid starts with, and the ones "G" puts back.
  static constexpr forms::TColor DefaultColorFilaA = forms::clWhite;
  static constexpr forms::TColor DefaultColorFilaB = forms::clInfoBk;
  static constexpr forms::TColor DefaultColorFoco = forms::clHighlight;

  forms::TColor ColorFilaA = DefaultColorFilaA;
  forms::TColor ColorFilaB = DefaultColorFilaB;
  forms::TColor ColorFoco = DefaultColorFoco;
  /// False once colouring has been switched off: rows take the grid's Color.
  bool ColoresActivos = true;

  /// Changes the colours. `tipo` 'F' sets the focused row's colour, "A" and
  /// "B" the alternating rows' (each turning colouring on again); "G" puts
  /// the defaults back, or, with `desactivar`, switches colouring off. A colour
  /// that is Null or Empty, or another kind letter, changes nothing.
  void EstablecerColores(bool desactivar, char tipo, const rtl::Variant& color);

  /// The colour a backend paints row `row` (1-based record number) with.
  forms::TColor ColorDeFila(int row, bool focused) const;
  forms::TColor RowColor(int recNo, bool current) const override { return ColorDeFila(recNo, current); }
};

}  // namespace pkg
