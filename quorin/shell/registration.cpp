/*
 * Writes and removes the registry entries that let clients find the control, its property page and
 * its type library. Registering and unregistering share runSteps, which takes one function for the
 * type library and one for the classes and loads and saves the registry around each. The key
 * helpers build the paths for both directions, so what is removed matches what was written. The
 * library's own path, found at run time, is what the entries point to.
 */
#include "quorin/shell/registration.h"

#include <dlfcn.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <string>

#include "common/quorin_ids.h"
#include "platform/automation/guid.h"
#include "platform/automation/registry.h"
#include "quorin/shell/resources.h"
#include "quorin/shell/typelib.h"

namespace quorin::shell {

namespace {

using kxauto::Registry;

std::string braced(const GUID& g) { return kxauto::guidToString(g); }

std::string lower(std::string s) {
    // The cast to unsigned char is needed because tolower is undefined for negative char values
    // other than EOF.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string typeLibKey() { return "TypeLib\\" + braced(quorin_ids::LIBID_QUORINLib); }
std::string typeLibVersionKey() { return typeLibKey() + "\\" + typelib::kVersion; }
std::string interfaceKey(const GUID& iid) { return "Interface\\" + braced(iid); }
std::string classKey(const GUID& clsid) { return "CLSID\\" + braced(clsid); }

// "/opt/q/lib.so" gives "/opt/q"; a bare "lib.so" gives ".", the current folder.
std::string folderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

void writeTypeLib(Registry& reg, const std::string& path) {
    const std::string lib = braced(quorin_ids::LIBID_QUORINLib);
    const std::string ver = typeLibVersionKey();
    reg.setValue(ver, "", typelib::kDocString);
    // Below the version come the locale, 0 for neutral, and the platform, whose value is the
    // library file.
    reg.setValue(ver + "\\0\\linux", "", path);
    reg.setValue(ver + "\\FLAGS", "", "0");
    reg.setValue(ver + "\\HELPDIR", "", folderOf(path));

    const struct {
        GUID iid;
        const char* name;
    } interfaces[] = {{quorin_ids::DIID__DQuorin, typelib::kDispatchName},
                      {quorin_ids::DIID__DQuorinEvents, typelib::kEventsName}};
    for (const auto& i : interfaces) {
        const std::string key = interfaceKey(i.iid);
        reg.setValue(key, "", i.name);
        reg.setValue(key + "\\TypeLib", "", lib);
        reg.setValue(key + "\\TypeLib", "Version", typelib::kVersion);
    }
}

void removeTypeLib(Registry& reg) {
    reg.removeTree(typeLibVersionKey());
    // The library's key goes too once no other version is left under it.
    const std::string prefix = lower(typeLibKey()) + "\\";
    bool otherVersions = false;
    for (const std::string& k : reg.keys())
        if (lower(k).rfind(prefix, 0) == 0) otherVersions = true;
    if (!otherVersions) reg.removeTree(typeLibKey());
    reg.removeTree(interfaceKey(quorin_ids::DIID__DQuorin));
    reg.removeTree(interfaceKey(quorin_ids::DIID__DQuorinEvents));
}

void writeClasses(Registry& reg, const std::string& path) {
    // The control class.
    const std::string ctrl = classKey(quorin_ids::CLSID_Quorin);
    reg.setValue(ctrl, "", res::kControlTypeName);
    reg.setValue(ctrl + "\\InprocServer32", "", path);
    reg.setValue(ctrl + "\\InprocServer32", "ThreadingModel", "Apartment");
    reg.setValue(ctrl + "\\ProgID", "", quorin_ids::PROGID_QuorinCtrl);
    reg.setValue(ctrl + "\\Control", "", "");
    reg.setValue(ctrl + "\\ToolboxBitmap32", "", path + ", 1");
    reg.setValue(ctrl + "\\MiscStatus", "", "0");
    // Subkey 1 is the content aspect, the normal view of a control; the 0 above is for other
    // aspects. The flags are written in decimal, so 0x20191 becomes "131473".
    reg.setValue(ctrl + "\\MiscStatus\\1", "", std::to_string(quorin_ids::MISCSTATUS_Quorin));
    reg.setValue(ctrl + "\\TypeLib", "", braced(quorin_ids::LIBID_QUORINLib));
    reg.setValue(ctrl + "\\Version", "", typelib::kVersion);

    // The reverse link, from programmatic identifier to class. It is a tree outside the class key,
    // so removeClasses has to delete it separately.
    const std::string progId = quorin_ids::PROGID_QuorinCtrl;
    reg.setValue(progId, "", res::kControlTypeName);
    reg.setValue(progId + "\\CLSID", "", braced(quorin_ids::CLSID_Quorin));

    // The property page: its programmatic identifier is recorded under the
    // class only, so removing the class removes everything of it.
    const std::string page = classKey(quorin_ids::CLSID_QuorinPropPage);
    reg.setValue(page, "", res::kPropPageTypeName);
    reg.setValue(page + "\\InprocServer32", "", path);
    reg.setValue(page + "\\InprocServer32", "ThreadingModel", "Apartment");
    reg.setValue(page + "\\ProgID", "", quorin_ids::PROGID_QuorinPropPage);
}

void removeClasses(Registry& reg) {
    reg.removeTree(classKey(quorin_ids::CLSID_Quorin));
    reg.removeTree(quorin_ids::PROGID_QuorinCtrl);
    reg.removeTree(classKey(quorin_ids::CLSID_QuorinPropPage));
}

// Two separate saves, so a failure of either step is told apart and a failed
// type-library step leaves the classes untouched.
HRESULT runSteps(void (*typeLibStep)(Registry&, const std::string&),
                 void (*classStep)(Registry&, const std::string&)) {
    const std::string path = libraryPath();
    Registry reg;
    if (!reg.load()) return SELFREG_E_TYPELIB;
    typeLibStep(reg, path);
    if (!reg.save()) return SELFREG_E_TYPELIB;

    // From here on the type-library step is already saved and is not rolled back, so
    // SELFREG_E_CLASS means that half was done.
    if (!reg.load()) return SELFREG_E_CLASS;
    classStep(reg, path);
    if (!reg.save()) return SELFREG_E_CLASS;
    return S_OK;
}

}  // namespace

std::string libraryPath() {
    Dl_info info{};
    const char* name = nullptr;
    // dladdr finds the loaded file that contains this function's own address, so the result names
    // the library even when another program hosts it. It returns 0 on failure.
    if (dladdr(reinterpret_cast<void*>(&libraryPath), &info) != 0 && info.dli_fname &&
        info.dli_fname[0] != '\0')
        name = info.dli_fname;
    else
        name = "/proc/self/exe";  // linked into the program itself
    char resolved[PATH_MAX];
    // realpath makes the name absolute and follows symbolic links; if it fails, the name is
    // returned unresolved.
    if (realpath(name, resolved)) return resolved;
    return name;
}

HRESULT registerServer() { return runSteps(writeTypeLib, writeClasses); }

HRESULT unregisterServer() {
    // Removal needs no path, so the lambdas drop it to fit the step signature. They capture
    // nothing, which is what lets them convert to plain function pointers.
    return runSteps([](Registry& reg, const std::string&) { removeTypeLib(reg); },
                    [](Registry& reg, const std::string&) { removeClasses(reg); });
}

}  // namespace quorin::shell
