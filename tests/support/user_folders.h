// The user's folders that a test or fuzzing run makes its own: $HOME and the XDG runtime,
// configuration, data, cache and state folders, each a new folder in the run's temporary
// folder. Nothing a run does then reaches the folders of whoever runs it, and Qt makes no
// /tmp/runtime-<user> for want of a runtime folder.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <utility>
#include <vector>

namespace TestSupport {

// Makes the folders in root, private to the user as a runtime folder must be, and points the
// variables at them. previous, when given, receives each variable with its value before (null:
// unset). Returns the path of a folder that could not be made, or an empty text.
inline QString makeUserFolders(const QString& root, std::vector<std::pair<const char*, QByteArray>>* previous = nullptr)
{
    const std::pair<const char*, const char*> folders[] = {
        {"XDG_RUNTIME_DIR", "runtime"}, {"HOME", "home"},         {"XDG_CONFIG_HOME", "config"},
        {"XDG_DATA_HOME", "data"},      {"XDG_CACHE_HOME", "cache"}, {"XDG_STATE_HOME", "state"}};
    for (const auto& [variable, name] : folders) {
        const QString path = root + QLatin1Char('/') + QString::fromLatin1(name);
        if (!QDir().mkdir(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
            return path;
        if (previous)
            previous->emplace_back(variable, qgetenv(variable));
        qputenv(variable, QFile::encodeName(path));
    }
    return QString();
}

} // namespace TestSupport
