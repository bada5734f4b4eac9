#include "platform/automation/registry.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/automation/guid.h"

namespace kxauto {

namespace {

constexpr const char* kHeader = "REGEDIT4";
constexpr const char* kRoot = "HKEY_CLASSES_ROOT";

std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Key path without leading or trailing separators; empty when unusable.
std::string normalKey(const std::string& key) {
    if (key.find_first_of("\r\n") != std::string::npos) return {};
    size_t b = 0, e = key.size();
    while (b < e && key[b] == '\\') ++b;
    while (e > b && key[e - 1] == '\\') --e;
    return key.substr(b, e - b);
}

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

bool writeAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += size_t(n);
    }
    return true;
}

}  // namespace

std::string Registry::defaultPath() {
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

bool Registry::load() {
    struct stat st;
    if (::stat(path_.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            keys_.clear();
            return true;
        }
        return false;
    }
    if (S_ISDIR(st.st_mode)) return false;
    std::ifstream in(path_, std::ios::binary);
    if (!in) return false;
    std::stringstream buf;
    buf << in.rdbuf();
    if (in.bad()) return false;
    std::string text = buf.str();
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);

    Registry staged(path_);
    std::istringstream lines(text);
    std::string line;
    bool header = false;
    std::string current;  // path of the section being read, "" outside ours
    while (std::getline(lines, line)) {
        line = trim(line);
        if (line.empty() || line[0] == ';') continue;
        if (!header) {
            if (line != kHeader) return false;
            header = true;
            continue;
        }
        if (line.front() == '[') {
            current.clear();
            const size_t close = line.rfind(']');
            if (close == std::string::npos || close < 1) continue;
            const std::string path = line.substr(1, close - 1);
            const std::string root = kRoot;
            if (lower(path.substr(0, root.size())) != lower(root)) continue;  // deletions, other hives
            if (path.size() > root.size() && path[root.size()] != '\\') continue;
            const std::string key = normalKey(path.substr(root.size()));
            if (key.empty()) continue;
            staged.createKey(key);
            current = key;
            continue;
        }
        if (current.empty()) continue;
        size_t pos = 0;
        std::string name, value;
        if (line[0] == '@') {
            pos = 1;
        } else if (!unquote(line, pos, name)) {
            continue;
        }
        while (pos < line.size() && line[pos] == ' ') ++pos;
        if (pos >= line.size() || line[pos] != '=') continue;
        ++pos;
        while (pos < line.size() && line[pos] == ' ') ++pos;
        if (!unquote(line, pos, value)) continue;  // only string values are kept
        staged.setValue(current, name, value);
    }
    if (!header && !text.empty()) return false;
    keys_ = std::move(staged.keys_);
    return true;
}

bool Registry::save() const {
    namespace fs = std::filesystem;
    std::string text = std::string(kHeader) + "\n\n";
    for (const auto& [lowerPath, key] : keys_) {
        (void)lowerPath;
        text += "[" + std::string(kRoot) + "\\" + key.name + "]\n";
        if (auto it = key.values.find(""); it != key.values.end()) text += "@=" + quote(it->second) + "\n";
        for (const auto& [lname, value] : key.values) {
            if (lname.empty()) continue;
            text += quote(key.names.at(lname)) + "=" + quote(value) + "\n";
        }
        text += "\n";
    }

    const fs::path target(path_);
    fs::path dir = target.parent_path();
    if (dir.empty()) dir = ".";
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (!fs::is_directory(dir, ec)) return false;

    std::string tmp = (dir / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) return false;
    mode_t mode = 0644;
    struct stat st;
    if (::stat(path_.c_str(), &st) == 0) mode = st.st_mode & 07777;
    bool ok = writeAll(fd, text) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok) ok = ::rename(tmp.c_str(), path_.c_str()) == 0;
    if (!ok) {
        ::unlink(tmp.c_str());
        return false;
    }
    // Make the new directory entry durable too.
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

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
    if (progId.empty()) return std::nullopt;
    auto v = reg.value(progId + "\\CLSID");
    if (!v) return std::nullopt;
    return guidFromString(*v);
}

std::optional<std::string> inprocServerPath(const Registry& reg, const GUID& clsid) {
    auto v = reg.value("CLSID\\" + guidToString(clsid) + "\\InprocServer32");
    // Registration writes absolute paths; a relative one would be loaded from
    // the current folder (or the library search path) and is not taken.
    if (!v || v->empty() || v->front() != '/') return std::nullopt;
    return v;
}

}  // namespace kxauto
