/*
 * Holds one program-wide dialog answerer in a function-local static, which the setter replaces and
 * the getter returns by reference.
 */
#include "ticket/Zelk4ResDialogs.h"

namespace Zelk4Res {

namespace {
DialogAnswerer &answererSlot()
{
    static DialogAnswerer answerer;
    return answerer;
}
} // namespace

void setDialogAnswerer(DialogAnswerer answerer)
{
    answererSlot() = std::move(answerer);
}

const DialogAnswerer &dialogAnswerer()
{
    return answererSlot();
}

} // namespace Zelk4Res
