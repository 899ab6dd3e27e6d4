#include "sources/workbook/Workbook.h"

#include <sys/stat.h>

#include <cstring>
#include <mutex>

#include "sources/FileContent.h"
#include "sources/workbook/GsfPtr.h"
#include "sources/workbook/OdsWorkbook.h"
#include "sources/workbook/WorkbookError.h"
#include "sources/workbook/XlsWorkbook.h"
#include "sources/workbook/XlsxWorkbook.h"
#include "sources/workbook/XmlSpreadsheetWorkbook.h"
#include "sources/workbook/XmlStream.h"

namespace tabulift {

void EnsureGsfInitialised() {
  static std::once_flag once;
  std::call_once(once, [] {
    gsf_init();
    // libgsf logs its complaints about damaged containers to stderr; the
    // reader reports them as errors instead.
    for (const char* domain : {"libgsf", "libgsf:msole", "libgsf:zip"})
      g_log_set_handler(
          domain, static_cast<GLogLevelFlags>(G_LOG_LEVEL_MASK | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION),
          [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
  });
}

namespace {

constexpr uint8_t kOleMagic[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr uint8_t kZipMagic[4] = {'P', 'K', 3, 4};

std::string ReadAll(GsfInput* input, gsf_off_t limit) {
  gsf_off_t size = gsf_input_size(input);
  if (size < 0 || size > limit) throw DamagedWorkbookError("a stream is larger than the file");
  std::string bytes(static_cast<size_t>(size), '\0');
  if (size > 0 && !gsf_input_read(input, bytes.size(), reinterpret_cast<guint8*>(bytes.data())))
    throw DamagedWorkbookError("a stream cannot be read");
  return bytes;
}

// What keeps a workbook stream read in place alive.
struct OleParts {
  GsfPtr<GsfInput> file;
  GsfPtr<GsfInfile> container;
  GsfPtr<GsfInput> stream;
};

// The child of an OLE2 directory with this name, in any letter case.
GsfPtr<GsfInput> OleChild(GsfInfile* ole, const char* name) {
  int n = gsf_infile_num_children(ole);
  for (int i = 0; i < n; ++i) {
    const char* child = gsf_infile_name_by_index(ole, i);
    if (child && g_ascii_strcasecmp(child, name) == 0) return GsfPtr<GsfInput>(gsf_infile_child_by_index(ole, i));
  }
  return nullptr;
}

std::unique_ptr<Workbook> OpenInput(GsfPtr<GsfInput> input) {
  const gsf_off_t size = gsf_input_size(input.get());
  uint8_t magic[8] = {};
  const size_t head = static_cast<size_t>(std::min<gsf_off_t>(size, 8));
  if (head > 0 && !gsf_input_read(input.get(), head, magic)) throw WorkbookError("the file cannot be read");
  gsf_input_seek(input.get(), 0, G_SEEK_SET);

  if (head == 8 && std::memcmp(magic, kOleMagic, 8) == 0) {
    GErrorHolder error;
    GsfPtr<GsfInfile> ole(gsf_infile_msole_new(input.get(), error.Out()));
    if (!ole) throw DamagedWorkbookError("its OLE2 container cannot be read: " + error.Message());
    GsfPtr<GsfInput> stream = OleChild(ole.get(), "Workbook");
    if (!stream) stream = OleChild(ole.get(), "Book");
    if (stream) {
      // libgsf hands out the stream in place when its sectors lie in a row
      // in the mapped file, else in a buffer of its own; either lives as
      // long as the stream object.
      const gsf_off_t length = gsf_input_size(stream.get());
      if (length < 0 || length > size) throw DamagedWorkbookError("a stream is larger than the file");
      const guint8* bytes = length > 0 ? gsf_input_read(stream.get(), static_cast<size_t>(length), nullptr) : nullptr;
      if (length > 0 && !bytes) throw DamagedWorkbookError("the workbook stream cannot be read");
      auto keep = std::make_shared<OleParts>(OleParts{std::move(input), std::move(ole), std::move(stream)});
      return std::make_unique<XlsWorkbook>(
          std::string_view(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length)), std::move(keep));
    }
    // Office keeps a password-protected .xlsx in an OLE2 container.
    if (OleChild(ole.get(), "EncryptedPackage"))
      throw WorkbookError("it is protected by a password; open it in Excel, remove the password and save it again");
    throw WorkbookError("it is not an Excel workbook (.xls or .xlsx) but a document of another program");
  }
  if (head >= 4 && std::memcmp(magic, kZipMagic, 4) == 0) {
    GErrorHolder error;
    GsfPtr<GsfInfile> zip(gsf_infile_zip_new(input.get(), error.Out()));
    if (!zip) throw DamagedWorkbookError("its zip container cannot be read: " + error.Message());
    // An OpenDocument package names what it is in its first part.
    if (GsfPtr<GsfInput> mimetype{gsf_infile_child_by_name(zip.get(), "mimetype")}) {
      const std::string type(TrimmedXml(ReadAll(mimetype.get(), size)));
      if (type == kOdsMimeType || type == std::string(kOdsMimeType) + "-template")
        return OdsWorkbook::FromPackage(std::move(zip));
      if (type.starts_with("application/vnd.oasis.opendocument."))
        throw WorkbookError("it is an OpenDocument file of another kind (" + type + "), not a spreadsheet");
    }
    return std::make_unique<XlsxWorkbook>(std::move(zip));
  }
  // A bare BIFF stream without a container, as very old tools wrote it.
  if (IsBareBiff(std::string_view(reinterpret_cast<const char*>(magic), head)))
    return std::make_unique<XlsWorkbook>(ReadAll(input.get(), size));

  // Text under a workbook's name: what web applications export as .xls.
  std::string text(static_cast<size_t>(std::min<gsf_off_t>(size, 4096)), '\0');
  if (!text.empty() && !gsf_input_read(input.get(), text.size(), reinterpret_cast<guint8*>(text.data())))
    throw WorkbookError("the file cannot be read");
  gsf_input_seek(input.get(), 0, G_SEEK_SET);
  if (LooksLikeXmlSpreadsheet(text)) return std::make_unique<XmlSpreadsheetWorkbook>(std::move(input));
  if (LooksLikeFlatOds(text)) return OdsWorkbook::FromFlat(std::move(input));
  if (!text.empty()) {
    const ContentDescription content = DescribeContent(text);
    throw WorkbookError("it holds " + content.what + ", not an Excel workbook; " + content.advice);
  }
  throw WorkbookError("it is not an Excel workbook (.xls or .xlsx)");
}

}  // namespace

bool IsBareBiff(std::string_view head) {
  if (head.size() < 4 || head[0] != 0x09 || head[3] != 0) return false;
  // The beginning record of Excel 2.x (4 bytes long), 3.0 and 4.0 (6), 5.0 (8)
  // and 97 (16): type and length alike rule out text, even UTF-16 text.
  const auto version = static_cast<uint8_t>(head[1]), length = static_cast<uint8_t>(head[2]);
  return (version == 0x00 && length == 4) || ((version == 0x02 || version == 0x04) && length == 6) ||
         (version == 0x08 && (length == 8 || length == 16));
}

bool LooksLikeWorkbook(std::string_view head) {
  auto starts = [&](const uint8_t* magic, size_t n) {
    return head.size() >= n && std::memcmp(head.data(), magic, n) == 0;
  };
  return starts(kOleMagic, sizeof kOleMagic) || starts(kZipMagic, sizeof kZipMagic) || IsBareBiff(head);
}

std::unique_ptr<Workbook> OpenWorkbook(const std::string& path) {
  // Opening a pipe would wait for a writer, for ever if none comes.
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
    throw WorkbookError(S_ISDIR(st.st_mode) ? "the path names a folder, not a file"
                                            : "it is not a regular file (a pipe or a device)");
  EnsureGsfInitialised();
  GErrorHolder error;
  GsfPtr<GsfInput> input(gsf_input_mmap_new(path.c_str(), nullptr));
  if (!input) input.reset(gsf_input_stdio_new(path.c_str(), error.Out()));
  if (!input) throw WorkbookError("the file cannot be opened: " + error.Message());
  return OpenInput(std::move(input));
}

std::unique_ptr<Workbook> OpenWorkbookFromMemory(const void* data, size_t size) {
  EnsureGsfInitialised();
  GsfPtr<GsfInput> input(gsf_input_memory_new_clone(static_cast<const guint8*>(data), static_cast<gsf_off_t>(size)));
  if (!input) throw WorkbookError("it is empty");
  return OpenInput(std::move(input));
}

}  // namespace tabulift
