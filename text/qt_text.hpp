#pragma once
// Conversions between the program's UTF-8 texts and Qt's strings, for the
// libraries that talk to Qt (the widgets and the script engine).
#include <QString>

#include <string>
#include <string_view>

namespace vx::text {

inline QString qt(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string utf8(const QString& text) {
    return text.toUtf8().toStdString();
}

}  // namespace vx::text
