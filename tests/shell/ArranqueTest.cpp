// The session start-up, run by showing the base report form, against the
// suite's application server over the sample database.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/forms/Dialogs.h"
#include "platform/os/Registry.h"
#include "platform/rtl/SysUtils.h"
#include "shell/UPARAREP.h"
#include "suite/database/SampleData.h"
#include "tests/shell/ServerFixture.h"

using namespace forms;
namespace sample = suite::sample;

namespace {
// Set by a test: the computer then tells no host name, and an empty name
// has no address.
bool gSinNombre = false;
}  // namespace

// Stands in front of the system's call for the whole test program, so the
// platform's look-up of this computer's addresses can be made to find none.
extern "C" int gethostname(char* name, size_t len) noexcept {
  // Reports success with an empty name, so the caller goes on to look up addresses instead of
  // handling an error. The length check keeps the terminator out of a zero-sized buffer.
  if (gSinNombre) {
    if (len > 0) name[0] = 0;
    return 0;
  }
  using Real = int (*)(char*, size_t);
  // RTLD_NEXT finds the next definition after this one, the system's own; a plain call by name
  // would come back here and recurse. The static keeps the result, so the look-up is made once.
  static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "gethostname"));
  return real(name, len);
}

namespace {

using Arranque = zentest::ServerFixture;

// Follows one good start-up from the host's load values to the filled form: token, login, company
// list, company change, status panels. The menu token has to be left before the form is shown, as
// this test keeps the fixture's default for MenuTokenRequired.
TEST_F(Arranque, CompleteStartUpThroughTheBridge) {
  Arrancar();
  DejarToken("menu-token");
  // The permission rule reads the server's user type at the place of the
  // letter in the host's.
  Cargar(sample::kUserQuery, "1C");
  TScriptedDriver driver;
  auto f = Mostrar();

  EXPECT_EQ(driver.History().size(), 0u) << driver.Transcript();
  EXPECT_EQ(Application()->Title, "Reporte cadena de encargos");
  EXPECT_EQ(gStCodUsuario, sample::kUserQuery);
  EXPECT_EQ(gStLetraTipo, "C");
  // Positions count from 1: in "1C" the letter C stands at 2 and the text before it, "1", is the
  // initial company.
  EXPECT_EQ(gSmPosTipo, 2);
  EXPECT_EQ(gStEmpresaInicial, "1");
  EXPECT_EQ(f->pnlUsuario->Caption(), gStNomUsuarioWin + ":" + sample::kUserQuery);
  EXPECT_FALSE(gStDireccionIP.empty());
  EXPECT_FALSE(f->gStMaquina.empty());
  EXPECT_EQ(f->gStMachine, nullptr) << "the name's buffer is released";

  // The bridge was configured and told which server to serve.
  EXPECT_EQ(f->DCOMCnction->ComputerName, "");
  EXPECT_EQ(f->DCOMCnction->ServerGuidNet, kServerGuidNet);
  EXPECT_EQ(f->DCOMCnction->ServerPublicT, kServerPublicT);
  ASSERT_FALSE(llamadas_.empty());
  EXPECT_EQ(llamadas_[0].donde, "bridge");
  EXPECT_EQ(llamadas_[0].metodo, "Set_Appserver");
  EXPECT_EQ(llamadas_[0].primero.AsString(), "LOCAL");

  // Login results: the server's user type, the session, the companies.
  EXPECT_EQ(gStTipoUsuario, "1CNNNNS");
  EXPECT_FALSE(gBoAuditoria);
  EXPECT_GT(gInSesion, 0);
  EXPECT_EQ(f->gSmCantHilos, 4);
  EXPECT_FALSE(f->TrazaActiva());
  ASSERT_EQ(f->cmbEmpresa->Codigos().Count(), 2);
  EXPECT_EQ(f->cmbEmpresa->ItemIndex(), 0);
  EXPECT_EQ(Application()->Tag, 1);
  EXPECT_EQ(gStCodEmpresa, "1");
  EXPECT_EQ(Contar("AsignaEmpresa"), 1) << "the start-up fires the company change once";
  EXPECT_EQ(f->DBQbe1->CodEmpresa, "1");
  EXPECT_FALSE(f->dbtEmpresa->Caption().empty()) << "the company's initials";
  EXPECT_EQ(f->PnlHint->Color(), clBtnFace);
  EXPECT_EQ(f->pnlPrograma->Caption(), "ZNmTobrel");
  EXPECT_EQ(f->NotasZenvar->Hint(), "Notas Reporte cadena de encargos");
  EXPECT_EQ(f->InfoBde->Caption.rfind("    Motor :SQLite  Base : ", 0), 0u) << f->InfoBde->Caption;
  EXPECT_EQ(f->pnlMotor->Color(), clBtnFace) << "an engine without a colour leaves the lamp as it was";
  EXPECT_NE(f->InfoBde->Caption.find("     Protocolo: LOCAL"), std::string::npos);
  EXPECT_EQ(rtl::FormatSettings().ShortDateFormat, "dd/mm/yyyy");
  EXPECT_EQ(gStFechaInicio, "01/02/2026 08:15:00");

  // The token was consumed, so a second program would not find it.
  rtl::BSTR t = GetParams();
  EXPECT_EQ(rtl::BstrToUtf8(t), "");
  rtl::SysFreeString(t);
}

// The exact text "DCOM" makes the form talk to the server directly, with ProgramLogin as its first
// call. The lower-case "dcom" is treated like a bridge protocol, so Set_Appserver comes first and
// both GUID properties hold kServerGuidNet.
TEST_F(Arranque, ProtocolIsComparedExactly) {
  config_.MenuTokenRequired = false;
  Arrancar();
  for (const char* protocolo : {"DCOM", "dcom"}) {
    SCOPED_TRACE(protocolo);
    // Calls pile up in the fixture across showings; without this, element 0 would still be the
    // first call of the previous protocol.
    llamadas_.clear();
    Cargar(sample::kUserEntry, "1D", protocolo);
    TScriptedDriver driver;
    auto f = Mostrar();
    EXPECT_EQ(driver.History().size(), 0u) << driver.Transcript();
    const bool dcom = std::string(protocolo) == "DCOM";
    EXPECT_EQ(f->DCOMCnction->ServerGUID, dcom ? kServerGuid : kServerGuidNet);
    EXPECT_EQ(f->DCOMCnction->ServerGuidNet, dcom ? "" : kServerGuidNet);
    ASSERT_FALSE(llamadas_.empty());
    EXPECT_EQ(llamadas_[0].donde, dcom ? "server" : "bridge");
    EXPECT_EQ(llamadas_[0].metodo, dcom ? "ProgramLogin" : "Set_Appserver");
    // Login element 7 carries the protocol as the host passed it.
    for (const auto& l : llamadas_) {
      // Filtered by place as well as method, so the check looks at the login as the server
      // receives it, behind the bridge or not.
      if (l.metodo == "ProgramLogin" && l.donde == "server") {
        EXPECT_EQ(l.primero[7].AsString(), protocolo);
      }
    }
  }
}

// A token in either of two places lets the start-up pass; with both empty it ends in one (X) error
// and an empty company list.
TEST_F(Arranque, MenuTokenFromEitherPlaceOrNoneWithLoginTwo) {
  Arrancar();
  os::TRegistry registro;
  struct Case {
    const char* tokenA;
    const char* tokenB;  ///< null: the menu never made the key
    bool pasa;
  } cases[] = {{"A-token", nullptr, true}, {"A-token", "", true}, {"", "B-token", true}, {"", "", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("A=") + c.tokenA + " B=" + (c.tokenB ? c.tokenB : "(no key)"));
    DejarToken(c.tokenA);
    if (c.tokenB) {
      ASSERT_TRUE(registro.OpenKey("DeZuzUvavIvi", true));
      registro.WriteString("CusVerZ", c.tokenB);
      registro.CloseKey();
    }
    Cargar(sample::kUserQuery, "1CNNNNS");
    TScriptedDriver driver;
    auto f = Mostrar();
    const auto errores = Errores(driver);
    if (c.pasa) {
      EXPECT_TRUE(errores.empty()) << driver.Transcript();
      EXPECT_EQ(f->cmbEmpresa->Codigos().Count(), 2);
    } else {
      ASSERT_EQ(errores.size(), 1u) << driver.Transcript();
      EXPECT_NE(errores[0].find("No ha ejecutado el programa a través del Menú ZENVAR QHS o el "
                                "tiempo de sesión ha sido superado."),
                std::string::npos);
      EXPECT_NE(errores[0].find("(X)"), std::string::npos);
      EXPECT_EQ(f->cmbEmpresa->Codigos().Count(), 0) << "the start-up stops there";
    }
    // Both places are read and cleared, also when the start-up stops; a
    // key that was not there is not made.
    if (!c.tokenB) {
      EXPECT_FALSE(registro.KeyExists("DeZuzUvavIvi"));
      continue;
    }
    // Opening without creation proves that the key itself survives and just its value is emptied.
    ASSERT_TRUE(registro.OpenKey("DeZuzUvavIvi", false));
    EXPECT_EQ(registro.ReadString("CusVerZ"), "");
    registro.CloseKey();
  }
}

TEST_F(Arranque, AStartUpRefusedForWantOfATokenLeavesNoUsableSession) {
  Arrancar();
  Cargar(sample::kUserQuery, "1CNNNNS");
  TScriptedDriver driver;
  auto f = Mostrar();
  ASSERT_EQ(Errores(driver).size(), 1u) << driver.Transcript();
  EXPECT_FALSE(f->DCOMCnction->Connected());
  // Whatever the form asks of the server afterwards is refused, clearly.
  f->CdsGnEmpre->Params().ParamByName("PSM_COD_EMPR").SetValue(rtl::Variant(int16_t{1}));
  try {
    // Returning normally from either call is the failure here, so each is followed by ADD_FAILURE.
    // One goes through a dataset and the other through a late-bound call, and the two refusals
    // carry different texts.
    f->CdsGnEmpre->Open();
    ADD_FAILURE() << "the company record was read: " << f->CdsGnEmpre->RecordCount();
  } catch (const rtl::Exception& e) {
    EXPECT_NE(e.Message.find("antes de iniciar la sesión"), std::string::npos) << e.Message;
  }
  rtl::Variant empresa(int16_t{1});
  try {
    f->DCOMCnction->AppServer().Call("AsignaEmpresa", empresa);
    ADD_FAILURE() << "the company was changed";
  } catch (const rtl::Exception& e) {
    EXPECT_NE(e.Message.find("la sesión no ha iniciado"), std::string::npos) << e.Message;
  }
}

TEST_F(Arranque, LoginReturningZeroNeedsNoToken) {
  config_.MenuTokenRequired = false;
  Arrancar();
  Cargar(sample::kUserQuery, "1CNNNNS");
  TScriptedDriver driver;
  auto f = Mostrar();
  EXPECT_TRUE(Errores(driver).empty()) << driver.Transcript();
  EXPECT_EQ(f->cmbEmpresa->Codigos().Count(), 2);
}

// Each row breaks the start-up at one point and expects one error dialog, with its text and kind,
// and no companies. The first three fail on the company number taken from the type, with kind (C);
// the last two are login refusals, with kind (X).
TEST_F(Arranque, StopsAndTheErrorsThatTheUserSees) {
  config_.MenuTokenRequired = false;
  Arrancar();
  struct Case {
    const char* usuario;
    const char* tipo;
    const char* secreto;
    const char* texto;  ///< what the error library shows
    const char* clase;  ///< the kind it was given
  } cases[] = {
      // The company number of "12D5C" is 12D5: C at position 5 wins.
      {sample::kUserQuery, "12D5C", "zenvar", "'12D5' is not a valid integer value", "(C)"},
      {sample::kUserQuery, "C", "zenvar", "'' is not a valid integer value", "(C)"},
      {sample::kUserQuery, "", "zenvar", "'' is not a valid integer value", "(C)"},
      {sample::kUserQuery, "1CNNNNS", "otra", "Error al iniciar sesión: ", "(X)"},
      // The suite's server refuses a login without a user, so the access
      // check's own dialog for that case is never reached through it.
      {"", "1CNNNNS", "zenvar", "Error al iniciar sesión: No se indicó el usuario", "(X)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tipo) + " " + c.secreto);
    Cargar(c.usuario, c.tipo);
    gStParamLogin2 = c.secreto;
    TScriptedDriver driver;
    auto f = Mostrar();
    const auto errores = Errores(driver);
    ASSERT_EQ(errores.size(), 1u) << driver.Transcript();
    EXPECT_NE(errores[0].find(c.texto), std::string::npos) << errores[0];
    EXPECT_NE(errores[0].find(c.clase), std::string::npos) << errores[0];
    EXPECT_EQ(f->cmbEmpresa->Codigos().Count(), 0);
  }
  EXPECT_EQ(gStLetraTipo, "C");
}

TEST_F(Arranque, StopsBeforeTheLogin) {
  // Without an address of its own the start-up stops at once, before it has
  // bound the form's handler: the host's handler gets the list's error.
  Arrancar();
  std::vector<std::string> delAnfitrion;
  // The host's handler is installed before the form exists; an error that arrives here was raised
  // while the form had not yet put its own in place. A null exception is recorded as a question
  // mark.
  Application()->OnException = [&](rtl::TObject*, rtl::Exception* e) {
    delAnfitrion.push_back(e ? e->ClassName() + ": " + e->Message : "?");
  };
  Cargar(sample::kUserQuery, "1CNNNNS");
  {
    TScriptedDriver driver;
    // The empty host name covers this showing alone; no assertion stands between setting and
    // clearing the flag, so a failed check cannot leave it on for later tests.
    gSinNombre = true;
    auto f = Mostrar();
    gSinNombre = false;
    // No address was found, so the list is empty and asking for its element 0 raises the error.
    EXPECT_EQ(delAnfitrion, std::vector<std::string>{"EStringListError: List index out of bounds (0)"});
    EXPECT_TRUE(driver.History().empty()) << driver.Transcript();
    EXPECT_TRUE(llamadas_.empty()) << "nothing reached the server";
    EXPECT_EQ(gStCodUsuario, "") << "the load values were not taken yet";
  }

  // A server that cannot be reached: the form's handler shows the
  // connection's error through the error library, and nothing follows.
  suite::UnregisterSuiteClasses();
  // Emptied so that the check below speaks of the second showing alone, where the form's own
  // handler takes the error.
  delAnfitrion.clear();
  TScriptedDriver driver;
  auto f = Mostrar();
  EXPECT_TRUE(delAnfitrion.empty());
  const auto errores = Errores(driver);
  ASSERT_EQ(errores.size(), 1u) << driver.Transcript();
  EXPECT_NE(errores[0].find("(X)"), std::string::npos) << errores[0];
  EXPECT_FALSE(f->DCOMCnction->Connected());
  // Cargar is not called again: the first showing stopped before taking the load values, so the
  // second one still finds them.
  EXPECT_EQ(gStCodUsuario, sample::kUserQuery);
  EXPECT_EQ(f->cmbEmpresa->Codigos().Count(), 0);
}

// "12345" holds no letter to mark the user's kind. The start-up gives up before it binds the
// form's handler or opens a dialog, so the host's handler receives the message.
TEST_F(Arranque, InvalidUserTypeGoesToTheHostsHandler) {
  Arrancar();
  std::string visto;
  Application()->OnException = [&](rtl::TObject*, rtl::Exception* e) {
    visto = e ? e->Message : "?";
  };
  Cargar(sample::kUserQuery, "12345");
  TScriptedDriver driver;
  auto f = Mostrar();
  EXPECT_EQ(visto, "Tipo de Usuario Invalido");
  EXPECT_TRUE(driver.History().empty());
  EXPECT_TRUE(llamadas_.empty()) << "nothing reached the server";
}

// The block is shown in one message box, under the form's title, with the server's own words.
// After it the application is marked as ended and the company list stays empty.
TEST_F(Arranque, BlockedUserSeesTheServersMessageAndTheApplicationEnds) {
  config_.MenuTokenRequired = false;
  Arrancar();
  Cargar(sample::kUserBlocked, "1CNNNNS");
  TScriptedDriver driver;
  auto f = Mostrar();
  ASSERT_EQ(driver.History().size(), 1u) << driver.Transcript();
  EXPECT_EQ(driver.History()[0].kind, "MessageBox");
  EXPECT_NE(driver.Transcript().find(std::string("ZenvaR | ") + sample::kBlockedMessage),
            std::string::npos)
      << driver.Transcript();
  EXPECT_NE(driver.Transcript().find("Reporte cadena de encargos"), std::string::npos);
  EXPECT_TRUE(Application()->Terminated());
  EXPECT_EQ(f->cmbEmpresa->Codigos().Count(), 0);
}

TEST_F(Arranque, UserWithoutCompaniesIsToldSoAndTheApplicationGoesOn) {
  config_.MenuTokenRequired = false;
  Arrancar();
  // The flag is noted before the start-up and compared afterwards, so the check holds whatever
  // value it had.
  const bool antes = Application()->Terminated();
  Cargar(sample::kUserNoCompany, "1D");
  TScriptedDriver driver;
  auto f = Mostrar();
  ASSERT_EQ(driver.History().size(), 1u) << driver.Transcript();
  EXPECT_EQ(driver.History()[0].kind, "MessageBox");
  EXPECT_NE(driver.Transcript().find(std::string("El Usuario \"") + sample::kUserNoCompany +
                                     "\" no tiene permisos para la(s) empresa(s) del sistema."),
            std::string::npos);
  EXPECT_EQ(Application()->Terminated(), antes);
  EXPECT_EQ(f->pnlPrograma->Caption(), "") << "nothing after the company check ran";
  EXPECT_EQ(f->InfoBde->Caption, "");
}

// In contrast to a blocked user, a missing permission marks the application as ended without
// leaving the start-up: the company list and the engine text are still filled.
TEST_F(Arranque, RefusedProgramPermissionEndsTheApplicationButTheStartUpGoesOn) {
  config_.MenuTokenRequired = false;
  Arrancar();
  Cargar(sample::kUserQueryNo, "1CNNNNN");
  TScriptedDriver driver;
  auto f = Mostrar();
  EXPECT_NE(driver.Transcript().find("El usuario No Tiene Permisos Para Acceder Al programa"),
            std::string::npos);
  EXPECT_TRUE(Application()->Terminated());
  EXPECT_EQ(f->cmbEmpresa->Codigos().Count(), 1) << "the remaining steps still ran";
  EXPECT_FALSE(f->InfoBde->Caption.empty());
}

// Type letter A with this user switches auditing on, both in the global flag and in the selection
// button. MSSQL has a lamp colour of its own, 0xFF0000, so the last colour check can tell that
// trace mode overrides it.
TEST_F(Arranque, AuditUserAndTraceLamp) {
  config_.MenuTokenRequired = false;
  config_.EngineName = "MSSQL";
  config_.Trace = true;
  Arrancar();
  Cargar(sample::kUserAudit, "1A");
  TScriptedDriver driver;
  auto f = Mostrar();
  EXPECT_TRUE(Errores(driver).empty()) << driver.Transcript();
  EXPECT_TRUE(gBoAuditoria);
  EXPECT_TRUE(f->DBQbe1->Auditoria());
  EXPECT_TRUE(f->TrazaActiva());
  EXPECT_EQ(f->pnlMotor->Color(), 0x06FFFF) << "trace mode wins over the engine's colour";
  EXPECT_EQ(f->cmbEmpresa->Codigos().Count(), 3);
}

TEST_F(Arranque, EngineNamedByTheServerColoursTheLamp) {
  config_.MenuTokenRequired = false;
  config_.DatabaseName = "ORCL";
  config_.ServerName = "S1";
  struct Case {
    const char* motor;
    const char* texto;
    // TColor keeps blue in the high byte and red in the low one, so 0x0000FF is red, 0xFF0000 blue
    // and 0x008000 green.
    TColor lampara;
  } cases[] = {
      // The database is shown as the server, after an empty base.
      {"ORA", "    Motor :ORA  Base :   Servidor : ORCL     Protocolo: LOCAL", 0x0000FF},
      {"MSSQL", "    Motor :MSSQL  Base : ORCL  Servidor : S1     Protocolo: LOCAL", 0xFF0000},
      {"PG", "    Motor :PG  Base : ORCL  Servidor : S1     Protocolo: LOCAL", 0x008000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.motor);
    config_.EngineName = c.motor;
    Arrancar();
    Cargar(sample::kUserQuery, "1CNNNNS");
    TScriptedDriver driver;
    auto f = Mostrar();
    EXPECT_TRUE(Errores(driver).empty()) << driver.Transcript();
    EXPECT_EQ(f->InfoBde->Caption, c.texto);
    EXPECT_EQ(f->pnlMotor->Color(), c.lampara);
    // For ORA the caption puts ORCL in the server's place, but the global keeps the server's name
    // S1 for all three engines.
    EXPECT_EQ(gStServidorBD, "S1");
    EXPECT_EQ(gStMotor, c.motor);
    // The next round needs a server with another engine name, so this one's classes are withdrawn
    // before Arrancar runs again.
    suite::UnregisterSuiteClasses();
  }
}

// recorte_ is the highest index kept of the login result: cut at 12, element 13 is missing and the
// start-up fails. Trace is on in all rows, yet just the one cut at 15 sees it, so a missing trace
// flag means off.
TEST_F(Arranque, ShorterLoginResults) {
  config_.MenuTokenRequired = false;
  config_.ThreadCount = 0;
  config_.Trace = true;
  Arrancar();
  struct Case {
    int alto;
    int16_t hilos;
    bool traza;
  } cases[] = {{13, 1, false}, {14, 1, false}, {15, 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.alto);
    recorte_ = c.alto;
    Cargar(sample::kUserQuery, "1CNNNNS");
    TScriptedDriver driver;
    auto f = Mostrar();
    EXPECT_TRUE(Errores(driver).empty()) << driver.Transcript();
    EXPECT_EQ(f->gSmCantHilos, c.hilos) << "a thread count of 0, or none, becomes 1";
    EXPECT_EQ(f->TrazaActiva(), c.traza);
  }
  recorte_ = 12;  // index 13 is not optional
  Cargar(sample::kUserQuery, "1CNNNNS");
  TScriptedDriver driver;
  auto f = Mostrar();
  EXPECT_EQ(Errores(driver).size(), 1u) << driver.Transcript();
}

}  // namespace
