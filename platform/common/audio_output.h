#pragma once

#include <cstdint>
#include <vector>

// The sound output under the audio module (platform/common/audio_module.cpp):
// plays one decoded stream (44100 Hz, 16-bit stereo) to the system's default
// device and says which byte of it is being heard. One implementation per
// system (platform/linux/, platform/windows/). All calls come from the main
// thread.
namespace audio_output {

// Opens the default output device; false when there is none.
bool open();

// Closes it. Safe when it is not open.
void close();

bool isOpen();

// False once the open device has gone away (unplugged, the sound server
// ended); the module then closes it.
bool connected();

// Plays `pcm` from byte `from` (a whole frame below its length), wrapping at
// its end when `loop` is set, in place of whatever played before; `pcm`
// stays alive and unchanged until stop() or the next play().
void play(const std::vector<std::uint8_t>& pcm, bool loop, std::uint64_t from);

// Stops playing at once: what the device still holds is dropped.
void stop();

// The byte being heard now, unwrapped (counting on past the stream's end
// when it loops): `from` of play() until the first sound of it is heard.
// It moves with every call while sound plays (the output carries the
// device's reports on between them), and may step back by a little when a
// new report comes; the module keeps the highest.
std::uint64_t heardReport();

}  // namespace audio_output
