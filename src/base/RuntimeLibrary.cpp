/*
 * Opens the first loadable library from a list of names and looks symbols up in its handle.
 */
#include "base/RuntimeLibrary.h"

#include <dlfcn.h>

namespace RuntimeLibrary {

void *openFirst(const QStringList &names, QByteArray &why)
{
    for (const QString &name : names) {
        if (void *handle = dlopen(name.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL))
            return handle;
        // dlerror() clears its message when read, so it is called once and kept.
        const char *error = dlerror();
        why = error ? QByteArray(error) : name.toLocal8Bit() + ": cannot be opened";
    }
    if (names.isEmpty())
        why = "no library name";
    return nullptr;
}

void *Resolver::lookUp(const char *symbol) const
{
    return dlsym(m_handle, symbol);
}

} // namespace RuntimeLibrary
