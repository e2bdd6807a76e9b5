#pragma once
// A small XML reader for layout files: elements, attributes, text, the five
// named entities and character references. No DTDs, no namespaces.
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/rtl/Exceptions.h"

namespace report {

/// Any failure of the report engine.
class EReportError : public rtl::Exception {
 public:
  using rtl::Exception::Exception;
  std::string ClassName() const override { return "EReportError"; }
  rtl::Exception* Clone() const override { return new EReportError(*this); }
  [[noreturn]] void Raise() const override { throw *this; }
};
/// A layout that cannot be read; the message names the line and what is wrong.
RTL_DECLARE_EXCEPTION(ELayoutError, EReportError);

struct XmlNode {
  std::string Name;
  std::vector<std::pair<std::string, std::string>> Attributes;
  std::vector<std::unique_ptr<XmlNode>> Children;
  std::string Text;  ///< character data directly inside, child elements left out
  int Line = 0;

  /// The attribute's value, or null when absent (names compared case-insensitively).
  const std::string* Attr(std::string_view name) const;
};

/// Parses a whole document and returns its root element. Raises ELayoutError
/// "line N: ..." on malformed input.
std::unique_ptr<XmlNode> ParseXml(std::string_view text);

}  // namespace report
