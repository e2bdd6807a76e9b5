#pragma once
// The command texts the report module's queries send to the providers, as
// their data modules store them (lines ending in CR LF).
#include <string>
#include <vector>

namespace suitetest {

inline std::string Lines(std::initializer_list<const char*> lines) {
  std::string s;
  for (const char* l : lines) s += std::string(l) + "\r\n";
  return s;
}

struct ReportQuery {
  const char* Provider;
  std::string Text;
  std::vector<const char*> Params;   // parameter names, in order
  std::vector<const char*> Columns;  // columns the module reads, by name
};

inline const std::vector<ReportQuery>& ReportQueries() {
  static const std::vector<ReportQuery> q = {
      {"DtsPNmCenca",
       Lines({"SELECT SEC_CADE, FEC_INIC, FEC_FINA, IND_ACTI, ", "COD_EMOC, NRO_CTOC,",
              "COD_EMPL, NRO_CONT, COD_EMRE, NRO_CONR, RMT_PLAR, ", "SUE_BASR, COD_CARR", "FROM NM_CENCA"}),
       {},
       {"SEC_CADE", "FEC_INIC", "FEC_FINA", "IND_ACTI", "COD_EMOC", "NRO_CTOC", "COD_EMPL", "NRO_CONT", "COD_EMRE",
        "NRO_CONR", "RMT_PLAR", "SUE_BASR", "COD_CARR"}},
      {"DtsPCabNmCenca",
       Lines({"SELECT COD_EMOC, NRO_CTOC", "FROM NM_CENCA", "WHERE (COD_EMPR = :P_COD_EMPR) AND",
              "(SEC_CADE = :P_SEC_CADE) AND", "(COD_EMPL IS NULL)"}),
       {"P_COD_EMPR", "P_SEC_CADE"},
       {"COD_EMOC", "NRO_CTOC"}},
      {"DtsPNmContr",
       Lines({"select a.cod_carg, b.gra_carg, b.nom_carg, a.cod_arbo, a.ide_arbo, ",
              "a.cod_niv1, a.cod_niv2, a.cod_niv3, a.cod_niv4, a.cod_niv5, ", "a.cod_niv6, a.cod_niv7, a.rmt_nive",
              "from nm_contr a, bi_cargo b", "where (a.cod_empr = b.cod_empr) and", "(a.cod_carg = b.cod_carg) and",
              "(a.cod_empr = :P_COD_EMPR) and", "(a.cod_empl = :P_COD_EMPL) and", "(a.nro_cont = :P_NRO_CONT)"}),
       {"P_COD_EMPR", "P_COD_EMPL", "P_NRO_CONT"},
       {"cod_carg", "gra_carg", "nom_carg", "cod_arbo", "ide_arbo", "cod_niv1", "cod_niv2", "cod_niv3", "cod_niv4",
        "cod_niv5", "cod_niv6", "cod_niv7", "rmt_nive"}},
      {"DtsPNmEncarReem",
       Lines({"select a.COD_EMRE, a.NRO_CONR, a.FEC_RESO, a.COD_RESO,",
              "a.FEC_POSE, a.RES_POSE, a.COD_CARR, b.nom_carg, b.gra_carg, ",
              "a.SUE_BASR, a.CON_FI1R, a.CON_FI2R, a.CON_FI3R, a.RMT_PLAR,", "a.RES_MOVI, a.FEC_RMOV",
              "from NM_ENCAR a, bi_cargo b", "WHERE (a.COD_EMPR = b.cod_empr) AND", "(a.COD_CARR = b.cod_carg) AND",
              "(a.COD_EMPR = :P_COD_EMPR) AND", "(a.COD_EMRE = :P_COD_EMRE) AND", "(a.NRO_CONR = :P_NRO_CONR)"}),
       {"P_COD_EMPR", "P_COD_EMRE", "P_NRO_CONR"},
       {"COD_EMRE", "NRO_CONR", "FEC_RESO", "COD_RESO", "FEC_POSE", "RES_POSE", "COD_CARR", "nom_carg", "gra_carg",
        "SUE_BASR", "CON_FI1R", "CON_FI2R", "CON_FI3R", "RMT_PLAR", "RES_MOVI", "FEC_RMOV"}},
      {"DtsPAcPlant",
       Lines({"select cod_arbo, ide_arbo, ", "cod_niv1, cod_niv2, cod_niv3, cod_niv4, cod_niv5, ",
              "cod_niv6, cod_niv7, rmt_nive", "from ac_plant", "where (cod_empr = :P_COD_EMPR) and",
              "(rmt_plan = :P_RMT_PLAN) and", "(cod_empl = :P_COD_EMPL) and", "(cod_carg = :P_COD_CARG)"}),
       {"P_COD_EMPR", "P_RMT_PLAN", "P_COD_EMPL", "P_COD_CARG"},
       {"cod_arbo", "ide_arbo", "cod_niv1", "cod_niv2", "cod_niv3", "cod_niv4", "cod_niv5", "cod_niv6", "cod_niv7",
        "rmt_nive"}},
      {"DtsPNmEncar",
       Lines({"SELECT a.COD_CARR, b.gra_carg, b.nom_carg, a.FEC_RESO, ",
              "a.COD_RESO, a.FEC_POSE, a.RES_POSE, a.RES_MOVI, a.FEC_RMOV", "FROM NM_ENCAR a, bi_cargo b",
              "WHERE (a.COD_EMPR = b.cod_empr) AND", "(a.COD_CARR = b.cod_carg) AND", "(a.COD_EMPR = :P_COD_EMPR) AND",
              "(a.COD_EMPL = :P_COD_EMPL) AND", "(a.NRO_CONT = :P_NRO_CONT)"}),
       {"P_COD_EMPR", "P_COD_EMPL", "P_NRO_CONT"},
       {"COD_CARR", "gra_carg", "nom_carg", "FEC_RESO", "COD_RESO", "FEC_POSE", "RES_POSE", "RES_MOVI", "FEC_RMOV"}},
      {"DtsPBiEmple",
       Lines({"select ape_empl, nom_empl", "from bi_emple", "where (cod_empr = :P_COD_EMPR) AND",
              "(cod_empl = :P_COD_EMPL)"}),
       {"P_COD_EMPR", "P_COD_EMPL"},
       {"ape_empl", "nom_empl"}},
      {"DtsPBiEmple2",
       Lines({"select ape_empl, nom_empl", "from bi_emple", "where (cod_empr = :P_COD_EMPR) AND",
              "(cod_empl = :P_COD_EMPL)"}),
       {"P_COD_EMPR", "P_COD_EMPL"},
       {"ape_empl", "nom_empl"}},
      {"DtsPGnNivel",
       Lines({"select nom_nive", "from gn_nivel", "where (cod_empr = :P_COD_EMPR) and", "(cod_arbo = :P_COD_ARBO) AND",
              "(ide_arbo = :P_IDE_ARBO) AND", "(num_nive = :P_NUM_NIVE) AND", "(cod_nive = :P_COD_NIVE)"}),
       {"P_COD_EMPR", "P_COD_ARBO", "P_IDE_ARBO", "P_NUM_NIVE", "P_COD_NIVE"},
       {"nom_nive"}},
      {"DtsPGnAnive",
       Lines({"select b.nom_nive", "from gn_anive a, gn_nivel b", "where (a.cod_empr = b.cod_empr) and",
              "(a.cod_arbo = b.cod_arbo) and", "(a.ide_arbo = b.ide_arbo) and", "(a.num_nive = b.num_nive) and",
              "(a.cod_nive = b.cod_nive) and", "(a.cod_empr = :P_COD_EMPR) and", "(a.rmt_aniv = :P_RMT_ANIV) and",
              "(a.ide_arbo = 'BI')"}),
       {"P_COD_EMPR", "P_RMT_ANIV"},
       {"nom_nive"}},
      {"DtsPBiCargo",
       Lines({"SELECT NOM_CARG FROM BI_CARGO", "WHERE COD_EMPR = :P_COD_EMPR", "  AND COD_CARG = :P_COD_CARG"}),
       {"P_COD_EMPR", "P_COD_CARG"},
       {"NOM_CARG"}},
      {"DtsPNmEncar2",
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
       {"P_COD_EMPR"},
       {"COD_EMPR", "TIP_ENCA", "POR_ENCA", "NRO_CONT", "COD_EMPL", "NOM_EMPL", "APE_EMPL", "COD_CARG", "NOM_CARG",
        "SUE_BASI"}},
      {"DtsPNmHenca",
       Lines({"SELECT DISTINCT A.RMT_PLAN, A.FEC_INIC, A.FEC_FINA, A.SEC_CADE, A.TIP_ENCA, A.COD_EMRE, ",
              "       A.COD_EMPL, A.NRO_CONT, B.APE_EMPL, B.NOM_EMPL, A.COD_CARR, A.RMT_PLAR, ",
              "       A.COD_RESO, A.FEC_RESO", " FROM NM_HENCA A, BI_EMPLE B ", " WHERE B.COD_EMPR = A.COD_EMPR",
              "      AND B.COD_EMPL = A.COD_EMRE", "     AND A.COD_EMPR = :P_COD_EMPR",
              "     AND A.COD_EMPL = :P_COD_EMPL", ""}),
       {"P_COD_EMPR", "P_COD_EMPL"},
       {"RMT_PLAN", "FEC_INIC", "FEC_FINA", "SEC_CADE", "TIP_ENCA", "COD_EMRE", "COD_EMPL", "NRO_CONT", "APE_EMPL",
        "NOM_EMPL", "COD_CARR", "RMT_PLAR", "COD_RESO", "FEC_RESO"}},
      {"DtsPNmEncarD",
       Lines({" SELECT DISTINCT A.RMT_PLAN, A.FEC_INIC, A.FEC_FINA, A.SEC_CADE, A.TIP_ENCA, A.COD_EMRE, ",
              "        A.COD_EMPL, A.NRO_CONT, B.APE_EMPL, B.NOM_EMPL, A.COD_CARR, A.RMT_PLAR, ",
              "        A.COD_RESO, A.FEC_RESO", " FROM NM_ENCAR A, BI_EMPLE B ", " WHERE B.COD_EMPR = A.COD_EMPR",
              "   AND B.COD_EMPL = A.COD_EMRE", "   AND A.COD_EMPR = :P_COD_EMPR", "   AND A.COD_EMPL = :P_COD_EMPL",
              ""}),
       {"P_COD_EMPR", "P_COD_EMPL"},
       {"RMT_PLAN", "FEC_INIC", "FEC_FINA", "SEC_CADE", "TIP_ENCA", "COD_EMRE", "COD_EMPL", "NRO_CONT", "APE_EMPL",
        "NOM_EMPL", "COD_CARR", "RMT_PLAR", "COD_RESO", "FEC_RESO"}},
      {"DtsPTemporal", "select * from gn_paise\r\n", {},
       {"cod_pais", "nom_pais", "abr_pais", "ind_pais", "cod_mone", "act_usua", "act_hora", "act_esta"}},
      {"DtsPTemporal", "select  cod_pais,cod_dpto,nom_mpio from gn_divip where  cod_mpio =  0\r\n", {},
       {"cod_pais", "cod_dpto", "nom_mpio"}},
      {"DtsPTemporal",
       "select   cod_pais,cod_dpto,cod_mpio,nom_mpio from gn_divip where   cod_mpio  >  0 and cod_loca = 0\r\n", {},
       {"cod_pais", "cod_dpto", "cod_mpio", "nom_mpio"}},
      {"DtsPTemporal", "select cod_pais,cod_dpto,cod_mpio,cod_loca,nom_mpio from gn_divip where cod_loca > 0\r\n", {},
       {"cod_pais", "cod_dpto", "cod_mpio", "cod_loca", "nom_mpio"}},
  };
  return q;
}

}  // namespace suitetest
