#include "sources/csv/CsvSniffer.h"

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "common/Error.h"
#include "sources/TextEncodingNames.h"
#include "sources/csv/CsvFieldRules.h"
#include "sources/csv/CsvTokenizer.h"
#include "sources/csv/LineSkipper.h"
#include "sources/csv/TextDecoder.h"

namespace tabulift {

namespace {

constexpr size_t kSampleBytes = 64 * 1024;
constexpr size_t kSampleRecords = 100;

// The first lines as UTF-8 (or, for text that is not UTF-8, as its bytes:
// the separators are ASCII in every encoding read without a mark), without a
// last line the sample cut short.
std::string SampleText(ByteSource& raw, const std::string& encoding) {
  std::string head(4096, '\0');
  raw.Rewind();
  head.resize(raw.Read(head.data(), head.size()));
  TextFormat format;
  if (IsAutomaticEncoding(encoding)) {
    format = DetectTextFormat(head);
  } else {
    std::optional<std::string> name = CanonicalEncodingName(encoding);
    if (!name) return {};
    format = ChosenTextFormat(*name, head);
  }
  std::string sample(kSampleBytes, '\0');
  raw.Rewind();
  try {
    TextDecoder text(raw, format);
    size_t got = 0;
    while (got < sample.size()) {
      size_t n = text.Read(sample.data() + got, sample.size() - got);
      if (n == 0) break;
      got += n;
    }
    sample.resize(got);
  } catch (const Error&) {
    if (!format.IsUtf8()) return {};
    raw.Rewind();
    sample.resize(raw.Read(sample.data(), sample.size()));
  }
  raw.Rewind();
  if (sample.size() == kSampleBytes) sample.resize(sample.find_last_of("\r\n") + 1);  // npos + 1 == 0
  return sample;
}

// The field counts of the sample's first records, and the records themselves.
struct Split {
  std::vector<size_t> counts;
  std::vector<std::vector<CsvField>> records;
};

Split SplitSample(const std::string& sample, const std::string& separator, int skipLines, bool keepFields,
                  std::vector<std::string>& storage) {
  Split split;
  MemoryByteSource bytes(sample);
  LineSkipper lines(bytes, skipLines);
  CsvTokenizer tokenizer(lines, separator, kMaxCsvColumns, 64 * 1024);
  try {
    while (split.counts.size() < kSampleRecords && tokenizer.Next()) {
      split.counts.push_back(tokenizer.Fields().size());
      if (!keepFields) continue;
      std::vector<CsvField> record;
      for (const CsvField& f : tokenizer.Fields()) {
        storage.emplace_back(f.text);
        record.push_back({{}, f.quoted});
      }
      split.records.push_back(std::move(record));
    }
  } catch (const Error&) {
    // A quote left open where the sample ends: the records before it speak.
  }
  if (keepFields) {  // the text moved while it was gathered
    size_t k = 0;
    for (auto& record : split.records)
      for (CsvField& f : record) f.text = storage[k++];
  }
  return split;
}

struct Candidate {
  std::string separator;
  size_t records = 0;   // the records with the usual field count
  double agreeing = 0;  // their share, not counting a title block above them
  size_t fields = 0;    // that count
};

Candidate Score(const std::string& sample, const std::string& separator, int skipLines) {
  std::vector<std::string> unused;
  Split split = SplitSample(sample, separator, skipLines, false, unused);
  Candidate c{separator};
  if (split.counts.empty()) return c;
  std::map<size_t, size_t> tally;
  for (size_t n : split.counts) ++tally[n];
  auto usual = std::max_element(tally.begin(), tally.end(), [](auto& a, auto& b) { return a.second < b.second; });
  c.fields = usual->first;
  // A title block above the table does not count against it.
  const size_t first =
      static_cast<size_t>(std::find(split.counts.begin(), split.counts.end(), c.fields) - split.counts.begin());
  c.records = usual->second;
  c.agreeing = static_cast<double>(usual->second) / static_cast<double>(split.counts.size() - first);
  return c;
}

bool Qualifies(const Candidate& c) { return c.fields >= 2 && c.agreeing >= 0.8; }

// Every comma sits between two digits: decimal commas, not separators.
bool CommasAreDecimal(const std::string& sample) {
  bool any = false;
  for (size_t p = sample.find(','); p != std::string::npos; p = sample.find(',', p + 1)) {
    any = true;
    auto digit = [&](size_t k) { return k < sample.size() && sample[k] >= '0' && sample[k] <= '9'; };
    if (p == 0 || !digit(p - 1) || !digit(p + 1)) return false;
  }
  return any;
}

std::string DetectSeparator(const std::string& sample, int skipLines) {
  std::vector<Candidate> found;
  for (const char* s : {",", ";", "\t", "|"}) {
    Candidate c = Score(sample, s, skipLines);
    if (Qualifies(c)) found.push_back(c);
  }
  if (found.size() > 1 && found[0].separator == "," && CommasAreDecimal(sample)) found.erase(found.begin());
  // Most records agreeing, then most fields; among equals the earlier in the list.
  auto best = std::max_element(found.begin(), found.end(), [](const Candidate& a, const Candidate& b) {
    return a.records != b.records ? a.records < b.records : a.fields < b.fields;
  });
  if (best != found.end()) return best->separator;
  // Blanks split most prose, and lists of names, into fields too: only when
  // nothing else does, every line agrees and numbers show it is data.
  Candidate blank = Score(sample, " ", skipLines);
  if (!Qualifies(blank) || blank.agreeing != 1.0) return "";
  std::vector<std::string> storage;
  SplitSample(sample, " ", skipLines, true, storage);
  for (const std::string& field : storage)
    if (ClassifyCsvValue(field).type != CsvType::Text) return " ";
  return "";
}

bool LooksLikeHeader(const std::string& sample, const std::string& separator, const ReadingOptions& reading) {
  std::vector<std::string> storage;
  Split split = SplitSample(sample, separator, reading.skipLines, true, storage);
  if (split.records.size() < 2) return false;
  // Dates count as data here whatever order they are read in.
  ReadingOptions any = reading;
  if (any.dateOrder == DateOrder::Text) any.dateOrder = DateOrder::Auto;
  const CsvFieldRules rules(any);
  auto isData = [&](const CsvField& f) {
    uint8_t orders = kEitherOrder;
    CsvType t = rules.Classify(f.text, any.dateOrder, orders).type;
    return t != CsvType::Text && t != CsvType::Null;
  };
  // A header has as many fields as most rows below it.
  std::map<size_t, size_t> counts;
  for (size_t r = 1; r < split.records.size(); ++r) ++counts[split.records[r].size()];
  auto usual = std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; });
  if (split.records[0].size() != usual->first) return false;
  std::set<std::string_view> names;
  for (const CsvField& f : split.records[0])
    if (f.text.empty() || rules.IsNull(f) || isData(f) || !names.insert(f.text).second) return false;
  for (size_t r = 1; r < split.records.size(); ++r)
    for (const CsvField& f : split.records[r])
      if (!f.text.empty() && !rules.IsNull(f) && isData(f)) return true;
  return false;
}

}  // namespace

TextLayout SniffCsvLayout(ByteSource& raw, const std::string& encoding, const std::string& separator,
                          const ReadingOptions& reading) {
  const std::string sample = SampleText(raw, encoding);
  TextLayout layout;
  if (sample.empty()) return layout;
  layout.separator = separator.empty() ? DetectSeparator(sample, reading.skipLines) : separator;
  layout.header = LooksLikeHeader(sample, layout.separator.empty() ? "," : layout.separator, reading);
  if (!separator.empty()) layout.separator.clear();  // only what was found
  return layout;
}

}  // namespace tabulift
