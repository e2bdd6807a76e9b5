#include "shell/CNmTobrel.h"

#include <type_traits>

#include "platform/forms/Forms.h"
#include "platform/rtl/Component.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/SysUtils.h"
#include "reports/DNmReporte.h"
#include "reports/DNmTobrel.h"
#include "reports/UNmTobrel.h"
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

// The project unit's copy of the form: it follows the form's life, so that a
// resize after the form is gone finds nothing rather than freed memory.
rtl::TComponentRef<TFrmNmTobrel> gFrmNmTobrel;

// The application's handlers as the host had them before the start-up bound
// the form's; put back at the unload, so that no event reaches a freed form.
struct THostEvents {
  bool saved = false;
  forms::TNotifyEvent onHint;
  forms::TExceptionEvent onException;
} gHostEvents;

// Creates one of the module's objects, owned by the application object,
// into its reference: the reference is set before the object's creation
// handlers run (the form's show runs the start-up, which finds the module's
// objects through their references). Only a constructor that fails leaves
// the reference empty: an object that was made stays reachable whatever its
// creation handlers raise, so that the unload closes and frees it.
template <class T>
void CrearEn(T*& reference) {
  reference = nullptr;
  T* object = new T(forms::Application());
  reference = object;
  if constexpr (std::is_base_of_v<forms::TCustomForm, T>) {
    object->AfterConstruction();
  } else if (object->OnCreate) {
    forms::Application()->Dispatch([object] { object->OnCreate(object); }, object);
  }
}

// Shows the error being handled in a plain message box. It is called for
// what would otherwise leave the load call: the host cannot be trusted to
// catch it, and the application's handler is what failed or is not there.
void MostrarErrorDeCarga() noexcept {
  try {
    try {
      throw;
    } catch (const rtl::Exception& e) {
      forms::Application()->ShowException(&e);
    } catch (const std::exception& e) {
      const rtl::Exception wrapped(e.what());
      forms::Application()->ShowException(&wrapped);
    } catch (...) {
      forms::Application()->ShowException(nullptr);
    }
  } catch (...) {
    // Not even a message box: the load still returns to the host.
  }
}

void CrearModulos() {
  CrearEn(DtmNmTobrel);
  CrearEn(DtmReporte);
  CrearEn(FrmNmTobrel);
}

// No error leaves the load call: the host is not the module's to end. What
// the start-up raises goes to the application's handler as the form library
// hands it on; what is left (the handler's own failure, a module that could
// not be made) is shown here. The load answers the form's window whenever
// the form was made, and 0 when it was not.
uint32_t CargarModulo(const std::string (&args)[9]) noexcept {
  try {
    // A second load without an unload ends the first session before it
    // starts another, so that no object of the first is left unreachable.
    if (FrmNmTobrel || DtmReporte || DtmNmTobrel) ZOpUnLoadDll();
    GuardarArgumentosCarga(args);
    forms::TApplication* app = forms::Application();
    gHostEvents = {true, app->OnHint, app->OnException};
    try {
      CrearModulos();
    } catch (...) {
      MostrarErrorDeCarga();
    }
    gFrmNmTobrel = FrmNmTobrel;
    return FrmNmTobrel ? static_cast<uint32_t>(FrmNmTobrel->Handle()) : 0;
  } catch (...) {
    MostrarErrorDeCarga();
    return 0;
  }
}

// Holds a reference to each counted string for the length of the call, as
// the host's string type expects of a callee that takes strings by value.
struct TCountedArgs {
  rtl::PWideChar a, b;
  TCountedArgs(rtl::PWideChar x, rtl::PWideChar y) : a(x), b(y) {
    rtl::UStrAddRef(a);
    rtl::UStrAddRef(b);
  }
  ~TCountedArgs() {
    rtl::UStrRelease(b);
    rtl::UStrRelease(a);
  }
};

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

uint32_t ZOpLoadDll(rtl::BSTR a1, rtl::BSTR a2, rtl::BSTR a3, rtl::BSTR a4, rtl::BSTR a5,
                    rtl::BSTR a6, rtl::BSTR a7, rtl::BSTR a8, rtl::BSTR a9) {
  try {
    const std::string args[9] = {rtl::BstrToUtf8(a1), rtl::BstrToUtf8(a2), rtl::BstrToUtf8(a3),
                                 rtl::BstrToUtf8(a4), rtl::BstrToUtf8(a5), rtl::BstrToUtf8(a6),
                                 rtl::BstrToUtf8(a7), rtl::BstrToUtf8(a8), rtl::BstrToUtf8(a9)};
    return CargarModulo(args);
  } catch (...) {
    MostrarErrorDeCarga();
    return 0;
  }
}

uint32_t ZOpLoadDllW(const rtl::WideChar* a1, const rtl::WideChar* a2, const rtl::WideChar* a3,
                     const rtl::WideChar* a4, const rtl::WideChar* a5, const rtl::WideChar* a6,
                     const rtl::WideChar* a7, const rtl::WideChar* a8, const rtl::WideChar* a9) {
  try {
    const std::string args[9] = {rtl::PWideToUtf8(a1), rtl::PWideToUtf8(a2), rtl::PWideToUtf8(a3),
                                 rtl::PWideToUtf8(a4), rtl::PWideToUtf8(a5), rtl::PWideToUtf8(a6),
                                 rtl::PWideToUtf8(a7), rtl::PWideToUtf8(a8), rtl::PWideToUtf8(a9)};
    return CargarModulo(args);
  } catch (...) {
    MostrarErrorDeCarga();
    return 0;
  }
}

void ZOpUnLoadDll() {
  if (FrmNmTobrel) {
    TFrmNmTobrel* form = FrmNmTobrel;
    // The close handler talks to the server; what it raises is shown as any
    // error of the form is, and the objects are freed all the same.
    forms::Application()->Dispatch([form] { form->Close(); }, form);
    delete FrmNmTobrel;  // the close handler may have freed it already
    FrmNmTobrel = nullptr;
  }
  if (DtmReporte) {
    delete DtmReporte;
    DtmReporte = nullptr;
  }
  if (DtmNmTobrel) {
    delete DtmNmTobrel;
    DtmNmTobrel = nullptr;
  }
  gFrmNmTobrel = nullptr;
  if (gHostEvents.saved) {
    forms::TApplication* app = forms::Application();
    app->OnHint = std::move(gHostEvents.onHint);
    app->OnException = std::move(gHostEvents.onException);
    gHostEvents = {};
  }
}

void CambiarTamano(int32_t Alto, int32_t Ancho) {
  if (TFrmNmTobrel* f = gFrmNmTobrel.get()) f->CambiarTamano(Alto, Ancho);
}

void CambiarAltura(int32_t Alto) {
  if (TFrmNmTobrel* f = gFrmNmTobrel.get()) f->CambiarAltura(Alto);
}

void CambiarTamanoW(rtl::PWideChar Alto, rtl::PWideChar Ancho) {
  TCountedArgs hold(Alto, Ancho);
  const int32_t alto = rtl::StrToInt(rtl::UStrToUtf8(Alto));
  const int32_t ancho = rtl::StrToInt(rtl::UStrToUtf8(Ancho));
  CambiarTamano(alto, ancho);
}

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
