#pragma once
// Sentences the package operations show when something is refused or fails,
// in the style of the status bar: a leading blank, a bracketed tag, " ..." at
// the end.
#include <string>
#include <string_view>

namespace vx::packages {

inline constexpr std::string_view invalid_name_message =
    "包名无效: 只能包含字母、数字和 . _ - , 并以字母或数字开头和结尾";
inline constexpr std::string_view invalid_version_message =
    "版本号无效: 只能包含字母、数字和 . + ! * _ -";
inline constexpr std::string_view missing_version_message =
    "未指定版本: 请在 指定版本 后面的框中 填写要安装的版本号";
inline constexpr std::string_view invalid_mirror_message =
    "Pip 源地址无效: 须以 http:// 或 https:// 开头, 请检查 Config.ini";

// " [失败] WHAT 失败 , 重新 加载 已安装包 ..." and friends.
inline std::string failure_sentence(std::string_view what, bool reloading) {
    return " [失败] " + std::string(what) + " 失败" +
           (reloading ? " , 重新 加载 已安装包 ..." : " ...");
}

// " [取消] WHAT 已取消 , 重新 加载 已安装包 ..." and friends.
inline std::string cancelled_sentence(std::string_view what, bool reloading) {
    return " [取消] " + std::string(what) + " 已取消" +
           (reloading ? " , 重新 加载 已安装包 ..." : " ...");
}

// What a cancelled operation came to, kept in front of the reload's sentence:
// " [取消] WHAT 已取消 , pip 最后输出: LINE" (without the pip part when pip
// printed nothing).
inline std::string cancelled_outcome(std::string_view what, std::string_view last_line) {
    std::string words = " [取消] " + std::string(what) + " 已取消";
    if (!last_line.empty()) {
        words += " , pip 最后输出: " + std::string(last_line);
    }
    return words;
}

// What a failed operation came to, kept in front of the reload's sentence.
inline std::string failure_outcome(std::string_view what) {
    return " [失败] " + std::string(what) + " 失败";
}

// The text of a failure's message box: the sentence without its decoration.
inline std::string failure_headline(std::string_view what) {
    return std::string(what) + " 失败, pip 的输出如下:";
}

}  // namespace vx::packages
