#pragma once

#include <gsf/gsf.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "records/Value.h"

namespace tabulift {

// Receives the events of one streamed XML part. Element and attribute names
// arrive without their namespace prefix, so transitional and strict OOXML
// read alike.
class XmlHandler {
 public:
  virtual ~XmlHandler() = default;
  // attributes: name/value pairs ending in a null name, as expat gives them.
  virtual void StartElement(std::string_view name, const char** attributes) = 0;
  virtual void EndElement(std::string_view name) = 0;
  virtual void Characters(std::string_view) {}

  // Set by a handler that has read all it needs; the rest is not parsed.
  bool done = false;
};

// The value of the attribute with this local name, or null.
const char* XmlAttribute(const char** attributes, std::string_view name);

// The name less its prefix ("x:row" -> "row").
inline std::string_view XmlLocalName(const char* name) {
  std::string_view n(name);
  size_t colon = n.rfind(':');
  return colon == std::string_view::npos ? n : n.substr(colon + 1);
}

// Parses the whole input through expat in blocks, never holding the document.
// Throws a workbook error naming the part for malformed XML; an exception
// from the handler ends the parse and travels on.
void ParseXml(GsfInput* input, XmlHandler& handler, const std::string& partName);

// Parses one part through expat a block at a time and pauses where the
// handler sets done, so that the next Run goes on from there: a reader that
// reads a document's sections in order reads it once. A handler may be
// replaced between runs.
class XmlCursor {
 public:
  XmlCursor(GsfInput* input, std::string partName);
  ~XmlCursor();
  XmlCursor(const XmlCursor&) = delete;
  XmlCursor& operator=(const XmlCursor&) = delete;

  // Feeds the document on to handler until it sets done (true) or the
  // document ends (false). Throws as ParseXml does; after a throw the cursor
  // is not to be run again.
  bool Run(XmlHandler& handler);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Values as the XML workbook formats write them. Each takes the whole text
// less surrounding blanks and fails on anything else.
std::string_view TrimmedXml(std::string_view s);  // of XML whitespace
bool ParseUnsigned(std::string_view s, uint64_t& out);
bool ParseDouble(std::string_view s, double& out);
// "2024-03-05T14:07:09" with any fraction of a second after it; the time part
// may be missing.
bool ParseIsoDate(std::string_view s, DateTime& d);

}  // namespace tabulift
