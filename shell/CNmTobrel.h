#pragma once
// The module's host interface: the exported functions the suite's menu calls
// (C linkage, texts as UTF-16), and the steps of the load call they share.
#include <cstdint>
#include <string>

#include "platform/rtl/OleStr.h"

// Identities of the application server and of its local bridge.
inline constexpr const char* kServerGuid = "{162EF74F-2683-446A-8C3E-713D2A26A6AB}";
inline constexpr const char* kServerName = "ZNmTobrel.ZNmTobrelDmr";
inline constexpr const char* kServerGuidNet = "{9D255D98-158D-453D-A333-4805BF2DE04F}";
inline constexpr const char* kServerNameNet = "ZNmTobrelBD.ZNmTobrel";
/// Token of the signed bridge the installation uses.
inline constexpr const char* kServerPublicT = "5a7e3c91d4b2f086";

/// Reduces a filter text in place to its first token that begins with "AND"
/// (any case), or to empty; the other tokens go to gSlTokensFiltro.
void ExtraerCondicionAnd(std::string& filtro);

/// Steps 1 to 5 of the load call: stores the nine arguments (the first is not
/// read) and the server identities in the session state.
void GuardarArgumentosCarga(const std::string (&args)[9]);

// The exports keep the names, arguments and results of the suite's menu
// interface; on this platform every one has C linkage and the platform's one
// calling convention, and texts cross as UTF-16: COM strings, NUL-terminated
// wide texts, or counted strings.
extern "C" {
/// Stores the nine arguments, creates the two data modules and the report
/// form (whose showing runs the session start-up) and returns the form's
/// window handle. The host keeps ownership of the texts. A second load
/// without an unload first unloads the session before. No error leaves the
/// call: what the application's handler did not show is shown in a plain
/// message box; the result is 0 only when the form could not be made.
uint32_t ZOpLoadDll(rtl::BSTR a1, rtl::BSTR a2, rtl::BSTR a3, rtl::BSTR a4, rtl::BSTR a5,
                    rtl::BSTR a6, rtl::BSTR a7, rtl::BSTR a8, rtl::BSTR a9);
uint32_t ZOpLoadDllW(const rtl::WideChar* a1, const rtl::WideChar* a2, const rtl::WideChar* a3,
                     const rtl::WideChar* a4, const rtl::WideChar* a5, const rtl::WideChar* a6,
                     const rtl::WideChar* a7, const rtl::WideChar* a8, const rtl::WideChar* a9);
/// Closes and frees the form, then the data modules, and gives the
/// application object back the hint and exception handlers it had before
/// the load. Does nothing when nothing is loaded.
void ZOpUnLoadDll();
/// The form's largest size follows the host's frame. Nothing happens while
/// no form is loaded.
void CambiarTamano(int32_t Alto, int32_t Ancho);
void CambiarAltura(int32_t Alto);
/// The same with counted strings holding integers (Alto is read first; a
/// text that is not an integer raises EConvertError and changes nothing).
void CambiarTamanoW(rtl::PWideChar Alto, rtl::PWideChar Ancho);

/// New COM strings; the caller frees them with SysFreeString.
rtl::BSTR getServerGuidNet();
rtl::BSTR getServerNameNet();
rtl::BSTR getServerPublicT();
/// Store the address of a constant text of the module in *out and return it.
const rtl::WideChar* getServerGuidNetW(const rtl::WideChar** out);
const rtl::WideChar* getServerNameNetW(const rtl::WideChar** out);
const rtl::WideChar* getServerPublicTW(const rtl::WideChar** out);
}
