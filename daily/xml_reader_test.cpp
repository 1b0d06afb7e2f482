/*
 * Checks the reader on one well-formed document that mixes the constructs it accepts, and on a
 * list of short broken ones that must each throw. The escaping test also parses its own output, so
 * writer and reader are held to each other.
 */
#include "daily/xml_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/failure.h"
#include "testing/failure_matchers.h"

namespace hostwick {
namespace {

using ::testing::SizeIs;

TEST(ParseXmlTest, ReadsTheShapeTheTaskSchedulerWrites) {
  const XmlElement root = ParseXml(
      L"\uFEFF<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<!-- note -->\r\n"
      L"<Task version='1.2' xmlns=\"ns\">\r\n  <Actions Context=\"Author\">\r\n    <Exec>\r\n"
      L"      <Command>a &amp; b &lt;c&gt; &quot;d&quot; &apos;e&apos; &#65;&#x42;</Command>\r\n"
      L"      <Arguments><![CDATA[<raw & text>]]></Arguments>\r\n    </Exec>\r\n"
      L"    <Exec/>\r\n  </Actions>\r\n</Task>\r\n<!-- after -->\r\n");
  EXPECT_EQ(root.name, L"Task");
  ASSERT_THAT(root.attributes, SizeIs(2));
  EXPECT_EQ(root.attributes[0].second, L"1.2");
  const XmlElement* actions = root.Child(L"Actions");
  ASSERT_NE(actions, nullptr);
  ASSERT_THAT(actions->children, SizeIs(2));
  // Find goes into the first of the two Exec elements; the second is the empty <Exec/>.
  const XmlElement* command = root.Find({L"Actions", L"Exec", L"Command"});
  ASSERT_NE(command, nullptr);
  // &#65; is decimal 65, A, and &#x42; is 4 * 16 + 2 = 66, B.
  EXPECT_EQ(command->text, L"a & b <c> \"d\" 'e' AB");
  EXPECT_EQ(root.Find({L"Actions", L"Exec", L"Arguments"})->text, L"<raw & text>");
  EXPECT_TRUE(actions->children[1].children.empty());
  EXPECT_EQ(root.Find({L"Actions", L"Missing"}), nullptr);
}

TEST(ParseXmlTest, RefusesWhatIsNotWellFormed) {
  for (TextView document : {
           // The refusals come from different steps: <a>x & y</a> has no ';' after its '&', while
           // <a></a><b/> parses its root and is refused at character 7, where a second one begins.
           L"", L"   ", L"text", L"<a>", L"<a></b>", L"<a><b></a></b>", L"<a>x & y</a>",
           L"<a>&unknown;</a>", L"<a>&#;</a>", L"<a>&#xZZ;</a>", L"<a>&#0;</a>", L"<a b=c/>",
           L"<a b=\"1/>", L"<a b/>", L"<a></a><b/>", L"<a></a>tail", L"<!DOCTYPE a><a/>",
           L"<a><!-- open</a>", L"<a><![CDATA[open</a>", L"<a b=\"<\"/>", L"</a>",
       }) {
    SCOPED_TRACE(::testing::PrintToString(Text(document)));
    EXPECT_THAT([&] { ParseXml(document); }, testing::ThrowsFailure(kInvalidArgument));
  }
}

TEST(XmlEscapeTest, WritesTheReservedCharactersAsEntities) {
  EXPECT_EQ(XmlEscape(L"a&b<c>d\"e'f"), L"a&amp;b&lt;c&gt;d&quot;e&apos;f");
  EXPECT_EQ(ParseXml(L"<a>" + XmlEscape(L"&<>\"'") + L"</a>").text, L"&<>\"'");
}

}  // namespace
}  // namespace hostwick
