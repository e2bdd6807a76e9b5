#pragma once
// The report form "Reporte cadena de encargos": the base report form with the
// choice between the two presentations (by chain and by employee), a second
// grid and selection button for the employee presentation, and the record
// counter over the chain grid. Its data lives in DtmNmTobrel.
#include <cstdint>
#include <string>

#include "package/TZYDBQbe.h"
#include "package/TZenvarDBgrid.h"
#include "package/YClientDataSet.h"
#include "platform/data/DataSet.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/StdCtrls.h"
#include "shell/UPARAREP.h"

class TFrmNmTobrel : public TfrmFormaReporte {
 public:
  /// Builds the base form's description, then this form's own: its
  /// components, the changes to the inherited ones and the bindings it takes
  /// over. The chain data module should exist first: the grids' data sources
  /// point at its queries.
  explicit TFrmNmTobrel(rtl::TComponent* owner);
  ~TFrmNmTobrel() override;
  std::string ClassName() const override { return "TFrmNmTobrel"; }

  forms::TLabel* LblNroRegistros;
  forms::TRadioGroup* RadioGroup1;
  pkg::TZenvarDBgrid* DBGFrm2;
  data::TDataSource* DtsFrm2;
  pkg::TZYDBQbe* DBQbe2;

  /// OnShow: the program code and the chain query's binding, the start-up,
  /// then the employee query's binding.
  void FormCreate(rtl::TObject* Sender);
  /// OnChange of the company combo: the base form's handler, then the
  /// company record that heads both reports.
  void cmbEmpresaChange(rtl::TObject* Sender);
  void RadioGroup1Click(rtl::TObject* Sender);
  /// The report run: the chain query ordered by chain and opened, then the
  /// chain report in the preview or the employee report; the chain query is
  /// closed and its command text put back afterwards, also on failure.
  void BtnReporteClick(rtl::TObject* Sender);
  void DBQbe2Click(rtl::TObject* Sender);
  void DBQbe2SetupParametros();

  std::string CodiUsua() const;
  int32_t getSessionID() const;

 private:
  void ConstruirDescripcion();
};

/// The form the host creates at load; cleared when it is freed.
extern TFrmNmTobrel* FrmNmTobrel;
