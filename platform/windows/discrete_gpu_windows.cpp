// On a laptop with two GPUs (an integrated one and a discrete NVIDIA or AMD
// one), the drivers run a program on the integrated GPU unless the program
// itself exports one of these two variables with the value 1. Both are read
// from the executable's export table when the driver loads, so this file is
// compiled into each program (not into a library, whose unused objects the
// linker drops).
#include <windows.h>

extern "C" {
// NVIDIA Optimus: run on the NVIDIA GPU.
__declspec(dllexport) DWORD NvOptimusEnablement = 0x00000001;
// AMD PowerXpress / Switchable Graphics: run on the high-performance GPU.
__declspec(dllexport) int AmdPowerXpressRequestHighPerformance = 1;
}
