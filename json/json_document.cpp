/*
 * Holds one named JSON document in a script engine and answers path reads on it. parse_data builds
 * a native JsonTree and parks it in the engine without running any script. Reads such as get_text,
 * value_type and member_names are answered from that tree through locate when the tree reader can
 * follow the path, and fall back to script expressions otherwise. Every script evaluation first
 * calls materialise, which loads the tree into the engine's global with JSON.parse and drops it,
 * so after the first fall-back all reads go through the script. Copies share one engine, and
 * renew_engine starts a new one before each parse unless the current one is unshared and
 * untouched.
 */
#include "json/json_document.hpp"

#include <QString>

#include <algorithm>
#include <cmath>
#include <utility>

#include "json/json_document_place.hpp"
#include "json/json_engine.hpp"
#include "json/json_tree.hpp"
#include "json/json_tree_reads.hpp"
#include "text/text.hpp"

namespace vx::json {
namespace {

// Every text read passes through this: str_Code (U+2400), which stands for a
// backslash stored by set_value, becomes a backslash again.
constexpr std::string_view unescape_tail = R"(.replace(str_reg, '\\'))";
constexpr std::string_view str_code_utf8 = "\xE2\x90\x80";
// Joins leaf values into one text and splits them again, so a leaf value containing this text
// comes back as several values.
constexpr std::string_view leaf_separator = "[2020年7月20日20时0分0秒]";

std::string unescape(std::string text) {
    // Text without the mark is returned unchanged, without a replace pass.
    if (text.find(str_code_utf8) == std::string::npos) {
        return text;
    }
    return vx::text::replace_all(text, str_code_utf8, "\\");
}

// True only for a read that holds a value whose node is not null; undefined and unknown reads give
// false.
bool is_non_null(const JsonTree& tree, const TreeRead& read) {
    return read.holds_value() && tree.node(read.node).kind != JsonKind::null;
}

int type_code(JsonKind kind) {
    // The same codes as the script branch of value_type: 0 null, 1 boolean, 2 number, 4 object, 5
    // array, 6 string. No kind gives 3, and -1 covers a kind outside the switch.
    switch (kind) {
        case JsonKind::null:
            return 0;
        case JsonKind::boolean:
            return 1;
        case JsonKind::number:
            return 2;
        case JsonKind::object:
            return 4;
        case JsonKind::array:
            return 5;
        case JsonKind::string:
            return 6;
    }
    return -1;
}

}  // namespace

JsonDocument::JsonDocument(std::string name) : name_(std::move(name)) {
    // Starting may give no engine. Every method checks engine_ and then returns empty text, 0 or
    // false.
    start_engine();
}

// A copy shares the engine, not a copy of it, so both documents read from and run on the same
// engine and document.
JsonDocument::JsonDocument(const JsonDocument& other) = default;
JsonDocument& JsonDocument::operator=(const JsonDocument& other) = default;
JsonDocument::JsonDocument(JsonDocument&& other) noexcept = default;
JsonDocument& JsonDocument::operator=(JsonDocument&& other) noexcept = default;
JsonDocument::~JsonDocument() = default;

void JsonDocument::start_engine() {
    engine_.reset();  // the old engine goes first when this was its last reference
    engine_ = JsonEngine::start(name_, time_limit_);
}

void JsonDocument::set_time_limit(std::chrono::milliseconds limit) {
    // The limit is kept for engines started later and also applied to the running engine.
    time_limit_ = limit;
    if (engine_) {
        engine_->time_limit = limit;
    }
}

void JsonDocument::renew_engine() {
    // An engine that nobody else holds and nothing has touched since its start
    // is as fresh as a new one; keeping it saves the start.
    if (engine_ && engine_.use_count() == 1 && engine_->pristine) {
        return;
    }
    start_engine();
}

// Unlike parse_data, this runs the text as script. With literal it is assigned as an expression;
// otherwise it goes through eval. Returns true only when the result is neither null nor undefined.
bool JsonDocument::parse(std::string_view text, bool literal, ScriptError* error) {
    renew_engine();
    if (!engine_) {
        return false;
    }
    // The variable is nulled first, so a run that fails early cannot leave the previous document
    // in place.
    engine_->run("var " + name_ + " = null");
    std::string code = "var " + name_ + " = ";
    if (literal) {
        code += text;
    } else {
        code += "eval(";
        code += text;
        code += ")";
    }
    const bool ran = engine_->run(code).ok;
    // The error is written whether or not the run succeeded.
    if (error != nullptr) {
        *error = engine_->last_error();
    }
    if (!ran) {
        // Whatever ran before the fault or the time limit is not a document.
        engine_->run(name_ + " = null");
        return false;
    }
    return eval_bool(name_ + " != null");
}

bool JsonDocument::parse_data(std::string_view text, ScriptError* error) {
    renew_engine();
    if (!engine_) {
        return false;
    }
    JsonParseOutcome outcome = parse_json_tree(text);
    std::string converted;
    // Only a tree parse that failed on invalid UTF-8 is retried. The bytes go through QString's
    // UTF-8 conversion, which replaces bad sequences, and are parsed again.
    if (!outcome.tree && outcome.invalid_utf8) {
        // Read the bytes the way the engine's own text conversion would.
        converted = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))
                        .toUtf8()
                        .toStdString();
        text = converted;
        outcome = parse_json_tree(text);
    }
    if (!outcome.tree) {
        // The engine's variable is nulled, so later script reads see no document rather than an
        // earlier one.
        engine_->run("var " + name_ + " = null");
        if (error != nullptr) {
            *error = ScriptError{};
            error->Number = ScriptError::not_json;
            error->Source = "JSON";
            error->Description = outcome.message;
            error->Text =
                vx::text::utf8_to_text(text.substr(std::min(outcome.offset, text.size()), 40));
            error->Line = static_cast<int>(outcome.line);
            error->Column = static_cast<int>(outcome.column);
        }
        return false;
    }
    if (error != nullptr) {
        *error = ScriptError{};
    }
    // Until a script needs it, the tree stands for the root; the engine's
    // global is set when the tree is handed over.
    engine_->pristine = false;
    // tree_name records which variable the tree stands for; materialise later writes it into that
    // variable.
    engine_->tree_root = outcome.tree->root;
    engine_->tree_name = name_;
    engine_->tree = std::move(outcome.tree);
    // A valid text that is just null keeps its tree but returns false, as parse does.
    return engine_->tree->node(engine_->tree_root).kind != JsonKind::null;
}

bool JsonDocument::tree_active() const {
    // The tree answers only for a document whose name matches tree_name.
    return engine_ && engine_->tree && engine_->tree_name == name_;
}

bool JsonDocument::materialise() {
    // Nothing to load means the global already holds the document.
    if (!engine_ || !engine_->tree) {
        return true;
    }
    // The tree leaves the engine before the load. After a failed load the global is nulled and
    // false returned, so tree and global never disagree.
    const std::shared_ptr<const JsonTree> tree = std::move(engine_->tree);
    engine_->tree.reset();
    if (load_json(engine_->tree_name, serialise_json(*tree, engine_->tree_root))) {
        return true;
    }
    engine_->run(engine_->tree_name + " = null");
    return false;
}

bool JsonDocument::load_json(std::string_view target, std::string_view json) {
    // The JSON text is passed to run_with_data apart from the code and read by JSON.parse from
    // str_data.
    std::string code(target);
    code += " = JSON.parse(str_data)";
    return engine_->run_with_data(code, json).ok;
}

std::string JsonDocument::eval_text(const std::string& code) {
    if (!engine_ || !materialise()) {
        return {};
    }
    const JsonEngine::Answer answer = engine_->run(code);
    // A failed run, undefined or null gives empty text. Any other value goes through the engine's
    // toString, so numbers and objects come back as their script text.
    if (!answer.ok || answer.value.isUndefined() || answer.value.isNull()) {
        return {};
    }
    return answer.value.toString().toUtf8().toStdString();
}

bool JsonDocument::eval_bool(const std::string& code) {
    if (!engine_ || !materialise()) {
        return false;
    }
    const JsonEngine::Answer answer = engine_->run(code);
    // False when the run fails; otherwise the script value's truthiness.
    return answer.ok && answer.value.toBool();
}

double JsonDocument::eval_number(const std::string& code) {
    if (!engine_ || !materialise()) {
        return 0;
    }
    const JsonEngine::Answer answer = engine_->run(code);
    const double number = answer.ok ? answer.value.toNumber() : 0;
    // A failed run and NaN both give 0.
    return std::isnan(number) ? 0 : number;
}

// Finds the absolute script path for path and whether a non-null value is there. A relative path
// gets the name in front: empty gives the name, "['info']" gives name + "['info']" and "info"
// gives name + ".info".
JsonDocument::Place JsonDocument::locate(std::string_view path) {
    Place place;
    place.path = std::string(path);
    if (!engine_) {
        return place;
    }
    const auto absolute = [this](std::string_view relative) {
        if (relative.empty()) {
            return name_;
        }
        return relative.front() == '[' ? name_ + std::string(relative)
                                       : name_ + "." + std::string(relative);
    };
    if (tree_active()) {
        const JsonTree& tree = *engine_->tree;
        const auto read = [&](std::string_view expression) {
            return read_path(
                tree, engine_->tree_root, expression, name_,
                [this](std::string_view global) { return engine_->has_global(global); });
        };
        TreeRead found;
        // A path already starting with the name is first read as given; a non-null value there is
        // returned at once.
        if (path.starts_with(name_)) {
            found = read(path);
            if (is_non_null(tree, found)) {
                return {place.path, true, true, found};
            }
        }
        // The absolute form is tried when the path lacks the name, or when reading it as given
        // gave a known but empty answer. Example: for name "doc" the path "docs" is read as
        // "doc.docs". An unknown read of a name-led path skips straight to the script.
        if (found.state != TreeRead::State::unknown || !path.starts_with(name_)) {
            const std::string resolved = absolute(path);
            found = read(resolved);
            // Any tree answer other than unknown, null or undefined included, is final and keeps
            // in_tree set. Unknown means the tree reader cannot follow the path and falls through
            // to the script.
            if (found.state != TreeRead::State::unknown) {
                return {resolved, is_non_null(tree, found), true, found};
            }
        }
    }
    // The script branch materialises the tree through eval_bool and tries the same two forms, the
    // path as given first.
    if (path.starts_with(name_) && eval_bool(place.path + " != null")) {
        place.exists = true;
        return place;
    }
    place.path = absolute(path);
    place.exists = eval_bool(place.path + " != null");
    return place;
}

bool JsonDocument::resolve_path(std::string& path) {
    // The path is replaced by the resolved one even when no value exists there.
    Place place = locate(path);
    path = std::move(place.path);
    return place.exists;
}

std::string JsonDocument::to_json() {
    // An active tree is serialised directly, without materialising it.
    if (tree_active()) {
        return unescape(js_json_text(*engine_->tree, engine_->tree_root));
    }
    return eval_text("JSON.stringify(" + name_ + ")" + std::string(unescape_tail));
}

bool JsonDocument::exists(std::string_view path) {
    return locate(path).exists;
}

int JsonDocument::value_type(std::string_view path) {
    // With no engine there is no document, so 0 is returned as for a missing value.
    if (!engine_) {
        return 0;
    }
    const Place place = locate(path);
    if (place.in_tree) {
        switch (place.read.state) {
            case TreeRead::State::value:
                return type_code(engine_->tree->node(place.read.node).kind);
            case TreeRead::State::undefined:
                // Undefined gives 0, like a null value; any other non-value state gives -1.
                return 0;
            default:
                return -1;
        }
    }
    // "== null" holds for both null and undefined, so a missing path gives 0.
    if (eval_bool(place.path + " == null")) {
        return 0;
    }
    const std::string kind = eval_text("Object.prototype.toString.call(" + place.path + ")");
    if (kind == "[object Boolean]")
        return 1;
    if (kind == "[object Number]")
        return 2;
    if (kind == "[object Object]")
        return 4;
    if (kind == "[object Array]")
        return 5;
    if (kind == "[object String]")
        return 6;
    // A value whose tag is none of the five listed, a Date or function for example, gives -1.
    return -1;
}

std::string JsonDocument::get_text(std::string_view path, bool as_json) {
    if (!engine_) {
        return {};
    }
    const Place place = locate(path);
    if (place.in_tree) {
        // A missing path gives empty text. With as_json a null value gives its JSON text, while
        // plain text gives empty.
        if (!place.read.holds_value()) {
            return {};
        }
        const JsonTree& tree = *engine_->tree;
        if (as_json) {
            return unescape(js_json_text(tree, place.read.node));
        }
        if (tree.node(place.read.node).kind == JsonKind::null) {
            return {};
        }
        return unescape(js_plain_text(tree, place.read.node));
    }
    if (as_json) {
        return eval_text("JSON.stringify(" + place.path + ")" + std::string(unescape_tail));
    }
    // Both script forms undo the backslash marks in the engine. On a missing value toString fails,
    // so the result is empty.
    return eval_text(place.path + ".toString()" + std::string(unescape_tail));
}

std::string JsonDocument::get_json(std::string_view path) {
    return get_text(path, true);
}

int JsonDocument::member_names(std::vector<std::string>& names, std::string_view path) {
    // names is cleared first, and the returned count is names.size() after the CR LF split.
    names.clear();
    if (!engine_) {
        return 0;
    }
    const Place place = locate(path);
    std::string joined;
    if (place.in_tree) {
        if (place.read.holds_value()) {
            joined = js_member_names(*engine_->tree, place.read.node);
        }
    } else {
        joined = eval_text("get__name_All(" + place.path + ")");
    }
    names = vx::text::split(joined, "\r\n");
    return static_cast<int>(names.size());
}

int JsonDocument::array_count(std::string_view path) {
    if (!engine_) {
        return 0;
    }
    const Place place = locate(path);
    if (place.in_tree) {
        if (!place.read.holds_value()) {
            return 0;
        }
        const JsonNode& node = engine_->tree->node(place.read.node);
        // In the tree only an array has a count; objects, strings and the rest give 0.
        return node.kind == JsonKind::array ? static_cast<int>(node.count) : 0;
    }
    return static_cast<int>(eval_number("get__count(" + place.path + ")"));
}

int JsonDocument::leaf_values(std::vector<std::string>& values, std::string_view path,
                              bool recursive) {
    values.clear();
    if (!engine_) {
        return 0;
    }
    const Place place = locate(path);
    std::string joined;
    // The engine walks a string's characters; leave that to it.
    if (place.in_tree && !(place.read.holds_value() &&
                           engine_->tree->node(place.read.node).kind == JsonKind::string)) {
        if (place.read.holds_value()) {
            joined = js_leaf_values(*engine_->tree, place.read.node, recursive, leaf_separator);
        }
    } else {
        // str_all is reset on every call, so values from an earlier call do not carry over into
        // this join.
        eval_bool("var str_all = new Array()");
        eval_bool("get__nodeValue(" + place.path + ", " + (recursive ? "true" : "false") + ")");
        joined = eval_text("str_all.join('" + std::string(leaf_separator) + "')");
    }
    values = vx::text::split(joined, leaf_separator);
    return static_cast<int>(values.size());
}

// The new document keeps this document's name and time limit, so paths relative to the name read
// the same in both.
JsonDocument JsonDocument::document_from(const Place& place, const std::string& target) {
    JsonDocument document(name_);
    document.set_time_limit(time_limit_);
    if (!document.engine_) {
        return document;
    }
    if (place.in_tree) {
        // Marked touched so the new engine's state is not mistaken for a fresh start.
        document.engine_->pristine = false;
        if (!place.read.holds_value()) {
            // No value at the place gives a document holding null.
            document.engine_->run("var " + name_ + " = null");
        } else {
            // The value is shared, not copied: trees never change.
            document.engine_->tree = engine_->tree;
            document.engine_->tree_root = place.read.node;
            document.engine_->tree_name = name_;
        }
        return document;
    }
    // The value as it is (backslash marks included) goes in as data.
    document.parse_data(eval_text("JSON.stringify(" + target + ")"));
    return document;
}

JsonDocument JsonDocument::get_document(std::string_view path) {
    if (!engine_) {
        return JsonDocument(name_);
    }
    const Place place = locate(path);
    return document_from(place, place.path);
}

JsonDocument JsonDocument::get_item_document(int index, std::string_view path) {
    if (!engine_) {
        return JsonDocument(name_);
    }
    Place place = locate(path);
    // Example: index 2 appends "[2]" to the script path and reads member "2" from the tree.
    const std::string key = std::to_string(index);
    place.path += "[" + key + "]";
    if (place.in_tree) {
        place.read = read_member(*engine_->tree, place.read, key);
        // An item the tree reader cannot follow turns off in_tree, so document_from takes the
        // script path.
        place.in_tree = place.read.state != TreeRead::State::unknown;
    }
    return document_from(place, place.path);
}

std::string JsonDocument::get_item_text(int index, std::string_view path, bool as_json) {
    if (!engine_) {
        return {};
    }
    const Place place = locate(path);
    const std::string key = std::to_string(index);
    const std::string item = place.path + "[" + key + "]";
    if (place.in_tree) {
        const JsonTree& tree = *engine_->tree;
        const TreeRead read = read_member(tree, place.read, key);
        if (read.state != TreeRead::State::unknown) {
            if (!read.holds_value()) {
                return {};
            }
            const JsonNode& node = tree.node(read.node);
            if (as_json) {
                return unescape(js_json_text(tree, read.node));
            }
            // As plain text only a string item gives text; numbers, booleans and containers give
            // empty text in the tree.
            return node.kind == JsonKind::string ? unescape(std::string(tree.text(node))) : "";
        }
    }
    if (as_json) {
        return eval_text("JSON.stringify(" + item + ")" + std::string(unescape_tail));
    }
    return eval_text(item + std::string(unescape_tail));
}

double JsonDocument::get_number(std::string_view path) {
    if (!engine_) {
        return 0;
    }
    const Place place = locate(path);
    if (place.in_tree) {
        if (!place.read.holds_value()) {
            return 0;
        }
        const JsonNode& node = engine_->tree->node(place.read.node);
        switch (node.kind) {
            case JsonKind::null:
                return 0;
            case JsonKind::boolean:
                return node.flag ? 1 : 0;
            case JsonKind::number:
                return node.number;
            default:
                // Null gives 0, a boolean 1 or 0, a number itself; only texts and containers reach
                // the script, which materialises the tree.
                break;  // the engine's ToNumber of texts and containers
        }
    }
    return eval_number(place.path);
}

std::shared_ptr<QJSEngine> JsonDocument::engine() {
    if (!engine_) {
        return nullptr;
    }
    // Materialised first so the global holds the whole document for the caller's scripts. The
    // returned pointer shares engine_'s ownership, keeping the JsonEngine alive while the
    // QJSEngine is in use.
    materialise();
    return std::shared_ptr<QJSEngine>(engine_, &engine_->js());
}

}  // namespace vx::json
