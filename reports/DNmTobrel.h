/*
 * Declares one module object whose public pointers give typed access to datasets, report pieces
 * and single columns, so code reads a column as a member and not by a name lookup. Control enters
 * mostly through events: QryNmCenca has the widest set, from opening and scrolling to closing and
 * reconciling, while other queries only have a handler for calculated fields. The chain layout
 * reads rows through the frxDB adapters and asks frxRNmTobrelGetValue for variables.
 * GenerarReporte is a separate path that works from QryNmEncar2. The pointers carry no default
 * value, so construction has to finish before a handler or caller uses them.
 */
#pragma once
// The chain data module: every server-backed query of the report form, with
// its persistent and calculated fields, the chain layout's report component
// and its dataset adapters, and the PDF filter of the preview.
#include <string>

#include "package/YClientDataSet.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Fields.h"
#include "platform/report/DBDataSet.h"
#include "platform/report/PDFExport.h"
#include "platform/report/Report.h"
#include "platform/rtl/Component.h"
#include "platform/rtl/Variant.h"

/// Where the queries' remote server is found once the report form exists.
inline constexpr const char* kConexionFormaReporte = "FrmNmTobrel.DCOMCnction";

// The members are plain pointers to components held by an owner, as is usual for a data module:
// the owner frees them, so nothing here is a smart pointer. A pointer copied out of the module
// must not be used after the module is gone.
class TDtmNmTobrel : public rtl::TDataModule {
 public:
  /// Builds the module from its description: components, properties,
  /// command texts, parameters, fields and event bindings.
  explicit TDtmNmTobrel(rtl::TComponent* owner);
  ~TDtmNmTobrel() override;
  // The name is a literal kept by hand, so renaming the class means changing this string too.
  std::string ClassName() const override { return "TDtmNmTobrel"; }

  // --- components, in the order the description creates them ---------------
  pkg::YClientDataSet* QryNmCenca;
  pkg::YClientDataSet* QryBiEmple;
  pkg::YClientDataSet* QryNmContr;
  pkg::YClientDataSet* QryNmEncar;
  pkg::YClientDataSet* QryGnNivel;
  pkg::YClientDataSet* QryGnAnive;
  pkg::YClientDataSet* QryCabNmCenca;
  pkg::YClientDataSet* QryNmEncarReem;
  pkg::YClientDataSet* QryAcPlant;
  report::TfrxReport* frxRNmTobrel;
  // Each frxDB adapter stands between the layout and one dataset, and its member name is frxDB
  // plus that dataset's name: frxDBQryGnEmpre goes with QryGnEmpre. Datasets without such a
  // member, QryGnNivel for one, have no adapter of their own here.
  report::TfrxDBDataset* frxDBQryGnEmpre;
  report::TfrxDBDataset* frxDBQryNmCenca;
  pkg::YClientDataSet* QryGnEmpre;
  report::TfrxDBDataset* frxDBQryCabNmCenca;
  report::TfrxDBDataset* frxDBQryNmContr;
  report::TfrxDBDataset* frxDBQryNmEncarReem;
  pkg::YClientDataSet* QryNmContr2;
  report::TfrxDBDataset* frxDBQryNmContr2;
  report::TfrxDBDataset* frxDBQryAcPlant;
  report::TfrxDBDataset* frxDBQryNmEncar;
  report::TfrxPDFExport* frxPDFExport1;
  pkg::YClientDataSet* QryNmEncar2;
  pkg::YClientDataSet* QryBiEmple2;
  pkg::YClientDataSet* QryBiCargo;
  pkg::YClientDataSet* QryNmHenca;
  pkg::YClientDataSet* QryNmEncarD;

  // --- persistent fields, by query ------------------------------------------
  data::TFloatField* QryNmCencaSEC_CADE;
  data::TDateTimeField* QryNmCencaFEC_INIC;
  data::TDateTimeField* QryNmCencaFEC_FINA;
  data::TStringField* QryNmCencaDtfApeEmpleado;
  // Codes such as this one are held as floating point. A double keeps whole numbers exact up to
  // 9007199254740992, but turning one into text needs a format without decimals or exponent.
  data::TFloatField* QryNmCencaCOD_EMPL;
  data::TStringField* QryNmCencaDtfNmbEmpleado;
  data::TStringField* QryNmCencaNRO_CONT;
  data::TFloatField* QryNmCencaCOD_EMRE;
  data::TStringField* QryNmCencaNRO_CONR;
  data::TIntegerField* QryNmCencaRMT_PLAR;
  data::TFloatField* QryNmCencaSUE_BASR;
  data::TStringField* QryNmCencaCOD_CARR;
  data::TStringField* QryNmCencaIND_ACTI;
  data::TFloatField* QryNmCencaCOD_EMOC;
  data::TStringField* QryNmCencaNRO_CTOC;
  data::TStringField* QryNmCencaDtfNmbEmplOrig;
  data::TStringField* QryNmCencaDtfApeEmplOrig;

  // The column part keeps the case of the query's own description: ape_empl here, APE_EMPL in
  // QryNmEncar2. C++ names are case-sensitive, so the two spellings are not interchangeable.
  data::TStringField* QryBiEmpleape_empl;
  data::TStringField* QryBiEmplenom_empl;

  // QryNmContr2 declares the same fifteen columns with the same types. A change to the column list
  // of one usually has to be made in the other, and in both CalcFields handlers if a calculated
  // column is involved.
  data::TStringField* QryNmContrcod_carg;
  data::TStringField* QryNmContrgra_carg;
  data::TStringField* QryNmContrnom_carg;
  data::TSmallintField* QryNmContrcod_arbo;
  data::TStringField* QryNmContride_arbo;
  data::TIntegerField* QryNmContrcod_niv1;
  data::TIntegerField* QryNmContrcod_niv2;
  data::TIntegerField* QryNmContrcod_niv3;
  data::TIntegerField* QryNmContrcod_niv4;
  data::TIntegerField* QryNmContrcod_niv5;
  data::TIntegerField* QryNmContrcod_niv6;
  data::TIntegerField* QryNmContrcod_niv7;
  data::TIntegerField* QryNmContrrmt_nive;
  data::TStringField* QryNmContrDtfNmbRegional;
  data::TStringField* QryNmContrDtfNmbDependencia;

  data::TStringField* QryNmEncarCOD_CARR;
  data::TStringField* QryNmEncargra_carg;
  data::TStringField* QryNmEncarnom_carg;
  data::TDateTimeField* QryNmEncarFEC_RESO;
  data::TStringField* QryNmEncarCOD_RESO;
  data::TDateTimeField* QryNmEncarFEC_POSE;
  data::TStringField* QryNmEncarRES_POSE;
  data::TStringField* QryNmEncarRES_MOVI;
  data::TDateTimeField* QryNmEncarFEC_RMOV;

  data::TStringField* QryGnNivelnom_nive;
  data::TStringField* QryGnAnivenom_nive;

  data::TFloatField* QryCabNmCencaCOD_EMOC;
  data::TStringField* QryCabNmCencaNRO_CTOC;
  data::TStringField* QryCabNmCencaDtfApeEmplOrig;
  data::TStringField* QryCabNmCencaDtfNmbEmplOrig;

  data::TFloatField* QryNmEncarReemCOD_EMRE;
  data::TStringField* QryNmEncarReemNRO_CONR;
  data::TDateTimeField* QryNmEncarReemFEC_RESO;
  data::TStringField* QryNmEncarReemCOD_RESO;
  data::TDateTimeField* QryNmEncarReemFEC_POSE;
  data::TStringField* QryNmEncarReemRES_POSE;
  data::TStringField* QryNmEncarReemCOD_CARR;
  data::TStringField* QryNmEncarReemnom_carg;
  data::TStringField* QryNmEncarReemgra_carg;
  data::TFloatField* QryNmEncarReemSUE_BASR;
  data::TFloatField* QryNmEncarReemCON_FI1R;
  data::TFloatField* QryNmEncarReemCON_FI2R;
  data::TFloatField* QryNmEncarReemCON_FI3R;
  data::TIntegerField* QryNmEncarReemRMT_PLAR;
  data::TStringField* QryNmEncarReemRES_MOVI;
  data::TDateTimeField* QryNmEncarReemFEC_RMOV;

  // The run from cod_arbo to rmt_nive has the same names and types as in QryNmContr and
  // QryNmContr2, so logic that works on those columns can be carried over between the three.
  data::TSmallintField* QryAcPlantcod_arbo;
  data::TStringField* QryAcPlantide_arbo;
  data::TIntegerField* QryAcPlantcod_niv1;
  data::TIntegerField* QryAcPlantcod_niv2;
  data::TIntegerField* QryAcPlantcod_niv3;
  data::TIntegerField* QryAcPlantcod_niv4;
  data::TIntegerField* QryAcPlantcod_niv5;
  data::TIntegerField* QryAcPlantcod_niv6;
  data::TIntegerField* QryAcPlantcod_niv7;
  data::TIntegerField* QryAcPlantrmt_nive;
  data::TStringField* QryAcPlantDtfNmbDependencia;
  data::TStringField* QryAcPlantDtfNmbRegional;

  // A small integer field holds -32768 to 32767. Widening the column means changing both the Kind
  // in the description and the type of this pointer.
  data::TSmallintField* QryGnEmpreCOD_EMPR;
  data::TStringField* QryGnEmpreINI_EMPR;
  data::TStringField* QryGnEmpreNOM_EMPR;
  data::TBlobField* QryGnEmpreBMP_REPO;
  data::TFloatField* QryGnEmpreNIT_EMPR;
  data::TSmallintField* QryGnEmprePAI_EMPR;

  data::TStringField* QryNmContr2cod_carg;
  data::TStringField* QryNmContr2gra_carg;
  data::TStringField* QryNmContr2nom_carg;
  data::TSmallintField* QryNmContr2cod_arbo;
  data::TStringField* QryNmContr2ide_arbo;
  data::TIntegerField* QryNmContr2cod_niv1;
  data::TIntegerField* QryNmContr2cod_niv2;
  data::TIntegerField* QryNmContr2cod_niv3;
  data::TIntegerField* QryNmContr2cod_niv4;
  data::TIntegerField* QryNmContr2cod_niv5;
  data::TIntegerField* QryNmContr2cod_niv6;
  data::TIntegerField* QryNmContr2cod_niv7;
  data::TIntegerField* QryNmContr2rmt_nive;
  data::TStringField* QryNmContr2DtfNmbRegional;
  data::TStringField* QryNmContr2DtfNmbDependencia;

  data::TSmallintField* QryNmEncar2COD_EMPR;
  data::TStringField* QryNmEncar2TIP_ENCA;
  data::TFloatField* QryNmEncar2POR_ENCA;
  data::TStringField* QryNmEncar2NRO_CONT;
  data::TFloatField* QryNmEncar2COD_EMPL;
  data::TStringField* QryNmEncar2NOM_EMPL;
  data::TStringField* QryNmEncar2APE_EMPL;
  data::TStringField* QryNmEncar2COD_CARG;
  data::TStringField* QryNmEncar2NOM_CARG;
  data::TFloatField* QryNmEncar2SUE_BASI;

  // A second dataset with the columns of QryBiEmple. Each has its own cursor and parameters, so
  // reopening this one leaves the row held by the other in place.
  data::TStringField* QryBiEmple2ape_empl;
  data::TStringField* QryBiEmple2nom_empl;

  data::TStringField* QryBiCargoNOM_CARG;

  // These fourteen columns, and the fourteen of QryNmEncarD below, match
  // describe::AssignmentFields in name, order and type. A column added to that list therefore
  // appears in both datasets and needs a member in both groups.
  data::TIntegerField* QryNmHencaRMT_PLAN;
  data::TDateTimeField* QryNmHencaFEC_INIC;
  data::TDateTimeField* QryNmHencaFEC_FINA;
  data::TFloatField* QryNmHencaSEC_CADE;
  data::TStringField* QryNmHencaTIP_ENCA;
  data::TFloatField* QryNmHencaCOD_EMRE;
  data::TFloatField* QryNmHencaCOD_EMPL;
  data::TStringField* QryNmHencaNRO_CONT;
  data::TStringField* QryNmHencaAPE_EMPL;
  data::TStringField* QryNmHencaNOM_EMPL;
  data::TStringField* QryNmHencaCOD_CARR;
  data::TIntegerField* QryNmHencaRMT_PLAR;
  data::TStringField* QryNmHencaCOD_RESO;
  data::TDateTimeField* QryNmHencaFEC_RESO;

  data::TIntegerField* QryNmEncarDRMT_PLAN;
  data::TDateTimeField* QryNmEncarDFEC_INIC;
  data::TDateTimeField* QryNmEncarDFEC_FINA;
  data::TFloatField* QryNmEncarDSEC_CADE;
  data::TStringField* QryNmEncarDTIP_ENCA;
  data::TFloatField* QryNmEncarDCOD_EMRE;
  data::TFloatField* QryNmEncarDCOD_EMPL;
  data::TStringField* QryNmEncarDNRO_CONT;
  data::TStringField* QryNmEncarDAPE_EMPL;
  data::TStringField* QryNmEncarDNOM_EMPL;
  data::TStringField* QryNmEncarDCOD_CARR;
  data::TIntegerField* QryNmEncarDRMT_PLAR;
  data::TStringField* QryNmEncarDCOD_RESO;
  data::TDateTimeField* QryNmEncarDFEC_RESO;

  // --- handlers bound by the description ------------------------------------
  void QryNmContrCalcFields(data::TDataSet* DataSet);
  void QryNmCencaCalcFields(data::TDataSet* DataSet);
  void QryNmCencaAfterOpen(data::TDataSet* DataSet);
  // Runs once the dataset is closed, when there is no current record left, so its field values can
  // no longer be relied on here.
  void QryNmCencaAfterClose(data::TDataSet* DataSet);
  void QryCabNmCencaCalcFields(data::TDataSet* DataSet);
  void QryAcPlantCalcFields(data::TDataSet* DataSet);
  // Called for a record the server refused during an update. The choice is handed back by writing
  // Action, which is a reference; E describes the failure and UpdateKind tells whether an insert,
  // a change or a deletion was refused.
  void QryNmCencaReconcileError(data::TCustomClientDataSet* DataSet, data::EReconcileError& E,
                                data::TUpdateKind UpdateKind, data::TReconcileAction& Action);
  // Fires after the cursor lands on another record, and normally also right after opening, so work
  // done here follows QryNmCencaAfterOpen.
  void QryNmCencaAfterScroll(data::TDataSet* DataSet);
  void QryNmContr2CalcFields(data::TDataSet* DataSet);
  // The report engine passes the name of a variable it needs and takes the answer from Value. The
  // result goes out through that reference, not a return value.
  void frxRNmTobrelGetValue(const std::string& VarName, rtl::Variant& Value);
  void QryNmEncar2CalcFields(data::TDataSet* DataSet);

  /// The employee presentation: a new employee report module, owned by this
  /// one, shows the selection of QryNmEncar2 in the preview. Raises what the
  /// report raises.
  void GenerarReporte();

 private:
  void BindFields();
};

/// The module the host creates at load; cleared when it is freed.
extern TDtmNmTobrel* DtmNmTobrel;
