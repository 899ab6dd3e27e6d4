#include "sources/csv/ZipTextArchive.h"

#include <gsf/gsf-infile-zip.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-input.h>
#include <gsf/gsf-utils.h>

#include <algorithm>
#include <mutex>

#include "common/Error.h"
#include "common/ErrorKinds.h"

namespace tabulift {

namespace {

struct Unref {
  void operator()(void* object) const {
    if (object) g_object_unref(object);
  }
};
template <typename T>
using GsfPtr = std::unique_ptr<T, Unref>;

std::string FileName(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

[[noreturn]] void Damaged(const std::string& path, const std::string& why) {
  throw Error(csv_error::BadArchive, "CSV", "The zip file cannot be read (" + why + "): " + path);
}

GsfPtr<GsfInfile> OpenZip(const std::string& path) {
  static std::once_flag initialised;
  std::call_once(initialised, [] { gsf_init(); });
  GError* error = nullptr;
  GsfPtr<GsfInput> input(gsf_input_stdio_new(path.c_str(), &error));
  if (!input) {
    std::string why = error ? error->message : "it cannot be opened";
    if (error) g_error_free(error);
    Damaged(path, why);
  }
  GsfPtr<GsfInfile> zip(gsf_infile_zip_new(input.get(), &error));
  if (!zip) {
    std::string why = error ? error->message : "no zip directory";
    if (error) g_error_free(error);
    Damaged(path, why);
  }
  return zip;
}

bool IsMacMetadata(const std::string& memberPath) {
  return memberPath.starts_with("__MACOSX/") || FileName(memberPath).starts_with("._") ||
         FileName(memberPath) == ".DS_Store";
}

void Walk(GsfInfile* dir, const std::string& prefix, std::vector<int>& indices,
          std::vector<ZipTextArchive::Member>& members) {
  const int n = gsf_infile_num_children(dir);
  for (int i = 0; i < n; ++i) {
    const char* name = gsf_infile_name_by_index(dir, i);
    GsfPtr<GsfInput> child(gsf_infile_child_by_index(dir, i));
    if (!name || !child) continue;
    const std::string path = prefix + name;
    indices.push_back(i);
    if (GSF_IS_INFILE(child.get()) && gsf_infile_num_children(GSF_INFILE(child.get())) >= 0)
      Walk(GSF_INFILE(child.get()), path + "/", indices, members);
    else
      members.push_back({path, indices});
    indices.pop_back();
  }
}

// A member of the archive, inflated by libgsf as it is read.
class ZipMemberSource : public ByteSource {
 public:
  ZipMemberSource(std::string path, std::string memberPath, std::vector<int> indices)
      : path_(std::move(path)), memberPath_(std::move(memberPath)), indices_(std::move(indices)) {
    zip_ = OpenZip(path_);
    Rewind();
  }

  size_t Read(char* dst, size_t n) override {
    const gsf_off_t left = gsf_input_remaining(member_.get());
    const size_t want = static_cast<size_t>(std::min<gsf_off_t>(left, static_cast<gsf_off_t>(n)));
    if (want > 0 && !gsf_input_read(member_.get(), want, reinterpret_cast<guint8*>(dst)))
      Damaged(path_, "its member " + memberPath_ + " is damaged or cut short");
    return want;
  }

  void Rewind() override {
    // Opened anew: a zip member cannot seek back without inflating again.
    GsfInfile* dir = zip_.get();
    GsfPtr<GsfInput> child;
    std::vector<GsfPtr<GsfInput>> folders;
    for (size_t k = 0; k < indices_.size(); ++k) {
      child.reset(gsf_infile_child_by_index(dir, indices_[k]));
      if (!child) Damaged(path_, "its member " + memberPath_ + " cannot be opened");
      if (k + 1 < indices_.size()) {
        dir = GSF_INFILE(child.get());
        folders.push_back(std::move(child));
      }
    }
    member_ = std::move(child);
    folders_ = std::move(folders);
  }

  std::optional<uint64_t> Size() const override { return static_cast<uint64_t>(gsf_input_size(member_.get())); }

 private:
  std::string path_, memberPath_;
  std::vector<int> indices_;
  GsfPtr<GsfInfile> zip_;
  std::vector<GsfPtr<GsfInput>> folders_;
  GsfPtr<GsfInput> member_;
};

}  // namespace

bool LooksLikeZip(std::string_view head) { return head.starts_with(std::string_view("PK\3\4", 4)); }

ZipTextArchive::ZipTextArchive(std::string path) : path_(std::move(path)) {
  GsfPtr<GsfInfile> zip = OpenZip(path_);
  std::vector<int> indices;
  std::vector<Member> all;
  Walk(zip.get(), "", indices, all);
  for (Member& m : all) {
    if (m.path == "[Content_Types].xml" || m.path == "mimetype" || m.path == "META-INF/manifest.xml" ||
        m.path == "content.xml" || m.path.starts_with("xl/"))
      workbook_ = true;
    if (!IsMacMetadata(m.path)) members_.push_back(std::move(m));
  }
}

std::unique_ptr<ByteSource> ZipTextArchive::Open(size_t member) const {
  const Member& m = members_.at(member);
  return std::make_unique<ZipMemberSource>(path_, m.path, m.indices);
}

}  // namespace tabulift
