// The module as its host sees it: the built library loaded by name, its
// exports looked up and called, over the suite's application server on the
// sample database through the local bridge.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/db/Connection.h"
#include "platform/forms/Forms.h"
#include "platform/os/DynLib.h"
#include "platform/os/Registry.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/OleStr.h"
#include "platform/rtl/Paths.h"
#include "reports/DNmReporte.h"
#include "reports/DNmTobrel.h"
#include "reports/UNmTobrel.h"
#include "shell/UPARAREP.h"
#include "suite/database/SampleData.h"
#include "suite/menuhost/MenuHost.h"
#include "suite/params/ZOpParams.h"
#include "suite/server/LocalBridge.h"
#include "suite/server/NetTransport.h"
#include "suite/server/SuiteServer.h"
#include "suite/setup/Installation.h"
#include "tests/support/Installation.h"
#include "tests/support/TempDir.h"

namespace {

using LoadDll = uint32_t (*)(rtl::BSTR, rtl::BSTR, rtl::BSTR, rtl::BSTR, rtl::BSTR, rtl::BSTR,
                             rtl::BSTR, rtl::BSTR, rtl::BSTR);
using LoadDllW = uint32_t (*)(const rtl::WideChar*, const rtl::WideChar*, const rtl::WideChar*,
                              const rtl::WideChar*, const rtl::WideChar*, const rtl::WideChar*,
                              const rtl::WideChar*, const rtl::WideChar*, const rtl::WideChar*);
using UnLoadDll = void (*)();
using Tamano = void (*)(int32_t, int32_t);
using Altura = void (*)(int32_t);
using TamanoW = void (*)(rtl::PWideChar, rtl::PWideChar);

class Exports : public ::testing::Test {
 protected:
  void SetUp() override {
    zentest::EnsureInstallation();
    setenv("ZEN_PARAMS", dir.file("token").c_str(), 1);
    setenv("ZEN_REGISTRY", dir.file("registry.ini").c_str(), 1);
    suite::TServerConfig config;
    config.Params.Set("DATABASE", rtl::MapPath(suite::kSuiteDatabase));
    suite::RegisterSuiteClasses(suite::TSuiteServer::Create(config));

    module = os::LoadLibrary("CNmTobrel");
    ASSERT_NE(module, nullptr) << "the module is found by its name";
    load = Proc<LoadDll>("ZOpLoadDll");
    loadW = Proc<LoadDllW>("ZOpLoadDllW");
    unload = Proc<UnLoadDll>("ZOpUnLoadDll");
    tamano = Proc<Tamano>("CambiarTamano");
    altura = Proc<Altura>("CambiarAltura");
    tamanoW = Proc<TamanoW>("CambiarTamanoW");

    // The host's own handlers, which the module must give back.
    forms::Application()->OnException = [this](rtl::TObject*, rtl::Exception* e) {
      hostErrors.push_back(e ? e->Message : "(none)");
    };
    forms::Application()->OnHint = [this](rtl::TObject*) { ++hostHints; };
  }
  void TearDown() override {
    if (unload) unload();
    forms::Application()->OnException = nullptr;
    forms::Application()->OnHint = nullptr;
    os::FreeLibrary(module);
    suite::UnregisterSuiteClasses();
    unsetenv("ZEN_PARAMS");
    unsetenv("ZEN_REGISTRY");
  }

  template <class F>
  F Proc(const char* name) {
    auto f = reinterpret_cast<F>(os::GetProcAddress(module, name));
    EXPECT_NE(f, nullptr) << name;
    return f;
  }

  void LeaveToken() {
    rtl::BSTR t = rtl::SysAllocStringUtf8("token-de-prueba");
    SetParams(t);
    rtl::SysFreeString(t);
  }

  std::vector<std::string> Args(const std::string& user = suite::sample::kUserQuery,
                                const std::string& type = "1CNNNNS") const {
    return {"", "LOCAL", "", "", user, "zenvar", type, "", "Menu ZENVAR;01/01/2027 08:00"};
  }

  uint32_t Load(const std::vector<std::string>& a) {
    std::vector<rtl::BSTR> b;
    for (const std::string& s : a) b.push_back(rtl::SysAllocStringUtf8(s));
    const uint32_t h = load(b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8]);
    for (rtl::BSTR s : b) rtl::SysFreeString(s);  // the module keeps copies
    return h;
  }

  static forms::TCustomForm* FormOf(uint32_t handle) {
    return dynamic_cast<forms::TCustomForm*>(forms::FindControl(handle));
  }

  zentest::TempDir dir;
  forms::TScriptedDriver driver;
  void* module = nullptr;
  LoadDll load = nullptr;
  LoadDllW loadW = nullptr;
  UnLoadDll unload = nullptr;
  Tamano tamano = nullptr;
  Altura altura = nullptr;
  TamanoW tamanoW = nullptr;
  std::vector<std::string> hostErrors;
  int hostHints = 0;
};

TEST_F(Exports, LoadLogsInAndReturnsTheShownForm) {
  LeaveToken();
  const uint32_t h = Load(Args());
  forms::TCustomForm* form = FormOf(h);
  ASSERT_NE(form, nullptr) << driver.Transcript();
  EXPECT_EQ(form, static_cast<forms::TCustomForm*>(FrmNmTobrel));
  EXPECT_TRUE(form->Visible());
  EXPECT_TRUE(DtmNmTobrel && DtmReporte);
  // All three belong to the application object the host shares.
  for (rtl::TComponent* c : {static_cast<rtl::TComponent*>(DtmNmTobrel),
                             static_cast<rtl::TComponent*>(DtmReporte),
                             static_cast<rtl::TComponent*>(FrmNmTobrel)})
    EXPECT_EQ(c->Owner(), forms::Application());
  EXPECT_GT(gInSesion, 0) << driver.Transcript();
  EXPECT_EQ(gStCodUsuario, suite::sample::kUserQuery);
  EXPECT_TRUE(hostErrors.empty());
}

TEST_F(Exports, FirstArgumentAndTextFormDoNotChangeTheLoad) {
  std::vector<uint32_t> sessions;
  for (const char* first : {"", "cualquier cosa"}) {
    LeaveToken();
    std::vector<std::string> a = Args();
    a[0] = first;
    ASSERT_NE(FormOf(Load(a)), nullptr);
    sessions.push_back(static_cast<uint32_t>(gInSesion));
    EXPECT_EQ(gStCodEmpresa, "1");
    unload();
  }
  LeaveToken();
  std::vector<std::u16string> w;
  for (const std::string& s : Args()) w.push_back(rtl::Utf8ToUtf16(s));
  const uint32_t h = loadW(w[0].c_str(), w[1].c_str(), w[2].c_str(), w[3].c_str(), w[4].c_str(),
                           w[5].c_str(), w[6].c_str(), w[7].c_str(), w[8].c_str());
  ASSERT_NE(FormOf(h), nullptr);
  EXPECT_EQ(gStSesionHost, "Menu ZENVAR");
  EXPECT_EQ(gStCodUsuario, suite::sample::kUserQuery);
  EXPECT_GT(gInSesion, 0);
  EXPECT_NE(sessions[0], sessions[1]) << "each load logs in anew";
}

TEST_F(Exports, MenuTokenInEitherPlaceLetsTheLoginThrough) {
  // The sample server answers 2: valid only when the menu left a token.
  const char* const kSinMenu = "No ha ejecutado el programa a través del Menú ZENVAR QHS";
  struct Case {
    bool a, b;
  };
  for (const Case c : {Case{true, false}, Case{false, true}, Case{false, false}}) {
    if (c.a) LeaveToken();
    if (c.b) {
      os::TRegistry r;
      ASSERT_TRUE(r.OpenKey("DeZuzUvavIvi", true));
      r.WriteString("CusVerZ", "token-b");
    }
    driver.Clear();
    ASSERT_NE(FormOf(Load(Args())), nullptr);
    const bool stopped = driver.Transcript().find(kSinMenu) != std::string::npos;
    EXPECT_EQ(stopped, !c.a && !c.b) << c.a << c.b << driver.Transcript();
    if (!c.a && !c.b) {
      EXPECT_NE(driver.Transcript().find("ErrorDialog"), std::string::npos);
    }
    // Both places are empty afterwards, whatever the login answered.
    rtl::BSTR left = GetParams();
    EXPECT_EQ(rtl::SysStringLen(left), 0u);
    rtl::SysFreeString(left);
    os::TRegistry r;
    if (r.OpenKey("DeZuzUvavIvi", false)) {
      EXPECT_EQ(r.ReadString("CusVerZ"), "");
    }
    unload();
  }
}

TEST_F(Exports, StartUpErrorStaysInsideTheLoad) {
  // The type string holds none of C, D, A: the start-up stops before it has
  // bound its own handler, so the host's handler shows the error.
  const uint32_t h = Load(Args(suite::sample::kUserQuery, "1X"));
  ASSERT_NE(FormOf(h), nullptr);
  ASSERT_EQ(hostErrors.size(), 1u);
  EXPECT_EQ(hostErrors[0], "Tipo de Usuario Invalido");
}

TEST_F(Exports, AnErrorOfTheErrorHandlerItselfStaysInsideTheLoad) {
  // The start-up stops before it binds its own handler, and the host's fails
  // as the module's does when the error library is missing.
  forms::Application()->OnException = [](rtl::TObject*, rtl::Exception*) {
    throw rtl::Exception("The handler itself failed");
  };
  uint32_t h = 0;
  ASSERT_NO_THROW(h = Load(Args(suite::sample::kUserQuery, "1X")));
  forms::TCustomForm* form = FormOf(h);
  ASSERT_NE(form, nullptr) << "the form that was made is the load's answer";
  EXPECT_EQ(form, static_cast<forms::TCustomForm*>(FrmNmTobrel));
  EXPECT_TRUE(DtmNmTobrel && DtmReporte);
  EXPECT_NE(driver.Transcript().find("The handler itself failed."), std::string::npos) << driver.Transcript();
  unload();
  EXPECT_EQ(FormOf(h), nullptr) << "the unload closed and freed it";
  EXPECT_EQ(FrmNmTobrel, nullptr);
}

TEST_F(Exports, ResizeFollowsTheFrameInEveryForm) {
  LeaveToken();
  forms::TCustomForm* form = FormOf(Load(Args()));
  ASSERT_NE(form, nullptr);
  tamano(600, 800);
  EXPECT_EQ(form->Constraints().MaxHeight, 582);
  EXPECT_EQ(form->Constraints().MaxWidth, 798);
  altura(400);
  EXPECT_EQ(form->Constraints().MaxHeight, 382);
  EXPECT_EQ(form->Constraints().MaxWidth, 798);

  rtl::PWideChar alto = rtl::UStrNewUtf8("700"), ancho = rtl::UStrNewUtf8("900");
  tamanoW(alto, ancho);
  EXPECT_EQ(form->Constraints().MaxHeight, 682);
  EXPECT_EQ(form->Constraints().MaxWidth, 898);
  EXPECT_EQ(rtl::UStrRefCount(alto), 1) << "the callee gives back the reference it took";

  rtl::PWideChar malo = rtl::UStrNewUtf8("6OO");
  EXPECT_THROW(tamanoW(malo, ancho), rtl::EConvertError);
  EXPECT_THROW(tamanoW(alto, malo), rtl::EConvertError);
  EXPECT_EQ(form->Constraints().MaxHeight, 682) << "a bad text changes nothing";
  EXPECT_EQ(rtl::UStrRefCount(malo), 1);
  for (rtl::PWideChar s : {alto, ancho, malo}) rtl::UStrRelease(s);
}

TEST_F(Exports, UnloadFreesEverythingOnceAndGivesTheHostItsHandlers) {
  // Before a load: nothing to resize, nothing to free.
  tamano(600, 800);
  altura(600);
  unload();

  LeaveToken();
  const uint32_t first = Load(Args());
  ASSERT_NE(FormOf(first), nullptr);
  // A second load without an unload ends the first session.
  LeaveToken();
  const uint32_t second = Load(Args());
  EXPECT_EQ(FormOf(first), nullptr);
  ASSERT_NE(FormOf(second), nullptr);

  unload();
  EXPECT_EQ(FormOf(second), nullptr);
  EXPECT_EQ(FrmNmTobrel, nullptr);
  EXPECT_EQ(DtmReporte, nullptr);
  EXPECT_EQ(DtmNmTobrel, nullptr);
  // The application's events reach the host again, never the freed form.
  forms::Application()->SetHint("otra ayuda");
  EXPECT_EQ(hostHints, 1);
  forms::Application()->HandleException(nullptr, nullptr);
  EXPECT_EQ(hostErrors, std::vector<std::string>{"(none)"});

  unload();
  tamano(600, 800);
  altura(600);
}

// The unload closes the form before it frees it: the close handler offers
// to keep grid colours that were changed, and the server hears that the
// program left and closes its session.
TEST_F(Exports, UnloadClosesTheFormSoTheColoursAreOfferedAndTheServerHearsOfTheExit) {
  LeaveToken();
  ASSERT_NE(FormOf(Load(Args())), nullptr) << driver.Transcript();
  const int64_t sesion = gInSesion;
  db::TDbParams params;
  params.Set("DATABASE", rtl::MapPath(suite::kSuiteDatabase));
  db::TDbConnection suiteDb("SQLite", params);
  auto salida = [&] {
    db::TDbResult r = suiteDb.Execute("SELECT FEC_SALI FROM GN_SESIO WHERE RMT_SESI = :S", {{"S", sesion}});
    EXPECT_EQ(r.Rows.size(), 1u);
    return r.Rows.empty() ? db::TDbValue() : r.Rows[0][0];
  };
  ASSERT_TRUE(salida().IsNull()) << "the session is open while the form is";
  gBoColoresCambiados = true;
  driver.Clear();
  driver.ThenResult(forms::mrNo);
  unload();
  gBoColoresCambiados = false;
  ASSERT_EQ(driver.History().size(), 1u) << driver.Transcript();
  EXPECT_NE(driver.Transcript().find("Desea Guardar La Nueva Configuración de Colores de La Grilla"),
            std::string::npos);
  EXPECT_FALSE(salida().IsNull()) << "the exit is noted on the session";
  EXPECT_EQ(FrmNmTobrel, nullptr);
}


// The menu host with the module and the installation's server, as ./run.sh
// runs it: what a person sees at the start-up.
class MenuWithModule : public ::testing::Test {
 protected:
  void SetUp() override {
    zentest::EnsureInstallation();
    setenv("ZEN_PARAMS", dir.file("token").c_str(), 1);
    setenv("ZEN_REGISTRY", dir.file("registry.ini").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("ZEN_PARAMS");
    unsetenv("ZEN_REGISTRY");
  }
  std::string Run(const std::string& user, const std::string& script) {
    menuhost::TLoadSettings s;
    s.args = {"", "LOCAL", "", "", user, "zenvar", "1CNNNNS", "", "Menu;01/01/2027"};
    s.serverDatabase = suite::kSuiteDatabase;
    std::ostringstream out;
    {
      menuhost::TMenuHost host(s, out);
      std::istringstream in(script);
      EXPECT_EQ(host.RunScript(in), 0) << out.str();
    }
    return out.str();
  }
  zentest::TempDir dir;
};

#define EXPECT_HAS(text, part) EXPECT_NE((text).find(part), std::string::npos) << (text)

TEST_F(MenuWithModule, SampleUserSeesCompaniesAndStatusBar) {
  const std::string out = Run(suite::sample::kUserQuery, "company 2\n");
  EXPECT_HAS(out, "cmbEmpresa: [ZENVAR DEMOSTRACIÓN S.A.] | INDUSTRIAS DEL NORTE, LTDA.");
  EXPECT_HAS(out, "Motor :SQLite  Base : ZenvarSuite.db  Servidor : ");
  EXPECT_HAS(out, "     Protocolo: LOCAL");
  EXPECT_HAS(out, ":CONSULTA\"");
  EXPECT_HAS(out, "cmbEmpresa: ZENVAR DEMOSTRACIÓN S.A. | [INDUSTRIAS DEL NORTE, LTDA.]");
  EXPECT_EQ(out.find("asked to end"), std::string::npos);
  EXPECT_EQ(forms::Application()->OnException, nullptr) << "the menu's own handler is gone too";
}

// The chain report as the main script runs it: an employee's selection, the
// preview, and its export command typed with the file name for the dialog.
TEST_F(MenuWithModule, ChainReportOfOneEmployeeExportsToAPdfFile) {
  const std::string pdf = dir.file("cadena.pdf");
  const std::string out = Run(suite::sample::kUserQuery,
                              "company 2\nselect DBQbe1 COD_EMPL = 2000002\nanswer export pdf | Close\nanswer " + pdf +
                                  " | OK\nclick BitBtnPrelimin\nunload\n");
  EXPECT_HAS(out, "[ReportPreview] Preview\n    1 page\n");
  EXPECT_HAS(out, "Usuario: CONSULTA");
  EXPECT_HAS(out, "[SaveDialog] Save As");
  EXPECT_HAS(out, "LblNroRegistros: Nro. Registros: 0");
  EXPECT_EQ(zentest::ReadFile(pdf).substr(0, 5), "%PDF-") << out;
}

// The employee presentation on a fresh installation: the report is shown and
// its export asks for the file name, as the chain report's does.
TEST_F(MenuWithModule, EmployeeReportOfASelectionExportsToAPdfFile) {
  const std::string pdf = dir.file("empleado.pdf");
  const std::string out = Run(suite::sample::kUserQuery,
                              "presentation Empleado\nselect COD_EMPL = 1000002\nanswer export pdf | Close\nanswer " +
                                  pdf + " | OK\nclick BitBtnPrelimin\nunload\n");
  EXPECT_HAS(out, "DBGFrm2: 1 row\n");
  EXPECT_HAS(out, "Reporte Empleado");
  EXPECT_HAS(out, "TOTAL DE ENCARGOS 1");
  EXPECT_HAS(out, "[SaveDialog] Save As");
  EXPECT_EQ(zentest::ReadFile(pdf).substr(0, 5), "%PDF-") << out;
}

// The suite's application server as its own program on this computer, on a
// loopback port it chooses, over the installation's sample database.
class AppServerProgram {
 public:
  explicit AppServerProgram(const std::string& keyFile) {
    const std::string program = std::string(ZEN_BINARY_DIR) + "/bin/zen_appserver";
    const std::string database = "DATABASE=" + rtl::MapPath(suite::kSuiteDatabase);
    std::vector<std::string> args = {program, "--port", "0", "--key-file", keyFile, "--param", database};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int err[2];
    if (pipe2(err, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
    close(err[1]);
    err_ = err[0];
    // It says where it listens once it does.
    for (std::string said; pid_ && Port == 0;) {
      pollfd p{err_, POLLIN, 0};
      char buf[256];
      const ssize_t n = poll(&p, 1, 20000) == 1 ? read(err_, buf, sizeof buf) : 0;
      if (n <= 0) break;
      said.append(buf, static_cast<size_t>(n));
      Said = said;
      if (const size_t at = said.find("serving"); at != std::string::npos && said.find('\n', at) != std::string::npos)
        Port = static_cast<uint16_t>(std::atoi(said.c_str() + said.rfind(':') + 1));
    }
  }
  ~AppServerProgram() {
    if (pid_) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (err_ >= 0) close(err_);
  }
  AppServerProgram(const AppServerProgram&) = delete;
  AppServerProgram& operator=(const AppServerProgram&) = delete;

  uint16_t Port = 0;
  std::string Said;

 private:
  pid_t pid_ = 0;
  int err_ = -1;
};

// The menu host with no server of its own: the start-up reaches the server
// program in another process over the network, as DCOM reaches another
// computer's.
class MenuOverNetwork : public MenuWithModule {
 protected:
  void SetUp() override {
    MenuWithModule::SetUp();
    setenv("ZEN_APPSERVER_KEYFILE", dir.file("appserver.key").c_str(), 1);
    server = std::make_unique<AppServerProgram>(dir.file("appserver.key"));
    ASSERT_NE(server->Port, 0) << server->Said;
  }
  void TearDown() override {
    server.reset();
    unsetenv("ZEN_APPSERVER_KEYFILE");
    MenuWithModule::TearDown();
  }
  std::string Run(const std::string& protocol, const std::string& computer, const std::string& script) {
    menuhost::TLoadSettings s;
    s.args = {"", protocol, "", computer, suite::sample::kUserQuery, "zenvar", "1CNNNNS", "", "Menu;01/01/2027"};
    s.serverPort = server->Port;
    std::ostringstream out;
    {
      menuhost::TMenuHost host(s, out);
      std::istringstream in(script);
      host.RunScript(in);
    }
    return out.str();
  }
  std::unique_ptr<AppServerProgram> server;
};

TEST_F(MenuOverNetwork, DcomAndTheBridgeReachTheServerProgram) {
  struct Case {
    const char* protocol;
    const char* computer;
  };
  // DCOM names the server's computer; the bridge, with no server in the
  // menu's process, goes to the one of this computer.
  for (const Case c : {Case{"DCOM", "localhost"}, Case{"DCOM", "127.0.0.1"}, Case{"LOCAL", ""}}) {
    const std::string out = Run(c.protocol, c.computer, "company 2\n");
    EXPECT_EQ(out.find("Application server of this computer"), std::string::npos) << out;
    EXPECT_EQ(out.find("ErrorDialog"), std::string::npos) << c.protocol << " " << c.computer << out;
    EXPECT_HAS(out, "cmbEmpresa: [ZENVAR DEMOSTRACIÓN S.A.] | INDUSTRIAS DEL NORTE, LTDA.");
    EXPECT_HAS(out, "Motor :SQLite  Base : ZenvarSuite.db");
    EXPECT_HAS(out, std::string("     Protocolo: ") + c.protocol);
    // The company's rows come from the other process too.
    EXPECT_HAS(out, "cmbEmpresa: ZENVAR DEMOSTRACIÓN S.A. | [INDUSTRIAS DEL NORTE, LTDA.]");
    EXPECT_HAS(out, "dbtEmpresa: INORTE");
  }
}

TEST_F(MenuOverNetwork, ServerWithAnotherKeyIsNotReached) {
  std::ofstream(dir.file("other.key")) << "not the installation's key\n";
  setenv("ZEN_APPSERVER_KEYFILE", dir.file("other.key").c_str(), 1);
  const std::string out = Run("DCOM", "localhost", "");
  EXPECT_HAS(out, "[ErrorDialog] ");
  EXPECT_HAS(out, "Access is denied");
  EXPECT_HAS(out, "Clase: EOleSysError");
  EXPECT_HAS(out, "cmbEmpresa: (empty)");
  EXPECT_EQ(out.find("not the installation's key"), std::string::npos) << "the key is never shown";
}

// A start-up the menu did not hand over: nothing of the company's data
// reaches the window afterwards.
TEST_F(MenuWithModule, AStartUpWithoutTheMenusTokenShowsNoData) {
  menuhost::TLoadSettings s;
  s.args = {"", "LOCAL", "", "", suite::sample::kUserQuery, "zenvar", "1CNNNNS", "", "Menu;01/01/2027"};
  s.serverDatabase = suite::kSuiteDatabase;
  s.leaveToken = false;
  std::ostringstream out;
  {
    menuhost::TMenuHost host(s, out);
    std::istringstream in("select DBQbe1 COD_EMPL = 2000002\nclick BitBtnPrelimin\nunload\n");
    host.RunScript(in);
  }
  EXPECT_HAS(out.str(), "No ha ejecutado el programa a través del Menú ZENVAR QHS");
  EXPECT_HAS(out.str(), "antes de iniciar la sesión");
  EXPECT_EQ(out.str().find("[ReportPreview]"), std::string::npos) << out.str();
  EXPECT_EQ(out.str().find("2000002 "), std::string::npos) << out.str();
}

// The menu host as a program of its own, from a copy of the installation's
// programs that lacks the error library.
class MenuWithoutErrorLibrary : public MenuWithModule {
 protected:
  // The program's output and its exit status (-1: it did not end normally).
  std::pair<std::string, int> RunProgram(const std::vector<std::string>& extra) {
    const std::filesystem::path bin = dir.path() / "bin", lib = dir.path() / "lib";
    std::filesystem::create_directories(bin);
    std::filesystem::create_directories(lib);
    std::filesystem::copy_file(std::string(ZEN_BINARY_DIR) + "/bin/menuhost", bin / "menuhost");
    for (const auto& e : std::filesystem::directory_iterator(std::string(ZEN_BINARY_DIR) + "/lib"))
      if (e.path().filename() != "libZOpError.so") std::filesystem::create_symlink(e.path(), lib / e.path().filename());
    setenv("LD_LIBRARY_PATH", lib.c_str(), 1);
    std::vector<std::string> args = {(bin / "menuhost").string(), "--server-db", suite::kSuiteDatabase};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int outPipe[2];
    EXPECT_EQ(pipe2(outPipe, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 2);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    unsetenv("LD_LIBRARY_PATH");
    close(outPipe[1]);
    std::string out;
    char buf[4096];
    for (ssize_t n; (n = read(outPipe[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
    close(outPipe[0]);
    int status = 0;
    if (spawned != 0 || waitpid(pid, &status, 0) != pid) return {out, -1};
    return {out, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
  }
};

TEST_F(MenuWithoutErrorLibrary, AStartUpErrorReachesThePersonAndTheMenuGoesOn) {
  const auto [out, status] = RunProgram(
      {"--no-token", "", "LOCAL", "", "", suite::sample::kUserQuery, "zenvar", "1CNNNNS", "", "Menu;01/01/2027"});
  EXPECT_EQ(status, 0) << out;
  EXPECT_EQ(out.find("terminate called"), std::string::npos) << out;
  // The start-up's own error, then the error library's, each in a plain message.
  const size_t error = out.find("No ha ejecutado el programa a través del Menú ZENVAR QHS");
  const size_t library = out.find("No se ha sido posible cargar la librería de Errores: ZOpError.dll.");
  ASSERT_NE(error, std::string::npos) << out;
  ASSERT_NE(library, std::string::npos) << out;
  EXPECT_LT(error, library) << out;
  EXPECT_EQ(out.find("[ErrorDialog]"), std::string::npos) << out;
  EXPECT_HAS(out, "== Window \"");
  EXPECT_HAS(out, "== Module unloaded");
}

// Last: the application stays asked to end for the rest of the process.
TEST_F(MenuWithModule, BlockedUserSeesTheServersMessageAndTheEnd) {
  const std::string out = Run(suite::sample::kUserBlocked, "answer OK\ncompany 2\n");
  EXPECT_HAS(out, std::string("    ZenvaR\n    ") + suite::sample::kBlockedMessage + "\n");
  EXPECT_HAS(out, "== The application was asked to end");
  EXPECT_EQ(out.find("> company 2"), std::string::npos);
  EXPECT_HAS(out, "== Module unloaded");
}

// Enter presses the form's default button, "Preliminar", wherever the focus
// is but on another button; its Cancel button is hidden, so Escape presses
// nothing.
TEST_F(MenuWithModule, EnterAsksForTheReportAndEscapeDoesNothing) {
  const std::string out = Run(suite::sample::kUserQuery,
                              "key Escape\nanswer Close\nkey Enter\nkey Tab\nanswer Close\nkey Enter\nunload\n");
  EXPECT_HAS(out, "> key Escape\n> key Enter\n");
  EXPECT_HAS(out, "> key Enter\n[ReportPreview] Preview\n    6 pages\n");
  EXPECT_HAS(out, "Focus: cmbEmpresa\n> key Enter\n[ReportPreview] Preview\n");
}

// Alt and the marked letter of a caption presses that button: of the two
// "&Selección" buttons in one place, the one the presentation brings to the
// front; a letter no button marks does nothing.
TEST_F(MenuWithModule, AltAndTheMarkedLetterPressesTheButtonInFront) {
  const std::string out = Run(suite::sample::kUserQuery,
                              "answer Cancelar\nkey Alt+S\nanswer Close\nkey Alt+I\n"
                              "presentation Empleado\nanswer Cancelar\nkey Alt+S\nkey Alt+Z\nunload\n");
  EXPECT_HAS(out, "> key Alt+S\n[QbeSelection] Selección y ordenamientos\n    Campos: SEC_CADE,");
  EXPECT_HAS(out, "> key Alt+I\n[ReportPreview] Preview\n");
  EXPECT_HAS(out, "> key Alt+S\n[QbeSelection] Selección y ordenamientos\n    Campos: TIP_ENCA,");
  EXPECT_HAS(out, "> key Alt+Z\n  (Alt+Z does nothing here)\n");
  EXPECT_EQ(out.find("never asked for"), std::string::npos) << out;
}

}  // namespace
