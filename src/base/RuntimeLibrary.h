#pragma once

#include <QByteArray>
#include <QStringList>

// Libraries opened with dlopen when a feature first needs them (sound, barcodes), so that
// the loader maps none of them at start-up. Each user types its entry points from the
// library's own header; these helpers only open the file and look the symbols up.
namespace RuntimeLibrary {

// Opens the first of names that loads (RTLD_NOW | RTLD_LOCAL); null when none does, with
// the reason of the last failure in why.
void *openFirst(const QStringList &names, QByteArray &why);

// Looks up entry points of one library, each into a function pointer of its own type;
// the first one missing is kept.
class Resolver
{
public:
    explicit Resolver(void *handle)
        : m_handle(handle)
    {}

    template <typename Fn> void operator()(Fn &fn, const char *symbol)
    {
        fn = reinterpret_cast<Fn>(lookUp(symbol));
        if (!fn && m_missing.isEmpty())
            m_missing = symbol;
    }
    // Empty when every entry point was found.
    const QByteArray &missing() const { return m_missing; }

private:
    void *lookUp(const char *symbol) const;

    void *m_handle;
    QByteArray m_missing;
};

} // namespace RuntimeLibrary
