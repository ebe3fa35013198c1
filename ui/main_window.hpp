#pragma once
// The main window: its controls at the positions of the window's design, the
// interface routines that lock and unlock it, and signals for what the user
// does. It holds no logic; the controller decides what a click means.
#include <QPointer>
#include <QWidget>

#include <array>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/command_log.hpp"
#include "core/main_view.hpp"
#include "packages/package_report.hpp"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QStringListModel;
class QStatusBar;
class QTreeWidget;
class QTreeWidgetItem;
class QKeyEvent;

namespace vx::ui {

class CommandOutputPanel;
class LastOutputWindow;
class ElidedLabel;
class MaskWidget;

class MainWindow : public QWidget {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    void set_caption(const std::string& caption);
    void set_status(core::StatusPane pane, const std::string& text);
    void set_mirror_choice(const std::string& name);
    void lock_interface();
    void unlock_interface();
    void show_environment_error(const std::string& message);
    void offer_environment_rebuild();
    void hide_environment_error();
    void show_packages(const std::vector<packages::PackageItem>& items);
    // Marks the rows of these packages (replacing earlier marks); the marks
    // stay through the filter. note, when not empty, says why none are shown.
    void set_outdated(const std::vector<packages::OutdatedPackage>& outdated,
                      const std::string& note);
    const std::vector<packages::OutdatedPackage>& outdated() const { return outdated_; }
    void clear_search_boxes();
    void clear_filter();
    void hide_info_panel();
    void show_info_panel();
    void set_package_name(const std::string& name);
    void set_install_mark(core::InstallMark mark, const std::string& caption);
    void set_version_text(const std::string& version);
    void set_release_list(const std::vector<std::string>& versions);
    void set_info_text(const std::string& info);
    void set_install_caption(const std::string& caption);
    void set_install_enabled(bool enabled);
    void set_uninstall_enabled(bool enabled);
    void set_uninstall_note(const std::string& note);
    void select_package(const std::string& name);

    // The running operation's output over the information panel's place,
    // read from `log`; "查看上次输出" shows the log's last output.
    void set_command_log(core::CommandLog& log);
    void show_command_output();
    void hide_command_output();
    void show_last_output();
    CommandOutputPanel* output_panel() const { return output_panel_; }
    LastOutputWindow* last_output_window() const { return last_output_window_; }

    // Read by the click handlers on the GUI thread.
    std::string search_text() const;
    std::string filter_text() const;
    std::string package_name() const;
    std::string version_text() const;
    std::string install_caption() const;
    std::string status_text(core::StatusPane pane) const;

    // Shows how the mirror answered after its menu caption: "清华源  (86 ms)".
    void set_mirror_figure(int number, const std::string& figure);

    // Where the popup menu of the "s" button opens (tests open it themselves).
    QMenu* popup_menu() const { return menu_; }
    bool locked() const { return locked_; }
    // The factor by which the form grew from its design to fit the font.
    double form_scale() const { return scale_; }
    // Shrinks the window (the form then scrolls) to fit the screen area;
    // called when the window is first shown.
    void fit_to_screen(const QRect& available);

signals:
    void search_requested();
    void package_clicked(QString name, QString version);
    void filter_changed();
    void filter_focused();
    void install_clicked();
    void uninstall_clicked();
    void import_requested();
    void export_requested();
    void batch_uninstall_requested();
    void update_all_requested();
    void install_file_requested();
    void mirror_requested(int number);
    void menu_opening();
    void chooser_requested();
    void rebuild_requested();
    void closing();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build_form_area();
    void place_form_and_status_bar();
    int status_height() const;
    QSize window_size() const;
    void build_top_row();
    void build_package_list();
    void build_info_panel();
    void build_version_box();
    void build_hidden_controls();
    void build_error_area();
    void build_status_bar();
    void build_menu();
    void build_empty_list_note();
    void show_empty_list_note();
    void set_controls_enabled(bool enabled);
    // Keyboard: the menu opens on every activation of "s"; focus goes back
    // after an operation to where the user worked; a locked window takes no keys.
    void open_menu_at(QPoint global_position);
    void open_menu_from_keyboard();
    bool handle_menu_button_key(QKeyEvent* event);
    bool handle_list_key(QKeyEvent* event);
    void emit_package_lookup(QTreeWidgetItem* item);
    void resume_focus_after_operation(QWidget* widget);
    void set_keyboard_reachable(bool reachable);
    void restore_focus();
    void mark_if_outdated(QTreeWidgetItem* row) const;
    // mn, mv, minfo, var, var1, 安装 and 卸载.
    std::array<QWidget*, 7> info_panel() const;

    QLineEdit* filter_box_ = nullptr;          // name
    QLineEdit* search_box_ = nullptr;          // n
    QPushButton* search_button_ = nullptr;     // ss
    QPushButton* menu_button_ = nullptr;       // s
    QTreeWidget* package_list_ = nullptr;      // 列表框
    ElidedLabel* name_label_ = nullptr;        // mn
    QLabel* mark_label_ = nullptr;             // mv
    QPlainTextEdit* info_box_ = nullptr;       // minfo
    QComboBox* version_box_ = nullptr;         // var
    QStringListModel* releases_ = nullptr;     // what var offers
    QLineEdit* version_caption_ = nullptr;     // var1
    QPushButton* install_button_ = nullptr;    // 安装
    QPushButton* uninstall_button_ = nullptr;  // 卸载
    QPushButton* import_button_ = nullptr;     // 导入2
    QPushButton* export_button_ = nullptr;     // 导出2
    QComboBox* mirror_box_ = nullptr;          // 源选择框
    QLabel* error_label_ = nullptr;            // err
    QPushButton* choose_button_ = nullptr;     // 选择
    QPushButton* rebuild_button_ = nullptr;    // 重建
    MaskWidget* mask_ = nullptr;               // 遮罩
    QLabel* empty_list_note_ = nullptr;        // 无匹配
    QStatusBar* status_bar_ = nullptr;         // 状态栏
    std::vector<ElidedLabel*> status_panes_;
    double scale_ = 1.0;
    bool fitted_to_screen_ = false;
    QScrollArea* scroll_area_ = nullptr;  // holds the form; scrolls on a small screen
    QWidget* form_ = nullptr;             // the controls at their design positions
    QMenu* menu_ = nullptr;               // 菜单
    bool locked_ = false;
    // Where focus goes when the running operation unlocks the window.
    QPointer<QWidget> resume_focus_;
    // The focus policies of the controls under the mask, kept while locked.
    std::vector<std::pair<QPointer<QWidget>, Qt::FocusPolicy>> focus_policies_;
    std::array<QAction*, 8> mirror_actions_{};
    CommandOutputPanel* output_panel_ = nullptr;      // 输出
    LastOutputWindow* last_output_window_ = nullptr;  // 上次输出, made on first use
    core::CommandLog* log_ = nullptr;
    std::vector<packages::OutdatedPackage> outdated_;
    std::map<std::string, std::string> latest_by_name_;  // normalised name -> newest version
};

}  // namespace vx::ui
