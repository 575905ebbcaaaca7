// escucha.h -- the game's sound as a player hears it: a captured WAV file taken apart into
// the game's own sounds, each found whole by its waveform.
#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <vector>

namespace e2e {

// Two levels, each one full-width brick far above the serve: whatever the serve's angle
// the ball clears each at its first climb, touching no paddle (a region of 50 cells, then
// one of 100). Clearing both is a victory; a third level, one cell in a bottom corner, is
// there to be skipped with F10, after which the levels run out and the game is over. In
// the game's folder `dir`, its other levels gone; the records (`records`, else the
// folder's quimbelo.rec) too high to beat.
void prepara_niveles(const std::string &dir, bool con_tercero, std::string records = "");

// The left channel of a 16-bit WAV file, to its end whatever its header says (ALSA's file
// plugin fixes the sizes only when the device is closed); its rate into *tasa when given.
std::vector<int> lee_wav(const std::string &ruta, int *tasa = nullptr);

// The game's sounds by id: SONIDO_* by their number, regions as REGION + class.
constexpr int REGION = 100;

// One sound found in the capture: which, where it starts, and how much of its own energy
// taking it away removed (1 when it was there whole).
struct suceso {
    int id;
    size_t donde;
    double encaje;
};

// Takes a capture at `tasa` samples a second apart into the game's sounds, as made by the
// Linux build's own code (brought to that rate when it is not theirs): at the first place
// still sounding, the sound that removes the most energy at the mixer's gain is taken away
// whole, and so on to the end. The mixer adds the voices, so a sound mixed over another is
// found as well, and one cut short would leave its missing part behind in *resto (the
// energy left, as a share of the whole). An id of -1 ends it where nothing fitted.
std::vector<suceso> descompone(std::vector<int> captura, double *resto, int tasa = 44100);

// The ids found but the walls' (whether the ball meets a wall depends on the serve),
// sorted: what was heard, however the sounds overlapped.
std::multiset<int> oidos(const std::vector<suceso> &s);
// Where the n-th (from 0) sound `id` starts, in the order of the capture; SIZE_MAX if not.
size_t donde(std::vector<suceso> s, int id, int n = 0);
// The sounds found, for a failure's message.
std::string lista(const std::vector<suceso> &s);
// The largest magnitude in [desde, hasta).
int pico(const std::vector<int> &v, size_t desde = 0, size_t hasta = SIZE_MAX);

} // namespace e2e
