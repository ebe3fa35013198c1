#pragma once
// Qt's own Chinese translations, so that the standard parts of dialogs and
// buttons ("OK", "Cancel", "Look in", "File name") speak the program's language.
class QCoreApplication;

namespace vx::ui {

// Loads qtbase_zh_CN from Qt's translations folder and installs it into the
// application; false when the file is missing (the dialogs then stay English).
bool install_qt_translations(QCoreApplication& app);

}  // namespace vx::ui
