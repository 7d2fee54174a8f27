#pragma once

#include <QByteArray>

// The stop request's chime: two soft bell tones, high then low, as a 16-bit mono WAV.
namespace RequestChime {

constexpr int SampleRate = 22050;
constexpr int LengthMs = 1100;
QByteArray wave();

} // namespace RequestChime
