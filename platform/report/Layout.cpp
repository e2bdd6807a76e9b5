/*
 * Turns colour texts into TColor values, searches the component tree by name and maps a dataset's
 * field aliases to field names. Names and aliases are compared without regard to case. A colour
 * that cannot be read throws ELayoutError, while a failed search gives null and an unresolved
 * field gives an empty string, so callers must test for those.
 */
#include "platform/report/Layout.h"

#include <strings.h>

#include "platform/report/DataSet.h"
#include "platform/report/PreparedPages.h"
#include "platform/rtl/SysUtils.h"

namespace report {

TColor ColorFromText(const std::string& text) {
  static const struct { const char* name; TColor c; } names[] = {
      {"clNone", clNone},         {"clBlack", 0x000000},      {"clMaroon", 0x000080},
      {"clGreen", 0x008000},      {"clOlive", 0x008080},      {"clNavy", 0x800000},
      {"clPurple", 0x800080},     {"clTeal", 0x808000},       {"clGray", 0x808080},
      {"clSilver", 0xC0C0C0},     {"clRed", 0x0000FF},        {"clLime", 0x00FF00},
      {"clYellow", 0x00FFFF},     {"clBlue", 0xFF0000},       {"clFuchsia", 0xFF00FF},
      {"clAqua", 0xFFFF00},       {"clWhite", 0xFFFFFF},      {"clWindowText", 0x000000},
      {"clWindow", 0xFFFFFF},     {"clBtnFace", 0xF0F0F0},    {"clInfoBk", 0xE1FFFF},
      {"clHighlight", 0xD77800},  {"clTransparent", clNone},
  };
  std::string t = rtl::Trim(text);
  for (const auto& n : names)
    if (strcasecmp(t.c_str(), n.name) == 0) return n.c;
  try {
    if (!t.empty() && t[0] == '$') return static_cast<TColor>(std::stoul(t.substr(1), nullptr, 16));
    if (!t.empty() && t[0] == '#' && t.size() == 7) {
      // Red and blue change places, since TColor keeps blue in the high byte: #FF8000 becomes
      // 0x0080FF.
      unsigned long rgb = std::stoul(t.substr(1), nullptr, 16);
      return static_cast<TColor>(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));
    }
    size_t used = 0;
    long long v = std::stoll(t, &used, 10);
    // The whole text must be used up, so 12px is refused. Conversion errors are swallowed and end
    // in the throw below.
    if (used == t.size() && v >= 0) return static_cast<TColor>(v);
  } catch (const std::exception&) {
  }
  throw ELayoutError("'" + text + "' is not a colour");
}

TfrxComponent::~TfrxComponent() = default;

// Depth first, testing the component itself before its children; the first match wins.
TfrxComponent* TfrxComponent::Find(const std::string& name) {
  if (strcasecmp(Name.c_str(), name.c_str()) == 0) return this;
  for (auto& o : objects_)
    if (TfrxComponent* c = o->Find(name)) return c;
  return nullptr;
}

std::vector<TfrxBand*> TfrxReportPage::Bands() const {
  std::vector<TfrxBand*> out;
  for (auto& o : Objects())
    if (auto* b = dynamic_cast<TfrxBand*>(o.get())) out.push_back(b);
  return out;
}

// Without aliases a name passes only if the dataset has it. With aliases only listed names
// resolve, and the first match wins: the line Code=SEC_CADE turns code into SEC_CADE. A line
// without '=' is both alias and field.
std::string TfrxDataSet::ResolveField(const std::string& name) const {
  if (FieldAliases.empty()) return HasField(name) ? name : std::string();
  for (const auto& line : FieldAliases) {
    size_t eq = line.find('=');
    std::string alias = rtl::Trim(eq == std::string::npos ? line : line.substr(0, eq));
    std::string field = rtl::Trim(eq == std::string::npos ? line : line.substr(eq + 1));
    if (strcasecmp(alias.c_str(), name.c_str()) == 0) return field;
  }
  return {};
}

}  // namespace report
