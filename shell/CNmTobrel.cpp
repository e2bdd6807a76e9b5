#include "shell/CNmTobrel.h"

#include "platform/rtl/Encoding.h"
#include "platform/rtl/SysUtils.h"
#include "shell/UPARAREP.h"

void ExtraerCondicionAnd(std::string& filtro) {
  gSlTokensFiltro = std::make_unique<rtl::TStringList>();
  rtl::TStringList& tokens = *gSlTokensFiltro;
  std::string texto = filtro;

  while (!rtl::Trim(texto).empty()) {
    std::string token;
    bool quoted = false;
    for (size_t i = 0; i < texto.size(); ++i) {
      const char c = texto[i];
      if (c == '"') {
        quoted = true;
        break;
      }
      if (c == ' ') break;
      token += c;
      if (rtl::Trim(token) == rtl::Trim(texto)) break;
    }
    if (quoted) {
      // The text loses its first character, which is the opening quote when
      // the quote starts the token.
      texto.erase(0, 1);
      const size_t close = texto.find('"');
      if (close == std::string::npos) {
        tokens.Add("");
      } else {
        tokens.Add(rtl::Trim(std::string_view(texto).substr(0, close)));
        texto = rtl::Trim(std::string_view(texto).substr(close + 1));
      }
      continue;
    }
    tokens.Add(rtl::Trim(token));
    if (const size_t at = texto.find(token); !token.empty() && at != std::string::npos)
      texto.erase(at, token.size());
    texto = rtl::Trim(texto);
  }

  // Walking backwards leaves the first such token, in text order, as the filter.
  filtro.clear();
  for (int i = tokens.Count() - 1; i >= 0; --i) {
    if (rtl::UpperCase(tokens[i]).starts_with("AND")) {
      filtro = tokens[i];
      tokens.Delete(i);
    }
  }
}

void GuardarArgumentosCarga(const std::string (&args)[9]) {
  gStServidorApp = args[3];
  gStParamUsuario = args[4];
  gStParamLogin2 = args[5];
  gStTipoUsuario = args[6];
  gStFiltro = args[7];
  gStParamLogin0 = args[2];
  if (!rtl::Trim(gStFiltro).empty()) ExtraerCondicionAnd(gStFiltro);
  gStProtocolo = args[1];
  gStServerGuid = kServerGuid;
  gStServerName = kServerName;
  gStServerGuidNet = kServerGuidNet;
  gStServerNameNet = kServerNameNet;
  gStServerPublicT = kServerPublicT;

  // At most two pieces: what follows a second ';' is dropped.
  const std::string& sesion = args[8];
  const size_t first = sesion.find(';');
  gStSesionHost = sesion.substr(0, first);
  if (first == std::string::npos) {
    gStFechaInicio.clear();
  } else {
    const size_t second = sesion.find(';', first + 1);
    gStFechaInicio = sesion.substr(first + 1, second == std::string::npos
                                                  ? std::string::npos
                                                  : second - first - 1);
  }
}

namespace {

// Constant wide texts handed out by the W identity calls: one address each for
// the life of the module.
const std::u16string& WideConstant(const char* utf8) {
  static const std::u16string guid = rtl::Utf8ToUtf16(kServerGuidNet);
  static const std::u16string name = rtl::Utf8ToUtf16(kServerNameNet);
  static const std::u16string token = rtl::Utf8ToUtf16(kServerPublicT);
  if (utf8 == kServerGuidNet) return guid;
  if (utf8 == kServerNameNet) return name;
  return token;
}

const rtl::WideChar* HandOut(const char* which, const rtl::WideChar** out) {
  const rtl::WideChar* p = WideConstant(which).c_str();
  if (out) *out = p;
  return p;
}

}  // namespace

extern "C" {

rtl::BSTR getServerGuidNet() { return rtl::SysAllocStringUtf8(kServerGuidNet); }
rtl::BSTR getServerNameNet() { return rtl::SysAllocStringUtf8(kServerNameNet); }
rtl::BSTR getServerPublicT() { return rtl::SysAllocStringUtf8(kServerPublicT); }

const rtl::WideChar* getServerGuidNetW(const rtl::WideChar** out) {
  return HandOut(kServerGuidNet, out);
}
const rtl::WideChar* getServerNameNetW(const rtl::WideChar** out) {
  return HandOut(kServerNameNet, out);
}
const rtl::WideChar* getServerPublicTW(const rtl::WideChar** out) {
  return HandOut(kServerPublicT, out);
}

}  // extern "C"
