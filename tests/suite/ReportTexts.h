#pragma once
// The command texts the report module's queries send to the providers, as
// their data modules store them (lines ending in CR LF).
#include <list>
#include <string>
#include <vector>

#include "library/UGnLibre.h"
#include "reports/DNmTobrel.h"

namespace suitetest {

struct ReportQuery {
  const char* Provider;
  std::string Text;
  std::vector<const char*> Params;   // parameter names, in order
  std::vector<const char*> Columns;  // columns the module reads, by name
};

inline const std::vector<ReportQuery>& ReportQueries() {
  static const std::vector<ReportQuery> q = [] {
    // The chain data module is the one source of its texts; the strings the
    // entries point into live as long as the program.
    static std::list<std::string> names;
    auto keep = [](const std::string& s) { return names.emplace_back(s).c_str(); };
    std::vector<ReportQuery> out;
    TDtmNmTobrel module(nullptr);
    for (pkg::YClientDataSet* ds : {module.QryNmCenca, module.QryCabNmCenca, module.QryNmContr, module.QryNmEncarReem,
                                    module.QryAcPlant, module.QryNmEncar, module.QryBiEmple, module.QryBiEmple2,
                                    module.QryGnNivel, module.QryGnAnive, module.QryBiCargo, module.QryNmEncar2,
                                    module.QryNmHenca, module.QryNmEncarD}) {
      ReportQuery r{keep(ds->ProviderName), ds->CommandText(), {}, {}};
      for (int i = 0; i < ds->Params().Count(); ++i) r.Params.push_back(keep(ds->Params()[i].Name));
      for (data::TField* f : ds->Fields())
        if (!f->Calculated()) r.Columns.push_back(keep(f->FieldName));
      out.push_back(std::move(r));
    }
    // The general library's political division, which it asks of the
    // provider that runs any command text; the localities' list has no
    // stored fields, so its columns are the ones its look-up reads.
    TDtmGnLibre libre(nullptr);
    for (pkg::YClientDataSet* ds : {libre.QryPais, libre.QryDpto, libre.QryMpio, libre.QryLoca}) {
      ReportQuery r{"DtsPTemporal", ds->CommandText(), {}, {}};
      for (data::TField* f : ds->Fields()) r.Columns.push_back(keep(f->FieldName));
      if (ds == libre.QryLoca) r.Columns = {"cod_pais", "cod_dpto", "cod_mpio", "cod_loca", "nom_mpio"};
      out.push_back(std::move(r));
    }
    return out;
  }();
  return q;
}

}  // namespace suitetest
