/*
 * Feeds the chain report and the form beside it: QryNmCenca lists the rows of assignment chains,
 * and each move to another row reopens six dependent queries with keys taken from that row or from
 * its chain's head. Calculated fields look up employee names and organisation levels through
 * shared helper queries. Opening QryNmCenca with a condition on an employee rewrites its text to
 * show the whole chain. The lookups take the company from the application's tag. GenerarReporte
 * runs the separate employee report by handing this module's queries to a new TDtmReporte.
 */
#include "reports/DNmTobrel.h"

#include <functional>
#include <string_view>

#include "platform/forms/Forms.h"
#include "platform/report/Expression.h"
#include "platform/rtl/SysUtils.h"
#include "reports/DNmReporte.h"
#include "reports/ModuleDescription.h"
#include "reports/UNmTobrel.h"

TDtmNmTobrel* DtmNmTobrel = nullptr;

// The chain report's layout, built into the module from frxRNmTobrel.xml.
extern const std::string_view kRNmTobrelLayout;

namespace {

using describe::FieldDef;
using describe::Kind;
using describe::Lines;
using describe::ParamDef;
using data::ftFloat;
using data::ftInteger;
using data::ftSmallint;
using data::ftString;

// The order matters: the plant query below takes the slice from the fourth entry up to the third
// from the end. That cuts off the three post columns in front and the two calculated names behind,
// leaving ten of the fifteen fields, cod_arbo to rmt_nive. An entry inserted at either end shifts
// the slice.
const std::vector<FieldDef> kContractFields = {
    {Kind::FixedChar, "cod_carg", 6},  {Kind::FixedChar, "gra_carg", 4}, {Kind::FixedChar, "nom_carg", 40},
    {Kind::SmallInt, "cod_arbo"},      {Kind::FixedChar, "ide_arbo", 2}, {Kind::Integer, "cod_niv1"},
    {Kind::Integer, "cod_niv2"},       {Kind::Integer, "cod_niv3"},      {Kind::Integer, "cod_niv4"},
    {Kind::Integer, "cod_niv5"},       {Kind::Integer, "cod_niv6"},      {Kind::Integer, "cod_niv7"},
    {Kind::Integer, "rmt_nive"},       {Kind::Calculated, "DtfNmbRegional", 90},
    {Kind::Calculated, "DtfNmbDependencia", 90},
};

const std::vector<FieldDef> kEmployeeNameFields = {{Kind::FixedChar, "ape_empl", 40},
                                                   {Kind::FixedChar, "nom_empl", 25}};

// One text serves QryNmContr and QryNmContr2, which stay open side by side for two different
// contracts. The inner join on bi_cargo means that a contract whose post is not in that table
// gives no row at all.
std::string ContractText() {
  return Lines({"select a.cod_carg, b.gra_carg, b.nom_carg, a.cod_arbo, a.ide_arbo, ",
                "a.cod_niv1, a.cod_niv2, a.cod_niv3, a.cod_niv4, a.cod_niv5, ", "a.cod_niv6, a.cod_niv7, a.rmt_nive",
                "from nm_contr a, bi_cargo b", "where (a.cod_empr = b.cod_empr) and", "(a.cod_carg = b.cod_carg) and",
                "(a.cod_empr = :P_COD_EMPR) and", "(a.cod_empl = :P_COD_EMPL) and", "(a.nro_cont = :P_NRO_CONT)"});
}

std::string EmployeeNameText() {
  return Lines({"select ape_empl, nom_empl", "from bi_emple", "where (cod_empr = :P_COD_EMPR) AND",
                "(cod_empl = :P_COD_EMPL)"});
}

const std::vector<ParamDef> kContractParams = {
    {"P_COD_EMPR", ftSmallint}, {"P_COD_EMPL", ftFloat}, {"P_NRO_CONT", ftString}};
// Also used by QryNmHenca and QryNmEncarD. They take no contract number, which is why the run in
// TDtmReporte sets just company and employee.
const std::vector<ParamDef> kEmployeeParams = {{"P_COD_EMPR", ftSmallint}, {"P_COD_EMPL", ftFloat}};

}  // namespace

// The order of creation has three stages: queries, adapters and report objects first, then the
// links between them, then event handlers and field members. A new query has to be created ahead
// of the loop over ComponentList, or it gets no server connection.
TDtmNmTobrel::TDtmNmTobrel(rtl::TComponent* owner) : rtl::TDataModule(owner) {
  using describe::MakeQuery;
  describe::NameModule(this, "DtmNmTobrel");

  // The text carries no condition and no parameters. Conditions reach the query as part of the
  // command text, and QryNmCencaAfterOpen searches that text for them after each open.
  QryNmCenca = MakeQuery(
      this, "QryNmCenca", "DtsPNmCenca",
      Lines({"SELECT SEC_CADE, FEC_INIC, FEC_FINA, IND_ACTI, ", "COD_EMOC, NRO_CTOC,",
             "COD_EMPL, NRO_CONT, COD_EMRE, NRO_CONR, RMT_PLAR, ", "SUE_BASR, COD_CARR", "FROM NM_CENCA"}),
      {},
      {{Kind::Float, "SEC_CADE", 0, "Secuencial de Cadena"},
       {Kind::DateTime, "FEC_INIC", 0, "Fecha Inicial"},
       {Kind::DateTime, "FEC_FINA", 0, "Fecha Final"},
       {Kind::Calculated, "DtfApeEmpleado", 40, "Apellidos"},
       {Kind::Float, "COD_EMPL", 0, "Identificación"},
       {Kind::Calculated, "DtfNmbEmpleado", 25, "Nombres"},
       {Kind::FixedChar, "NRO_CONT", 12, "Nro. Contrato"},
       {Kind::Float, "COD_EMRE", 0, "Identificación (a quien reemplaza)"},
       {Kind::FixedChar, "NRO_CONR", 12, "Nro. Contrato (a quien reemplaza)"},
       {Kind::Integer, "RMT_PLAR", 0, "Secuencial de Planta (a quien reemplaza)"},
       {Kind::Currency, "SUE_BASR", 0, "Sueldo Básico (a quien reemplaza)"},
       {Kind::FixedChar, "COD_CARR", 6, "Cod. Cargo (a quien reemplaza)"},
       {Kind::FixedChar, "IND_ACTI", 1, "Indicador de Actividad"},
       {Kind::Float, "COD_EMOC", 0, "Identificación (Quien Origina)"},
       {Kind::FixedChar, "NRO_CTOC", 12, "Nro. Contrato (Quien Origina)"},
       {Kind::Calculated, "DtfNmbEmplOrig", 25, "Nombres (Quien Origina)"},
       {Kind::Calculated, "DtfApeEmplOrig", 40, "Apellidos (Quien Origina)"}});

  QryBiEmple = MakeQuery(this, "QryBiEmple", "DtsPBiEmple", EmployeeNameText(), kEmployeeParams, kEmployeeNameFields);

  // Holds the contract of the employee who started the chain; QryNmCencaAfterScroll fills its keys
  // from the chain's head row.
  QryNmContr = MakeQuery(this, "QryNmContr", "DtsPNmContr", ContractText(), kContractParams, kContractFields);

  QryNmEncar = MakeQuery(
      this, "QryNmEncar", "DtsPNmEncar",
      Lines({"SELECT a.COD_CARR, b.gra_carg, b.nom_carg, a.FEC_RESO, ",
             "a.COD_RESO, a.FEC_POSE, a.RES_POSE, a.RES_MOVI, a.FEC_RMOV", "FROM NM_ENCAR a, bi_cargo b",
             "WHERE (a.COD_EMPR = b.cod_empr) AND", "(a.COD_CARR = b.cod_carg) AND", "(a.COD_EMPR = :P_COD_EMPR) AND",
             "(a.COD_EMPL = :P_COD_EMPL) AND", "(a.NRO_CONT = :P_NRO_CONT)"}),
      kContractParams,
      {{Kind::FixedChar, "COD_CARR", 6},
       {Kind::FixedChar, "gra_carg", 4},
       {Kind::FixedChar, "nom_carg", 40},
       {Kind::DateTime, "FEC_RESO"},
       {Kind::FixedChar, "COD_RESO", 10},
       {Kind::DateTime, "FEC_POSE"},
       {Kind::FixedChar, "RES_POSE", 10},
       {Kind::FixedChar, "RES_MOVI", 10},
       {Kind::DateTime, "FEC_RMOV"}});

  QryGnNivel = MakeQuery(this, "QryGnNivel", "DtsPGnNivel",
                         Lines({"select nom_nive", "from gn_nivel", "where (cod_empr = :P_COD_EMPR) and",
                                "(cod_arbo = :P_COD_ARBO) AND", "(ide_arbo = :P_IDE_ARBO) AND",
                                "(num_nive = :P_NUM_NIVE) AND", "(cod_nive = :P_COD_NIVE)"}),
                         {{"P_COD_EMPR", ftSmallint},
                          {"P_COD_ARBO", ftSmallint},
                          {"P_IDE_ARBO", ftString},
                          {"P_NUM_NIVE", ftSmallint},
                          {"P_COD_NIVE", ftSmallint}},
                         {{Kind::FixedChar, "nom_nive", 90}});

  // Finds a unit's name from a tree node instead of from a level code: gn_anive turns the node
  // number into the keys of gn_nivel. The tree identifier is fixed to 'BI', so a node of another
  // tree gives no row.
  QryGnAnive = MakeQuery(this, "QryGnAnive", "DtsPGnAnive",
                         Lines({"select b.nom_nive", "from gn_anive a, gn_nivel b",
                                "where (a.cod_empr = b.cod_empr) and", "(a.cod_arbo = b.cod_arbo) and",
                                "(a.ide_arbo = b.ide_arbo) and", "(a.num_nive = b.num_nive) and",
                                "(a.cod_nive = b.cod_nive) and", "(a.cod_empr = :P_COD_EMPR) and",
                                "(a.rmt_aniv = :P_RMT_ANIV) and", "(a.ide_arbo = 'BI')"}),
                         {{"P_COD_EMPR", ftSmallint}, {"P_RMT_ANIV", ftInteger}}, {{Kind::FixedChar, "nom_nive", 90}});

  // COD_EMPL IS NULL selects the head row of a chain, the one that has no member and names the
  // originating employee and contract.
  QryCabNmCenca = MakeQuery(this, "QryCabNmCenca", "DtsPCabNmCenca",
                            Lines({"SELECT COD_EMOC, NRO_CTOC", "FROM NM_CENCA", "WHERE (COD_EMPR = :P_COD_EMPR) AND",
                                   "(SEC_CADE = :P_SEC_CADE) AND", "(COD_EMPL IS NULL)"}),
                            {{"P_COD_EMPR", ftSmallint}, {"P_SEC_CADE", ftFloat}},
                            {{Kind::Float, "COD_EMOC"},
                             {Kind::FixedChar, "NRO_CTOC", 12},
                             {Kind::Calculated, "DtfApeEmplOrig", 40, "Apellidos (Quien Origina)"},
                             {Kind::Calculated, "DtfNmbEmplOrig", 25, "Nombres (Quien Origina)"}});

  // Searches NM_ENCAR by the replaced employee and contract, where QryNmEncar searches by the
  // employee who holds the assignment. QryNmCencaAfterScroll passes the originator's keys.
  QryNmEncarReem = MakeQuery(
      this, "QryNmEncarReem", "DtsPNmEncarReem",
      Lines({"select a.COD_EMRE, a.NRO_CONR, a.FEC_RESO, a.COD_RESO,",
             "a.FEC_POSE, a.RES_POSE, a.COD_CARR, b.nom_carg, b.gra_carg, ",
             "a.SUE_BASR, a.CON_FI1R, a.CON_FI2R, a.CON_FI3R, a.RMT_PLAR,", "a.RES_MOVI, a.FEC_RMOV",
             "from NM_ENCAR a, bi_cargo b", "WHERE (a.COD_EMPR = b.cod_empr) AND", "(a.COD_CARR = b.cod_carg) AND",
             "(a.COD_EMPR = :P_COD_EMPR) AND", "(a.COD_EMRE = :P_COD_EMRE) AND", "(a.NRO_CONR = :P_NRO_CONR)"}),
      {{"P_COD_EMPR", ftSmallint}, {"P_COD_EMRE", ftFloat}, {"P_NRO_CONR", ftString}},
      {{Kind::Float, "COD_EMRE"},
       {Kind::FixedChar, "NRO_CONR", 12},
       {Kind::DateTime, "FEC_RESO"},
       {Kind::FixedChar, "COD_RESO", 10},
       {Kind::DateTime, "FEC_POSE"},
       {Kind::FixedChar, "RES_POSE", 10},
       {Kind::FixedChar, "COD_CARR", 6},
       {Kind::FixedChar, "nom_carg", 40},
       {Kind::FixedChar, "gra_carg", 4},
       {Kind::Currency, "SUE_BASR"},
       {Kind::Float, "CON_FI1R"},
       {Kind::Float, "CON_FI2R"},
       {Kind::Float, "CON_FI3R"},
       {Kind::Integer, "RMT_PLAR"},
       {Kind::FixedChar, "RES_MOVI", 10},
       {Kind::DateTime, "FEC_RMOV"}});

  // The plant position's organisation levels: a contract's without its post.
  QryAcPlant = MakeQuery(this, "QryAcPlant", "DtsPAcPlant",
                         Lines({"select cod_arbo, ide_arbo, ", "cod_niv1, cod_niv2, cod_niv3, cod_niv4, cod_niv5, ",
                                "cod_niv6, cod_niv7, rmt_nive", "from ac_plant", "where (cod_empr = :P_COD_EMPR) and",
                                "(rmt_plan = :P_RMT_PLAN) and", "(cod_empl = :P_COD_EMPL) and",
                                "(cod_carg = :P_COD_CARG)"}),
                         {{"P_COD_EMPR", ftSmallint},
                          {"P_RMT_PLAN", ftInteger},
                          {"P_COD_EMPL", ftFloat},
                          {"P_COD_CARG", ftString}},
                         {kContractFields.begin() + 3, kContractFields.end() - 2});
  // NivelesCalcFields writes these two by name, so they must bear the same names as in
  // kContractFields; their order, reversed here, has no effect on it.
  describe::MakeFields(this, QryAcPlant,
                       {{Kind::Calculated, "DtfNmbDependencia", 90}, {Kind::Calculated, "DtfNmbRegional", 90}});

  frxRNmTobrel = Create<report::TfrxReport>("frxRNmTobrel");
  frxRNmTobrel->LoadFromText(kRNmTobrelLayout);

  frxDBQryGnEmpre = describe::MakeAdapter(this, "frxDBQryGnEmpre", "QryGnEmpre");
  frxDBQryNmCenca = describe::MakeAdapter(this, "frxDBQryNmCenca", "QryNmCenca");


  QryGnEmpre = MakeQuery(this, "QryGnEmpre", "DtsGnEmpre", "", {{"PSM_COD_EMPR", ftSmallint}},
                         {{Kind::SmallInt, "COD_EMPR", 0, "", true},
                          {Kind::FixedChar, "INI_EMPR", 10, "", true},
                          {Kind::FixedChar, "NOM_EMPR", 80, "", true},
                          {Kind::Blob, "BMP_REPO"},
                          {Kind::Float, "NIT_EMPR", 0, "", true},
                          {Kind::SmallInt, "PAI_EMPR"}});

  frxDBQryCabNmCenca = describe::MakeAdapter(this, "frxDBQryCabNmCenca", "QryCabNmCenca");
  frxDBQryNmContr = describe::MakeAdapter(this, "frxDBQryNmContr", "QryNmContr");
  frxDBQryNmEncarReem = describe::MakeAdapter(this, "frxDBQryNmEncarReem", "QryNmEncarReem");

  // The second contract query, on the same provider, is for the member of the current chain row,
  // while QryNmContr stays on the originator. Two datasets are needed because both contracts are
  // open at once.
  QryNmContr2 = MakeQuery(this, "QryNmContr2", "DtsPNmContr", ContractText(), kContractParams, kContractFields);

  frxDBQryNmContr2 = describe::MakeAdapter(this, "frxDBQryNmContr2", "QryNmContr2");
  frxDBQryAcPlant = describe::MakeAdapter(this, "frxDBQryAcPlant", "QryAcPlant");
  frxDBQryNmEncar = describe::MakeAdapter(this, "frxDBQryNmEncar", "QryNmEncar");

  frxPDFExport1 = Create<report::TfrxPDFExport>("frxPDFExport1");
  describe::SetUpPdfExport(frxPDFExport1);

  // The selection for the employee report. The text returns many more columns than the ten
  // described here; these ten are the ones TDtmReporte::CopiarSeleccion reads by name, so a rename
  // has to be made in both places. Apart from the joins, only the company limits the rows.
  QryNmEncar2 = MakeQuery(
      this, "QryNmEncar2", "DtsPNmEncar2",
      Lines({"SELECT A.COD_EMPR, A.TIP_ENCA, A.POR_ENCA, A.NRO_CONT, A.COD_EMPL, B.NOM_EMPL, B.APE_EMPL, A.COD_CARG, "
             "C.NOM_CARG, ",
             "       A.SUE_BASI, A.CON_FIJ1, A.CON_FIJ2, A.CON_FIJ3, A.RMT_PLAN, A.COD_ESCA, A.COD_EMRE, A.NRO_CONR, ",
             "\t   A.COD_CARR, A.SUE_BASR, A.CON_FI1R, A.CON_FI2R, A.CON_FI3R, A.RMT_PLAR, A.COD_ESCR, A.FEC_INIC, ",
             "\t   A.FEC_FINA, A.TIP_ACTU, A.IND_ESTA, A.ACT_USUA, A.ACT_HORA, A.ACT_ESTA, A.FEC_IENC, A.FEC_FENC, ",
             "\t   A.IND_PLAN, A.COD_ECPA, A.COD_ECPN, A.COD_ECRA, A.COD_ECRN, A.COD_EPRA, A.COD_EPRN, A.IND_INIC, ",
             "\t   A.IND_FINA, A.ENC_ATRA, A.ENC_UNIC, A.RMT_ENCA, A.RMT_ANTE, A.OCU_PADO, A.TOM_UBER, A.SEC_CADE, ",
             "\t   A.FEC_NOMI, A.POR_DIEN, A.CRG_REML", "FROM NM_ENCAR A, BI_EMPLE B, BI_CARGO C",
             "WHERE B.COD_EMPR = A.COD_EMPR", "  AND B.COD_EMPL = A.COD_EMPL", "  AND C.COD_EMPR = A.COD_EMPR",
             "  AND C.COD_CARG = A.COD_CARG", "  AND A.COD_EMPR = :P_COD_EMPR"}),
      {{"P_COD_EMPR", ftSmallint}},
      {{Kind::SmallInt, "COD_EMPR", 0, "Empresa", true},
       {Kind::FixedChar, "TIP_ENCA", 1, "Tipo Encargo", true},
       {Kind::Float, "POR_ENCA", 0, "Porcentaje"},
       {Kind::FixedChar, "NRO_CONT", 12, "Numero Contrato", true},
       {Kind::Float, "COD_EMPL", 0, "Identificación", true},
       {Kind::String, "NOM_EMPL", 40, "Nombres"},
       {Kind::String, "APE_EMPL", 40, "Apellidos"},
       {Kind::FixedChar, "COD_CARG", 6, "Cargo"},
       {Kind::String, "NOM_CARG", 40, "Nombre Cargo"},
       {Kind::Float, "SUE_BASI", 0, "Sueldo Básico", true}});

  QryBiEmple2 = MakeQuery(this, "QryBiEmple2", "DtsPBiEmple2", EmployeeNameText(), kEmployeeParams,
                          kEmployeeNameFields);

  QryBiCargo = MakeQuery(this, "QryBiCargo", "DtsPBiCargo",
                         Lines({"SELECT NOM_CARG FROM BI_CARGO", "WHERE COD_EMPR = :P_COD_EMPR",
                                "  AND COD_CARG = :P_COD_CARG"}),
                         {{"P_COD_EMPR", ftSmallint}, {"P_COD_CARG", ftString}}, {{Kind::String, "NOM_CARG", 40}});

  // The replaced employee's names: the employee table is joined on COD_EMRE.
  QryNmHenca = MakeQuery(this, "QryNmHenca", "DtsPNmHenca",
                         Lines({"SELECT DISTINCT A.RMT_PLAN, A.FEC_INIC, A.FEC_FINA, A.SEC_CADE, A.TIP_ENCA, A.COD_EMRE, ",
                                "       A.COD_EMPL, A.NRO_CONT, B.APE_EMPL, B.NOM_EMPL, A.COD_CARR, A.RMT_PLAR, ",
                                "       A.COD_RESO, A.FEC_RESO", " FROM NM_HENCA A, BI_EMPLE B ",
                                " WHERE B.COD_EMPR = A.COD_EMPR", "      AND B.COD_EMPL = A.COD_EMRE",
                                "     AND A.COD_EMPR = :P_COD_EMPR", "     AND A.COD_EMPL = :P_COD_EMPL", ""}),
                         kEmployeeParams, describe::AssignmentFields(false), true);

  // Delivers the same columns as QryNmHenca from the table of current assignments, because the
  // report falls back to it for an employee without history and reads either one through the same
  // names. DISTINCT drops rows that agree in all selected columns.
  QryNmEncarD = MakeQuery(this, "QryNmEncarD", "DtsPNmEncarD",
                          Lines({" SELECT DISTINCT A.RMT_PLAN, A.FEC_INIC, A.FEC_FINA, A.SEC_CADE, A.TIP_ENCA, A.COD_EMRE, ",
                                 "        A.COD_EMPL, A.NRO_CONT, B.APE_EMPL, B.NOM_EMPL, A.COD_CARR, A.RMT_PLAR, ",
                                 "        A.COD_RESO, A.FEC_RESO", " FROM NM_ENCAR A, BI_EMPLE B ",
                                 " WHERE B.COD_EMPR = A.COD_EMPR", "   AND B.COD_EMPL = A.COD_EMRE",
                                 "   AND A.COD_EMPR = :P_COD_EMPR", "   AND A.COD_EMPL = :P_COD_EMPL", ""}),
                          kEmployeeParams, describe::AssignmentFields(true), true);

  // The report's datasets, now that every query exists.
  frxDBQryGnEmpre->SetDataSet(QryGnEmpre);
  frxDBQryNmCenca->SetDataSet(QryNmCenca);
  frxDBQryCabNmCenca->SetDataSet(QryCabNmCenca);
  frxDBQryNmContr->SetDataSet(QryNmContr);
  frxDBQryNmEncarReem->SetDataSet(QryNmEncarReem);
  frxDBQryNmContr2->SetDataSet(QryNmContr2);
  frxDBQryAcPlant->SetDataSet(QryAcPlant);
  frxDBQryNmEncar->SetDataSet(QryNmEncar);
  for (report::TfrxDBDataset* a : {frxDBQryAcPlant, frxDBQryCabNmCenca, frxDBQryGnEmpre, frxDBQryNmCenca,
                                   frxDBQryNmContr, frxDBQryNmContr2, frxDBQryNmEncar, frxDBQryNmEncarReem})
    frxRNmTobrel->AddDataSet(a);

  // Every query uses the report form's connection; the form is made after
  // this module, so the reference is fixed up when it exists.
  for (rtl::TComponent* c : ComponentList())
    if (auto* q = dynamic_cast<pkg::YClientDataSet*>(c))
      rtl::AddGlobalFixup(q, kConexionFormaReporte, [q](rtl::TComponent* target) {
        // GenerarReporte later reads the connection back from QryGnEmpre to pass it to the run's
        // own module. A target that is not a remote server becomes null in this cast.
        q->SetRemoteServer(dynamic_cast<data::TCustomRemoteServer*>(target));
      });

  // Event bindings.
  QryNmCenca->AfterOpen = [this](data::TDataSet* ds) { QryNmCencaAfterOpen(ds); };
  QryNmCenca->AfterClose = [this](data::TDataSet* ds) { QryNmCencaAfterClose(ds); };
  QryNmCenca->AfterScroll = [this](data::TDataSet* ds) { QryNmCencaAfterScroll(ds); };
  QryNmCenca->OnReconcileError = [this](data::TCustomClientDataSet* ds, data::EReconcileError& e,
                                        data::TUpdateKind kind, data::TReconcileAction& action) {
    QryNmCencaReconcileError(ds, e, kind, action);
  };
  QryNmCenca->OnCalcFields = [this](data::TDataSet* ds) { QryNmCencaCalcFields(ds); };
  QryCabNmCenca->OnCalcFields = [this](data::TDataSet* ds) { QryCabNmCencaCalcFields(ds); };
  QryNmContr->OnCalcFields = [this](data::TDataSet* ds) { QryNmContrCalcFields(ds); };
  QryNmContr2->OnCalcFields = [this](data::TDataSet* ds) { QryNmContr2CalcFields(ds); };
  QryAcPlant->OnCalcFields = [this](data::TDataSet* ds) { QryAcPlantCalcFields(ds); };
  QryNmEncar2->OnCalcFields = [this](data::TDataSet* ds) { QryNmEncar2CalcFields(ds); };
  frxRNmTobrel->OnGetValue = [this](const std::string& name, rtl::Variant& value) {
    frxRNmTobrelGetValue(name, value);
  };
  // The layout's script: the group header does nothing; a line whose member
  // identification reads 0 (the chain's head row, whose member is null) is
  // left out.
  frxRNmTobrel->BindHandler("GroupHeader1OnBeforePrint", [](report::TfrxComponent*) {});
  frxRNmTobrel->BindHandler("MasterData1OnBeforePrint", [this](report::TfrxComponent*) {
    report::TfrxComponent* linea = frxRNmTobrel->FindObject("MasterData1");
    // A null member reads as 0, so floattostr gives '0', the comparison is true and the line is
    // hidden; member 1234 gives '1234' and the line shows. Visible is assigned for each line, in
    // both directions, or one hidden head row would hide the lines after it as well.
    linea->Visible = !report::VariantIsTrue(frxRNmTobrel->Calc("floattostr(<QryNmCenca.\"COD_EMPL\">) = '0'"));
  });

  BindFields();
}

// Each name joins a query's name and a field's name, in the letter case of the field definition:
// QryNmContr with cod_carg, QryNmEncar with COD_CARR. The calculated-field handlers and
// QryNmCencaAfterScroll read through these members, so a field added to a query and used there
// needs its line here and its member in the class.
void TDtmNmTobrel::BindFields() {
  ZEN_BIND(QryNmCencaSEC_CADE);
  ZEN_BIND(QryNmCencaFEC_INIC);
  ZEN_BIND(QryNmCencaFEC_FINA);
  ZEN_BIND(QryNmCencaDtfApeEmpleado);
  ZEN_BIND(QryNmCencaCOD_EMPL);
  ZEN_BIND(QryNmCencaDtfNmbEmpleado);
  ZEN_BIND(QryNmCencaNRO_CONT);
  ZEN_BIND(QryNmCencaCOD_EMRE);
  ZEN_BIND(QryNmCencaNRO_CONR);
  ZEN_BIND(QryNmCencaRMT_PLAR);
  ZEN_BIND(QryNmCencaSUE_BASR);
  ZEN_BIND(QryNmCencaCOD_CARR);
  ZEN_BIND(QryNmCencaIND_ACTI);
  ZEN_BIND(QryNmCencaCOD_EMOC);
  ZEN_BIND(QryNmCencaNRO_CTOC);
  ZEN_BIND(QryNmCencaDtfNmbEmplOrig);
  ZEN_BIND(QryNmCencaDtfApeEmplOrig);
  ZEN_BIND(QryBiEmpleape_empl);
  ZEN_BIND(QryBiEmplenom_empl);
  ZEN_BIND(QryNmContrcod_carg);
  ZEN_BIND(QryNmContrgra_carg);
  ZEN_BIND(QryNmContrnom_carg);
  ZEN_BIND(QryNmContrcod_arbo);
  ZEN_BIND(QryNmContride_arbo);
  ZEN_BIND(QryNmContrcod_niv1);
  ZEN_BIND(QryNmContrcod_niv2);
  ZEN_BIND(QryNmContrcod_niv3);
  ZEN_BIND(QryNmContrcod_niv4);
  ZEN_BIND(QryNmContrcod_niv5);
  ZEN_BIND(QryNmContrcod_niv6);
  ZEN_BIND(QryNmContrcod_niv7);
  ZEN_BIND(QryNmContrrmt_nive);
  ZEN_BIND(QryNmContrDtfNmbRegional);
  ZEN_BIND(QryNmContrDtfNmbDependencia);
  ZEN_BIND(QryNmEncarCOD_CARR);
  ZEN_BIND(QryNmEncargra_carg);
  ZEN_BIND(QryNmEncarnom_carg);
  ZEN_BIND(QryNmEncarFEC_RESO);
  ZEN_BIND(QryNmEncarCOD_RESO);
  ZEN_BIND(QryNmEncarFEC_POSE);
  ZEN_BIND(QryNmEncarRES_POSE);
  ZEN_BIND(QryNmEncarRES_MOVI);
  ZEN_BIND(QryNmEncarFEC_RMOV);
  ZEN_BIND(QryGnNivelnom_nive);
  ZEN_BIND(QryGnAnivenom_nive);
  ZEN_BIND(QryCabNmCencaCOD_EMOC);
  ZEN_BIND(QryCabNmCencaNRO_CTOC);
  ZEN_BIND(QryCabNmCencaDtfApeEmplOrig);
  ZEN_BIND(QryCabNmCencaDtfNmbEmplOrig);
  ZEN_BIND(QryNmEncarReemCOD_EMRE);
  ZEN_BIND(QryNmEncarReemNRO_CONR);
  ZEN_BIND(QryNmEncarReemFEC_RESO);
  ZEN_BIND(QryNmEncarReemCOD_RESO);
  ZEN_BIND(QryNmEncarReemFEC_POSE);
  ZEN_BIND(QryNmEncarReemRES_POSE);
  ZEN_BIND(QryNmEncarReemCOD_CARR);
  ZEN_BIND(QryNmEncarReemnom_carg);
  ZEN_BIND(QryNmEncarReemgra_carg);
  ZEN_BIND(QryNmEncarReemSUE_BASR);
  ZEN_BIND(QryNmEncarReemCON_FI1R);
  ZEN_BIND(QryNmEncarReemCON_FI2R);
  ZEN_BIND(QryNmEncarReemCON_FI3R);
  ZEN_BIND(QryNmEncarReemRMT_PLAR);
  ZEN_BIND(QryNmEncarReemRES_MOVI);
  ZEN_BIND(QryNmEncarReemFEC_RMOV);
  ZEN_BIND(QryAcPlantcod_arbo);
  ZEN_BIND(QryAcPlantide_arbo);
  ZEN_BIND(QryAcPlantcod_niv1);
  ZEN_BIND(QryAcPlantcod_niv2);
  ZEN_BIND(QryAcPlantcod_niv3);
  ZEN_BIND(QryAcPlantcod_niv4);
  ZEN_BIND(QryAcPlantcod_niv5);
  ZEN_BIND(QryAcPlantcod_niv6);
  ZEN_BIND(QryAcPlantcod_niv7);
  ZEN_BIND(QryAcPlantrmt_nive);
  ZEN_BIND(QryAcPlantDtfNmbDependencia);
  ZEN_BIND(QryAcPlantDtfNmbRegional);
  ZEN_BIND(QryGnEmpreCOD_EMPR);
  ZEN_BIND(QryGnEmpreINI_EMPR);
  ZEN_BIND(QryGnEmpreNOM_EMPR);
  ZEN_BIND(QryGnEmpreBMP_REPO);
  ZEN_BIND(QryGnEmpreNIT_EMPR);
  ZEN_BIND(QryGnEmprePAI_EMPR);
  ZEN_BIND(QryNmContr2cod_carg);
  ZEN_BIND(QryNmContr2gra_carg);
  ZEN_BIND(QryNmContr2nom_carg);
  ZEN_BIND(QryNmContr2cod_arbo);
  ZEN_BIND(QryNmContr2ide_arbo);
  ZEN_BIND(QryNmContr2cod_niv1);
  ZEN_BIND(QryNmContr2cod_niv2);
  ZEN_BIND(QryNmContr2cod_niv3);
  ZEN_BIND(QryNmContr2cod_niv4);
  ZEN_BIND(QryNmContr2cod_niv5);
  ZEN_BIND(QryNmContr2cod_niv6);
  ZEN_BIND(QryNmContr2cod_niv7);
  ZEN_BIND(QryNmContr2rmt_nive);
  ZEN_BIND(QryNmContr2DtfNmbRegional);
  ZEN_BIND(QryNmContr2DtfNmbDependencia);
  ZEN_BIND(QryNmEncar2COD_EMPR);
  ZEN_BIND(QryNmEncar2TIP_ENCA);
  ZEN_BIND(QryNmEncar2POR_ENCA);
  ZEN_BIND(QryNmEncar2NRO_CONT);
  ZEN_BIND(QryNmEncar2COD_EMPL);
  ZEN_BIND(QryNmEncar2NOM_EMPL);
  ZEN_BIND(QryNmEncar2APE_EMPL);
  ZEN_BIND(QryNmEncar2COD_CARG);
  ZEN_BIND(QryNmEncar2NOM_CARG);
  ZEN_BIND(QryNmEncar2SUE_BASI);
  ZEN_BIND(QryBiEmple2ape_empl);
  ZEN_BIND(QryBiEmple2nom_empl);
  ZEN_BIND(QryBiCargoNOM_CARG);
  ZEN_BIND(QryNmHencaRMT_PLAN);
  ZEN_BIND(QryNmHencaFEC_INIC);
  ZEN_BIND(QryNmHencaFEC_FINA);
  ZEN_BIND(QryNmHencaSEC_CADE);
  ZEN_BIND(QryNmHencaTIP_ENCA);
  ZEN_BIND(QryNmHencaCOD_EMRE);
  ZEN_BIND(QryNmHencaCOD_EMPL);
  ZEN_BIND(QryNmHencaNRO_CONT);
  ZEN_BIND(QryNmHencaAPE_EMPL);
  ZEN_BIND(QryNmHencaNOM_EMPL);
  ZEN_BIND(QryNmHencaCOD_CARR);
  ZEN_BIND(QryNmHencaRMT_PLAR);
  ZEN_BIND(QryNmHencaCOD_RESO);
  ZEN_BIND(QryNmHencaFEC_RESO);
  ZEN_BIND(QryNmEncarDRMT_PLAN);
  ZEN_BIND(QryNmEncarDFEC_INIC);
  ZEN_BIND(QryNmEncarDFEC_FINA);
  ZEN_BIND(QryNmEncarDSEC_CADE);
  ZEN_BIND(QryNmEncarDTIP_ENCA);
  ZEN_BIND(QryNmEncarDCOD_EMRE);
  ZEN_BIND(QryNmEncarDCOD_EMPL);
  ZEN_BIND(QryNmEncarDNRO_CONT);
  ZEN_BIND(QryNmEncarDAPE_EMPL);
  ZEN_BIND(QryNmEncarDNOM_EMPL);
  ZEN_BIND(QryNmEncarDCOD_CARR);
  ZEN_BIND(QryNmEncarDRMT_PLAR);
  ZEN_BIND(QryNmEncarDCOD_RESO);
  ZEN_BIND(QryNmEncarDFEC_RESO);
}

TDtmNmTobrel::~TDtmNmTobrel() {
  if (DtmNmTobrel == this) DtmNmTobrel = nullptr;
}

namespace {

// The company chosen in the report form, kept in the application's tag.
int32_t Empresa() { return static_cast<int32_t>(forms::Application()->Tag); }

// Runs a query again with new keys. Parameters are set between Close and Open because an open
// dataset would keep the rows of the old keys. The static_cast does no check, so the caller must
// pass a client dataset. setParams runs before Open and may read other datasets, but not rows of
// q, which is closed by then.
void ReOpen(data::TDataSet* q, const std::function<void(data::TParams&)>& setParams) {
  auto* cds = static_cast<data::TCustomClientDataSet*>(q);
  cds->Close();
  setParams(cds->Params());
  cds->Open();
}

}  // namespace

// The names of the regional unit (level 1 of the row's tree) and of the row's
// own tree node, for the three datasets that hold organisation levels.
static void NivelesCalcFields(TDtmNmTobrel& m, data::TDataSet* ds) {
  // The dataset must have cod_niv1, cod_arbo, ide_arbo, rmt_nive and both calculated fields. A row
  // with no first level skips the lookup and leaves DtfNmbRegional unassigned.
  data::TField* niv1 = ds->FieldByName("cod_niv1");
  if (!niv1->IsNull()) {
    // For a row with cod_arbo 3, ide_arbo BI and cod_niv1 12, this asks for the name of code 12 at
    // level 1 of tree 3. The level number is the constant 1 because cod_niv1 holds the code at the
    // first level; cod_niv2 to cod_niv7 are not looked up.
    ReOpen(m.QryGnNivel, [&](data::TParams& p) {
      p.ParamByName("P_COD_EMPR").SetAsInteger(Empresa());
      p.ParamByName("P_COD_ARBO").SetAsInteger(ds->FieldByName("cod_arbo")->AsInteger());
      p.ParamByName("P_IDE_ARBO").SetAsString(ds->FieldByName("ide_arbo")->AsString());
      p.ParamByName("P_NUM_NIVE").SetAsInteger(1);
      p.ParamByName("P_COD_NIVE").SetAsInteger(niv1->AsInteger());
    });
    ds->FieldByName("DtfNmbRegional")->SetAsString(m.QryGnNivel->IsEmpty() ? "" : m.QryGnNivelnom_nive->AsString());
  }
  data::TField* nodo = ds->FieldByName("rmt_nive");
  if (!nodo->IsNull()) {
    ReOpen(m.QryGnAnive, [&](data::TParams& p) {
      p.ParamByName("P_COD_EMPR").SetAsInteger(Empresa());
      p.ParamByName("P_RMT_ANIV").SetAsInteger(nodo->AsInteger());
    });
    ds->FieldByName("DtfNmbDependencia")
        ->SetAsString(m.QryGnAnive->IsEmpty() ? "" : m.QryGnAnivenom_nive->AsString());
  }
}

// An employee's first names and surnames, trimmed, or empty texts when there
// is no such employee.
static void NombresEmpleado(TDtmNmTobrel& m, double codEmpl, data::TField* nombres, data::TField* apellidos) {
  // QryBiEmple is reopened on each call, so both names are copied out before returning. That lets
  // QryNmCencaCalcFields call this twice in a row with different employees.
  ReOpen(m.QryBiEmple, [&](data::TParams& p) {
    p.ParamByName("P_COD_EMPR").SetAsInteger(Empresa());
    p.ParamByName("P_COD_EMPL").SetAsFloat(codEmpl);
  });
  bool none = m.QryBiEmple->IsEmpty();
  nombres->SetAsString(none ? "" : rtl::Trim(m.QryBiEmplenom_empl->AsString()));
  apellidos->SetAsString(none ? "" : rtl::Trim(m.QryBiEmpleape_empl->AsString()));
}

void TDtmNmTobrel::QryNmContrCalcFields(data::TDataSet*) { NivelesCalcFields(*this, QryNmContr); }
void TDtmNmTobrel::QryNmContr2CalcFields(data::TDataSet*) { NivelesCalcFields(*this, QryNmContr2); }
void TDtmNmTobrel::QryAcPlantCalcFields(data::TDataSet*) { NivelesCalcFields(*this, QryAcPlant); }

// Does up to two employee lookups per row, one for the originator and one for the member. A null
// code skips its lookup and leaves that pair of fields unassigned, as happens for the member on
// the chain's head row.
void TDtmNmTobrel::QryNmCencaCalcFields(data::TDataSet*) {
  if (!QryNmCencaCOD_EMOC->IsNull())
    NombresEmpleado(*this, QryNmCencaCOD_EMOC->AsFloat(), QryNmCencaDtfNmbEmplOrig, QryNmCencaDtfApeEmplOrig);
  if (!QryNmCencaCOD_EMPL->IsNull())
    NombresEmpleado(*this, QryNmCencaCOD_EMPL->AsFloat(), QryNmCencaDtfNmbEmpleado, QryNmCencaDtfApeEmpleado);
}

void TDtmNmTobrel::QryCabNmCencaCalcFields(data::TDataSet*) {
  NombresEmpleado(*this, QryCabNmCencaCOD_EMOC->AsFloat(), QryCabNmCencaDtfNmbEmplOrig,
                  QryCabNmCencaDtfApeEmplOrig);
}

void TDtmNmTobrel::QryNmEncar2CalcFields(data::TDataSet*) {}

// Rebuilds what depends on the current chain row, and the order is part of the logic:
// QryCabNmCenca has to be open before the two queries that take their keys from it. The other
// three read their keys directly from QryNmCenca. Each scroll costs six queries, besides those of
// the calculated fields.
void TDtmNmTobrel::QryNmCencaAfterScroll(data::TDataSet*) {
  // Finds the head of the row's chain; a member row of chain 15 leads to the row of chain 15 that
  // has no member.
  ReOpen(QryCabNmCenca, [&](data::TParams& p) {
    p.ParamByName("P_COD_EMPR").SetAsInteger(Empresa());
    p.ParamByName("P_SEC_CADE").SetAsFloat(QryNmCencaSEC_CADE->AsFloat());
  });
  ReOpen(QryNmContr, [&](data::TParams& p) {
    p.ParamByName("P_COD_EMPR").SetAsInteger(Empresa());
    p.ParamByName("P_COD_EMPL").SetAsFloat(QryCabNmCencaCOD_EMOC->AsFloat());
    p.ParamByName("P_NRO_CONT").SetAsString(QryCabNmCencaNRO_CTOC->AsString());
  });
  // The same head keys as for the contract, now matched against the replaced employee: the
  // assignments made to cover the originator.
  ReOpen(QryNmEncarReem, [&](data::TParams& p) {
    p.ParamByName("P_COD_EMPR").SetAsInteger(Empresa());
    p.ParamByName("P_COD_EMRE").SetAsFloat(QryCabNmCencaCOD_EMOC->AsFloat());
    p.ParamByName("P_NRO_CONR").SetAsString(QryCabNmCencaNRO_CTOC->AsString());
  });
  ReOpen(QryNmContr2, [&](data::TParams& p) {
    p.ParamByName("P_COD_EMPR").SetAsInteger(Empresa());
    p.ParamByName("P_COD_EMPL").SetAsFloat(QryNmCencaCOD_EMPL->AsFloat());
    p.ParamByName("P_NRO_CONT").SetAsString(QryNmCencaNRO_CONT->AsString());
  });
  // The position of the replaced employee: RMT_PLAR, COD_EMRE and COD_CARR of the chain row go in
  // as plant number, employee and post. All have to agree, so a position that has since passed to
  // another employee gives no row.
  ReOpen(QryAcPlant, [&](data::TParams& p) {
    p.ParamByName("P_COD_EMPR").SetAsInteger(Empresa());
    p.ParamByName("P_RMT_PLAN").SetAsInteger(QryNmCencaRMT_PLAR->AsInteger());
    p.ParamByName("P_COD_EMPL").SetAsFloat(QryNmCencaCOD_EMRE->AsFloat());
    p.ParamByName("P_COD_CARG").SetAsString(QryNmCencaCOD_CARR->AsString());
  });
  ReOpen(QryNmEncar, [&](data::TParams& p) {
    p.ParamByName("P_COD_EMPR").SetAsInteger(Empresa());
    p.ParamByName("P_COD_EMPL").SetAsFloat(QryNmCencaCOD_EMPL->AsFloat());
    p.ParamByName("P_NRO_CONT").SetAsString(QryNmCencaNRO_CONT->AsString());
  });
}

namespace {

// Letters A to Z in lower case, every other byte as it is, so that positions
// found in the copy hold in the text.
std::string Minusculas(const std::string& s) {
  std::string out = s;
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace

// A selection by employee is widened to the whole chain of the first row it
// finds: the conditions from the employee column on give way to the chain
// condition. A text that names the chain already (the report run's ordering
// does) is left as it is, which also ends the re-entry of the open below.
void TDtmNmTobrel::QryNmCencaAfterOpen(data::TDataSet*) {
  const std::string texto = QryNmCenca->CommandText();
  const std::string minus = Minusculas(texto);
  // The word needs a blank on both sides to be found. Without a match the conditions are empty, no
  // employee column is found and the text stays as it is.
  const size_t p = minus.find(" where ");
  const std::string condiciones = p == std::string::npos ? std::string() : texto.substr(p);
  // Only the conditions are searched for sec_cade, because the module's select list names that
  // column too and would block the widening.
  const std::string condMinus = Minusculas(condiciones);
  // Only a condition names the employee: an ordering by the employee column
  // alone would leave the chain condition after "order by".
  const size_t q = condMinus.substr(0, condMinus.find("order by ")).find("cod_empl");
  // A text with no ordering is searched to its end, since a cut at npos keeps it whole. The test
  // for an empty result is needed because the chain number comes from the first row found.
  if (q != std::string::npos && condMinus.find("sec_cade") == std::string::npos && !QryNmCenca->IsEmpty()) {
    // Example: from NM_CENCA where (COD_EMPR = 1) and (COD_EMPL = 200) order by FEC_INIC, first
    // row in chain 15. The part up to the opening bracket before COD_EMPL is kept, SEC_CADE = 15
    // and a closing bracket are added, then the ordering. The result is where (COD_EMPR = 1) and
    // (SEC_CADE = 15) order by FEC_INIC. The employee condition must therefore stand in its own
    // bracket, with the column straight after it, and conditions that follow it are dropped.
    std::string nuevo = texto.substr(0, p + 1) + " " + condiciones.substr(0, q);
    // The chain number is read while the query is still open; Close below would take the row away.
    nuevo += "SEC_CADE = " + rtl::FloatToStr(static_cast<long double>(QryNmCencaSEC_CADE->AsFloat())) + ")";
    const size_t orden = minus.find("order by ");
    if (orden != std::string::npos) nuevo += " " + texto.substr(orden);
    // Bound controls are held still during the reopening. EnableControls has to match on both
    // paths, so the error path calls it too and then passes the error on.
    QryNmCenca->DisableControls();
    try {
      // Close runs QryNmCencaAfterClose, which sets the count to 0, and Open runs this handler
      // again with the new text, which now holds sec_cade and goes straight to the count.
      QryNmCenca->Close();
      QryNmCenca->SetCommandText(nuevo);
      QryNmCenca->Open();
    } catch (...) {
      QryNmCenca->EnableControls();
      throw;
    }
    QryNmCenca->EnableControls();
  }
  // The form is created after this module and may not exist yet, so it is tested first. After a
  // widening the count is that of the whole chain, not of the employee's rows: one match in a
  // chain of five rows shows 5.
  if (FrmNmTobrel)
    FrmNmTobrel->LblNroRegistros->SetCaption("Nro. Registros: " + std::to_string(QryNmCenca->RecordCount()));
}

void TDtmNmTobrel::QryNmCencaAfterClose(data::TDataSet*) {
  if (FrmNmTobrel) FrmNmTobrel->LblNroRegistros->SetCaption("Nro. Registros: 0");
}

void TDtmNmTobrel::QryNmCencaReconcileError(data::TCustomClientDataSet* DataSet, data::EReconcileError& E,
                                            data::TUpdateKind UpdateKind, data::TReconcileAction& Action) {
  QryNmCenca->NolvanReconcileError(DataSet, E, UpdateKind, Action);
}

void TDtmNmTobrel::frxRNmTobrelGetValue(const std::string& VarName, rtl::Variant& Value) {
  // Without the form the user code stays unanswered and Value keeps what it held. The run's own
  // module answers the same two names, taking the user code from its gStUsuar.
  if (VarName == "gStCodUsua" && FrmNmTobrel) Value = rtl::Variant(FrmNmTobrel->CodiUsua());
  if (VarName == "gStNomProg") Value = rtl::Variant(std::string("ZNmTobrel"));
}

void TDtmNmTobrel::GenerarReporte() {
  if (!FrmNmTobrel) throw rtl::EComponentError("La forma del reporte FrmNmTobrel no existe");
  // Each run has a module of its own; all of them go when this module does.
  auto* reporte = new TDtmReporte(this);
  reporte->ConectarBase(QryGnEmpre->RemoteServer());
  reporte->gStUsuar = FrmNmTobrel->CodiUsua();
  // Set before Reporte, which builds the listing's file name from it; the user code is also passed
  // as an argument, but the session number has no other way in.
  reporte->gInSessionID = FrmNmTobrel->getSessionID();
  // The argument true chooses the preview, where the empty folder and employee 0 are not read. In
  // that mode Reporte does not open the selection, so QryNmEncar2 has to be open already. Errors
  // inside Reporte end there, so a normal return does not prove that a report was shown.
  reporte->Reporte(FrmNmTobrel->CodiUsua(), QryGnEmpre, QryNmEncar2, QryNmHenca, QryNmEncarD, true,
                   static_cast<int32_t>(forms::Application()->Tag), "", 0);
}
