#pragma once

#include <initializer_list>
#include <utility>
#include <vector>

#include "platform/text.h"

namespace hostwick {

// One element of an XML document: its name as written (with any prefix), its attributes, the
// character data directly inside it and its child elements, in document order.
struct XmlElement {
  Text name;
  std::vector<std::pair<Text, Text>> attributes;
  Text text;
  std::vector<XmlElement> children;

  // The first child named `child_name`, or null.
  const XmlElement* Child(TextView child_name) const;

  // The element reached by following `path` one child name at a time, or null.
  const XmlElement* Find(std::initializer_list<TextView> path) const;
};

// Parses a whole document, as the Task Scheduler writes one: elements, attributes, character
// data with the predefined and numeric entities, CDATA, comments and processing instructions.
// Throws Failure (kInvalidArgument) for anything not well-formed, and for a document type
// declaration, which a task definition never has.
XmlElement ParseXml(TextView document);

// `text` with the five characters that XML gives a meaning to written as entities.
Text XmlEscape(TextView text);

}  // namespace hostwick
