#pragma once
// The query-by-example button. A click opens its selection dialog (through
// the UI driver) over the fields of its dataset; on confirmation the button
// writes the conditions and orderings into the dataset's command text and
// opens it. Field names come from the dataset's own fields and values are
// typed literals the button has checked and quoted, so nothing the user types
// can change what the statement does.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/data/ClientDataSet.h"
#include "platform/forms/Buttons.h"
#include "platform/forms/UIDriver.h"
#include "platform/rtl/Classes.h"

namespace pkg {

/// The comparisons the selection dialog offers.
enum class TQbeOperador { Igual, Distinto, Menor, MenorIgual, Mayor, MayorIgual, Como, EsNulo, NoEsNulo };

/// The operator's SQL text ("=", "<>", ..., "LIKE", "IS NULL", "IS NOT NULL").
std::string OperadorSQL(TQbeOperador op);

/// One condition as the user enters it: a field, a comparison and a value.
struct TQbeCondicion {
  std::string Campo;
  TQbeOperador Operador = TQbeOperador::Igual;
  std::string Valor;
};

/// One ordering: a field and its direction.
struct TQbeOrden {
  std::string Campo;
  bool Ascendente = true;
};

/// A field the dialog offers.
struct TQbeCampo {
  std::string Nombre;  ///< the field's name
  std::string Titulo;  ///< its display label
  data::TFieldType Tipo = data::ftUnknown;
};

/// The selection dialog as the UI driver sees it: the fields offered, and
/// the conditions and orderings, which the user edits. It opens with the
/// last confirmed selection.
class TQbeDialog : public forms::TDialog {
 public:
  std::string Kind() const override { return "QbeSelection"; }
  std::vector<std::string> Describe() const override;
  /// Accepts the selection as it stands.
  int AnswerDefault() override { return forms::mrOk; }
  /// A condition "FIELD OP VALUE" (OP one of = <> < <= > >= LIKE, or
  /// "FIELD IS NULL" / "FIELD IS NOT NULL"), an ordering "ORDER FIELD [ASC|DESC]",
  /// or "CLEAR", which empties both. The value is taken as typed; the button
  /// checks it when the dialog is confirmed.
  bool Enter(const std::string& line) override;

  std::string Caption;
  std::vector<TQbeCampo> Campos;
  bool PermiteFiltro = false;
  std::vector<TQbeCondicion> Condiciones;
  std::vector<TQbeOrden> Ordenes;
  /// Checks the selection as it stands, raising the error that confirming it
  /// would show (a value not of its field's type). A window that can stay
  /// open asks before it closes, so that what the person typed is not lost.
  std::function<void()> Comprobar;
};

class TZYDBQbe : public forms::TSpeedButton {
 public:
  explicit TZYDBQbe(rtl::TComponent* owner);
  ~TZYDBQbe() override;
  std::string ClassName() const override { return "TZYDBQbe"; }

  /// The dataset the button selects on; its command text as it is now is the
  /// text every selection starts again from.
  void SetDataset(data::TCustomClientDataSet* dataSet);
  data::TCustomClientDataSet* Dataset() const { return dataSet_.get(); }
  const std::string& TextoBase() const { return baseText_; }

  /// Sets whether the user may see the audit fields (act_usua, act_hora,
  /// act_esta); without it they are not offered.
  void Inicializar(bool auditoria);
  bool Auditoria() const { return auditoria_; }

  /// An extra condition (" AND 1=0 ") for a selection without conditions of
  /// its own. It is only kept: the command text changes at the next selection.
  void Zquery(const std::string& condicion) { zquery_ = condicion; }
  const std::string& CondicionExtra() const { return zquery_; }

  /// The company the user works in (kept for the selection).
  std::string CodEmpresa;
  /// The field names are written in capitals.
  bool CamposEnMayusculas = false;
  /// The format in which the user types dates; empty: the process's short
  /// date format. The statement always gets 'yyyy-mm-dd hh:nn:ss'.
  std::string FormatoFecha;
  bool PermiteFiltro = true;
  /// Field names not offered (one a line, letter case ignored).
  rtl::TStringList& ExcluirCampos() { return excluir_; }

  /// Fired after the command text is written and before the dataset opens.
  std::function<void()> OnSetupParametros;

  /// OnClick, then the selection dialog.
  void Click() override;

  /// The fields the dialog offers now.
  std::vector<TQbeCampo> CamposOfrecidos() const;
  /// The command text a selection makes. Raises EConvertError, naming the
  /// field, for a value that is not of its field's type, and
  /// EInvalidOperation for a field that is not offered.
  std::string ArmarTexto(const std::vector<TQbeCondicion>& condiciones,
                         const std::vector<TQbeOrden>& ordenes) const;
  /// Applies a selection: closes the dataset, writes the text, fires
  /// OnSetupParametros and opens the dataset.
  void Aplicar(const std::vector<TQbeCondicion>& condiciones, const std::vector<TQbeOrden>& ordenes);

 private:
  const data::TField* CampoOfrecido(const std::string& name) const;
  std::string NombreSQL(const data::TField* f) const;
  std::string Literal(const data::TField* f, const TQbeCondicion& c) const;

  rtl::TComponentRef<data::TCustomClientDataSet> dataSet_;
  std::string baseText_;
  std::map<std::string, std::string> selectColumns_;  // result name -> column as the select list names it
  bool auditoria_ = false;
  std::string zquery_;
  rtl::TStringList excluir_;
  std::vector<TQbeCondicion> lastConditions_;
  std::vector<TQbeOrden> lastOrders_;
};

}  // namespace pkg
