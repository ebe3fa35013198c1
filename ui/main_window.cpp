#include "ui/main_window.hpp"

#include "packages/outdated.hpp"
#include "packages/pip_preview.hpp"
#include "text/qt_text.hpp"
#include "ui/command_output_panel.hpp"
#include "ui/elided_label.hpp"
#include "ui/form_scale.hpp"
#include "ui/last_output_window.hpp"
#include "ui/mask_widget.hpp"
#include "ui/readable_label.hpp"

#include <QCloseEvent>
#include <QComboBox>
#include <QCompleter>
#include <QCursor>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QStatusBar>
#include <QStringListModel>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>

namespace vx::ui {
namespace {
using text::qt;
using text::utf8;

// Controls sit at their design positions, grown by the form's scale.
template <typename Widget>
Widget* place(QWidget* parent, double scale, const char* name, QRect design) {
    auto* widget = new Widget(parent);
    widget->setObjectName(QString::fromUtf8(name));
    widget->setGeometry(scaled(design, scale));
    return widget;
}

QPushButton* button(QWidget* parent, double scale, const char* name, QRect design,
                    const char* caption) {
    auto* widget = place<QPushButton>(parent, scale, name, design);
    widget->setText(QString::fromUtf8(caption));
    return widget;
}

constexpr int status_pane_widths[] = {360, 100, 120, 120};
constexpr const char* mirror_captions[] = {"PyPI源", "豆瓣源",   "腾讯源", "清华源",
                                           "阿里源", "中科大源", "网易源", "华为源"};
// The window's design: the form above, the status bar below it (700 × 520).
constexpr QSize design_form_size(700, 500);
constexpr int design_status_height = 20;
// Room a window manager's frame takes around the window, at least.
constexpr QSize assumed_frame(16, 40);

QFont panel_name_font(QFont font) {
    font.setPointSize(font.pointSize() + 4);
    font.setBold(true);
    return font;
}

// The captions that must fit their boxes; a larger font grows the form.
double main_form_scale(const QFont& font) {
    return form_scale({{QString::fromUtf8("指定版本"), font, {65, 28}},
                       {QString::fromUtf8("选择Python目录"), font, {152, 28}},
                       {QString::fromUtf8("卸 载"), font, {70, 28}},
                       {QString::fromUtf8("Ag包名"), panel_name_font(font), {440, 30}}});
}
const QColor not_installed_colour(255, 128, 192);
const QColor installed_colour(0, 128, 0);
const QColor outdated_colour(176, 96, 0);

}  // namespace

MainWindow::MainWindow(QWidget* parent) : QWidget(parent) {
    setObjectName("main");
    setWindowTitle("Verdanex");
    scale_ = main_form_scale(font());
    build_form_area();

    // Creation order is stacking order: the mask lies above the list and the
    // information panel, the error label and its button above the mask.
    build_package_list();
    build_info_panel();
    build_hidden_controls();
    mask_ = place<MaskWidget>(form_, scale_, "遮罩", {-3, 32, 696, 440});
    mask_->setAccessibleName("等待遮罩");
    // Above the mask, so that its cancel control takes the mouse while the
    // window is locked; over the information panel's place.
    output_panel_ = place<CommandOutputPanel>(form_, scale_, "输出", {204, 41, 481, 416});
    build_error_area();
    build_top_row();
    build_status_bar();
    build_menu();
    build_empty_list_note();
    setMaximumSize(window_size());
    setGeometry(QRect(QPoint(50, 50), window_size()));
    place_form_and_status_bar();
    setTabOrder(filter_box_, search_box_);
    setTabOrder(search_box_, search_button_);
    setTabOrder(search_button_, menu_button_);
    setTabOrder(menu_button_, package_list_);
    resume_focus_ = search_box_;
    // F10 opens the menu from anywhere in the window, as in most programs.
    auto* menu_shortcut = new QShortcut(QKeySequence(Qt::Key_F10), this);
    connect(menu_shortcut, &QShortcut::activated, this, [this] {
        if (menu_button_->isEnabled()) {
            open_menu_from_keyboard();
        }
    });
}

MainWindow::~MainWindow() = default;

// The form scrolls inside the window when the screen is too small for it; the
// status bar stays below it, always in view.
void MainWindow::build_form_area() {
    scroll_area_ = new QScrollArea(this);
    scroll_area_->setObjectName("窗体");
    scroll_area_->setFrameShape(QFrame::NoFrame);
    scroll_area_->setWidgetResizable(false);
    form_ = new QWidget();
    form_->setObjectName("表单");
    form_->setFixedSize(scaled(design_form_size, scale_));
    scroll_area_->setWidget(form_);
    setMinimumSize(160, 120);
}

// The status bar is as tall as its text needs, at least its design height.
int MainWindow::status_height() const {
    return std::max(int(std::lround(design_status_height * scale_)), fontMetrics().height() + 6);
}

QSize MainWindow::window_size() const {
    return form_->size() + QSize(0, status_height());
}

void MainWindow::place_form_and_status_bar() {
    scroll_area_->setGeometry(0, 0, width(), height() - status_height());
    status_bar_->setGeometry(0, height() - status_height(), width(), status_height());
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    place_form_and_status_bar();
    QWidget::resizeEvent(event);
}

void MainWindow::showEvent(QShowEvent* event) {
    if (!fitted_to_screen_ && screen() != nullptr) {
        fitted_to_screen_ = true;
        fit_to_screen(screen()->availableGeometry());
    }
    QWidget::showEvent(event);
}

void MainWindow::fit_to_screen(const QRect& available) {
    // Before the window manager has framed the window its frame reads as
    // nothing; a usual title bar and border are reserved in any case.
    const QSize frame = (frameGeometry().size() - size()).expandedTo(assumed_frame);
    const QSize wanted = window_size();
    const QSize fitting(std::min(wanted.width(), available.width() - frame.width()),
                        std::min(wanted.height(), available.height() - frame.height()));
    resize(fitting.expandedTo(minimumSize()));
    QPoint corner = pos();
    corner.setX(
        std::clamp(corner.x(), available.left(),
                   std::max(available.left(), available.right() - frameGeometry().width())));
    corner.setY(
        std::clamp(corner.y(), available.top(),
                   std::max(available.top(), available.bottom() - frameGeometry().height())));
    move(corner);
}

void MainWindow::build_top_row() {
    filter_box_ = place<QLineEdit>(form_, scale_, "name", {8, 2, 180, 28});
    filter_box_->setAccessibleName("已安装包名称筛选");
    filter_box_->installEventFilter(this);
    connect(filter_box_, &QLineEdit::textChanged, this, &MainWindow::filter_changed);

    search_box_ = place<QLineEdit>(form_, scale_, "n", {205, 2, 320, 28});
    search_box_->setAccessibleName("要搜索的包名");
    const auto search = [this] {
        resume_focus_after_operation(search_box_);
        emit search_requested();
    };
    connect(search_box_, &QLineEdit::returnPressed, this, search);

    search_button_ = button(form_, scale_, "ss", {524, 2, 120, 28}, "搜 索");
    connect(search_button_, &QPushButton::clicked, this, search);

    menu_button_ = button(form_, scale_, "s", {655, 3, 28, 28}, "");
    menu_button_->setText(QString::fromUtf8("☰"));
    menu_button_->setAccessibleName("菜单");
    menu_button_->installEventFilter(this);
    // A click that is no mouse press (a screen reader's "press", click()).
    connect(menu_button_, &QPushButton::clicked, this, &MainWindow::open_menu_from_keyboard);
}

void MainWindow::build_package_list() {
    package_list_ = place<QTreeWidget>(form_, scale_, "列表框", {6, 40, 180, 441});
    package_list_->setAccessibleName("已安装的包");
    package_list_->setColumnCount(2);
    package_list_->setHeaderLabels({"PKG 名称", "版本号"});
    package_list_->setHeaderHidden(true);
    package_list_->setRootIsDecorated(false);
    package_list_->setSelectionMode(QAbstractItemView::SingleSelection);
    package_list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The version is kept for the lookup, not shown. The name column is as
    // wide as the list's visible area, so a long name is cut where it shows:
    // in the middle, keeping the start and the end that tell names apart.
    package_list_->setColumnHidden(1, true);
    package_list_->header()->setStretchLastSection(false);
    package_list_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    package_list_->setTextElideMode(Qt::ElideMiddle);
    package_list_->setUniformRowHeights(true);
    package_list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Arrows only move the selection; a click or Enter looks the row up.
    connect(package_list_, &QTreeWidget::itemClicked, this, &MainWindow::emit_package_lookup);
    package_list_->installEventFilter(this);
}

void MainWindow::build_info_panel() {
    // A long name loses its middle: its start and end tell names apart.
    name_label_ = new ElidedLabel(Qt::ElideMiddle, form_);
    name_label_->setObjectName("mn");
    name_label_->setGeometry(scaled({206, 41, 440, 30}, scale_));
    make_readable(name_label_, "包名");
    name_label_->setFont(panel_name_font(name_label_->font()));
    mark_label_ = place<QLabel>(form_, scale_, "mv", {206, 71, 440, 30});
    make_readable(mark_label_, "安装状态");
    info_box_ = place<QPlainTextEdit>(form_, scale_, "minfo", {204, 103, 481, 314});
    info_box_->setAccessibleName("包信息");
    info_box_->setReadOnly(true);
    version_caption_ = place<QLineEdit>(form_, scale_, "var1", {206, 429, 65, 28});
    version_caption_->setText("指定版本");
    version_caption_->setEnabled(false);
    build_version_box();
    install_button_ = button(form_, scale_, "安装", {388, 429, 70, 28}, "安 装");
    // The panel is hidden when these finish; the user goes on in the search box.
    connect(install_button_, &QPushButton::clicked, this, [this] {
        resume_focus_after_operation(search_box_);
        emit install_clicked();
    });
    uninstall_button_ = button(form_, scale_, "卸载", {611, 429, 70, 28}, "卸 载");
    connect(uninstall_button_, &QPushButton::clicked, this, [this] {
        resume_focus_after_operation(search_box_);
        emit uninstall_clicked();
    });
}

void MainWindow::build_version_box() {
    version_box_ = place<QComboBox>(form_, scale_, "var", {269, 429, 120, 28});
    version_box_->setAccessibleName("要安装的版本");
    version_box_->setEditable(true);
    // A typed version is installed as typed; it never joins the list.
    version_box_->setInsertPolicy(QComboBox::NoInsert);
    releases_ = new QStringListModel(version_box_);
    version_box_->setModel(releases_);
    // Rows of one height: the list of a record with thousands of releases
    // opens without measuring each row.
    if (auto* list = qobject_cast<QListView*>(version_box_->view())) {
        list->setUniformItemSizes(true);
    }
    version_box_->setMaxVisibleItems(15);
    // Typing shows the releases that begin with the text; nothing is filled
    // in unasked, so "1.0" stays "1.0" when "1.0.1" is listed too.
    auto* completer = new QCompleter(releases_, version_box_);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    completer->setFilterMode(Qt::MatchStartsWith);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    version_box_->setCompleter(completer);
}

void MainWindow::build_hidden_controls() {
    // Never shown; kept because the interface routines still switch them.
    import_button_ = button(form_, scale_, "导入2", {379, 57, 45, 28}, "导入");
    export_button_ = button(form_, scale_, "导出2", {439, 65, 45, 28}, "导出");
    mirror_box_ = place<QComboBox>(form_, scale_, "源选择框", {344, 122, 115, 34});
    mirror_box_->addItems({"PyPI源", "豆瓣源", "腾讯源", "清华源"});
    for (QWidget* hidden :
         {static_cast<QWidget*>(import_button_), static_cast<QWidget*>(export_button_),
          static_cast<QWidget*>(mirror_box_)}) {
        hidden->hide();
    }
}

void MainWindow::build_error_area() {
    // The message ends above the button beneath it, so every line shows.
    error_label_ = place<QLabel>(form_, scale_, "err", {47, 60, 600, 170});
    make_readable(error_label_, "错误信息");
    error_label_->setWordWrap(true);
    error_label_->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    error_label_->hide();
    choose_button_ = button(form_, scale_, "选择", {271, 234, 152, 28}, "选择Python目录");
    choose_button_->hide();
    connect(choose_button_, &QPushButton::clicked, this, &MainWindow::chooser_requested);
    // Shown beside 选择 when the user's own Py has lost its interpreter.
    rebuild_button_ = button(form_, scale_, "重建", {271, 270, 152, 28}, "重建Py环境");
    rebuild_button_->hide();
    connect(rebuild_button_, &QPushButton::clicked, this, &MainWindow::rebuild_requested);
}

void MainWindow::build_status_bar() {
    status_bar_ = place<QStatusBar>(this, scale_, "状态栏", {0, 500, 700, 20});
    status_bar_->setSizeGripEnabled(false);
    const char* pane_names[] = {"状态信息", "操作系统", "Pip 源", "Python 版本"};
    status_bar_->setContentsMargins(0, 0, 0, 0);
    for (int pane = 0; pane < 4; ++pane) {
        // A pane never grows past its design width and never draws over its
        // neighbour; what does not fit ends in "…" with the whole text as tooltip.
        auto* label = new ElidedLabel(Qt::ElideRight, status_bar_);
        label->setObjectName(QString("pane%1").arg(pane));
        make_readable(label, QString::fromUtf8(pane_names[pane]));
        label->setMaximumWidth(int(std::lround(status_pane_widths[pane] * scale_)));
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        status_bar_->addWidget(label, status_pane_widths[pane]);
        label->hide();  // a pane appears when the start-up or a check adds it
        status_panes_.push_back(label);
    }
}

void MainWindow::build_menu() {
    menu_ = new QMenu("菜单", this);
    menu_->setObjectName("菜单");
    const auto caption = [this](const char* text) { menu_->addAction(text)->setEnabled(false); };
    const auto entry = [this](const char* text, auto signal) {
        connect(menu_->addAction(text), &QAction::triggered, this, signal);
    };
    caption("Requirements");
    entry("导 入", &MainWindow::import_requested);
    entry("导 出", &MainWindow::export_requested);
    entry("批量卸载", &MainWindow::batch_uninstall_requested);
    entry("更新全部", &MainWindow::update_all_requested);
    entry("从文件安装", &MainWindow::install_file_requested);
    caption("选择 Pip 源");
    for (int number = 1; number <= 8; ++number) {
        QAction* action = menu_->addAction(mirror_captions[number - 1]);
        mirror_actions_[number - 1] = action;
        connect(action, &QAction::triggered, this,
                [this, number] { emit mirror_requested(number); });
    }
    connect(menu_, &QMenu::aboutToShow, this, &MainWindow::menu_opening);
    caption("选择Python路径");
    entry("选择Python目录", &MainWindow::chooser_requested);
    menu_->addSeparator();
    connect(menu_->addAction("查看上次输出"), &QAction::triggered, this,
            &MainWindow::show_last_output);
}

void MainWindow::open_menu_at(QPoint global_position) {
    // A menu entry's operation gives focus back to where the user was.
    if (QWidget* working = focusWidget(); working && working != mask_) {
        resume_focus_after_operation(working);
    }
    menu_->popup(global_position);
}

void MainWindow::open_menu_from_keyboard() {
    open_menu_at(menu_button_->mapToGlobal(QPoint(0, menu_button_->height())));
    for (QAction* action : menu_->actions()) {
        if (action->isEnabled() && !action->isSeparator()) {
            menu_->setActiveAction(action);
            break;
        }
    }
}

bool MainWindow::handle_menu_button_key(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Space:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Down:
        case Qt::Key_F10:
        case Qt::Key_Menu:
            if (menu_button_->isEnabled() && !event->isAutoRepeat()) {
                open_menu_from_keyboard();
            }
            return true;
        default:
            return false;
    }
}

bool MainWindow::handle_list_key(QKeyEvent* event) {
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        return false;
    }
    if (QTreeWidgetItem* item = package_list_->currentItem()) {
        emit_package_lookup(item);
    }
    return true;
}

void MainWindow::emit_package_lookup(QTreeWidgetItem* item) {
    if (item == nullptr) {
        return;
    }
    resume_focus_after_operation(package_list_);
    emit package_clicked(item->text(0), item->text(1));
}

void MainWindow::resume_focus_after_operation(QWidget* widget) {
    resume_focus_ = widget;
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == menu_button_ && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && menu_button_->isEnabled()) {
        open_menu_at(QCursor::pos());
        return true;
    }
    if (watched == menu_button_ && event->type() == QEvent::KeyPress &&
        handle_menu_button_key(static_cast<QKeyEvent*>(event))) {
        return true;
    }
    if (watched == package_list_ && event->type() == QEvent::KeyPress &&
        handle_list_key(static_cast<QKeyEvent*>(event))) {
        return true;
    }
    if (watched == filter_box_ && event->type() == QEvent::FocusIn) {
        emit filter_focused();
    }
    return QWidget::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    emit closing();
    event->accept();
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
    // Esc cancels the running operation wherever the focus is.
    if (event->key() == Qt::Key_Escape && output_panel_->isVisible()) {
        output_panel_->cancel();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void MainWindow::set_command_log(core::CommandLog& log) {
    log_ = &log;
    output_panel_->set_log(&log);
}

void MainWindow::show_command_output() {
    output_panel_->start();
}

void MainWindow::hide_command_output() {
    output_panel_->finish();
}

void MainWindow::show_last_output() {
    if (last_output_window_ == nullptr) {
        last_output_window_ = new LastOutputWindow(this);
    }
    last_output_window_->show_output(log_ != nullptr ? log_->last_output_text() : std::string());
}

void MainWindow::set_caption(const std::string& caption) {
    setWindowTitle(qt(caption));
}

void MainWindow::set_status(core::StatusPane pane, const std::string& text) {
    ElidedLabel* label = status_panes_.at(static_cast<std::size_t>(pane));
    // "python -V" answers with its line break; a pane shows one line.
    QString shown = qt(text);
    while (shown.endsWith('\n') || shown.endsWith('\r')) {
        shown.chop(1);
    }
    label->set_full_text(shown);
    label->show();
}

void MainWindow::set_mirror_choice(const std::string& name) {
    mirror_box_->insertItem(0, qt(name));
    mirror_box_->setCurrentIndex(mirror_box_->findText(qt(name)));
}

void MainWindow::set_controls_enabled(bool enabled) {
    for (QWidget* control :
         {static_cast<QWidget*>(filter_box_), static_cast<QWidget*>(search_box_),
          static_cast<QWidget*>(search_button_), static_cast<QWidget*>(mirror_box_),
          static_cast<QWidget*>(import_button_), static_cast<QWidget*>(export_button_),
          static_cast<QWidget*>(menu_button_)}) {
        control->setEnabled(enabled);
    }
}

// The controls under the mask take no focus while it blocks: Tab cannot walk
// into the list or the panel and no key reaches them.
void MainWindow::set_keyboard_reachable(bool reachable) {
    if (!reachable) {
        if (!focus_policies_.empty()) {
            return;
        }
        for (QWidget* control : std::initializer_list<QWidget*>{
                 package_list_, info_box_, version_box_, install_button_, uninstall_button_}) {
            focus_policies_.emplace_back(control, control->focusPolicy());
            control->setFocusPolicy(Qt::NoFocus);
        }
        return;
    }
    for (auto& [control, policy] : focus_policies_) {
        if (control) {
            control->setFocusPolicy(policy);
        }
    }
    focus_policies_.clear();
}

void MainWindow::restore_focus() {
    QWidget* target = resume_focus_;
    if (target == nullptr || !target->isVisibleTo(this) || !target->isEnabled()) {
        target = search_box_;
    }
    target->setFocus(Qt::OtherFocusReason);
}

void MainWindow::lock_interface() {
    locked_ = true;
    mask_->set_blocking(true);
    set_keyboard_reachable(false);
    set_controls_enabled(false);
    if (choose_button_->isHidden()) {
        mask_->setFocus(Qt::OtherFocusReason);
    }
}

void MainWindow::unlock_interface() {
    locked_ = false;
    mask_->set_blocking(false);
    set_controls_enabled(true);
    set_keyboard_reachable(true);
    restore_focus();
}

void MainWindow::show_environment_error(const std::string& message) {
    set_readable_text(error_label_, qt(message).replace("\r\n", "\n"));
    error_label_->show();
    choose_button_->show();
    error_label_->raise();
    choose_button_->raise();
    // The one thing the user can do now.
    choose_button_->setFocus(Qt::OtherFocusReason);
}

void MainWindow::set_mirror_figure(int number, const std::string& figure) {
    if (number < 1 || number > 8) {
        return;
    }
    mirror_actions_[number - 1]->setText(QString::fromUtf8(mirror_captions[number - 1]) +
                                         qt(figure));
}

void MainWindow::offer_environment_rebuild() {
    rebuild_button_->show();
    rebuild_button_->raise();
    setTabOrder(choose_button_, rebuild_button_);
}

void MainWindow::hide_environment_error() {
    error_label_->hide();
    choose_button_->hide();
    rebuild_button_->hide();
}

void MainWindow::show_packages(const std::vector<packages::PackageItem>& items) {
    package_list_->setUpdatesEnabled(false);
    package_list_->clear();
    QList<QTreeWidgetItem*> rows;
    rows.reserve(qsizetype(items.size()));
    for (const auto& item : items) {
        auto* row = new QTreeWidgetItem(QStringList{qt(item.name), qt(item.version)});
        mark_if_outdated(row);
        rows.append(row);
    }
    package_list_->addTopLevelItems(rows);
    package_list_->setUpdatesEnabled(true);
    show_empty_list_note();
}

// In the list's place when the filter matches nothing, so an empty list is
// not taken for an empty installation.
void MainWindow::build_empty_list_note() {
    empty_list_note_ = new QLabel(package_list_->viewport());
    empty_list_note_->setObjectName("无匹配");
    empty_list_note_->setWordWrap(true);
    empty_list_note_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    empty_list_note_->setMargin(8);
    empty_list_note_->hide();
}

void MainWindow::show_empty_list_note() {
    const bool nothing_matches =
        package_list_->topLevelItemCount() == 0 && !filter_box_->text().isEmpty();
    if (nothing_matches) {
        const QString note =
            QString::fromUtf8("没有名称以 \"%1\" 开头的已安装包").arg(filter_box_->text());
        empty_list_note_->setText(note);
        empty_list_note_->setAccessibleName(note);
        empty_list_note_->setGeometry(package_list_->viewport()->rect());
    }
    empty_list_note_->setVisible(nothing_matches);
}

void MainWindow::set_outdated(const std::vector<packages::OutdatedPackage>& outdated,
                              const std::string& note) {
    outdated_ = outdated;
    latest_by_name_.clear();
    for (const auto& package : outdated) {
        latest_by_name_[packages::normalised_name(package.name)] = package.latest_version;
    }
    package_list_->setToolTip(qt(note));
    package_list_->setAccessibleDescription(qt(note));
    for (int i = 0; i < package_list_->topLevelItemCount(); ++i) {
        mark_if_outdated(package_list_->topLevelItem(i));
    }
}

// An outdated row is coloured and says its newer version in its tooltip and
// to a screen reader; any other row looks as the list always drew it.
void MainWindow::mark_if_outdated(QTreeWidgetItem* row) const {
    const auto found = latest_by_name_.find(packages::normalised_name(utf8(row->text(0))));
    const bool outdated = found != latest_by_name_.end();
    const QString mark = outdated ? qt(packages::outdated_mark_text(found->second)) : QString();
    // The tooltip names the whole row too: a long name is elided in the list.
    QString tooltip = row->text(0) + " " + row->text(1);
    if (outdated) {
        tooltip += " , " + mark;
    }
    for (int column = 0; column < 2; ++column) {
        row->setData(column, Qt::ForegroundRole, outdated ? QVariant(outdated_colour) : QVariant());
        row->setToolTip(column, tooltip);
        row->setData(column, Qt::AccessibleDescriptionRole, mark);
    }
}

void MainWindow::clear_search_boxes() {
    search_box_->clear();
    filter_box_->clear();
}

void MainWindow::clear_filter() {
    filter_box_->clear();
}

std::array<QWidget*, 7> MainWindow::info_panel() const {
    return {name_label_,      mark_label_,     info_box_,        version_box_,
            version_caption_, install_button_, uninstall_button_};
}

void MainWindow::hide_info_panel() {
    for (QWidget* control : info_panel()) {
        control->hide();
    }
}

void MainWindow::show_info_panel() {
    for (QWidget* control : info_panel()) {
        control->show();
    }
}

void MainWindow::set_package_name(const std::string& name) {
    name_label_->set_full_text(qt(name));
}

void MainWindow::set_install_mark(core::InstallMark mark, const std::string& caption) {
    QPalette palette = mark_label_->palette();
    palette.setColor(QPalette::WindowText, mark == core::InstallMark::installed
                                               ? installed_colour
                                               : not_installed_colour);
    mark_label_->setPalette(palette);
    set_readable_text(mark_label_, qt(caption));
}

void MainWindow::set_version_text(const std::string& version) {
    const int listed = version.empty() ? -1 : version_box_->findText(qt(version));
    version_box_->setCurrentIndex(listed);
    version_box_->setEditText(qt(version));
}

void MainWindow::set_release_list(const std::vector<std::string>& versions) {
    QStringList texts;
    texts.reserve(qsizetype(versions.size()));
    for (const auto& version : versions) {
        texts.append(qt(version));
    }
    releases_->setStringList(texts);
}

void MainWindow::set_info_text(const std::string& info) {
    info_box_->setPlainText(qt(info).replace("\r\n", "\n"));
}

void MainWindow::set_install_caption(const std::string& caption) {
    install_button_->setText(qt(caption));
}

void MainWindow::set_uninstall_note(const std::string& note) {
    uninstall_button_->setToolTip(qt(note));
    uninstall_button_->setAccessibleDescription(qt(note));
}

void MainWindow::select_package(const std::string& name) {
    const auto rows = package_list_->findItems(qt(name), Qt::MatchFixedString);
    if (!rows.isEmpty()) {
        package_list_->setCurrentItem(rows.front());
        package_list_->scrollToItem(rows.front());
    }
}

void MainWindow::set_install_enabled(bool enabled) {
    install_button_->setEnabled(enabled);
}
void MainWindow::set_uninstall_enabled(bool enabled) {
    uninstall_button_->setEnabled(enabled);
}

std::string MainWindow::search_text() const {
    return utf8(search_box_->text());
}
std::string MainWindow::filter_text() const {
    return utf8(filter_box_->text());
}
std::string MainWindow::package_name() const {
    return utf8(name_label_->text());
}
std::string MainWindow::version_text() const {
    return utf8(version_box_->currentText());
}
std::string MainWindow::status_text(core::StatusPane pane) const {
    return utf8(status_panes_.at(static_cast<std::size_t>(pane))->text());
}
std::string MainWindow::install_caption() const {
    return utf8(install_button_->text());
}

}  // namespace vx::ui
