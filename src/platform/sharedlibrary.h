#pragma once
// A system library opened by the first use of its feature instead of linked: a start does not
// load it, nor the libraries it brings, for a feature used now and then. Opened once per name
// and kept for the process's life, as libraries keep global state.

#include <QFile>
#include <QString>
#include <dlfcn.h>
#include <map>
#include <mutex>
#include <type_traits>

namespace scrapwell {

// Loads the functions of library name into a Functions struct by fill(handle, find), where
// find(pointer, "symbol") looks one up. The struct lives as long as the process; null with
// problem set to "<feature> is not available: <why>" when the library or one of its functions
// is missing. A later call with the same name after a failure tries again.
template <typename Functions, typename Fill>
const Functions* loadSharedLibrary(const QString& name, const QString& feature, Fill fill,
                                   QString* problem) {
    static std::mutex mutex;
    static std::map<QString, Functions> loaded;
    const std::lock_guard lock(mutex);
    if (const auto it = loaded.find(name); it != loaded.end())
        return &it->second;
    const auto fail = [&](const QString& why) -> const Functions* {
        if (problem)
            *problem = feature + QStringLiteral(" is not available: ") + why;
        return nullptr;
    };
    void* handle = dlopen(QFile::encodeName(name).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        return fail(why ? QString::fromLocal8Bit(why) : name);
    }
    Functions functions{};
    const char* missing = nullptr;
    fill(functions, [&](auto& function, const char* symbol) {
        function =
            reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(handle, symbol));
        if (!function && !missing)
            missing = symbol;
    });
    if (missing) {
        dlclose(handle);
        return fail(name + QStringLiteral(" lacks ") + QString::fromLatin1(missing));
    }
    return &loaded.emplace(name, functions).first->second;
}

} // namespace scrapwell
