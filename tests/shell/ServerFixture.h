#pragma once
// The suite's application server over the sample database, registered in
// this process as the installation registers it, with a spy in front of the
// bridge and of the server class that notes every method call (and can trim
// the login's result, as older servers answer it).
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/data/AppServer.h"
#include "platform/forms/UIDriver.h"
#include "platform/rtl/SysUtils.h"
#include "shell/CNmTobrel.h"
#include "suite/params/ZOpParams.h"
#include "suite/server/LocalBridge.h"
#include "suite/server/SuiteServer.h"
#include "tests/shell/SessionFixture.h"
#include "tests/suite/SuiteDbFixture.h"

namespace zentest {

/// One method call as the server received it: where, the method, its first
/// argument.
struct Llamada {
  std::string donde;  ///< "bridge" or "server"
  std::string metodo;
  rtl::Variant primero;
};

class Espia : public data::IAppServer {
 public:
  /// What the spies share: the calls, the provider requests, how to trim
  /// the login's result, and whether the line to the server is cut.
  struct Estado {
    std::vector<Llamada> llamadas;
    std::vector<data::TProviderRequest> pedidos;
    int recorte = -1;  ///< the login result's highest index, when trimmed
    bool cortado = false;
  };

  Espia(std::shared_ptr<data::IAppServer> inner, std::string donde, Estado& estado)
      : inner_(std::move(inner)), donde_(std::move(donde)), estado_(estado) {}
  rtl::Variant Invoke(const std::string& method, std::span<rtl::Variant* const> args) override {
    if (estado_.cortado) throw data::EOleSysError("The RPC server is unavailable");
    estado_.llamadas.push_back(
        {donde_, method, args.empty() || !args[0] ? rtl::Variant() : *args[0]});
    rtl::Variant r = inner_->Invoke(method, args);
    if (estado_.recorte >= 0 && rtl::SameText(method, "ProgramLogin") && args.size() > 1 &&
        args[1]->IsArray())
      args[1]->ArrayRedim(estado_.recorte);
    return r;
  }
  data::TDataPacket GetRecords(const data::TProviderRequest& request) override {
    if (estado_.cortado) throw data::EOleSysError("The RPC server is unavailable");
    if (donde_ == "server") estado_.pedidos.push_back(request);
    return inner_->GetRecords(request);
  }

 private:
  std::shared_ptr<data::IAppServer> inner_;
  std::string donde_;
  Estado& estado_;
};

class ServerFixture : public SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    setenv("ZEN_PARAMS", dir_.file("token").c_str(), 1);
    db_ = &suitetest::SharedSampleDb("SQLite");
    if (!db_->Available()) GTEST_SKIP() << db_->Why;
    config_.DriverId = db_->DriverId;
    config_.Params = db_->Params;
  }
  void TearDown() override {
    suite::UnregisterSuiteClasses();
    unsetenv("ZEN_PARAMS");
    SessionFixture::TearDown();
  }

  /// Starts the server with the configuration as the test left it.
  void Arrancar() {
    server_ = suite::TSuiteServer::Create(config_);
    suite::RegisterSuiteClasses(server_);
    auto server = server_;
    data::RegisterLocalServer(
        suite::kAppServerGuid, suite::kAppServerName, [this, server](const data::TServerAddress&) {
          return std::make_shared<Espia>(server->NewSession(), "server", espias_);
        });
    data::RegisterLocalServer(suite::kBridgeGuid, suite::kBridgeName,
                              [this](const data::TServerAddress& a) {
                                if (!rtl::SameText(a.PublicKeyToken, suite::kBridgePublicKeyToken))
                                  throw data::EOleSysError("Could not load the bridge");
                                return std::make_shared<Espia>(
                                    std::make_shared<suite::TSuiteBridge>(), "bridge", espias_);
                              });
  }

  /// What the load call stores, for a user of the sample database.
  void Cargar(const std::string& usuario, const std::string& tipo,
              const std::string& protocolo = "LOCAL") {
    std::string args[9] = {
        "", protocolo, "x", "", usuario, "zenvar", tipo, "", "Menu;01/02/2026 08:15:00"};
    GuardarArgumentosCarga(args);
    gStCodPrograma = "ZNmTobrel";
  }

  /// Leaves the menu's hand-off token in the parameter library.
  static void DejarToken(const std::string& token) {
    rtl::BSTR b = rtl::SysAllocStringUtf8(token);
    SetParams(b);
    rtl::SysFreeString(b);
  }

  /// Creates the form as the load call does: creating it shows it, and
  /// showing it runs the start-up.
  std::unique_ptr<TfrmFormaReporte> Mostrar(
      const std::string& titulo = "Reporte cadena de encargos") {
    auto f = std::make_unique<TfrmFormaReporte>(nullptr);
    f->NotasZenvar->TituloForma = titulo;
    f->AfterConstruction();
    return f;
  }

  /// The dialogs of the error library, a text each.
  static std::vector<std::string> Errores(const forms::TScriptedDriver& d) {
    std::vector<std::string> out;
    for (const auto& s : d.History())
      if (s.kind == "ErrorDialog") {
        std::string text;
        for (const auto& l : s.lines) text += l + "\n";
        out.push_back(text);
      }
    return out;
  }

  int Contar(const std::string& metodo) const {
    int n = 0;
    for (const Llamada& l : espias_.llamadas)
      n += rtl::SameText(l.metodo, metodo) && l.donde == "server";
    return n;
  }

  const suitetest::SampleDb* db_ = nullptr;
  suite::TServerConfig config_;
  std::shared_ptr<suite::TSuiteServer> server_;
  Espia::Estado espias_;
  std::vector<Llamada>& llamadas_ = espias_.llamadas;
  int& recorte_ = espias_.recorte;
};

}  // namespace zentest
