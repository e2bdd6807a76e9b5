#pragma once
// XML documents read whole into a tree of elements, through expat. The
// reader keeps what the suite's readers need above the parser: look-ups of
// elements and attributes without regard to letter case, and text in the
// system's 8-bit code page read as such.
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/rtl/Exceptions.h"

namespace rtl {

/// A document that is not well-formed XML, or that the reader refuses.
/// `Line` is where the fault is (1 for the first line).
class EXmlError : public Exception {
 public:
  EXmlError(int line, const std::string& what)
      : Exception("line " + std::to_string(line) + ": " + what), Line(line), What(what) {}
  std::string ClassName() const override { return "EXmlError"; }
  Exception* Clone() const override { return new EXmlError(*this); }
  [[noreturn]] void Raise() const override { throw *this; }

  int Line;
  std::string What;  ///< the message without its line
};

struct TXmlElement {
  std::string Name;
  std::vector<std::pair<std::string, std::string>> Attributes;  ///< in the document's order
  std::vector<std::unique_ptr<TXmlElement>> Children;
  std::string Text;  ///< character data directly inside (CDATA included), child elements left out
  int Line = 0;

  /// The attribute's value, or null when absent (names compared without regard to case).
  const std::string* Attr(std::string_view name) const;
  /// The first child of that name (without regard to case), or null.
  const TXmlElement* Child(std::string_view name) const;
};

struct TXmlReadOptions {
  /// Elements nest at most this deep; deeper documents are refused.
  int MaxDepth = 64;
};

/// Reads a whole document and returns its root element. Text that declares
/// an 8-bit code page (ISO-8859-n, windows-125n), or that is not UTF-8, is
/// read in the system's ANSI code page; anything else as UTF-8. Entities are
/// those of XML and of the document's internal DTD; nothing outside the text
/// is ever read. Raises EXmlError.
std::unique_ptr<TXmlElement> ReadXmlDocument(std::string_view text, const TXmlReadOptions& options = {});

}  // namespace rtl
