// Whether this build runs under AddressSanitizer, which makes the door several times slower:
// long loops run fewer rounds there and time budgets are wider.
#pragma once

namespace tc::test {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif

}  // namespace tc::test
