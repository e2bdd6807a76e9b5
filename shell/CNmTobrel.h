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

extern "C" {
/// New COM strings; the caller frees them with SysFreeString.
rtl::BSTR getServerGuidNet();
rtl::BSTR getServerNameNet();
rtl::BSTR getServerPublicT();
/// Store the address of a constant text of the module in *out and return it.
const rtl::WideChar* getServerGuidNetW(const rtl::WideChar** out);
const rtl::WideChar* getServerNameNetW(const rtl::WideChar** out);
const rtl::WideChar* getServerPublicTW(const rtl::WideChar** out);
}
