// A small report module for the menu host's tests: it shows in its panels
// what the menu handed it and what the person did, so the host's transcript
// tells whether each call arrived.
#include <dlfcn.h>

#include <cstdint>
#include <string>

#include "platform/forms/Dialogs.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Forms.h"
#include "platform/forms/StdCtrls.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/OleStr.h"
#include "platform/rtl/SysUtils.h"

namespace {

// The one form of the module. It is null before a load and after an unload, and the resize exports
// test it for that.
forms::TForm* gForm = nullptr;

// The form is made both owner and parent: as owner it frees the control when it is deleted, as
// parent it displays it. gForm must therefore exist before the first call.
template <class T>
T* Add(const char* name) {
  auto* c = new T(gForm);
  c->SetName(name);
  c->SetParent(gForm);
  return c;
}

forms::TPanel* Panel(const char* name) { return gForm->FindComponentAs<forms::TPanel>(name); }

// Takes the menu's token through the parameter library, as a module's
// start-up does.
std::string TakeToken() {
  // RTLD_NOW resolves the library's symbols at once, so an unresolved one shows up here as "no
  // library" and not in a later call.
  void* lib = dlopen("libZOpParams.so", RTLD_NOW | RTLD_LOCAL);
  if (!lib) return "no library";
  using Get = rtl::BSTR (*)();
  using Set = void (*)(rtl::BSTR);
  auto get = reinterpret_cast<Get>(dlsym(lib, "GetParams"));
  auto set = reinterpret_cast<Set>(dlsym(lib, "SetParams"));
  rtl::BSTR token = get();
  // Only the presence of a token is kept, so the panel never shows its text. It is read before the
  // empty string is set, since that clears it; a second load without a new token reports "no
  // token".
  const bool present = rtl::SysStringLen(token) > 0;
  rtl::SysFreeString(token);
  rtl::BSTR empty = rtl::SysAllocStringUtf8("");
  set(empty);
  rtl::SysFreeString(empty);
  dlclose(lib);
  return present ? "token" : "no token";
}

// Builds and shows the form, then returns its handle. The handlers run after this function has
// returned, so they capture control pointers by value; the controls live until the form is
// deleted.
uint32_t Load(const std::string (&a)[9]) {
  gForm = forms::CreateForm<forms::TForm>(forms::Application());
  gForm->SetName("FrmFake");
  gForm->SetCaption("Reporte de prueba");
  std::string joined;
  // Nine arguments always give eight separators, so an empty one keeps its place: "", "LOCAL", ""
  // begins as "|LOCAL|".
  for (int i = 0; i < 9; ++i) joined += (i ? "|" : "") + a[i];
  Add<forms::TPanel>("pnlArgs")->SetCaption(joined);
  Add<forms::TPanel>("pnlToken")->SetCaption(TakeToken());
  Add<forms::TPanel>("pnlUsuario")->SetCaption(a[4]);
  auto* lamp = Add<forms::TPanel>("pnlMotor");
  lamp->SetColor(forms::clGreen);
  auto* result = Add<forms::TPanel>("pnlResultado");
  auto* combo = Add<forms::TComboBox>("cmbEmpresa");
  combo->Items().Add("Empresa Uno");
  combo->Items().Add("Empresa Dos");
  combo->SetItemIndex(0);
  // Set after the initial index, so choosing the first company above cannot write to pnlResultado.
  combo->OnChange = [combo, result](rtl::TObject*) {
    result->SetCaption("empresa " + combo->Items()[combo->ItemIndex()]);
  };
  // Two selection buttons at one place, the first presentation's in front.
  forms::TButton* qbe[2] = {};
  // Index 1 is created first, so that DBQbe1, added last, lies over DBQbe2.
  for (int i : {1, 0}) {
    qbe[i] = Add<forms::TButton>(i ? "DBQbe2" : "DBQbe1");
    qbe[i]->OnClick = [result, i](rtl::TObject*) {
      forms::TSaveDialog dialog(gForm);
      result->SetCaption(dialog.Execute() ? "seleccion " + std::to_string(i + 1) + " " + dialog.FileName
                                          : "sin seleccion");
    };
  }
  auto* group = Add<forms::TRadioGroup>("RadioGroup1");
  group->Items().Add("Cadena");
  group->Items().Add("Empleado");
  // The qbe array is copied into the handler because the local one ends with Load. Item 1 brings
  // DBQbe2 forward; any other index brings DBQbe1.
  group->OnClick = [group, result, qbe](rtl::TObject*) {
    result->SetCaption("presentacion " + group->Items()[group->ItemIndex()]);
    qbe[group->ItemIndex() == 1 ? 1 : 0]->BringToFront();
  };
  auto* ask = Add<forms::TButton>("BtnPregunta");
  ask->SetCaption("Preguntar");
  ask->OnClick = [result](rtl::TObject*) {
    const int r = forms::MessageDlg("¿Continuar?", forms::mtConfirmation, forms::mbYesNo);
    result->SetCaption(r == forms::mrYes ? "si" : "no");
  };
  auto* save = Add<forms::TButton>("BtnGuardar");
  save->OnClick = [result](rtl::TObject*) {
    forms::TSaveDialog dialog(gForm);
    dialog.Title = "Guardar como";
    result->SetCaption(dialog.Execute() ? "guardar " + dialog.FileName : "cancelado");
  };
  auto* fail = Add<forms::TButton>("BtnFallo");
  // The exception leaves the handler uncaught, which lets a test see how a failing click is
  // reported; pnlResultado keeps its earlier text.
  fail->OnClick = [](rtl::TObject*) { throw rtl::EConvertError("'x' is not a valid integer value"); };
  auto* hidden = Add<forms::TButton>("BtnOculto");
  hidden->SetVisible(false);
  // If this text ever appears in pnlResultado, a click reached a control that is not visible.
  hidden->OnClick = [result](rtl::TObject*) { result->SetCaption("clicked hidden"); };
  // Key preview gives the form the key before the focused control, so OnKeyPress sees it wherever
  // the focus is. The character's code is shown: 'A' gives "tecla 65".
  gForm->KeyPreview = true;
  gForm->OnKeyPress = [result](rtl::TObject*, char& key) {
    result->SetCaption("tecla " + std::to_string(static_cast<int>(key)));
  };
  Add<forms::TPanel>("pnlTamano");
  gForm->Show();
  // The seventh argument selects the blocked-user path. The form is already shown, the message
  // comes before the request to end, and the handle is still returned, so the form stays until
  // ZOpUnLoadDll.
  if (a[6] == "BLOQUEADO") {
    forms::Application()->MessageBox("ZenvaR\rUsuario bloqueado", "Reporte de prueba",
                                     forms::MB_OK | forms::MB_ICONSTOP);
    forms::Application()->Terminate();
  }
  return static_cast<uint32_t>(gForm->Handle());
}

}  // namespace

extern "C" {

// Converts the nine strings to UTF-8 copies and frees none of them, so they remain the caller's.
uint32_t ZOpLoadDll(rtl::BSTR a1, rtl::BSTR a2, rtl::BSTR a3, rtl::BSTR a4, rtl::BSTR a5,
                    rtl::BSTR a6, rtl::BSTR a7, rtl::BSTR a8, rtl::BSTR a9) {
  const std::string a[9] = {rtl::BstrToUtf8(a1), rtl::BstrToUtf8(a2), rtl::BstrToUtf8(a3),
                            rtl::BstrToUtf8(a4), rtl::BstrToUtf8(a5), rtl::BstrToUtf8(a6),
                            rtl::BstrToUtf8(a7), rtl::BstrToUtf8(a8), rtl::BstrToUtf8(a9)};
  return Load(a);
}

// Same load for plain wide-character pointers. The "W:" put before the first argument shows up at
// the start of pnlArgs and tells which of the two entry points was called.
uint32_t ZOpLoadDllW(const rtl::WideChar* a1, const rtl::WideChar* a2, const rtl::WideChar* a3,
                     const rtl::WideChar* a4, const rtl::WideChar* a5, const rtl::WideChar* a6,
                     const rtl::WideChar* a7, const rtl::WideChar* a8, const rtl::WideChar* a9) {
  const std::string a[9] = {"W:" + rtl::PWideToUtf8(a1), rtl::PWideToUtf8(a2),
                            rtl::PWideToUtf8(a3), rtl::PWideToUtf8(a4), rtl::PWideToUtf8(a5),
                            rtl::PWideToUtf8(a6), rtl::PWideToUtf8(a7), rtl::PWideToUtf8(a8),
                            rtl::PWideToUtf8(a9)};
  return Load(a);
}

// Deleting the form also frees the controls it owns. The pointer is cleared so that a later resize
// call does nothing and a repeated unload deletes null, which is harmless.
void ZOpUnLoadDll() {
  delete gForm;
  gForm = nullptr;
}

// The height comes first: 400 and 600 show "400x600" and limit the form's height to 382. The width
// is only shown.
void CambiarTamano(int32_t alto, int32_t ancho) {
  if (!gForm) return;
  Panel("pnlTamano")->SetCaption(std::to_string(alto) + "x" + std::to_string(ancho));
  gForm->SetMaxHeight(alto - 18);
}

// Shows the height alone, which sets it apart from the "x" form above, and leaves the form's
// height limit as it was.
void CambiarAltura(int32_t alto) {
  if (gForm) Panel("pnlTamano")->SetCaption(std::to_string(alto));
}

}  // extern "C"
