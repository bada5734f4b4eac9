/*
 * Resolves the folders for reading and writing, and joins file names onto them. The environment is
 * read again on every call, so a changed variable takes effect at once. stateFile builds on
 * stateFolder, while programFile tries its candidates in turn and stops at the first that applies.
 */
#include "platform/runtime/folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "common/build_paths.h"

namespace kx {

namespace {
QString cleaned(const QString& path) {
    // The loop stops at one character, so the root "/" survives.
    QString p = QDir::cleanPath(path);
    while (p.size() > 1 && p.endsWith(QLatin1Char('/'))) p.chop(1);
    return p;
}
QString env(const char* name) { return qEnvironmentVariable(name); }
std::optional<QString>& shippedFolderOverride() {
    static std::optional<QString> folder;
    return folder;
}
}  // namespace

QString executableFolder() {
    // applicationDirPath needs an application object; before one exists the common library finds
    // the folder.
    if (QCoreApplication::instance()) return cleaned(QCoreApplication::applicationDirPath());
    return cleaned(QString::fromStdString(kxcommon::executableFolder()));
}

QString installedDataFolder() {
#ifdef KX_INSTALLED_DATA_DIR
    return cleaned(QStringLiteral(KX_INSTALLED_DATA_DIR));
#else
    return QStringLiteral("/usr/local/share/korvexa");
#endif
}

QString stateFolder() {
    QString folder;
    const QString home = env("KORVEXA_HOME");
    if (!home.isEmpty()) {
        folder = home;
    } else {
        const QString xdg = env("XDG_STATE_HOME");
        // A relative XDG_STATE_HOME is ignored, as it would depend on the current directory.
        if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
            folder = xdg + QStringLiteral("/korvexa");
        else
            folder = QDir::homePath() + QStringLiteral("/.local/state/korvexa");
    }
    folder = cleaned(folder);
    // Creates missing parents too, and an existing folder is no error, so this can run on each
    // call.
    QDir().mkpath(folder);
    return folder;
}

QString stateFile(const QString& name) { return stateFolder() + QLatin1Char('/') + name; }

QString programFile(const QString& name) {
    const QString home = env("KORVEXA_HOME");
    if (!home.isEmpty()) {
        const QString p = cleaned(home) + QLatin1Char('/') + name;
        if (QFileInfo::exists(p)) return p;
    }
    // No existence check here: a file missing from the override folder must not be found in the
    // real ones.
    if (const std::optional<QString>& folder = shippedFolderOverride())
        return *folder + QLatin1Char('/') + name;
    const QString beside = executableFolder() + QLatin1Char('/') + name;
    if (QFileInfo::exists(beside)) return beside;
    const QString installed = installedDataFolder() + QLatin1Char('/') + name;
    if (QFileInfo::exists(installed)) return installed;
    return beside;
}

QString programFolder() {
    const QString home = env("KORVEXA_HOME");
    // Unlike stateFolder, this does not create the folder.
    if (!home.isEmpty()) return cleaned(home);
    return stateFolder();
}

void setShippedFolderOverride(std::optional<QString> folder) {
    if (folder) folder = cleaned(*folder);
    shippedFolderOverride() = std::move(folder);
}

}  // namespace kx
