#include "shell/UPARAREP.h"

std::string gStProtocolo;
std::string gStParamLogin0;
std::string gStServidorApp;
std::string gStParamUsuario;
std::string gStParamLogin2;
std::string gStTipoUsuario;
std::string gStFiltro;
std::unique_ptr<rtl::TStringList> gSlTokensFiltro;
std::string gStSesionHost;
std::string gStFechaInicio;
std::string gStServerGuid;
std::string gStServerName;
std::string gStServerGuidNet;
std::string gStServerNameNet;
std::string gStServerPublicT;

std::string gStCodPrograma;
std::string gStDireccionIP;
std::string gStNomUsuarioWin;
std::string gStCodUsuario;
std::string gStDatoLogin2;
std::string gStCodEmpresa;
std::string gStEmpresaInicial;
std::string gStLetraTipo;
int16_t gSmPosTipo = 0;
bool gBoAuditoria = false;
std::string gStMotor;
std::string gStBaseDatos;
std::string gStServidorBD;
int32_t gInSesion = 0;
bool gBoColoresCambiados = false;
uintptr_t gHwAdmonTareas = 0;
