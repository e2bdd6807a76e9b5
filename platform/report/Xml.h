#pragma once
// Layout files are XML documents read into a tree of elements (see
// platform/rtl/XmlTree.h); the layout reader walks that tree.
#include <memory>
#include <string_view>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/XmlTree.h"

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

using XmlNode = rtl::TXmlElement;

/// Parses a whole document and returns its root element. Raises ELayoutError
/// "line N: ..." on malformed input.
std::unique_ptr<XmlNode> ParseXml(std::string_view text);

}  // namespace report
