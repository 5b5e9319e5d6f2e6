// The game's music: a small synthesiser plays six pieces written here as motifs and sections, and the
// pieces are stored as the Ogg Vorbis track files that stand for the tracks of the music disc. A level's
// piece plays once, so each lasts as long as a level usually takes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ch::content {

constexpr int kMusicRate = 22050;
// Disc track 1 is the menu's music, track n + 1 level n's.
constexpr int kMusicTracks = 6;
// A track's highest sample as mastered: the game mixes the music at half volume under effects stored at
// their own level, and this leaves room for a fight's effects started in one instant.
constexpr double kMusicPeak = 0.4;
// The highest a decoded track may reach: the encoder's rounding moves the peaks a little.
constexpr double kMusicPeakDecoded = 0.42;

// The frequency of a MIDI note number (69 is A4, 440 Hz).
double noteFrequency(int midi);

// The synthesiser's instruments.
enum class Voice {
    Lead,     // a breathy reed-like melody voice with a slow vibrato
    Pad,      // two slightly detuned soft saw-like tones with a slow swell
    Bass,     // a round plucked low voice
    Pluck,    // a plucked string (a lute or harp)
    Organ,    // drawbar-like additive pipes
    Strings,  // a bowed section: two detuned bright tones, slow attack and vibrato
    Brass,    // a horn by frequency modulation, brighter as it gets louder
    Flute,    // a breathy recorder
    Bell,     // an inharmonic struck bell that rings on
    Growl,    // a plucked, biting frequency-modulated bass
    Choir,    // low voices singing "oh": three detuned singers through the vowel's formants
};

// One note of one voice alone, dry, held for the given time and followed by its release: the building
// block of the pieces, and what the checks of pitch and level look at.
std::vector<float> renderNote(Voice voice, int midi, double seconds);

// Disc track 1 .. kMusicTracks: mono samples at kMusicRate peaking at kMusicPeak.
std::vector<float> renderTrack(int track);

// The Ogg Vorbis file of mono samples. The stream's serial number is fixed, so the same samples always
// give the same bytes.
std::vector<uint8_t> encodeOggVorbis(const std::vector<float>& samples, int rate, const std::string& title);

// The file name of a disc track under the base folder: "music/track01.ogg".
std::string musicTrackName(int track);

// Renders every track and writes it under the base folder (which ends with a separator); returns the
// paths written. Raises ContentError when a file cannot be written.
std::vector<std::string> writeMusicTracks(const std::string& baseFolder);

}  // namespace ch::content
