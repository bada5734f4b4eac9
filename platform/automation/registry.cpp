/*
 * Keeps string values in memory under keys of HKEY_CLASSES_ROOT, reads and writes them as REGEDIT4
 * text, and answers class lookups from them. Loading parses into a staged object and takes over
 * its keys at the end; saving writes the whole map out again, so changes stay in memory until
 * then. Keys and value names are looked up in lower case, while the first spelling seen is kept
 * for output. A failure is recorded in the object and in a per-thread text.
 */
#include "platform/automation/registry.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "platform/automation/guid.h"
#include "platform/automation/named_file.h"

namespace kxauto {

namespace {

constexpr const char* kHeader = "REGEDIT4";
constexpr const char* kRoot = "HKEY_CLASSES_ROOT";
constexpr const char* kNotARegistry = "is no registry file (its first line is not REGEDIT4)";

// Folds ASCII letters and leaves other bytes alone, so key comparison does not depend on the
// locale and UTF-8 names stay intact.
std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Key path without leading or trailing separators; empty when unusable.
std::string normalKey(const std::string& key) {
    // A line break would split the section line in the saved file. The methods that change keys
    // ignore an empty result, and lookups find nothing for it.
    if (key.find_first_of("\r\n") != std::string::npos) return {};
    size_t b = 0, e = key.size();
    while (b < e && key[b] == '\\') ++b;
    while (e > b && key[e - 1] == '\\') --e;
    return key.substr(b, e - b);
}

// The inverse of unquote. Line breaks are escaped because the reader works line by line; C:\a is
// written as "C:\\a".
std::string quote(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '"': out += "\\\""; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            default: out += c;
        }
    }
    return out + "\"";
}

// Reads a quoted string starting at line[pos] == '"'; pos ends past the closing quote.
bool unquote(const std::string& line, size_t& pos, std::string& out) {
    if (pos >= line.size() || line[pos] != '"') return false;
    out.clear();
    for (++pos; pos < line.size(); ++pos) {
        char c = line[pos];
        if (c == '"') {
            ++pos;
            return true;
        }
        if (c == '\\' && pos + 1 < line.size()) {
            c = line[++pos];
            if (c == 'n') c = '\n';
            else if (c == 'r') c = '\r';
        }
        out += c;
    }
    return false;
}

std::string trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
    return s.substr(b, e - b);
}

}  // namespace

std::string Registry::defaultPath() {
    // A variable that is set but empty counts as unset, and a relative XDG_DATA_HOME is passed
    // over. The account's home folder is the last resort.
    if (const char* p = std::getenv("KX_REGISTRY"); p && *p) return p;
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x == '/') return std::string(x) + "/kxauto/registry.reg";
    std::string home;
    if (const char* h = std::getenv("HOME"); h && *h) {
        home = h;
    } else if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) {
        home = pw->pw_dir;
    }
    return home + "/.local/share/kxauto/registry.reg";
}

Registry::Registry(std::string path) : path_(std::move(path)) {}

namespace {

thread_local std::string lastFailure;

}  // namespace

// The reference shows this thread's current text, which the next load, read or save on the thread
// changes, so copy it to keep it.
const std::string& lastRegistryFailure() { return lastFailure; }

bool Registry::fail(const std::string& why) const {
    failure_ = "the registry " + why;
    lastFailure = failure_;
    return false;
}

bool Registry::load() {
    failure_.clear();
    lastFailure.clear();
    found_ = false;
    unreadLines_ = 0;
    firstUnreadLine_ = 0;
    std::string text;
    bool larger = false;
    FileFault fault;
    // Only a regular file, opened without waiting, and no more of it than a
    // registry can hold: a pipe named here would hold the caller for ever, a
    // device would fill its memory.
    if (!readRegular(path_, kMaxSize, text, &larger, &fault)) {
        // A missing file is an empty registry and no failure; found_ stays false so that
        // whyNotRegistered can tell the two apart.
        if (fault.missing()) {
            keys_.clear();
            return true;
        }
        return fail(fault.text());
    }
    found_ = true;
    if (larger) return fail(faultWithReason(path_, "is larger than a registry can be").text());
    return read(std::move(text));
}

bool Registry::read(std::string text) {
    failure_.clear();
    lastFailure.clear();
    unreadLines_ = 0;
    firstUnreadLine_ = 0;
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    // Parsing fills a separate object, so a text that is refused leaves the present keys
    // untouched.
    Registry staged(path_);
    std::istringstream lines(text);
    std::string line;
    bool header = false;
    std::string current;  // path of the section being read, "" outside ours
    int number = 0;
    const auto unread = [&] {
        if (unreadLines_++ == 0) firstUnreadLine_ = number;
    };
    while (std::getline(lines, line)) {
        ++number;
        line = trim(line);
        if (line.empty() || line[0] == ';') continue;
        if (!header) {
            if (line != kHeader) return fail(faultWithReason(path_, kNotARegistry).text());
            header = true;
            continue;
        }
        if (line.front() == '[') {
            // Cleared before the section is checked, so that values below a refused section are
            // not added to the previous key.
            current.clear();
            const size_t close = line.rfind(']');
            if (close == std::string::npos || close < 1) {
                unread();
                continue;
            }
            const std::string path = line.substr(1, close - 1);
            const std::string root = kRoot;
            if (lower(path.substr(0, root.size())) != lower(root)) continue;  // deletions, other hives
            // Without this test a root that merely begins with the same letters, such as
            // HKEY_CLASSES_ROOTX, would be taken for ours.
            if (path.size() > root.size() && path[root.size()] != '\\') continue;
            const std::string key = normalKey(path.substr(root.size()));
            if (key.empty()) continue;
            staged.createKey(key);
            current = key;
            continue;
        }
        size_t pos = 0;
        std::string name, value;
        if (line[0] == '@') {
            pos = 1;
        } else if (!unquote(line, pos, name)) {
            unread();
            continue;
        }
        while (pos < line.size() && line[pos] == ' ') ++pos;
        if (pos >= line.size() || line[pos] != '=') {
            unread();
            continue;
        }
        if (current.empty()) continue;
        ++pos;
        while (pos < line.size() && line[pos] == ' ') ++pos;
        // Values of other kinds, such as dword, are skipped without being counted as unread lines.
        if (!unquote(line, pos, value)) continue;  // only string values are kept
        staged.setValue(current, name, value);
    }
    // Text holding nothing but blank lines or comments is refused as well; a wholly empty text
    // loads as an empty registry.
    if (!header && !text.empty()) return fail(faultWithReason(path_, kNotARegistry).text());
    keys_ = std::move(staged.keys_);
    return true;
}

std::string Registry::text() const {
    std::string text = std::string(kHeader) + "\n\n";
    for (const auto& [lowerPath, key] : keys_) {
        (void)lowerPath;
        text += "[" + std::string(kRoot) + "\\" + key.name + "]\n";
        // The default value is stored under the empty name and written first as @, so the loop
        // below skips it.
        if (auto it = key.values.find(""); it != key.values.end()) text += "@=" + quote(it->second) + "\n";
        for (const auto& [lname, value] : key.values) {
            if (lname.empty()) continue;
            text += quote(key.names.at(lname)) + "=" + quote(value) + "\n";
        }
        text += "\n";
    }
    return text;
}

bool Registry::save() const {
    namespace fs = std::filesystem;
    const std::string text = this->text();
    failure_.clear();
    lastFailure.clear();
    // The folder is made when missing; the file is written through a link to
    // it, and only in place of a regular file.
    const fs::path target(path_);
    fs::path dir = target.parent_path();
    if (dir.empty()) dir = ".";
    std::error_code ec;
    // The error code form keeps this from throwing; if the folder cannot be made, the write below
    // fails and reports it.
    fs::create_directories(dir, ec);
    FileFault fault;
    if (!writeWhole(path_, text, &fault)) {
        failure_ = "the registry " + fault.text();
        lastFailure = failure_;
        return false;
    }
    return true;
}

// Parent keys are not created; hasKey still finds them through the paths below them.
void Registry::createKey(const std::string& key) {
    const std::string k = normalKey(key);
    if (k.empty()) return;
    auto [it, inserted] = keys_.try_emplace(lower(k));
    if (inserted) it->second.name = k;
}

void Registry::setValue(const std::string& key, const std::string& name, const std::string& value) {
    const std::string k = normalKey(key);
    if (k.empty()) return;
    auto [it, inserted] = keys_.try_emplace(lower(k));
    if (inserted) it->second.name = k;
    const std::string ln = lower(name);
    // The last value written wins, while the name keeps its first spelling. Both maps get the
    // entry because text() looks up the spelling with at(), which throws when it is absent.
    it->second.values[ln] = value;
    it->second.names.try_emplace(ln, name);
}

std::optional<std::string> Registry::value(const std::string& key, const std::string& name) const {
    auto it = keys_.find(lower(normalKey(key)));
    if (it == keys_.end()) return std::nullopt;
    auto v = it->second.values.find(lower(name));
    if (v == it->second.values.end()) return std::nullopt;
    return v->second;
}

bool Registry::hasKey(const std::string& key) const {
    const std::string k = lower(normalKey(key));
    if (k.empty()) return false;
    auto it = keys_.lower_bound(k);
    if (it == keys_.end()) return false;
    // Every path starting with k follows lower_bound(k) in one run.
    for (; it != keys_.end() && it->first.compare(0, k.size(), k) == 0; ++it)
        if (it->first.size() == k.size() || it->first[k.size()] == '\\') return true;
    return false;
}

void Registry::removeTree(const std::string& key) {
    const std::string k = lower(normalKey(key));
    if (k.empty()) return;
    // Siblings that merely share the prefix survive: removing "abc" erases "abc" and "abc\clsid"
    // but keeps "abc.1".
    for (auto it = keys_.lower_bound(k); it != keys_.end() && it->first.compare(0, k.size(), k) == 0;) {
        if (it->first.size() == k.size() || it->first[k.size()] == '\\')
            it = keys_.erase(it);
        else
            ++it;
    }
}

std::vector<std::string> Registry::keys() const {
    std::vector<std::string> out;
    out.reserve(keys_.size());
    for (const auto& [l, key] : keys_) out.push_back(key.name);
    return out;
}

std::optional<GUID> clsidFromProgID(const Registry& reg, const std::string& progId) {
    // An empty name would turn the lookup into "\CLSID", which normalises to the top-level CLSID
    // key.
    if (progId.empty()) return std::nullopt;
    auto v = reg.value(progId + "\\CLSID");
    if (!v) return std::nullopt;
    return guidFromString(*v);
}

namespace {

// Returns the path unchecked, so whyNotRegistered can tell a relative path from a missing entry.
std::optional<std::string> inprocServerValue(const Registry& reg, const GUID& clsid) {
    return reg.value("CLSID\\" + guidToString(clsid) + "\\InprocServer32");
}

}  // namespace

std::optional<std::string> inprocServerPath(const Registry& reg, const GUID& clsid) {
    auto v = inprocServerValue(reg, clsid);
    // Registration writes absolute paths; a relative one would be loaded from
    // the current folder (or the library search path) and is not taken.
    if (!v || v->empty() || v->front() != '/') return std::nullopt;
    return v;
}

// Meant for use after inprocServerPath returned nothing: a non-empty path found here is reported
// as relative without another look. Unread lines are mentioned because the wanted entry may be on
// one of them.
std::string whyNotRegistered(const Registry& reg, const GUID& clsid) {
    const std::string registry = "the registry " + reg.path();
    if (!reg.found()) return registry + " does not exist";
    if (const auto v = inprocServerValue(reg, clsid); v && !v->empty())
        return registry + " names its library by a relative path (" + *v + "), which is not loaded";
    std::string why = registry + " holds no entry for it";
    if (reg.unreadLines() == 1)
        why += ", and its line " + std::to_string(reg.firstUnreadLine()) + " is no registry entry";
    else if (reg.unreadLines() > 1)
        why += ", and " + std::to_string(reg.unreadLines()) +
               " of its lines are no registry entries (the first is line " + std::to_string(reg.firstUnreadLine()) +
               ")";
    return why;
}

}  // namespace kxauto
