#include "platform/system/failure.h"

#include <cstring>

namespace tc {

namespace {

constexpr FailureKind kKinds[] = {
#define TC_FAILURE_ROW(name, number, meaning, first, ...) {number, meaning, first, {__VA_ARGS__}},
    TC_FAILURE_CODES(TC_FAILURE_ROW)
#undef TC_FAILURE_ROW
};

}  // namespace

std::span<const FailureKind> FailureKinds() { return kKinds; }

const FailureKind* FindFailureKind(int code) {
  for (const FailureKind& kind : kKinds) {
    if (kind.Code == code) return &kind;
  }
  return nullptr;
}

std::string PrintableText(std::string_view text) {
  std::string printable(text);
  for (char& c : printable) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte == 127) c = '?';
  }
  return printable;
}

std::string FailureText(int code, const std::string& detail) {
  std::string text = "error " + std::to_string(code);
  if (const FailureKind* kind = FindFailureKind(code)) text += std::string(": ") + kind->Meaning;
  if (!detail.empty()) text += ": " + PrintableText(detail);
  return text;
}

int FailureCodeForErrno(int err) {
  for (const FailureKind& kind : kKinds) {
    for (int e : kind.Errnos) {
      if (e != 0 && e == err) return kind.Code;
    }
  }
  return kPathFileAccessError;
}

void ThrowErrno(int err, const std::string& what) {
  throw PlatformFailure(FailureCodeForErrno(err), what + ": " + std::strerror(err));
}

}  // namespace tc
