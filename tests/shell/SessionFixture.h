#pragma once
// A clean session for each test: the session values, the application
// object's shared state and the process's format settings as a freshly
// loaded module finds them, with the suite's drive C: and the user's
// registry in a folder of the test's own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "platform/forms/Forms.h"
#include "platform/rtl/SysUtils.h"
#include "shell/UPARAREP.h"
#include "tests/support/TempDir.h"

namespace zentest {

inline void LimpiarSesion() {
  for (std::string* s : {&gStProtocolo,      &gStParamLogin0,   &gStServidorApp, &gStParamUsuario,
                         &gStParamLogin2,    &gStTipoUsuario,   &gStFiltro,      &gStSesionHost,
                         &gStFechaInicio,    &gStServerGuid,    &gStServerName,  &gStServerGuidNet,
                         &gStServerNameNet,  &gStServerPublicT, &gStCodPrograma, &gStDireccionIP,
                         &gStNomUsuarioWin,  &gStCodUsuario,    &gStDatoLogin2,  &gStCodEmpresa,
                         &gStEmpresaInicial, &gStLetraTipo,     &gStMotor,       &gStBaseDatos,
                         &gStServidorBD})
    s->clear();
  gSlTokensFiltro.reset();
  gSmPosTipo = 0;
  gBoAuditoria = false;
  gInSesion = 0;
  gBoColoresCambiados = false;
  gHwAdmonTareas = 0;
}

class SessionFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("ZEN_DRIVE_C", dir_.file("c").c_str(), 1);
    setenv("ZEN_REGISTRY", dir_.file("registry.ini").c_str(), 1);
    LimpiarSesion();
    rtl::ResetFormatSettings();
    forms::TApplication* app = forms::Application();
    app->Title.clear();
    app->Tag = 0;
    app->OnHint = nullptr;
    app->OnException = nullptr;
    app->UpdateFormatSettings = true;
    forms::Screen()->SetCursor(forms::crDefault);
  }
  void TearDown() override {
    rtl::ResetFormatSettings();
    unsetenv("ZEN_DRIVE_C");
    unsetenv("ZEN_REGISTRY");
  }

  /// The form built from its description, not shown: no start-up runs.
  std::unique_ptr<TfrmFormaReporte> NuevaForma() {
    return std::make_unique<TfrmFormaReporte>(nullptr);
  }

  TempDir dir_;
};

}  // namespace zentest
