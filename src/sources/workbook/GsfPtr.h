#pragma once

#include <gsf/gsf.h>

#include <memory>
#include <string>

namespace tabulift {

struct GObjectUnref {
  void operator()(void* object) const {
    if (object) g_object_unref(object);
  }
};

// Owns one reference to a libgsf (GObject) object.
template <class T>
using GsfPtr = std::unique_ptr<T, GObjectUnref>;

// Owns a GError and gives its message.
class GErrorHolder {
 public:
  GErrorHolder() = default;
  ~GErrorHolder() {
    if (error_) g_error_free(error_);
  }
  GErrorHolder(const GErrorHolder&) = delete;
  GErrorHolder& operator=(const GErrorHolder&) = delete;

  GError** Out() { return &error_; }
  std::string Message() const { return error_ && error_->message ? error_->message : "unknown error"; }

 private:
  GError* error_ = nullptr;
};

// libgsf needs its type system set up once per process.
void EnsureGsfInitialised();

}  // namespace tabulift
