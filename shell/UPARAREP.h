#pragma once
// Session state of the base report form's unit: the values of the one session
// a loaded module serves. Every value starts empty, zero or false when the
// library is loaded and lives until it is unloaded.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/rtl/Classes.h"

// Stored by the load call.
extern std::string gStProtocolo;
extern std::string gStParamLogin0;
extern std::string gStServidorApp;
extern std::string gStParamUsuario;
extern std::string gStParamLogin2;
extern std::string gStTipoUsuario;
extern std::string gStFiltro;
/// The filter's other tokens; made by the filter reduction, null until then.
extern std::unique_ptr<rtl::TStringList> gSlTokensFiltro;
extern std::string gStSesionHost;
extern std::string gStFechaInicio;
extern std::string gStServerGuid;
extern std::string gStServerName;
extern std::string gStServerGuidNet;
extern std::string gStServerNameNet;
extern std::string gStServerPublicT;

// Set before or during the start-up.
extern std::string gStCodPrograma;
extern std::string gStDireccionIP;
extern std::string gStNomUsuarioWin;
extern std::string gStCodUsuario;
extern std::string gStDatoLogin2;
extern std::string gStCodEmpresa;
extern std::string gStEmpresaInicial;
extern std::string gStLetraTipo;
extern int16_t gSmPosTipo;
extern bool gBoAuditoria;
extern std::string gStMotor;
extern std::string gStBaseDatos;
extern std::string gStServidorBD;
extern int32_t gInSesion;
extern bool gBoColoresCambiados;
extern uintptr_t gHwAdmonTareas;
