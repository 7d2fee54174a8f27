#pragma once

#include <QStringList>

#include <zint.h>

// zint is opened with dlopen at the first barcode drawn, not by the loader at exec: a
// program that has shown no ticket yet maps none of it. The header gives every entry point
// its exact type; only the symbols are looked up at run time. A missing library leaves
// every barcode undrawn and is reported once, in one line on the program's log.
namespace ZintLibrary {

// The entry points the ticket drawing uses.
struct Functions
{
    decltype(&ZBarcode_Create) Create;
    decltype(&ZBarcode_Delete) Delete;
    decltype(&ZBarcode_Encode) Encode;
};

// Loads zint at the first call; null, now and on every later call, when it or one of its
// entry points is missing. Safe from any thread.
const Functions *functions();

// True once the library has been asked for, whether or not it loaded; for tests, which
// check that start-up leaves it alone.
bool requested();

// The file names tried, first found wins. Tests point them at names that do not exist
// before the first request; a later change has no effect.
void setNames(const QStringList &names);

} // namespace ZintLibrary
