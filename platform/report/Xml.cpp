#include "platform/report/Xml.h"

#include <cstdint>
#include <strings.h>

#include "platform/rtl/Encoding.h"

namespace report {

const std::string* XmlNode::Attr(std::string_view name) const {
  for (const auto& [k, v] : Attributes)
    if (k.size() == name.size() && strncasecmp(k.data(), name.data(), k.size()) == 0) return &v;
  return nullptr;
}

namespace {

class Parser {
 public:
  explicit Parser(std::string_view t) : s_(t) {}

  std::unique_ptr<XmlNode> Document() {
    if (s_.substr(0, 3) == "\xEF\xBB\xBF") p_ = 3;  // byte order mark
    SkipMisc();
    if (AtEnd()) Fail("the layout is empty");
    if (s_[p_] != '<') Fail("text before the first element");
    auto root = Element();
    SkipMisc();
    if (!AtEnd()) Fail("content after the root element </" + root->Name + ">");
    return root;
  }

 private:
  [[noreturn]] void Fail(const std::string& what) const {
    throw ELayoutError("line " + std::to_string(line_) + ": " + what);
  }
  bool AtEnd() const { return p_ >= s_.size(); }
  bool StartsWith(std::string_view w) const { return s_.substr(p_, w.size()) == w; }
  void Advance(size_t n = 1) {
    for (size_t i = 0; i < n && p_ < s_.size(); ++i)
      if (s_[p_++] == '\n') ++line_;
  }
  void SkipSpace() {
    while (!AtEnd() && (s_[p_] == ' ' || s_[p_] == '\t' || s_[p_] == '\r' || s_[p_] == '\n'))
      Advance();
  }
  void SkipUntil(std::string_view end, const char* what) {
    while (!AtEnd() && !StartsWith(end)) Advance();
    if (AtEnd()) Fail(std::string("unterminated ") + what);
    Advance(end.size());
  }
  // Blanks, comments and processing instructions between elements.
  void SkipMisc() {
    for (;;) {
      SkipSpace();
      if (StartsWith("<!--")) SkipUntil("-->", "comment");
      else if (StartsWith("<?")) SkipUntil("?>", "processing instruction");
      else if (StartsWith("<!DOCTYPE")) SkipUntil(">", "document type");
      else return;
    }
  }
  static bool NameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           c == '_' || c == '-' || c == '.' || c == ':' || static_cast<unsigned char>(c) >= 0x80;
  }
  std::string Name(const char* what) {
    size_t b = p_;
    while (!AtEnd() && NameChar(s_[p_])) Advance();
    if (b == p_) Fail(std::string("expected ") + what);
    return std::string(s_.substr(b, p_ - b));
  }
  // At '&': appends the referenced character.
  void Reference(std::string& out) {
    size_t semi = s_.find(';', p_);
    if (semi == std::string_view::npos || semi - p_ > 12) Fail("'&' without a reference (write &amp;)");
    std::string_view ref = s_.substr(p_ + 1, semi - p_ - 1);
    if (ref == "lt") out += '<';
    else if (ref == "gt") out += '>';
    else if (ref == "amp") out += '&';
    else if (ref == "quot") out += '"';
    else if (ref == "apos") out += '\'';
    else if (!ref.empty() && ref[0] == '#') {
      uint32_t cp = 0;
      bool hex = ref.size() > 1 && (ref[1] == 'x' || ref[1] == 'X');
      std::string_view digits = ref.substr(hex ? 2 : 1);
      if (digits.empty()) Fail("empty character reference");
      for (char c : digits) {
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else Fail("bad character reference &" + std::string(ref) + ";");
        cp = cp * (hex ? 16 : 10) + d;
        if (cp > 0x10FFFF) Fail("character reference out of range");
      }
      if (cp == 0) Fail("character reference to NUL");
      rtl::AppendUtf8(out, cp);
    } else {
      Fail("unknown entity &" + std::string(ref) + ";");
    }
    Advance(semi - p_ + 1);
  }

  std::unique_ptr<XmlNode> Element() {
    auto n = std::make_unique<XmlNode>();
    n->Line = line_;
    Advance();  // '<'
    n->Name = Name("an element name after '<'");
    for (;;) {
      SkipSpace();
      if (AtEnd()) Fail("unterminated tag <" + n->Name + ">");
      if (StartsWith("/>")) { Advance(2); return n; }
      if (s_[p_] == '>') { Advance(); break; }
      std::string key = Name("an attribute name");
      SkipSpace();
      if (AtEnd() || s_[p_] != '=') Fail("attribute '" + key + "' of <" + n->Name + "> has no value");
      Advance();
      SkipSpace();
      if (AtEnd() || (s_[p_] != '"' && s_[p_] != '\''))
        Fail("value of attribute '" + key + "' is not quoted");
      char q = s_[p_];
      Advance();
      std::string val;
      while (!AtEnd() && s_[p_] != q) {
        if (s_[p_] == '&') Reference(val);
        else if (s_[p_] == '<') Fail("'<' inside attribute '" + key + "'");
        else { val += s_[p_]; Advance(); }
      }
      if (AtEnd()) Fail("unterminated value of attribute '" + key + "'");
      Advance();
      if (n->Attr(key)) Fail("attribute '" + key + "' repeated in <" + n->Name + ">");
      n->Attributes.emplace_back(std::move(key), std::move(val));
    }
    // Content.
    for (;;) {
      if (AtEnd()) Fail("element <" + n->Name + "> (line " + std::to_string(n->Line) + ") is not closed");
      char c = s_[p_];
      if (c == '<') {
        if (StartsWith("</")) {
          Advance(2);
          std::string end = Name("an element name after '</'");
          if (end != n->Name)
            Fail("</" + end + "> closes <" + n->Name + "> opened on line " + std::to_string(n->Line));
          SkipSpace();
          if (AtEnd() || s_[p_] != '>') Fail("'>' expected after </" + end);
          Advance();
          return n;
        }
        if (StartsWith("<!--")) { SkipUntil("-->", "comment"); continue; }
        if (StartsWith("<![CDATA[")) {
          Advance(9);
          size_t e = s_.find("]]>", p_);
          if (e == std::string_view::npos) Fail("unterminated CDATA section");
          n->Text.append(s_.substr(p_, e - p_));
          Advance(e - p_ + 3);
          continue;
        }
        if (StartsWith("<?")) { SkipUntil("?>", "processing instruction"); continue; }
        n->Children.push_back(Element());
      } else if (c == '&') {
        Reference(n->Text);
      } else {
        n->Text += c;
        Advance();
      }
    }
  }

  std::string_view s_;
  size_t p_ = 0;
  int line_ = 1;
};

}  // namespace

std::unique_ptr<XmlNode> ParseXml(std::string_view text) { return Parser(text).Document(); }

}  // namespace report
