// The settings file's section and the names of its nine keys.
#pragma once

#include <string>

namespace tolvi {

inline constexpr const char* kIniSection = "Section";
inline constexpr const char* kKeyFolder = "画像のﾌｫﾙﾀﾞ";
inline constexpr const char* kKeyOrder = "画像処理方法";
inline constexpr const char* kKeySize = "画像のｻｲｽﾞ";
inline constexpr const char* kKeyKindPrefix = "画像種類_";
inline constexpr const char* kKeyColor = "背景色";
inline constexpr const char* kKeyInterval = "ｲﾝﾀｰﾊﾞﾙ";

// "画像種類_" followed by the kind index in one digit.
inline std::string kind_key(int index) {
  return kKeyKindPrefix + std::to_string(index);
}

}  // namespace tolvi
