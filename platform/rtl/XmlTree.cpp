/*
 * Turns an XML text into a tree of TXmlElement nodes with expat and finds attributes and children
 * in it by name. ReadXmlDocument makes a TreeBuilder for a single run: its constructor brings the
 * text to UTF-8, and Run hands expat the whole buffer in one call. The static callbacks reach the
 * builder through the user data pointer and share a stack of open elements. A callback that
 * refuses something records the reason and stops the parser, and Run raises it as EXmlError once
 * expat has returned.
 */
#include "platform/rtl/XmlTree.h"

#include <expat.h>

#include <climits>

#include "platform/rtl/Encoding.h"
#include "platform/rtl/SysUtils.h"

namespace rtl {

// The first match wins. The result points into the element, so it must not outlive it; null tells
// a missing attribute from an empty one.
const std::string* TXmlElement::Attr(std::string_view name) const {
  for (const auto& [k, v] : Attributes)
    if (SameText(k, name)) return &v;
  return nullptr;
}

const TXmlElement* TXmlElement::Child(std::string_view name) const {
  for (const auto& c : Children)
    if (SameText(c->Name, name)) return c.get();
  return nullptr;
}

namespace {

bool IsUtf8(std::string_view s) {
  char32_t cp;
  size_t len;
  for (size_t i = 0; i < s.size(); i += len)
    if (!DecodeUtf8(s, i, cp, len)) return false;
  return true;
}

// The text as UTF-8: files of the original may be in the system's 8-bit
// code page, with or without a declaration that says so.
std::string AsUtf8(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  bool codePage = false;
  if (text.substr(0, 5) == "<?xml") {
    const size_t end = text.find("?>");
    // Without a closing "?>" the length is 0, so the declaration counts as empty and the byte
    // check alone decides.
    const std::string decl = LowerCase(text.substr(0, end == std::string_view::npos ? 0 : end));
    codePage = decl.find("iso-8859") != std::string::npos || decl.find("windows-125") != std::string::npos;
  }
  // A declared code page wins even when the bytes also form valid UTF-8: C3 A9 is then read as two
  // characters, not as one.
  if (codePage || !IsUtf8(text)) return AnsiToUtf8(text);
  return std::string(text);
}

class TreeBuilder {
 public:
  TreeBuilder(std::string_view text, const TXmlReadOptions& options)
      : text_(AsUtf8(text)), options_(options) {}

  std::unique_ptr<TXmlElement> Run() {
    // XML_Parse takes its length as an int. The size tested is that after conversion, which can
    // exceed the input's.
    if (text_.size() > static_cast<size_t>(INT_MAX)) throw EXmlError(1, "the document is too large");
    // UTF-8 whatever the declaration says: the text was made so above.
    XML_Parser p = XML_ParserCreate("UTF-8");
    if (!p) throw EOutOfMemory("Out of memory");
    struct Free {
      XML_Parser p;
      ~Free() { XML_ParserFree(p); }
    } free{p};
    parser_ = p;
    XML_SetUserData(p, this);
    XML_SetElementHandler(p, &TreeBuilder::Start, &TreeBuilder::End);
    XML_SetCharacterDataHandler(p, &TreeBuilder::Chars);
    // Nothing outside the document is read: an entity from elsewhere is refused.
    XML_SetExternalEntityRefHandler(p, &TreeBuilder::External);
    XML_SetSkippedEntityHandler(p, &TreeBuilder::Skipped);
    XML_SetParamEntityParsing(p, XML_PARAM_ENTITY_PARSING_NEVER);

    if (XML_Parse(p, text_.data(), static_cast<int>(text_.size()), XML_TRUE) != XML_STATUS_OK) {
      // After Stop expat knows only a general error code, so the recorded reason and line come
      // first.
      if (!fault_.empty()) throw EXmlError(faultLine_, fault_);
      throw EXmlError(Line(), Describe(XML_GetErrorCode(p)));
    }
    return std::move(root_);
  }

 private:
  int Line() const { return static_cast<int>(XML_GetCurrentLineNumber(parser_)); }

  void Stop(const std::string& why) {
    if (fault_.empty()) {
      fault_ = why;
      faultLine_ = Line();
    }
    XML_StopParser(parser_, XML_FALSE);
  }

  std::string Describe(XML_Error code) const {
    switch (code) {
      case XML_ERROR_NO_ELEMENTS:
        // Expat gives this code both for a document without elements and for one that ends too
        // early; for "<a><b>" the message names <b>, the innermost open element.
        if (!open_.empty())
          return "<" + open_.back()->Name + "> (line " + std::to_string(open_.back()->Line) +
                 ") is not closed";
        return "the document holds no element";
      case XML_ERROR_TAG_MISMATCH: {
        // The parser stops at the name of the end tag that does not match.
        std::string end;
        const auto at = static_cast<size_t>(XML_GetCurrentByteIndex(parser_));
        // For "<b></a>" the index is at the "a", just behind "</", and the message starts "</a>
        // closes <b>".
        if (at >= 2 && at < text_.size() && text_.compare(at - 2, 2, "</") == 0) {
          const size_t close = text_.find('>', at);
          end = "</" + text_.substr(at, close == std::string::npos ? 40 : close - at) + ">";
        }
        if (open_.empty() || end.empty()) break;
        return end + " closes <" + open_.back()->Name + "> opened on line " +
               std::to_string(open_.back()->Line);
      }
      case XML_ERROR_DUPLICATE_ATTRIBUTE:
        return "an attribute is repeated in one element";
      case XML_ERROR_UNDEFINED_ENTITY:
        return "unknown entity (write &amp; for '&')";
      default:
        break;
    }
    return XML_ErrorString(code);
  }

  static void Start(void* self, const XML_Char* name, const XML_Char** attrs) {
    auto& b = *static_cast<TreeBuilder*>(self);
    // The root is level 1: with MaxDepth 2 a third nested element finds two open and is refused.
    if (static_cast<int>(b.open_.size()) >= b.options_.MaxDepth) {
      b.Stop("elements nest deeper than " + std::to_string(b.options_.MaxDepth) + " levels");
      return;
    }
    auto e = std::make_unique<TXmlElement>();
    e->Name = name;
    e->Line = b.Line();
    for (const XML_Char** a = attrs; a[0]; a += 2) e->Attributes.emplace_back(a[0], a[1]);
    // The element stays at its address when its owner moves or Children grows, so the stack can
    // hold plain pointers.
    TXmlElement* raw = e.get();
    if (b.open_.empty()) b.root_ = std::move(e);
    else b.open_.back()->Children.push_back(std::move(e));
    b.open_.push_back(raw);
  }

  static void End(void* self, const XML_Char*) {
    auto& b = *static_cast<TreeBuilder*>(self);
    if (!b.open_.empty()) b.open_.pop_back();
  }

  // Expat may deliver one run of text in pieces, hence the append. "<a>x<b/>y</a>" leaves "xy" in
  // <a>.
  static void Chars(void* self, const XML_Char* s, int len) {
    auto& b = *static_cast<TreeBuilder*>(self);
    if (!b.open_.empty()) b.open_.back()->Text.append(s, static_cast<size_t>(len));
  }

  static int External(XML_Parser p, const XML_Char*, const XML_Char*, const XML_Char* systemId,
                      const XML_Char*) {
    auto& b = *static_cast<TreeBuilder*>(XML_GetUserData(p));
    b.Stop(std::string("the entity of '") + (systemId ? systemId : "") + "' lies outside the document");
    return XML_STATUS_ERROR;
  }

  static void Skipped(void* self, const XML_Char* name, int isParameter) {
    auto& b = *static_cast<TreeBuilder*>(self);
    b.Stop(std::string("unknown entity ") + (isParameter ? "%" : "&") + name + ";");
  }

  std::string text_;
  TXmlReadOptions options_;
  XML_Parser parser_ = nullptr;
  std::unique_ptr<TXmlElement> root_;
  std::vector<TXmlElement*> open_;
  std::string fault_;
  int faultLine_ = 0;
};

}  // namespace

std::unique_ptr<TXmlElement> ReadXmlDocument(std::string_view text, const TXmlReadOptions& options) {
  return TreeBuilder(text, options).Run();
}

}  // namespace rtl
