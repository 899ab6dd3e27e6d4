#include "sources/csv/TextEncoding.h"

namespace tabulift {

namespace {

// Every code unit is a non-zero byte next to a zero byte, on the side given.
bool LooksLikeUtf16(std::string_view head, bool littleEndian) {
  size_t pairs = head.size() / 2;
  if (pairs < 2) return false;
  for (size_t i = 0; i < pairs; ++i) {
    char low = head[2 * i + (littleEndian ? 0 : 1)];
    char high = head[2 * i + (littleEndian ? 1 : 0)];
    if (high != 0 || low == 0) return false;
  }
  return true;
}

}  // namespace

TextFormat DetectTextFormat(std::string_view head) {
  if (head.starts_with("\xEF\xBB\xBF")) return {TextEncoding::Utf8, 3};
  if (head.starts_with("\xFF\xFE")) return {TextEncoding::Utf16LE, 2};
  if (head.starts_with("\xFE\xFF")) return {TextEncoding::Utf16BE, 2};
  if (LooksLikeUtf16(head, true)) return {TextEncoding::Utf16LE, 0};
  if (LooksLikeUtf16(head, false)) return {TextEncoding::Utf16BE, 0};
  return {TextEncoding::Utf8, 0};
}

}  // namespace tabulift
