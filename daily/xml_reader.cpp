/*
 * Turns XML text into a tree of XmlElement values by recursive descent, finds elements in that
 * tree, and escapes text for writing into XML. One cursor, pos_, moves forward over the document,
 * and each step leaves it just after what it accepted, where the next step starts. Document takes
 * what surrounds the root, while Element calls itself for each child. Text that breaks a rule ends
 * in a thrown Failure, so a caller never receives a partial tree.
 */
#include "daily/xml_reader.h"

#include <string>

#include "platform/failure.h"

namespace hostwick {
namespace {

bool IsSpace(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }

// Takes any character but the delimiters, so a prefix and its colon stay in the name, as in a:b.
bool IsNameChar(wchar_t c) {
  return !IsSpace(c) && c != L'<' && c != L'>' && c != L'/' && c != L'=' && c != L'"' &&
         c != L'\'' && c != L'&' && c != L'?' && c != L'!' && c != 0;
}

// Holds a view of the document, which must outlive the parser; the tree it returns owns copies of
// its text.
class Parser {
 public:
  explicit Parser(TextView document) : in_(document) {}

  XmlElement Document() {
    // A leading byte order mark is not whitespace to IsSpace, so without this step the root's '<'
    // would not be found.
    if (!in_.empty() && in_.front() == 0xFEFF) pos_ = 1;
    SkipMisc();
    if (!Consume(L"<")) Fail("Not well-formed XML: no root element.");
    XmlElement root = Element();
    SkipMisc();
    // Whitespace, comments and processing instructions may follow the root; a second root element
    // stops the cursor short of the end.
    if (pos_ != in_.size()) Fail("Not well-formed XML: text after the root element.");
    return root;
  }

 private:
  [[noreturn]] static void Fail(const char* note) { throw Failure(kInvalidArgument, note); }

  bool AtEnd() const { return pos_ >= in_.size(); }
  // At the end substr gives an empty view, so no token matches there. pos_ must never pass the
  // size, as substr would then throw.
  bool LookingAt(TextView s) const { return in_.substr(pos_).starts_with(s); }
  bool Consume(TextView s) {
    if (!LookingAt(s)) return false;
    pos_ += s.size();
    return true;
  }
  void SkipSpace() {
    while (!AtEnd() && IsSpace(in_[pos_])) ++pos_;
  }
  void SkipPast(TextView terminator, const char* note) {
    const size_t end = in_.find(terminator, pos_);
    if (end == TextView::npos) Fail(note);
    pos_ = end + terminator.size();
  }

  // Whitespace, comments and processing instructions between elements.
  void SkipMisc() {
    for (;;) {
      SkipSpace();
      if (Consume(L"<?")) {
        SkipPast(L"?>", "Not well-formed XML: an unterminated processing instruction.");
      } else if (Consume(L"<!--")) {
        SkipPast(L"-->", "Not well-formed XML: an unterminated comment.");
      } else if (LookingAt(L"<!")) {
        // Tested after the comment's opener, which starts the same way. With declarations refused,
        // a document cannot define entities of its own, so Entity needs only the five names and
        // the numeric forms.
        Fail("Not well-formed XML: a document type declaration.");
      } else {
        return;
      }
    }
  }

  Text Name() {
    const size_t start = pos_;
    while (!AtEnd() && IsNameChar(in_[pos_])) ++pos_;
    if (pos_ == start) Fail("Not well-formed XML: a missing name.");
    return Text(in_.substr(start, pos_ - start));
  }

  // Appends the character an entity reference stands for; `pos_` is just after the '&'.
  void Entity(Text& out) {
    const size_t end = in_.find(L';', pos_);
    // The length limit catches a stray '&' whose next ';' belongs to later text. Ten is enough for
    // the highest character, since #x10FFFF has eight characters.
    if (end == TextView::npos || end - pos_ > 10) Fail("Not well-formed XML: an unterminated entity reference.");
    const TextView name = in_.substr(pos_, end - pos_);
    if (name == L"lt") out.push_back(L'<');
    else if (name == L"gt") out.push_back(L'>');
    else if (name == L"amp") out.push_back(L'&');
    else if (name == L"quot") out.push_back(L'"');
    else if (name == L"apos") out.push_back(L'\'');
    else if (name.size() > 1 && name[0] == L'#') {
      const bool hex = name[1] == L'x';
      const TextView digits = name.substr(hex ? 2 : 1);
      if (digits.empty()) Fail("Not well-formed XML: an empty character reference.");
      unsigned long code = 0;
      for (wchar_t c : digits) {
        int digit = -1;
        if (c >= L'0' && c <= L'9') digit = c - L'0';
        else if (hex && c >= L'a' && c <= L'f') digit = c - L'a' + 10;
        else if (hex && c >= L'A' && c <= L'F') digit = c - L'A' + 10;
        if (digit < 0) Fail("Not well-formed XML: a malformed character reference.");
        code = code * (hex ? 16 : 10) + static_cast<unsigned long>(digit);
        // Checked after each digit, so the next multiplication starts from 0x10FFFF at most and
        // cannot overflow, however many digits follow.
        if (code > 0x10FFFF) Fail("Not well-formed XML: a character reference out of range.");
      }
      if (code == 0) Fail("Not well-formed XML: a reference to character 0.");
      if (code > 0xFFFF && sizeof(wchar_t) == 2) {
        // Splits the code into a UTF-16 surrogate pair. For 0x1F600 the rest is 0xF600: its upper
        // bits, 0x3D, give 0xD83D and its lower ten, 0x200, give 0xDE00.
        code -= 0x10000;
        out.push_back(static_cast<wchar_t>(0xD800 + (code >> 10)));
        out.push_back(static_cast<wchar_t>(0xDC00 + (code & 0x3FF)));
      } else {
        out.push_back(static_cast<wchar_t>(code));
      }
    } else {
      Fail("Not well-formed XML: an unknown entity.");
    }
    pos_ = end + 1;
  }

  Text AttributeValue() {
    if (AtEnd() || (in_[pos_] != L'"' && in_[pos_] != L'\'')) Fail("Not well-formed XML: an unquoted attribute.");
    const wchar_t quote = in_[pos_++];
    Text value;
    for (;;) {
      if (AtEnd()) Fail("Not well-formed XML: an unterminated attribute.");
      const wchar_t c = in_[pos_++];
      // Only the kind of quote that opened the value closes it; the other kind is data. A quote
      // written as an entity goes straight into the value and is not tested here.
      if (c == quote) return value;
      if (c == L'<') Fail("Not well-formed XML: '<' in an attribute.");
      if (c == L'&') Entity(value);
      else value.push_back(c);
    }
  }

  // Parses an element whose '<' has been consumed, up to and including its end tag.
  XmlElement Element() {
    XmlElement element;
    element.name = Name();
    for (;;) {
      const size_t before = pos_;
      SkipSpace();
      if (Consume(L"/>")) return element;
      if (Consume(L">")) break;
      // An attribute needs whitespace before it: in a="1"b="2" nothing was skipped before b, so
      // pos_ has not moved.
      if (pos_ == before) Fail("Not well-formed XML: a malformed start tag.");
      Text name = Name();
      SkipSpace();
      if (!Consume(L"=")) Fail("Not well-formed XML: an attribute without a value.");
      SkipSpace();
      element.attributes.emplace_back(std::move(name), AttributeValue());
    }
    for (;;) {
      if (AtEnd()) Fail("Not well-formed XML: a missing end tag.");
      // The longer openers must be tried before the plain '<', which would otherwise start a child
      // and make Name fail on the '/', '!' or '?'.
      if (Consume(L"</")) {
        if (Name() != element.name) Fail("Not well-formed XML: an end tag that does not match.");
        SkipSpace();
        if (!Consume(L">")) Fail("Not well-formed XML: a malformed end tag.");
        return element;
      }
      if (Consume(L"<!--")) {
        SkipPast(L"-->", "Not well-formed XML: an unterminated comment.");
      } else if (Consume(L"<![CDATA[")) {
        const size_t end = in_.find(L"]]>", pos_);
        if (end == TextView::npos) Fail("Not well-formed XML: an unterminated CDATA section.");
        // Copied as it stands: '&' and '<' have no meaning inside CDATA.
        element.text.append(in_.substr(pos_, end - pos_));
        pos_ = end + 3;
      } else if (Consume(L"<?")) {
        SkipPast(L"?>", "Not well-formed XML: an unterminated processing instruction.");
      } else if (Consume(L"<")) {
        element.children.push_back(Element());
      } else {
        const wchar_t c = in_[pos_++];
        // Text around children runs together: <x>a<b/>c</x> gives x the text "ac".
        if (c == L'&') Entity(element.text);
        else element.text.push_back(c);
      }
    }
  }

  TextView in_;
  size_t pos_ = 0;
};

}  // namespace

const XmlElement* XmlElement::Child(TextView child_name) const {
  for (const XmlElement& child : children) {
    if (child.name == child_name) return &child;
  }
  return nullptr;
}

// Follows the first child of each name and does not go back: if that child lacks the next step,
// the result is null even when a later sibling of the same name has it. An empty path gives this
// element.
const XmlElement* XmlElement::Find(std::initializer_list<TextView> path) const {
  const XmlElement* element = this;
  for (TextView step : path) {
    element = element->Child(step);
    if (!element) return nullptr;
  }
  return element;
}

XmlElement ParseXml(TextView document) { return Parser(document).Document(); }

// Goes over the input once, so the '&' of an entity just written is not escaped again.
Text XmlEscape(TextView text) {
  Text escaped;
  escaped.reserve(text.size());
  for (wchar_t c : text) {
    switch (c) {
      case L'&': escaped += L"&amp;"; break;
      case L'<': escaped += L"&lt;"; break;
      case L'>': escaped += L"&gt;"; break;
      case L'"': escaped += L"&quot;"; break;
      case L'\'': escaped += L"&apos;"; break;
      default: escaped.push_back(c);
    }
  }
  return escaped;
}

}  // namespace hostwick
