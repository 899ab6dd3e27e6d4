#pragma once

// The zip packages the workbook fuzz targets wrap their input in.
#include <gsf/gsf.h>

#include <string>
#include <string_view>

#include "sources/workbook/GsfPtr.h"

namespace fuzz {

// Adds a part, stored uncompressed, so that the input's bytes stand as they are.
inline void AddPart(GsfOutfile* dir, const char* name, std::string_view text) {
  tabulift::GsfPtr<GsfOutput> out(gsf_outfile_new_child_full(dir, name, FALSE, "compression-level", 0, nullptr));
  gsf_output_write(out.get(), text.size(), reinterpret_cast<const guint8*>(text.data()));
  gsf_output_close(out.get());
}

// The bytes of a zip package whose parts fill(GsfOutfile*) adds.
template <class Fill>
std::string ZipPackage(Fill fill) {
  tabulift::GsfPtr<GsfOutput> memory(gsf_output_memory_new());
  {
    tabulift::GsfPtr<GsfOutfile> zip(gsf_outfile_zip_new(memory.get(), nullptr));
    fill(zip.get());
    gsf_output_close(GSF_OUTPUT(zip.get()));
  }
  const guint8* bytes = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(memory.get()));
  return std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(gsf_output_size(memory.get())));
}

}  // namespace fuzz
