/*
 * Parses layout text after dropping a leading UTF-8 byte order mark, raising blank input and the
 * XML reader's errors as ELayoutError.
 */
#include "platform/report/Xml.h"

#include "platform/rtl/SysUtils.h"

namespace report {

std::unique_ptr<XmlNode> ParseXml(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  if (rtl::Trim(text).empty()) throw ELayoutError("line 1: the layout is empty");
  try {
    return rtl::ReadXmlDocument(text);
  } catch (const rtl::EXmlError& e) {
    throw ELayoutError(e.Message);
  }
}

}  // namespace report
