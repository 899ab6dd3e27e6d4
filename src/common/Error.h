#pragma once

#include <stdexcept>
#include <string>

namespace tabulift {

// A failure that carries what the user is shown: a number, a source and a
// description. Every failure of the core travels as this type (or a subclass).
class Error : public std::runtime_error {
 public:
  Error(long number, std::string source, std::string description)
      : std::runtime_error(description),
        number_(number),
        source_(std::move(source)),
        description_(std::move(description)) {}

  long Number() const { return number_; }
  const std::string& Source() const { return source_; }
  const std::string& Description() const { return description_; }

 private:
  long number_;
  std::string source_;
  std::string description_;
};

}  // namespace tabulift
