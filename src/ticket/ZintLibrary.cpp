/*
 * Opens the barcode library on first use and hands out its entry points as one table. The first
 * functions() call copies the name list, opens a library, resolves the symbols and keeps the
 * outcome, table or null, until the program ends.
 */
#include "ticket/ZintLibrary.h"

#include "base/RuntimeLibrary.h"

#include <QtGlobal>

#include <atomic>
#include <mutex>

namespace ZintLibrary {

namespace {

struct Names
{
    std::mutex mutex;
    // The library this build's zint.h belongs to: zint's structures change between
    // versions, and its file name carries the version.
    QStringList list{QStringLiteral(MIRASEL_ZINT_SONAME)};
};

Names &names()
{
    static Names n;
    return n;
}

std::atomic<bool> asked{false};

const Functions *load()
{
    QStringList list;
    {
        // Copied so that the lock is not held while libraries are being opened.
        std::lock_guard lock(names().mutex);
        list = names().list;
    }
    QByteArray why;
    void *lib = RuntimeLibrary::openFirst(list, why);
    if (!lib) {
        qWarning("mirasel: barcodes are not drawn: %s", why.constData());
        return nullptr;
    }
    // Static because callers keep the returned pointer after this call ends.
    static Functions f{};
    RuntimeLibrary::Resolver from(lib);
    from(f.Create, "ZBarcode_Create");
    from(f.Delete, "ZBarcode_Delete");
    from(f.Encode, "ZBarcode_Encode");
    if (!from.missing().isEmpty()) {
        qWarning("mirasel: barcodes are not drawn: no %s in the installed zint",
                 from.missing().constData());
        return nullptr;
    }
    return &f;
}

} // namespace

const Functions *functions()
{
    // C++ runs this initialiser once; threads arriving meanwhile wait for its result.
    static const Functions *loaded = [] {
        asked = true;
        return load();
    }();
    return loaded;
}

bool requested()
{
    return asked;
}

void setNames(const QStringList &list)
{
    std::lock_guard lock(names().mutex);
    names().list = list;
}

} // namespace ZintLibrary
