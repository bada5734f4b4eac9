// The class registry: a REGEDIT4-format text file of [HKEY_CLASSES_ROOT\...] keys.
// Path: $KX_REGISTRY, else $XDG_DATA_HOME/kxauto/registry.reg, else
// ~/.local/share/kxauto/registry.reg. The name may lead anywhere: only a
// regular file, of at most the size a registry can have, is read (a pipe, a
// device or a folder there is refused without waiting on it). Every change is
// written atomically (temporary file beside the file, then rename), through a
// link to the file.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/automation/oleauto.h"

namespace kxauto {

// Key paths are relative to HKEY_CLASSES_ROOT, separated by '\', compared
// case-insensitively. Value name "" is the key's default value ("@").
class Registry {
public:
    static std::string defaultPath();

    explicit Registry(std::string path = defaultPath());

    // The most bytes a registry file is read up to; a larger file is refused.
    static constexpr int64_t kMaxSize = int64_t(16) << 20;

    // Reads the file; a missing file is an empty registry. False when the file
    // exists but cannot be read, or is no registry: failure() then says why.
    bool load();
    // Reads registry text as load() reads the file's; false when it is no
    // registry, failure() then says why (the keys are kept then).
    bool read(std::string text);
    // Writes the whole registry atomically; false when it cannot be written,
    // failure() then says why.
    bool save() const;
    // The text save() writes.
    std::string text() const;
    // The file and the reason of the last load or save that failed: "the
    // registry /a/r.reg is a named pipe, not a file"; "" after one that worked.
    const std::string& failure() const { return failure_; }
    // What the last load found: whether the file was there, and the lines it
    // read as none of the format's (a key, a value, a comment, a blank line):
    // how many, and the number of the first (counted from 1). A registry
    // that holds such lines is damaged; the entries around them are read.
    bool found() const { return found_; }
    int unreadLines() const { return unreadLines_; }
    int firstUnreadLine() const { return firstUnreadLine_; }

    // createKey stores a key without values (setValue stores its key too). A
    // key path holding a line break is refused, as a section line cannot hold
    // it; line breaks in names and values are written escaped (\n, \r).
    void createKey(const std::string& key);
    void setValue(const std::string& key, const std::string& name, const std::string& value);
    std::optional<std::string> value(const std::string& key, const std::string& name = "") const;
    // True for a stored key and for any key above a stored one.
    bool hasKey(const std::string& key) const;
    // Removes the key and every key below it.
    void removeTree(const std::string& key);
    std::vector<std::string> keys() const;  // stored keys, as first written

    const std::string& path() const { return path_; }

private:
    bool fail(const std::string& why) const;
    struct Key {
        std::string name;                           // as first written
        std::map<std::string, std::string> values;  // value name (lower-case) -> value
        std::map<std::string, std::string> names;   // value name (lower-case) -> as written
    };
    std::string path_;
    std::map<std::string, Key> keys_;  // lower-case path -> key
    mutable std::string failure_;
    bool found_ = false;
    int unreadLines_ = 0;
    int firstUnreadLine_ = 0;
};

// The failure() of the last load or save of a registry in this thread ("" when
// it worked): a caller that sees only an HRESULT (of a registration export,
// or of the creation of a control) can tell the user why.
const std::string& lastRegistryFailure();

// Resolves a ProgID ("QUORIN.QuorinCtrl.1") to its CLSID through the registry.
std::optional<GUID> clsidFromProgID(const Registry& reg, const std::string& progId);
// The InprocServer32 library path registered for a CLSID; none unless it is
// an absolute path.
std::optional<std::string> inprocServerPath(const Registry& reg, const GUID& clsid);
// Why a CLSID has no library path in the registry, naming the file, as a
// sentence about the class: "the registry /a/r.reg holds no entry for it,
// and 3 of its lines are no registry entries (the first is line 2)".
std::string whyNotRegistered(const Registry& reg, const GUID& clsid);

}  // namespace kxauto
