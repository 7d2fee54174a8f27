#pragma once

#include <QtGlobal>

#include <array>

// The designed colours of the options dialog's colour buttons, which are the defaults of
// their settings (0x00BBGGRR). The sample settings tool starts from them too.
namespace DefaultColours {

// Ticket-number text per backlight state: OFF, ON1, ON2.
constexpr std::array<quint32, 3> SeiriNum{0xFFFFFF, 0xC0FFC0, 0xC0FFC0};
// Digits: background, unlit segments, lit segments.
constexpr std::array<quint32, 3> Digit{0x808080, 0x969696, 0x72D2F8};
// Stop-name strip: background, text, the "次は" prefix.
constexpr std::array<quint32, 3> Chimei{0x808080, 0x00FFFF, 0x00FFFF};

} // namespace DefaultColours
