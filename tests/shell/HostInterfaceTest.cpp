/*
 * Checks the calls a host makes into the module: cutting a filter down to its condition, storing
 * the load arguments and answering identity queries. Results are read mostly from session globals
 * such as gSlTokensFiltro and gStFiltro, not from return values. Those globals outlive a test, so
 * each check follows the call that sets them.
 */
#include <gtest/gtest.h>

#include "shell/CNmTobrel.h"
#include "shell/UPARAREP.h"

namespace {

struct FilterCase {
  const char* input;
  const char* filter;
  std::vector<std::string> rest;
};

// Copies the shared token list for comparison. It dereferences gSlTokensFiltro unchecked, so
// ExtraerCondicionAnd must have run first.
std::vector<std::string> Rest() {
  std::vector<std::string> out;
  for (int i = 0; i < gSlTokensFiltro->Count(); ++i) out.push_back((*gSlTokensFiltro)[i]);
  return out;
}

}  // namespace

TEST(HostInterface, FilterReducesToFirstAndToken) {
  // In "x and ANDes" the filter becomes "and" and only "x" remains: "ANDes" appears in neither
  // result.
  const FilterCase cases[] = {
      {"\"and COD_EMPL = 5\" otra cosa", "and COD_EMPL = 5", {"otra", "cosa"}},
      {"AND COD_EMPL = 5", "AND", {"COD_EMPL", "=", "5"}},
      {"x and ANDes", "and", {"x"}},
      {"x y z", "", {"x", "y", "z"}},
      {"\"sin cierre", "", {"", "sin", "cierre"}},
      {"  lead   AND", "AND", {"", "lead"}}  // leading blanks give an empty token,
  };
  for (const auto& c : cases) {
    std::string f = c.input;
    ExtraerCondicionAnd(f);
    EXPECT_EQ(f, c.filter) << c.input;
    EXPECT_EQ(Rest(), c.rest) << c.input;
  }
}

TEST(HostInterface, LoadArgumentsFillTheSession) {
  std::string args[9] = {"ignored", "LOCAL", "login0", "appsrv", "JPEREZ",
                         "login2",  "1C12345S", "   ", "Sesion;01/02/2024 10:00;extra"};
  // Cleared first so that the null check below proves a blank filter builds no token list.
  gSlTokensFiltro.reset();
  GuardarArgumentosCarga(args);
  EXPECT_EQ(gStProtocolo, "LOCAL");
  EXPECT_EQ(gStParamLogin0, "login0");
  EXPECT_EQ(gStServidorApp, "appsrv");
  EXPECT_EQ(gStParamUsuario, "JPEREZ");
  EXPECT_EQ(gStParamLogin2, "login2");
  EXPECT_EQ(gStTipoUsuario, "1C12345S");
  EXPECT_EQ(gStFiltro, "   ") << "a filter of blanks stays as passed";
  EXPECT_EQ(gSlTokensFiltro, nullptr);
  EXPECT_EQ(gStSesionHost, "Sesion");
  EXPECT_EQ(gStFechaInicio, "01/02/2024 10:00");
  EXPECT_EQ(gStServerGuidNet, kServerGuidNet);
  EXPECT_EQ(gStServerPublicT, kServerPublicT);

  // Without a semicolon the whole text is the host and the date is emptied, replacing the previous
  // round's "fecha".
  for (auto [arg9, host, fecha] : {std::tuple{";fecha", "", "fecha"}, {"solo", "solo", ""}, {"", "", ""}}) {
    args[8] = arg9;
    GuardarArgumentosCarga(args);
    EXPECT_EQ(gStSesionHost, host) << arg9;
    EXPECT_EQ(gStFechaInicio, fecha) << arg9;
  }
}

TEST(HostInterface, IdentityCallsAnswerTheBridge) {
  rtl::BSTR guid = getServerGuidNet();
  EXPECT_EQ(rtl::BstrToUtf8(guid), "{9D255D98-158D-453D-A333-4805BF2DE04F}");
  // The caller owns the returned BSTR and must free it.
  rtl::SysFreeString(guid);
  rtl::BSTR name = getServerNameNet();
  EXPECT_EQ(rtl::BstrToUtf8(name), "ZNmTobrelBD.ZNmTobrel");
  rtl::SysFreeString(name);

  const rtl::WideChar* first = nullptr;
  const rtl::WideChar* second = nullptr;
  const rtl::WideChar* ret = getServerPublicTW(&first);
  EXPECT_EQ(ret, first);
  getServerPublicTW(&second);
  EXPECT_EQ(first, second) << "the same address on every call";
  EXPECT_EQ(rtl::PWideToUtf8(first), kServerPublicT);
  EXPECT_EQ(std::string(kServerPublicT).size(), 16u);
}
