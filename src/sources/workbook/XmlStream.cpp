#include "sources/workbook/XmlStream.h"

#include <expat.h>

#include <cstring>
#include <exception>
#include <memory>

#include "sources/workbook/WorkbookError.h"

namespace tabulift {

namespace {

struct ParserFree {
  void operator()(XML_Parser p) const { XML_ParserFree(p); }
};
using ParserPtr = std::unique_ptr<std::remove_pointer_t<XML_Parser>, ParserFree>;

struct Context {
  XML_Parser parser;
  XmlHandler* handler;
  std::exception_ptr failure;
};

void Stop(Context* c) { XML_StopParser(c->parser, XML_FALSE); }

void OnStart(void* data, const XML_Char* name, const XML_Char** attributes) {
  auto* c = static_cast<Context*>(data);
  try {
    c->handler->StartElement(XmlLocalName(name), attributes);
    if (c->handler->done) Stop(c);
  } catch (...) {
    c->failure = std::current_exception();
    Stop(c);
  }
}

void OnEnd(void* data, const XML_Char* name) {
  auto* c = static_cast<Context*>(data);
  try {
    c->handler->EndElement(XmlLocalName(name));
    if (c->handler->done) Stop(c);
  } catch (...) {
    c->failure = std::current_exception();
    Stop(c);
  }
}

void OnCharacters(void* data, const XML_Char* text, int length) {
  auto* c = static_cast<Context*>(data);
  try {
    c->handler->Characters(std::string_view(text, static_cast<size_t>(length)));
  } catch (...) {
    c->failure = std::current_exception();
    Stop(c);
  }
}

}  // namespace

namespace {

// Whether a name, less any prefix, is want; without measuring the name first,
// since cells carry several short attributes each.
bool LocalNameIs(const char* name, std::string_view want) {
  for (;;) {
    size_t i = 0;
    while (i < want.size() && name[i] == want[i]) ++i;
    if (i == want.size() && name[i] == '\0') return true;
    const char* colon = std::strchr(name + i, ':');
    if (!colon) return false;
    name = colon + 1;
  }
}

}  // namespace

const char* XmlAttribute(const char** attributes, std::string_view name) {
  for (; attributes[0]; attributes += 2)
    if (LocalNameIs(attributes[0], name)) return attributes[1];
  return nullptr;
}

void ParseXml(GsfInput* input, XmlHandler& handler, const std::string& partName) {
  ParserPtr parser(XML_ParserCreate(nullptr));
  if (!parser) throw std::bad_alloc();
  Context context{parser.get(), &handler, nullptr};
  XML_SetUserData(parser.get(), &context);
  XML_SetElementHandler(parser.get(), OnStart, OnEnd);
  XML_SetCharacterDataHandler(parser.get(), OnCharacters);

  constexpr size_t kBlock = 1 << 16;
  gsf_off_t left = gsf_input_remaining(input);
  for (;;) {
    size_t n = static_cast<size_t>(std::min<gsf_off_t>(left, kBlock));
    void* buffer = XML_GetBuffer(parser.get(), static_cast<int>(kBlock));
    if (!buffer) throw std::bad_alloc();
    if (n > 0 && !gsf_input_read(input, n, static_cast<guint8*>(buffer)))
      throw DamagedWorkbookError("part " + partName + " cannot be read");
    left -= static_cast<gsf_off_t>(n);
    const bool last = left <= 0;
    if (XML_ParseBuffer(parser.get(), static_cast<int>(n), last) == XML_STATUS_ERROR) {
      if (context.failure) std::rethrow_exception(context.failure);
      if (handler.done) return;
      throw DamagedWorkbookError("part " + partName +
                                 " is not well-formed XML: " + XML_ErrorString(XML_GetErrorCode(parser.get())) +
                                 " at line " + std::to_string(XML_GetCurrentLineNumber(parser.get())));
    }
    if (last) break;
  }
}

}  // namespace tabulift
