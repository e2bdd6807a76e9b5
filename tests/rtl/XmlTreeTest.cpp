/*
 * Checks the XML reader by feeding it small documents held in strings and looking at the element
 * tree it returns or at the error it throws. A good document becomes a root element whose
 * attributes, text, children and line numbers are compared with expected values. A refused one has
 * to throw EXmlError, whose text and line are matched against a table. Each test builds its own
 * input and shares no state with the others.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/rtl/XmlTree.h"

using namespace rtl;

TEST(XmlTree, ReadsElementsAttributesAndTextWithTheirLines) {
  auto root = ReadXmlDocument(
      "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n"
      "<!-- a layout -->\n"
      "<Report Name='R' width=\"1 &lt; 2\">\n"
      "  <Page name='P'>a &amp; b<![CDATA[ <kept> ]]>&#xE9;&#233;</Page>\n"
      "  <?processing instruction?><page name='Q'/>\n"
      "</Report>");
  EXPECT_EQ(root->Name, "Report");
  EXPECT_EQ(root->Line, 3);
  ASSERT_NE(root->Attr("NAME"), nullptr);
  EXPECT_EQ(*root->Attr("name"), "R");
  EXPECT_EQ(*root->Attr("Width"), "1 < 2");
  EXPECT_EQ(root->Attr("height"), nullptr);
  // The processing instruction between the two pages yields no child, so two remain: Page and
  // page, whose names differ in case and both match Child("PAGE").
  ASSERT_EQ(root->Children.size(), 2u);
  const TXmlElement* page = root->Child("PAGE");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(*page->Attr("name"), "P") << "the first of that name";
  // Text from an entity, a CDATA section and character references is joined in document order;
  // hexadecimal E9 and decimal 233 are the same character, hence the byte pair C3 A9 twice.
  EXPECT_EQ(page->Text, "a & b <kept> \xC3\xA9\xC3\xA9");
  EXPECT_EQ(page->Line, 4);
  EXPECT_EQ(root->Children[1]->Line, 5);
  EXPECT_EQ(root->Child("band"), nullptr);
}

TEST(XmlTree, AnInternalDocumentTypeIsReadWithItsEntities) {
  auto root = ReadXmlDocument(
      "<?xml version=\"1.0\"?>\n"
      "<!DOCTYPE report [\n"
      "  <!ELEMENT report (#PCDATA)>\n"
      "  <!ATTLIST report name CDATA #IMPLIED>\n"
      "  <!ENTITY empresa \"Zenvar S.A.\">\n"
      "]>\n"
      "<report name=\"&empresa;\">&empresa; &#x2014; n\xC3\xB3mina</report>");
  EXPECT_EQ(*root->Attr("name"), "Zenvar S.A.");
  EXPECT_EQ(root->Text, "Zenvar S.A. \xE2\x80\x94 n\xC3\xB3mina");
  EXPECT_EQ(root->Line, 7);
}

TEST(XmlTree, RefusesWhatXmlForbidsWithTheLine) {
  struct Case {
    std::string xml;
    const char* message;  // a part of the error text
    int line;
  };
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "<a>";
  // Each entity from b to g repeats the one before it, so a short input would grow to an enormous
  // text; the reader has to stop during the expansion.
  const std::string laughs =
      "<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">"
      "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
      "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
      "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
      "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">"
      "<!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">"
      "<!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\">]><r>&g;</r>";
  const Case cases[] = {
      {"", "no element", 1},
      {"<r>&#xD800;</r>", "invalid character", 1},  // a lone surrogate
      {"<r a='&#xDFFF;'/>", "invalid character", 1},
      {"<r>\n&#0;</r>", "invalid character", 2},
      {"<1report/>", "not well-formed", 1},
      {"<r a='1' a='2'/>", "attribute is repeated", 1},
      {"<r>\n<page>", "<page> (line 2) is not closed", 2},
      {"<report>\n</raport>", "</raport> closes <report> opened on line 1", 2},
      {"<r/><r/>", "junk after document element", 1},
      {"<r>&nbsp;</r>", "unknown entity", 1},
      {"<!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>\n<r>&x;</r>",
       "the entity of 'file:///etc/passwd' lies outside the document", 2},
      {"<!DOCTYPE r SYSTEM \"other.dtd\">\n<r>&x;</r>", "unknown entity &x;", 2},
      {laughs, "amplification", 1},
      {deep, "elements nest deeper than 64 levels", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.xml.substr(0, 60));
    try {
      ReadXmlDocument(c.xml);
      ADD_FAILURE() << "accepted";
    } catch (const EXmlError& e) {
      EXPECT_NE(e.What.find(c.message), std::string::npos) << e.Message;
      EXPECT_EQ(e.Line, c.line) << e.Message;
      EXPECT_EQ(e.Message, "line " + std::to_string(e.Line) + ": " + e.What);
    }
  }
  // Depth counts the root as 1 and the limit itself is allowed: b at level 2 passes, c at level 3
  // throws.
  TXmlReadOptions shallow;
  shallow.MaxDepth = 2;
  EXPECT_NO_THROW(ReadXmlDocument("<a><b/></a>", shallow));
  EXPECT_THROW(ReadXmlDocument("<a><b><c/></b></a>", shallow), EXmlError);
}

TEST(XmlTree, EightBitTextIsReadInTheSystemCodePage) {
  const std::string body = "<r n=\"Pe\xF1" "a\">\x80</r>";  // windows-1252: ñ and the euro sign
  // Byte 80 is a control code in real ISO-8859-1, yet the euro sign is expected for all three
  // inputs, so a declared ISO-8859-1 is read as windows-1252.
  for (const std::string& xml : {body, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + body,
                                 "<?xml version=\"1.0\" encoding=\"windows-1252\"?>" + body}) {
    SCOPED_TRACE(xml);
    auto root = ReadXmlDocument(xml);
    EXPECT_EQ(*root->Attr("n"), "Pe\xC3\xB1" "a");
    EXPECT_EQ(root->Text, "\xE2\x82\xAC");
  }
  // UTF-8 stays as it is, whatever it says of itself.
  auto root = ReadXmlDocument("<?xml version=\"1.0\" encoding=\"UTF-8\"?><r>Pe\xC3\xB1" "a</r>");
  EXPECT_EQ(root->Text, "Pe\xC3\xB1" "a");
}
