/*
 * Drives expat over a GsfInput in 64 KiB blocks and forwards element and text events to an
 * XmlHandler, with namespace prefixes stripped. An exception thrown by a handler is caught in the
 * C callbacks, stored in a Context and rethrown after expat returns, so it never unwinds through
 * expat. ParseXml reads a part until it ends or the handler sets done. XmlCursor keeps its parser
 * and read position between Run calls and suspends at done, so the next Run resumes from that
 * point. Small parsers for the numbers and ISO dates that XML workbooks write sit alongside.
 */
#include "sources/workbook/XmlStream.h"

#include <expat.h>

#include <charconv>
#include <cstring>
#include <exception>
#include <memory>

#include "common/Trimmed.h"
#include "sources/workbook/WorkbookError.h"

namespace tabulift {

namespace {

struct ParserFree {
  void operator()(XML_Parser p) const { XML_ParserFree(p); }
};
using ParserPtr = std::unique_ptr<std::remove_pointer_t<XML_Parser>, ParserFree>;

// One Context is reached by all of a parser's callbacks through expat's user data; failure holds
// the exception a handler threw.
struct Context {
  XML_Parser parser;
  XmlHandler* handler;
  std::exception_ptr failure;
  bool resumable = false;  // a handler's done pauses the parse instead of ending it
};

void Stop(Context* c) { XML_StopParser(c->parser, XML_FALSE); }

// Done suspends the parse only when the context is resumable, as XmlCursor's is. Otherwise it
// aborts, just as Stop does after a throw.
void Done(Context* c) { XML_StopParser(c->parser, c->resumable ? XML_TRUE : XML_FALSE); }

void OnStart(void* data, const XML_Char* name, const XML_Char** attributes) {
  auto* c = static_cast<Context*>(data);
  try {
    c->handler->StartElement(XmlLocalName(name), attributes);
    // done is checked after each start and end event, so a handler stops the parse at an element
    // boundary; character data never ends it.
    if (c->handler->done) Done(c);
  } catch (...) {
    c->failure = std::current_exception();
    Stop(c);
  }
}

void OnEnd(void* data, const XML_Char* name) {
  auto* c = static_cast<Context*>(data);
  try {
    c->handler->EndElement(XmlLocalName(name));
    if (c->handler->done) Done(c);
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
  // Compares from the start of name, and on a mismatch or leftover characters skips past the next
  // colon and tries again. For example, "ss:Index" fails at 's', then "Index" matches. When no
  // colon is left, the result is false.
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
  // Attributes arrive as name/value pairs ending in a null name, hence the step of two.
  for (; attributes[0]; attributes += 2)
    if (LocalNameIs(attributes[0], name)) return attributes[1];
  return nullptr;
}

namespace {

ParserPtr NewParser(Context& context) {
  ParserPtr parser(XML_ParserCreate(nullptr));
  if (!parser) throw std::bad_alloc();
  context.parser = parser.get();
  XML_SetUserData(parser.get(), &context);
  XML_SetElementHandler(parser.get(), OnStart, OnEnd);
  XML_SetCharacterDataHandler(parser.get(), OnCharacters);
  return parser;
}

[[noreturn]] void ThrowMalformed(XML_Parser parser, const std::string& partName) {
  throw DamagedWorkbookError("part " + partName +
                             " is not well-formed XML: " + XML_ErrorString(XML_GetErrorCode(parser)) + " at line " +
                             std::to_string(XML_GetCurrentLineNumber(parser)));
}

}  // namespace

void ParseXml(GsfInput* input, XmlHandler& handler, const std::string& partName) {
  Context context{nullptr, &handler, nullptr};
  ParserPtr parser = NewParser(context);

  constexpr size_t kBlock = 1 << 16;
  gsf_off_t left = gsf_input_remaining(input);
  for (;;) {
    // Each round asks expat for a full block but reads only what is left, at most 64 KiB. An empty
    // input still makes one final call with zero bytes, so expat sees the document end.
    size_t n = static_cast<size_t>(std::min<gsf_off_t>(left, kBlock));
    void* buffer = XML_GetBuffer(parser.get(), static_cast<int>(kBlock));
    if (!buffer) throw std::bad_alloc();
    if (n > 0 && !gsf_input_read(input, n, static_cast<guint8*>(buffer)))
      throw DamagedWorkbookError("part " + partName + " cannot be read");
    left -= static_cast<gsf_off_t>(n);
    const bool last = left <= 0;
    if (XML_ParseBuffer(parser.get(), static_cast<int>(n), last) == XML_STATUS_ERROR) {
      // A handler's exception is rethrown first. An abort caused by done then returns quietly. Any
      // other error is malformed XML.
      if (context.failure) std::rethrow_exception(context.failure);
      if (handler.done) return;
      ThrowMalformed(parser.get(), partName);
    }
    if (last) break;
  }
}

struct XmlCursor::State {
  GsfInput* input;
  std::string partName;
  // resumable is true here, so a handler's done suspends the parser instead of aborting it.
  Context context{nullptr, nullptr, nullptr, true};
  ParserPtr parser;
  gsf_off_t left = 0;
  bool suspended = false;
  bool fedLast = false;  // the final block has been handed to expat
};

XmlCursor::XmlCursor(GsfInput* input, std::string partName) : state_(std::make_unique<State>()) {
  state_->input = input;
  state_->partName = std::move(partName);
  state_->parser = NewParser(state_->context);
  state_->left = gsf_input_remaining(input);
}

XmlCursor::~XmlCursor() = default;

bool XmlCursor::Run(XmlHandler& handler) {
  State& s = *state_;
  s.context.handler = &handler;
  // done is cleared on each run, so a handler reused from the last run does not stop at once.
  handler.done = false;
  // What a parse call returned: true to go on feeding blocks.
  auto check = [&](XML_Status status) {
    if (status == XML_STATUS_ERROR) {
      if (s.context.failure) std::rethrow_exception(s.context.failure);
      ThrowMalformed(s.parser.get(), s.partName);
    }
    // A suspension is remembered so the next Run resumes before feeding more, and false tells the
    // caller to return at once.
    s.suspended = status == XML_STATUS_SUSPENDED;
    return !s.suspended;
  };
  // A parse suspended mid-block must finish that block before any new data is fed; if it suspends
  // again, this run ends there.
  if (s.suspended && !check(XML_ResumeParser(s.parser.get()))) return true;
  constexpr size_t kBlock = 1 << 16;
  while (!s.fedLast) {
    size_t n = static_cast<size_t>(std::min<gsf_off_t>(s.left, kBlock));
    void* buffer = XML_GetBuffer(s.parser.get(), static_cast<int>(kBlock));
    if (!buffer) throw std::bad_alloc();
    if (n > 0 && !gsf_input_read(s.input, n, static_cast<guint8*>(buffer)))
      throw DamagedWorkbookError("part " + s.partName + " cannot be read");
    s.left -= static_cast<gsf_off_t>(n);
    // fedLast is set with the final block, so once the document has ended every later Run returns
    // false without reading.
    s.fedLast = s.left <= 0;
    if (!check(XML_ParseBuffer(s.parser.get(), static_cast<int>(n), s.fedLast))) return true;
  }
  return false;
}

std::string_view TrimmedXml(std::string_view s) { return Trimmed(s, " \t\n\r"); }

bool ParseUnsigned(std::string_view s, uint64_t& out) {
  s = TrimmedXml(s);
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  // from_chars for an unsigned type takes no sign, so "-1" and "+1" fail, as do trailing
  // characters and blank-only text.
  return ec == std::errc() && end == s.data() + s.size() && !s.empty();
}

bool ParseDouble(std::string_view s, double& out) {
  s = TrimmedXml(s);
  // A single leading plus is dropped by hand, since from_chars does not accept one.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size() && !s.empty();
}

bool ParseIsoDate(std::string_view s, DateTime& d) {
  int fields[6] = {0, 0, 0, 0, 0, 0};
  const char seps[] = {'-', '-', 'T', ':', ':'};
  size_t pos = 0;
  // Reads up to six digit runs joined by - - T : :, stopping at the first separator that does not
  // match; year, month and day are required. For example, "2024-03-05T14:07:09.5" gives 2024, 3,
  // 5, 14, 7, 9 and the fraction is never read, while "2024-03-05" leaves the time at zero.
  for (int i = 0; i < 6; ++i) {
    size_t begin = pos;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') ++pos;
    if (pos == begin) return false;
    std::from_chars(s.data() + begin, s.data() + pos, fields[i]);
    if (i == 5 || pos >= s.size() || s[pos] != seps[i]) {
      if (i < 2) return false;
      break;
    }
    ++pos;
  }
  d = DateTime{fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]};
  return d.year >= 1 && d.year <= 9999 && d.month >= 1 && d.month <= 12 && d.day >= 1 && d.day <= 31 && d.hour < 24 &&
         d.minute < 60 && d.second < 60;
}

}  // namespace tabulift
